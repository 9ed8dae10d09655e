// Auto-detection of a second-family register over real pseudo-terminals: the search goes port
// by port at each rate, a silent port does not stop it, and the host can end it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "ecr.h"
#include "platform/messages.h"
#include "register_line.h"
#include "support/temp_dir.h"

using sessiontest::RegisterLine;

namespace {

// Runs ECR_AutoDetect against emulated registers on up to three pseudo-terminals and checks the
// outcome through the configuration, the error code and the operations each register saw. The
// fixture first makes COM1 to COM3 unusable; a RegisterLine created in a test then points its own
// port at a live terminal. Lines therefore have to be built in the test body, after SetUp.
std::string Config(const char* name) {
    char buffer[64] = "untouched";
    ECR_ConfigGet(name, buffer, sizeof buffer);
    return buffer;
}

emu::session::SessionRegisterOptions Register(uint32_t number, uint32_t baud) {
    emu::session::SessionRegisterOptions o;
    o.number = number;
    o.portBaud = baud;
    return o;
}

// Counted over the whole process and not reset. The test for equality makes the abort happen once,
// on the second pump.
int gPumps = 0;
void AbortOnSecondPump(void*) {
    if (++gPumps == 2) ECR_Abort();
}

class Detect : public ::testing::Test {
protected:
    void SetUp() override {
        for (int port = 1; port <= 3; ++port) ::setenv(("COM" + std::to_string(port) + "_DEVICE").c_str(), "/nonexistent", 1);
        ASSERT_EQ(ECR_ConfigSet("ECR_NUMBER", "3"), 1);
    }
    testsupport::TempDir dir_;
    // Built from dir_ and so declared after it; destruction runs the other way, leaving the folder
    // before it is removed.
    testsupport::WorkingDir cwd_{dir_.path()};
};

}  // namespace

TEST_F(Detect, FindsTheRegisterOnTheSecondOfThreePortsAfterASilentOne) {
    RegisterLine silent(1, Register(3, 9600));
    silent.Faults().silent = true;
    RegisterLine found(2, Register(3, 19200));
    // This register would answer as well. It must see no operation, because the search stops at
    // the first match.
    RegisterLine third(3, Register(3, 9600));
    EXPECT_EQ(ECR_AutoDetect(), 1);
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(Config("COM_PORT"), "COM2");
    EXPECT_EQ(Config("COM_BAUD"), "19200") << "the rate the register's PC port announces";
    EXPECT_EQ(Config("COM_YN"), "1");
    EXPECT_EQ(Config("ECR_TYPE"), "22");
    // One session does it all: a log-in, six object reads and a log-out, so the register is not
    // left holding a session.
    EXPECT_EQ(found.OpNames(), (std::vector<std::string>{"Login", "ReadObject", "ReadObject", "ReadObject", "ReadObject",
                                                         "ReadObject", "ReadObject", "Logout"}));
    EXPECT_TRUE(third.OpNames().empty());
    EXPECT_EQ(ECR_HeadCount(), 0) << "the host's record is as it was";
}

TEST_F(Detect, NothingAnsweringIsAnUnsupportedRegister) {
    EXPECT_EQ(ECR_AutoDetect(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 8);
}

TEST_F(Detect, TheHostEndsTheSearchFromItsPump) {
    // A register that could be found is waiting on the last port, so the empty operation list
    // shows that the abort came before it was reached.
    RegisterLine later(3, Register(3, 9600));
    platform::SetPumpHook(&AbortOnSecondPump, nullptr);
    EXPECT_EQ(ECR_AutoDetect(), 0);
    // The hook is taken out at once so that no later call into the library runs it.
    platform::SetPumpHook(nullptr, nullptr);
    EXPECT_EQ(ECR_ErrorCode(), 16);
    EXPECT_TRUE(later.OpNames().empty());
}
