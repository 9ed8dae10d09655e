// The end of an exchange with a terminal row as the host sees it: a close that failed says so
// in its result as in ECR_ErrorCode, and after ECR_Close a transfer call starts nothing until
// the next ECR_Action.
#include <gtest/gtest.h>

#include <string>

#include "support/ecr_calls.h"
#include "ecr.h"
#include "platform/codepage.h"
#include "support/temp_dir.h"
#include "terminal_peer.h"
#include "support/ecr_load_state.h"
#include "support/terminal_link_load_state.h"

using namespace terminaltest;

namespace {

std::string Text(int32_t code = -1) { return ecrcalls::ErrorText(code); }

class TerminalExchangeEnd : public ::testing::Test {
protected:
    TerminalExchangeEnd() {
        ecrcalls::RestoreLoadState();
        terminallink::RestoreTerminalLinkLoadState();
    }
    void SetUp() override {
        ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "23"), 1);
        peer_.Configure();
    }
    void SendOnePlu() {
        ASSERT_EQ(ECR_Action("PLU", 1), 1) << Text();
        ECR_HeadRemoveAll();
        ECR_HeadAdd("PLU_ID;NAME;PRICE");
        for (const char* v : {"1", "Chlieb", "1.20"}) ECR_DataAdd(v);
        ASSERT_EQ(ECR_Send(), 1) << Text();
    }

    testsupport::TempDir dir_;
    testsupport::WorkingDir cwd_{dir_.path()};
    TerminalPeer peer_{Link::Tcp};
};

TEST_F(TerminalExchangeEnd, AFailedCloseReturnsZeroWithTheErrorItReports) {
    SendOnePlu();
    // The terminal stops answering: the EOT of the close is never answered.
    peer_.terminal.InjectFault(posemu::Fault(posemu::Fault::Silence, 20));
    const int32_t result = ECR_Close();
    const int32_t code = ECR_ErrorCode();
    EXPECT_NE(code, 0);
    EXPECT_EQ(result, 0) << "a close that failed; error " << code << ": " << Text();

    // A close that went well still answers 1 with no error.
    peer_.terminal.ClearFaults();
    SendOnePlu();
    EXPECT_EQ(ECR_Close(), 1) << Text();
    EXPECT_EQ(ECR_ErrorCode(), 0);
}

TEST_F(TerminalExchangeEnd, TransfersAfterCloseStartNothingUntilTheNextAction) {
    SendOnePlu();
    ASSERT_EQ(ECR_Close(), 1) << Text();
    peer_.terminal.ClearReceived();

    struct Call { const char* trace; int32_t (*call)(); };
    const Call calls[] = {{"ECR_Receive()", ECR_Receive}, {"ECR_Send()", ECR_Send}, {"ECR_Update()", ECR_Update}};
    for (const Call& c : calls) {
        EXPECT_EQ(c.call(), 0) << c.trace;
        EXPECT_EQ(ECR_ErrorCode(), 60) << c.trace;
        EXPECT_EQ(Text(), platform::Utf8ToCp1250("60: Volanie neexistujúcej/nepovolenj funkcie ( ") + c.trace + " )");
    }
    EXPECT_TRUE(peer_.terminal.ReceivedFrames().empty()) << "no exchange was started";

    // The next action opens a new exchange as always.
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << Text();
    EXPECT_EQ(ECR_Receive(), 1) << Text();
    EXPECT_FALSE(peer_.terminal.ReceivedFrames().empty());
    ECR_Close();
}

}  // namespace
