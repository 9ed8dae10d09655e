// A terminal behind a dial-up modem on its own side of the line (MODEM_ECR_YN): libecr's modem
// exports with the terminal type row reach the terminal link's modem dialogue, which talks to
// the emulated modem over a pseudo-terminal. Each test runs in a process of its own, in a
// temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/modem/modem_emulator.h"
#include "ecr.h"
#include "pos.h"
#include "support/temp_dir.h"
#include "support/ecr_load_state.h"
#include "support/terminal_link_load_state.h"

namespace {

bool Has(const std::vector<std::string>& commands, const std::string& command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

class TerminalModem : public ::testing::Test {
protected:
    TerminalModem() {
        ecrcalls::RestoreLoadState();
        terminallink::RestoreTerminalLinkLoadState();
    }
    void UseModem(devices::ModemOptions options) {
        modem_ = std::make_unique<devices::ModemPtyServer>(std::move(options));
        ASSERT_TRUE(modem_->Start());
        ::setenv("COM7_DEVICE", modem_->SlavePath().c_str(), 1);
        ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "23"), 1);
        ASSERT_EQ(ECR_ConfigSet("COM_LPT_TCP", "0"), 1);
        ASSERT_EQ(ECR_ConfigSet("COM_PORT", "COM7"), 1);
        ASSERT_EQ(ECR_ConfigSet("TIMEOUT", "200"), 1);
        ASSERT_EQ(ECR_ConfigSet("LOG_TO_FILE_PACKET", "1"), 1);
        ASSERT_EQ(ECR_ConfigSet("MODEM_ECR_YN", "1"), 1);
        ASSERT_EQ(ECR_ConfigSet("PHONE_NUMBER", "5551234"), 1);
    }
    std::string ModemLog() const {
        const auto path = dir_.path() / "Modem.dat";
        return std::filesystem::exists(path) ? testsupport::ReadFile(path) : "";
    }

    testsupport::TempDir dir_;
    testsupport::WorkingDir cwd_{dir_.path()};
    std::unique_ptr<devices::ModemPtyServer> modem_;
};

}  // namespace

TEST_F(TerminalModem, DialsAndHangsUpThroughTheTerminalLink) {
    UseModem({});
    EXPECT_EQ(ECR_ModemStatus(), 0);
    EXPECT_EQ(ECR_ModemDialUp(nullptr), 0) << ECR_ErrorCode();
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(ECR_ModemStatus(), 1);
    EXPECT_EQ(POS_ModemStatus(), 0) << "the terminal link holds the call";
    ASSERT_TRUE(modem_->Connected());
    // The terminal link's own init text: the register library's MODEM_INIT is kept back.
    const auto dialled = modem_->Commands();
    ASSERT_GE(dialled.size(), 2u);
    EXPECT_EQ(dialled[0], "ATE0V1");
    EXPECT_EQ(dialled[1], "ATDT5551234");
    // The dialogue is in the modem log.
    EXPECT_NE(ModemLog().find("ATDT5551234"), std::string::npos) << ModemLog();

    EXPECT_EQ(ECR_ModemHangUp(), 0) << ECR_ErrorCode();
    EXPECT_EQ(ECR_ModemStatus(), 0);
    EXPECT_FALSE(modem_->Connected());
    EXPECT_TRUE(Has(modem_->Commands(), "ATH0"));
    EXPECT_NE(ModemLog().find("ATH0"), std::string::npos) << ModemLog();

    // A number given to the export is the one dialled.
    EXPECT_EQ(ECR_ModemDialUp("0044 555"), 0) << ECR_ErrorCode();
    EXPECT_TRUE(Has(modem_->Commands(), "ATDT0044 555"));
    EXPECT_TRUE(modem_->Connected());
    EXPECT_EQ(ECR_ModemStatus(), 1);
}

TEST_F(TerminalModem, ARefusedDialIsAModemError) {
    devices::ModemOptions options;
    options.dialAnswer = devices::DialAnswer::NoCarrier;
    UseModem(options);
    EXPECT_EQ(ECR_ModemDialUp(nullptr), 1);
    EXPECT_EQ(ECR_ErrorCode(), 9);
    EXPECT_EQ(ECR_ModemStatus(), 0);
    EXPECT_TRUE(Has(modem_->Commands(), "ATDT5551234")) << "the terminal link dialled";
    EXPECT_FALSE(modem_->Connected());
}

TEST_F(TerminalModem, NoPortIsAModemError) {
    UseModem({});
    ::setenv("COM7_DEVICE", (dir_.path() / "no-such-port").c_str(), 1);
    EXPECT_EQ(ECR_ModemDialUp(nullptr), 1);
    EXPECT_EQ(ECR_ErrorCode(), 9);
    EXPECT_EQ(ECR_ModemStatus(), 0);
    EXPECT_TRUE(modem_->Commands().empty());
}

TEST_F(TerminalModem, AHangUpTheModemDoesNotAcceptIsNotDone) {
    devices::ModemOptions options;
    options.silent = true;
    UseModem(options);
    EXPECT_EQ(ECR_ModemHangUp(), 1);
    EXPECT_EQ(ECR_ModemStatus(), 0);
    // No error of the register library's own: the terminal link's tells why.
    EXPECT_EQ(ECR_ErrorCode(), 33);
    EXPECT_NE(ModemLog().find("ATH0"), std::string::npos) << ModemLog();
}
