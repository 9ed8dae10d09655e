// A PLU write to a session-family register that takes its time, or whose answer gets lost: the
// record reaches the register once whatever its pace, and the exports report success exactly
// when the register confirmed it. An answer that never came is reported as a time-out (the
// outcome is unknown). Each case runs in a process of its own, so the slow ones run side by
// side.
#include <algorithm>
#include <chrono>

#include "session_fixture.h"

using namespace sessiontest;

namespace {

struct SlowCase {
    const char* name;
    int delayMs;        // the register works this long on each record it stores
    int lose;           // answers lost after the register acted (a resending's answer too)
    bool everyRequest;  // every request from the log-in on is slow, not only the record
    bool confirmed;     // every answer reaches the program
};

void PrintTo(const SlowCase& c, std::ostream* out) { *out << c.name; }

// At 38400 Bd the session library sends a request again after about 0.95 s without its answer
// (twice at most) and waits at most 30 s for a register that says it works.
const SlowCase kCases[] = {
    {"AtOnce", 0, 0, false, true},
    {"JustUnderTheAnswerTimeout", 800, 0, false, true},
    {"JustOverTheAnswerTimeout", 1100, 0, false, true},
    {"EveryRequestOverTheAnswerTimeout", 1100, 0, true, true},
    {"FiveSeconds", 5000, 0, false, true},
    {"LongerThanTheLinkWaits", 31000, 0, false, false},
    {"AnswerLostOnce", 0, 1, false, true},
    {"AnswerNeverCame", 0, 3, false, false},
};

class SlowRegister : public SessionTest, public ::testing::WithParamInterface<SlowCase> {
protected:
    void Arm(const SlowCase& c) {
        line_->Faults().onlyOp = c.everyRequest ? -1 : quintrel::kOpPutRecord;
        line_->Faults().delayMs = c.delayMs;
        line_->Faults().loseAnswers = c.lose;
    }
    int Puts() {
        const auto calls = Calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const emu::session::CallRecord& call) {
            return call.op == quintrel::kOpPutRecord;
        }));
    }
};

TEST_P(SlowRegister, TheRecordIsStoredOnceAndReportedAsTheRegisterAnswered) {
    const SlowCase& c = GetParam();
    StartRegister();
    if (c.everyRequest) Arm(c);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();

    Arm(c);
    const auto start = std::chrono::steady_clock::now();
    Record("PLU_id;Name;Price", {"17", "Chlieb", "1.5"});
    const int32_t sent = ECR_Send();
    const int32_t error = ECR_ErrorCode();
    const std::string text = ErrorText();
    const auto took = std::chrono::steady_clock::now() - start;
    line_->Faults().delayMs = 0;
    line_->Faults().loseAnswers = 0;
    if (c.confirmed) {
        EXPECT_EQ(sent, 1) << text;
        EXPECT_EQ(error, 0) << text;
        EXPECT_EQ(ECR_Close(), 1) << ErrorText();
    } else {
        EXPECT_EQ(sent, 0);
        EXPECT_EQ(error, 10) << "a time-out, never a refusal: " << text;
        EXPECT_LT(took, std::chrono::seconds(40)) << "the link gives up on a register that works too long";
        ECR_Close();
    }
    EXPECT_EQ(Puts(), 1) << "the register stored the record once";
    EXPECT_EQ(RegisterValue(0, 0, "PLU_id"), "17");
    EXPECT_EQ(RegisterValue(0, 0, "Name"), "Chlieb");
}

INSTANTIATE_TEST_SUITE_P(Answers, SlowRegister, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

}  // namespace
