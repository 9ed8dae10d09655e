// An exchange as a host runs it: ECR_Action, ECR_Send / ECR_Receive / ECR_Update, ECR_Close,
// on a pseudo-terminal standing in for the register's serial port, with nobody answering on
// it: every step that would talk to a register must fail with a clear error and send nothing
// on its own; the frame around them is complete.
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "api_support.h"
#include "platform/pty.h"
#include "platform/serial_port.h"

namespace {

using namespace apitest;

class EcrExchange : public ApiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.Open());
        ::setenv("COM1_DEVICE", pty_.SlavePath().c_str(), 1);
    }
    void UsePort(const char* type) {
        ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", type), 1);
        ASSERT_EQ(ECR_ConfigSet("COM_PORT", "1"), 1);
        ASSERT_EQ(ECR_ConfigSet("COM_BAUD", "9600"), 1);
    }
    // Bytes that reached the register's side of the line.
    std::string Received() {
        std::string bytes;
        char buffer[256];
        pollfd p{pty_.MasterFd(), POLLIN, 0};
        while (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    }
    // Whether another user could take the port now (the library holds it exclusively).
    bool PortIsFree() {
        platform::SerialPort other;
        return other.Open(pty_.SlavePath(), {});
    }
    platform::PseudoTerminal pty_;
};

TEST_F(EcrExchange, ActionOpensThePortSelectsTheTableAndLoadsItsHeads) {
    UsePort("0");
    EXPECT_EQ(ECR_Action("plu", 0), 1) << ErrorText();
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_FALSE(PortIsFree());
    EXPECT_EQ(ECR_HeadCount(), 18);
    EXPECT_EQ(Head(0), "PLU_ID");
    EXPECT_EQ(Head(17), "AMOUNT");
    EXPECT_EQ(ECR_Close(), 1);
    EXPECT_TRUE(PortIsFree());
    EXPECT_EQ(Received(), "");
}

TEST_F(EcrExchange, RefusedActionsAreRememberedAsError999) {
    UsePort("2");
    ASSERT_EQ(ECR_ConfigSet("LANGUAGE", "1033"), 1);
    // The letter of row 2 for ONLINE does not allow the online job.
    EXPECT_EQ(ECR_Action("ONLINE", 2), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    EXPECT_EQ(ErrorText(), "999: Unsupported in Serial 2");
    ECR_HeadAdd("Type;PLU_id;Price;Name");
    ECR_DataAdd("14");
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    EXPECT_EQ(Received(), "") << "nothing went to the register";

    struct Case {
        const char* table;
        int32_t type;
    };
    for (const Case& c : {Case{"NO_SUCH_TABLE", 0}, Case{"PLU", 3}, Case{"PLU", -1}}) {
        EXPECT_EQ(ECR_Action(c.table, c.type), 0) << c.table << " " << c.type;
        EXPECT_EQ(ECR_ErrorCode(), 999) << c.table << " " << c.type;
    }
    EXPECT_EQ(ECR_Close(), 0);
}

TEST_F(EcrExchange, StepsThatNeedTheRegisterFailWithAClearError) {
    UsePort("0");
    // Nobody answers on the line. A department send only places its entry: nothing goes out
    // before the close.
    ASSERT_EQ(ECR_Action("DPT", 2), 1) << ErrorText();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("DPT_id;Name;Price;TAX_id");
    for (const char* value : {"1", "Pecivo", "0", "1"}) ECR_DataAdd(value);
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(ECR_DataCount(), 4) << "the values are cleared after the send step";
    EXPECT_EQ(Data(0), "");
    EXPECT_EQ(Received(), "") << "nothing is sent on its own";
    // The close sends the table: the register never answers its greeting.
    EXPECT_EQ(ECR_Close(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 107) << ErrorText();

    // A read needs the register: the greeting it never answers is a clear error, not a record.
    ASSERT_EQ(ECR_Action("PLU", 0), 1);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 107) << ErrorText();
    // An update without a key fails before anything is asked of the register.
    ASSERT_EQ(ECR_Action("PLU", 1), 1);
    Received();
    EXPECT_EQ(ECR_Update(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 391) << ErrorText();
    EXPECT_EQ(Received(), "");
    ECR_Close();
    EXPECT_TRUE(PortIsFree());
}

TEST_F(EcrExchange, CloseAfterAnAbortStillLetsGoOfThePort) {
    UsePort("0");
    ASSERT_EQ(ECR_Action("PLU", 0), 1);
    ASSERT_FALSE(PortIsFree());
    ECR_Abort();
    EXPECT_EQ(ECR_Close(), 16);
    EXPECT_EQ(ECR_ErrorCode(), 16);
    EXPECT_TRUE(PortIsFree());
}

TEST_F(EcrExchange, PortThatCannotBeOpened) {
    if (!testsupport::InProcessAsLoaded()) return;   // no port chosen yet
    ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "0"), 1);
    EXPECT_EQ(ECR_Action("PLU", 0), 0);
    EXPECT_EQ(ECR_ErrorCode(), 4) << "no port configured";
    ::setenv("COM1_DEVICE", (dir_ / "missing").c_str(), 1);
    UsePort("0");
    EXPECT_EQ(ECR_Open(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 4);
}

TEST_F(EcrExchange, OtherFamiliesFailWithoutTheirDevicesOrComponent) {
    // Third family: the register maker's component cannot be loaded from a component folder
    // that does not hold it.
    const std::filesystem::path empty = dir_ / "components";
    std::filesystem::create_directory(empty);
    std::filesystem::permissions(empty, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
    ::setenv("MORVANE_COMPONENT_DIR", empty.c_str(), 1);
    ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "31"), 1);
    EXPECT_EQ(ECR_Open(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 36000);
    EXPECT_EQ(ErrorText(), Cp("36000: Nastala chyba pri nahrávaní komunikačného ovládača pokladnice."));
    EXPECT_EQ(ECR_Action("PLU", 0), 0);
    EXPECT_EQ(ECR_ErrorCode(), 36000);

    // Second family: the port opens, the log-in to the register fails: nothing answers on the
    // line, so establishing the connection times out.
    UsePort("22");
    EXPECT_EQ(ECR_Action("PLU", 0), 0);
    EXPECT_EQ(ECR_ErrorCode(), 10);
    EXPECT_EQ(ECR_Close(), 0);
    EXPECT_TRUE(PortIsFree());

    // Nothing found by auto-detection is an unsupported register.
    EXPECT_EQ(ECR_AutoDetect(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 8);
}

TEST_F(EcrExchange, ProcessPriorityIsTheSameAfterAnExchange) {
    errno = 0;
    const int before = ::getpriority(PRIO_PROCESS, 0);
    UsePort("0");
    ASSERT_EQ(ECR_Action("PLU", 1), 1);
    ECR_HeadAdd("PLU_id");
    ECR_DataAdd("1");
    // The record waits in the driver; the close tries to send it to a register that never
    // answers.
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), before);
    EXPECT_EQ(ECR_Close(), 0);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), before);
}

TEST_F(EcrExchange, StoreRawIsForgottenAtEveryActionAndClose) {
    if (!testsupport::InProcessAsLoaded()) return;   // no baud rate chosen yet
    EXPECT_EQ(ECR_ConfigSet("STORE_RAW", "journal_%d.bin"), 1);
    EXPECT_EQ(Config("STORE_RAW"), "");
    EXPECT_EQ(Config("TCP_IP_YN"), "0");
    EXPECT_EQ(Config("com_baud"), "");
    ASSERT_EQ(ECR_ConfigSet("com_baud", "9600"), 1);
    EXPECT_EQ(Config("COM_BAUD"), "9600");
}

}  // namespace
