// The invoicing program's sale on a register that takes its time, or whose answer gets lost:
// whatever the register's pace, the receipt is printed once, and the exports report success
// exactly when the register confirmed it. An answer that never came is reported as a time-out
// (the outcome is unknown), never as a refusal and never followed by a second receipt. Each
// case runs in a process of its own, so the slow ones run side by side.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "serial_fixture.h"

namespace {

using namespace serialtest;

// What the register does to the answers of the sale's closing job.
struct SlowCase {
    const char* name;
    int delayMs;        // the register works this long on each request it acts on
    int lose;           // answers lost after the register acted (a resending's answer too)
    bool everyRequest;  // the delay and losses hit every request, not only the records
    bool confirmed;     // the register's answer reaches the program
};

// The link waits 2.5 s for an answer (resending three times) and at most 30 s for a register
// that says it works.
const SlowCase kCases[] = {
    {"AtOnce", 0, 0, false, true},
    {"JustUnderTheAnswerTimeout", 2400, 0, false, true},
    {"JustOverTheAnswerTimeout", 2600, 0, false, true},
    {"EveryRequestOverTheAnswerTimeout", 3000, 0, true, true},
    {"FiveSeconds", 5000, 0, false, true},
    {"LongerThanTheLinkWaits", 31000, 0, false, false},
    {"AnswerLostOnce", 0, 1, false, true},
    {"AnswerNeverCame", 0, 4, false, false},
};

void PrintTo(const SlowCase& c, std::ostream* out) { *out << c.name; }

int Receipts(const std::string& journal) {
    int n = 0;
    for (size_t at = journal.find("=== RECEIPT"); at != std::string::npos; at = journal.find("=== RECEIPT", at + 1)) ++n;
    return n;
}

class SlowRegister : public SerialRegisterTest, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowRegister, TheSaleIsPrintedOnceAndReportedAsTheRegisterAnswered) {
    const SlowCase& c = GetParam();
    StartRegister(5, kFiscalModel);
    Configure(kFiscalSettings);
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    Record("Type;PLU_id;Price;Name", {"14", "0", "25,5", "2024001"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();

    LineFaults().onlyType = c.everyRequest ? -1 : varlek::kWriteChunk;
    LineFaults().delayMs = c.delayMs;
    LineFaults().loseAnswers = c.lose;
    const auto start = std::chrono::steady_clock::now();
    Record("Type", {"3"});
    const int32_t ended = ECR_Send();
    const int32_t error = ECR_ErrorCode();
    const std::string text = ErrorText();
    const double took = Millis(std::chrono::steady_clock::now() - start);
    LineFaults().delayMs = 0;
    LineFaults().loseAnswers = 0;

    if (c.confirmed) {
        EXPECT_EQ(ended, 1) << text;
        EXPECT_EQ(error, 0) << text;
    } else {
        EXPECT_EQ(ended, 0);
        // The records went out and no answer came: a time-out, never a refusal, and not the
        // "no answer" after which the job would be sent again.
        EXPECT_EQ(error, 210) << text;
        EXPECT_LT(took, 40000.0) << "the link gives up on a register that works too long";
    }
    ECR_Close();
    // A register still at work when the link gave up finishes first.
    if (c.delayMs > 0 && !c.confirmed) std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::string journal = Journal();
    EXPECT_EQ(Receipts(journal), 1) << journal;
    EXPECT_NE(journal.find("TO PAY   2024001"), std::string::npos) << journal;
}

INSTANTIATE_TEST_SUITE_P(Answers, SlowRegister, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

// Each host process numbers its requests from 1. A program that starts after another one
// whose only request was number 1 (here: a detection that found the register) must still
// greet the register and sell, instead of getting the earlier process's answer replayed.
TEST_F(SerialRegisterTest, ASaleAfterAnotherProcessDetectedTheRegisterGoesThrough) {
    for (const char* port : {"COM1_DEVICE", "COM2_DEVICE", "COM4_DEVICE"}) ::setenv(port, "/nonexistent", 1);
    StartRegister(5, kFiscalModel);
    Configure(kFiscalSettings);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(ECR_AutoDetect() == 1 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process found the register";

    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    Record("Type;PLU_id;Price;Name", {"14", "0", "25,5", "2024001"});
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    Record("Type", {"3"});
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(ECR_Close(), 1) << ErrorText();
    EXPECT_EQ(Receipts(Journal()), 1) << Journal();
}

}  // namespace
