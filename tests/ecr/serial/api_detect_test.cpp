// ECR_AutoDetect through the exports over real pseudo-terminals: the link searches COM1 to COM4
// at the rates first-family registers use, the register found sets type, port and rate, an
// unknown model or a rate the configuration refuses ends the search, and when no
// first-family register answers the second family's search finds its register.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "devices/serial_register/serial_register.h"
#include "ecr.h"
#include "links/varlek/device_endpoint.h"
#include "links/varlek/varlek.h"
#include "platform/messages.h"
#include "platform/pty.h"
#include "register_line.h"
#include "support/temp_dir.h"
#include "support/ecr_load_state.h"

namespace {

// An emulated first-family register on the far side of a pseudo-terminal named COM<port>.
class SerialLine {
public:
    SerialLine(int port, emu::SerialRegisterOptions options) : device(std::move(options)) {
        if (!pty_.Open()) return;
        ::setenv(("COM" + std::to_string(port) + "_DEVICE").c_str(), pty_.SlavePath().c_str(), 1);
        endpoint_ = std::make_unique<varlek::DeviceEndpoint>(pty_.MasterFd(), device);
        server_ = std::thread([this] {
            while (!stop_) endpoint_->ServeOnce(5);
        });
    }
    ~SerialLine() {
        stop_ = true;
        if (server_.joinable()) server_.join();
    }
    emu::SerialRegister device;

private:
    platform::PseudoTerminal pty_;
    std::unique_ptr<varlek::DeviceEndpoint> endpoint_;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

emu::SerialRegisterOptions Register(uint32_t number, uint16_t model, uint32_t identBaud) {
    emu::SerialRegisterOptions o;
    o.number = number;
    o.model = model;
    o.identBaud = identBaud;
    return o;
}

int gPumps = 0;
void AbortOnFirstPump(void*) {
    if (++gPumps == 1) ECR_Abort();
}

std::string Config(const char* name) {
    char buffer[64] = "untouched";
    ECR_ConfigGet(name, buffer, sizeof buffer);
    return buffer;
}

std::string ErrorText() {
    char buffer[512] = "untouched";
    ECR_ErrorText(buffer, sizeof buffer, -1);
    return buffer;
}

class SerialDetect : public ::testing::Test {
protected:
    SerialDetect() { ecrcalls::RestoreLoadState(); }
    void SetUp() override {
        // Only the ports a test maps lead anywhere.
        for (int port = 1; port <= 4; ++port)
            ::setenv(("COM" + std::to_string(port) + "_DEVICE").c_str(), "/nonexistent", 1);
        for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
                 {"LANGUAGE", "1051"}, {"FISCAL", "0"}, {"ECR_NUMBER", "5"}, {"ECR_TYPE", "2"},
                 {"COM_PORT", "COM1"}, {"COM_BAUD", "9600"}, {"COM_YN", "0"}})
            ASSERT_EQ(ECR_ConfigSet(name, value), 1) << name;
    }
    void ExpectConfigurationUntouched() {
        EXPECT_EQ(Config("ECR_TYPE"), "2");
        EXPECT_EQ(Config("COM_PORT"), "COM1");
        EXPECT_EQ(Config("COM_BAUD"), "9600");
        EXPECT_EQ(Config("COM_YN"), "0");
    }
    testsupport::TempDir dir_;
    testsupport::WorkingDir cwd_{dir_.path()};
};

TEST_F(SerialDetect, FindsTheRegisterOnTheThirdOfThreePortsAtTheSecondRate) {
    platform::PseudoTerminal silent;   // a port where nothing answers
    ASSERT_TRUE(silent.Open());
    ::setenv("COM1_DEVICE", silent.SlavePath().c_str(), 1);
    SerialLine other(2, Register(9, 1, 0));         // another register number
    SerialLine found(3, Register(5, 1, 38400));     // hears the search only at 38400

    EXPECT_EQ(ECR_AutoDetect(), 1) << ErrorText();
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(Config("ECR_TYPE"), "1") << "the first row of the model's code";
    EXPECT_EQ(Config("COM_PORT"), "COM3");
    EXPECT_EQ(Config("COM_BAUD"), "38400");
    EXPECT_EQ(Config("COM_YN"), "1");

    // The next exchange reaches the register found.
    ASSERT_EQ(ECR_Action("ONLINE", 2), 1) << ErrorText();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Type;PLU_id;Price;Name");
    for (const char* v : {"14", "0", "1.00", "FA-1"}) ECR_DataAdd(v);
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    const auto greetings = found.device.Greetings();
    ASSERT_EQ(greetings.size(), 1u);
    EXPECT_EQ(greetings[0].number, 5u);
    EXPECT_EQ(greetings[0].model, 1u);
    EXPECT_TRUE(other.device.Greetings().empty());
}

TEST_F(SerialDetect, AnUnknownModelEndsTheSearch) {
    SerialLine unknown(2, Register(5, 999, 0));
    sessiontest::RegisterLine session(3, [] {
        emu::session::SessionRegisterOptions o;
        o.number = 5;
        return o;
    }());
    EXPECT_EQ(ECR_AutoDetect(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 8);
    EXPECT_NE(ErrorText().find("Vexa, ID = 999"), std::string::npos) << ErrorText();
    ExpectConfigurationUntouched();
    EXPECT_TRUE(session.OpNames().empty()) << "no other family searches after it";
}

TEST_F(SerialDetect, ARateTheConfigurationRefusesFailsTheDetection) {
    // A link that tries a rate the first family does not accept (19200) finds the register
    // there; the configuration refuses the rate and nothing the search found is kept.
    VarlekSetOption("detect-rates=19200");
    SerialLine found(2, Register(5, 1, 19200));
    EXPECT_EQ(ECR_AutoDetect(), 0);
    VarlekSetOption("detect-rates=");
    EXPECT_EQ(ECR_ErrorCode(), 8);
    EXPECT_NE(ErrorText().find("COM_Baud = 19200"), std::string::npos) << ErrorText();
    ExpectConfigurationUntouched();
}

TEST_F(SerialDetect, TheSecondFamilySearchesWhenNoFirstFamilyRegisterAnswers) {
    sessiontest::RegisterLine session(2, [] {
        emu::session::SessionRegisterOptions o;
        o.number = 5;
        o.portBaud = 19200;
        return o;
    }());
    EXPECT_EQ(ECR_AutoDetect(), 1) << ErrorText();
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(Config("ECR_TYPE"), "22");
    EXPECT_EQ(Config("COM_PORT"), "COM2");
    EXPECT_EQ(Config("COM_BAUD"), "19200");
}

TEST_F(SerialDetect, TheHostEndsTheSearchAndNoOtherFamilySearches) {
    platform::PseudoTerminal silent;   // the search waits here for an answer and pumps
    ASSERT_TRUE(silent.Open());
    ::setenv("COM1_DEVICE", silent.SlavePath().c_str(), 1);
    SerialLine later(3, Register(5, 1, 0));
    sessiontest::RegisterLine session(2, [] {
        emu::session::SessionRegisterOptions o;
        o.number = 5;
        return o;
    }());
    platform::SetPumpHook(&AbortOnFirstPump, nullptr);
    EXPECT_EQ(ECR_AutoDetect(), 0);
    platform::SetPumpHook(nullptr, nullptr);
    EXPECT_EQ(ECR_ErrorCode(), 16);
    ExpectConfigurationUntouched();
    EXPECT_TRUE(session.OpNames().empty());
}

TEST_F(SerialDetect, NothingAnsweringOnAnyFamilyIsAnUnsupportedRegister) {
    EXPECT_EQ(ECR_AutoDetect(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 8);
}

}  // namespace
