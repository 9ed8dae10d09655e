// The invoicing program's payment on a component-family register that takes its time, or whose
// answer gets lost: the receipt is printed once whatever the register's pace, and the exports
// report success exactly when the register confirmed each step. An answer that never came is
// reported as a time-out (the outcome is unknown), never followed by a second receipt. Each
// case runs in a process of its own, so the slow ones run side by side.
#include <algorithm>
#include <chrono>
#include <thread>

#include "api_component_fixture.h"
#include "links/component/register_link.h"

using namespace componenttest;

namespace {

struct SlowCase {
    const char* name;
    int delayMs;        // the register works this long on each sale command
    int lose;           // answers lost after the register acted (a resending's answer too)
    bool everyRequest;  // every request from the start is slow, not only the sale commands
    bool confirmed;     // every answer reaches the program
};

void PrintTo(const SlowCase& c, std::ostream* out) { *out << c.name; }

// The component sends a request again after 1.5 s without a byte (twice at most) and waits at
// most 30 s for a register that says it works.
const SlowCase kCases[] = {
    {"AtOnce", 0, 0, false, true},
    {"JustUnderTheAnswerTimeout", 1400, 0, false, true},
    {"JustOverTheAnswerTimeout", 1600, 0, false, true},
    {"EveryRequestOverTheAnswerTimeout", 1600, 0, true, true},
    {"FiveSeconds", 5000, 0, false, true},
    {"LongerThanTheComponentWaits", 31000, 0, false, false},
    {"AnswerLostOnce", 0, 1, false, true},
    {"AnswerNeverCame", 0, kelvox::RegisterLink::kResends + 1, false, false},
};

class SlowRegister : public ComponentApi, public ::testing::WithParamInterface<SlowCase> {
protected:
    void Arm(const SlowCase& c) {
        ecr.line().onlyMethod = c.everyRequest ? -1 : kelvox::wire::kSendCommand;
        ecr.line().delayMs = c.delayMs;
        ecr.line().loseAnswers = c.lose;
    }
    int Receipts() {
        const auto journal = ecr.device().Journal();
        return static_cast<int>(std::count_if(journal.begin(), journal.end(),
                                              [](const std::string& line) { return line.rfind("RECEIPT ", 0) == 0; }));
    }
};

TEST_P(SlowRegister, TheInvoiceIsPrintedOnceAndReportedAsTheRegisterAnswered) {
    const SlowCase& c = GetParam();
    if (c.everyRequest) Arm(c);
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    Record("Type;PLU_id;Price;Name", {"14", "0", "25.5", "2024001"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();

    // The payment completes the receipt.
    Arm(c);
    const auto start = std::chrono::steady_clock::now();
    Record("Type", {"3"});
    const int32_t paid = ECR_Send();
    const int32_t error = ECR_ErrorCode();
    const std::string text = ErrorText();
    const auto took = std::chrono::steady_clock::now() - start;
    ecr.line().delayMs = 0;
    ecr.line().loseAnswers = 0;
    if (c.confirmed) {
        EXPECT_EQ(paid, 1) << text;
        EXPECT_EQ(error, 0) << text;
    } else {
        EXPECT_EQ(paid, 0);
        EXPECT_EQ(error, 10) << "a time-out, never a refusal: " << text;
        EXPECT_LT(took, std::chrono::seconds(40)) << "the component gives up on a register that works too long";
    }
    EXPECT_EQ(ECR_Close(), 1) << ErrorText();
    const std::string journal = JournalText();
    EXPECT_EQ(Receipts(), 1) << journal;
    EXPECT_NE(journal.find("INVOICE 2024001"), std::string::npos) << journal;
    EXPECT_EQ(ecr.device().CountersNow().day.invoiceAmount, 2550) << "sold once";
}

INSTANTIATE_TEST_SUITE_P(Answers, SlowRegister, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

}  // namespace
