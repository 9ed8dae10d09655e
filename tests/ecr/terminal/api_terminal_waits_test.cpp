// A terminal that works on a record asks the PC to wait (ACK 3), frame after frame, within the
// link's time-out each; the terminal link reads up to WACK such frames for one answer. Through
// libecr's exports: a record whose terminal keeps asking is stored and reported once its
// answer comes, and a terminal that asks more often than the link waits is a time-out (the
// record's fate is unknown), never a success. Each case runs in a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "ecr.h"
#include "support/temp_dir.h"
#include "terminal_peer.h"
#include "support/ecr_load_state.h"
#include "support/terminal_link_load_state.h"

using namespace terminaltest;

namespace {

struct WaitCase {
    const char* name;
    int waits;          // ACK 3 frames before the record's answer
    int apartMs;        // between them (the link's time-out is 400 ms here)
    bool confirmed;     // the answer comes within the link's budget of waits
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

// The terminal link's default WACK: 50 wait frames for one answer.
const WaitCase kCases[] = {
    {"AtOnce", 0, 0, true},
    {"AFewWaits", 3, 300, true},
    // Half the link's time-out between frames, so a loaded machine does not make a gap a time-out.
    {"FiveSeconds", 25, 200, true},
    {"AsManyWaitsAsTheLinkTakes", 50, 0, true},
    {"MoreWaitsThanTheLinkTakes", 51, 0, false},
};

constexpr int32_t kNoAnswer = 6;   // the terminal link's "No respond, timeout"

std::string Text() {
    char buffer[1024] = "";
    ECR_ErrorText(buffer, sizeof buffer, -1);
    return buffer;
}

class TerminalWaits : public ::testing::TestWithParam<WaitCase> {
protected:
    TerminalWaits() {
        ecrcalls::RestoreLoadState();
        terminallink::RestoreTerminalLinkLoadState();
    }
    void SetUp() override {
        ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "23"), 1);
        ASSERT_EQ(ECR_ConfigSet("FISCAL", "0"), 1);
        peer_.Configure();
    }
    void TearDown() override { ECR_Close(); }

    testsupport::TempDir dir_;
    testsupport::WorkingDir cwd_{dir_.path()};
    TerminalPeer peer_{Link::Pty};
};

TEST_P(TerminalWaits, TheRecordIsReportedStoredOnlyWhenTheTerminalSaidSo) {
    const WaitCase& c = GetParam();
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << Text();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("PLU_id;Name;Price");
    for (const char* value : {"1", "Chlieb", "1.20"}) ECR_DataAdd(value);
    // ENQ, JOB and HEAD are answered at once; the record's answer comes after the waits.
    peer_.terminal.InjectFault(posemu::Fault(posemu::Fault::Pass, 3));
    if (c.waits > 0) peer_.terminal.InjectFault(posemu::Fault(posemu::Fault::Wait, c.waits, c.apartMs));
    const int32_t sent = ECR_Send();
    if (c.confirmed) {
        EXPECT_EQ(sent, 1) << Text();
        EXPECT_EQ(ECR_ErrorCode(), 0) << Text();
        EXPECT_EQ(ECR_Close(), 1) << Text();
    } else {
        EXPECT_EQ(sent, 0);
        EXPECT_EQ(ECR_ErrorCode(), kNoAnswer) << "a time-out, never a success: " << Text();
        ECR_Close();
    }
    const posemu::Table stored = peer_.terminal.GetTable(20);
    ASSERT_EQ(stored.rows.size(), 1u) << "the terminal stored the record once";
    EXPECT_EQ(stored.rows[0][1], "Chlieb");
}

INSTANTIATE_TEST_SUITE_P(Waits, TerminalWaits, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

}  // namespace
