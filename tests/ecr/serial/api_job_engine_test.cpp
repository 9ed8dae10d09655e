// How a job's outcome reaches the host: time-outs and retries, the register's statuses, a
// refused greeting, the gap between table jobs, an abort from the host's own message handler,
// and a failed read that must not be followed by the job that clears the register's data.
#include "platform/codepage.h"
#include "platform/messages.h"
#include "serial_fixture.h"

namespace {

using namespace serialtest;

std::string Cp(const char* utf8) { return platform::Utf8ToCp1250(utf8); }

class JobEngine : public SerialRegisterTest {
protected:
    void SetUp() override {
        StartRegister(5, kPlainModel);
        Configure(kPlainSettings);
    }
    // One sale line in single-line mode: exactly one job per attempt.
    int32_t SendSaleLine() {
        if (ECR_Action("Online", 2) != 1) return -1;
        Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", {"1", "5", "Chlieb", "0", "1", "1", "1.20", "1"});
        return ECR_Send();
    }
    size_t WriteJobs(uint8_t code) {
        size_t n = 0;
        for (const auto& j : Jobs()) n += j.write && j.code == code;
        return n;
    }
};

TEST_F(JobEngine, SilentRegisterIsALinkTimeOut) {
    ASSERT_EQ(ECR_ConfigSet("VEXA_REPEAT_COUNT", "0"), 1);
    LineFaults().silentJobs = 1;
    EXPECT_EQ(SendSaleLine(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 10);
    EXPECT_EQ(ErrorText(), Cp("10: Čas na nadviazanie spojenia vypršal"));
}

TEST_F(JobEngine, RetriesFollowTheRepeatCountOnlyForTimeOuts) {
    struct Case {
        const char* repeat;
        int finalStatus;
        size_t attempts;
        int32_t error;
    };
    const Case cases[] = {
        {"0", 3, 1, 10}, {"1", 3, 2, 10}, {"3", 3, 4, 10},
        {"3", 10, 1, 210},   // the line dropped: no retry
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ECR_ConfigSet("VEXA_REPEAT_COUNT", c.repeat), 1);
        register_->ClearJobs();
        SetFaults({.finalStatus = c.finalStatus, .lastError = 1, .jobs = 10});
        EXPECT_EQ(SendSaleLine(), 0) << c.repeat;
        EXPECT_EQ(ECR_ErrorCode(), c.error) << c.repeat << " / " << c.finalStatus;
        EXPECT_EQ(WriteJobs(18), c.attempts) << c.repeat << " / " << c.finalStatus;
        ECR_Close();
        SetFaults({});
    }
    EXPECT_EQ(ErrorText(210), Cp("210: Čas spojenia vypršal"));
}

TEST_F(JobEngine, DeviceStatusBecomesItsOwnError) {
    struct Case {
        int status;
        int32_t error;
        const char* text;
    };
    const Case cases[] = {
        {8, 308, "308: Chyba - cena je mimo rozsah"},
        {16, 316, "316: Nákup nie je otvorený - príkaz je teraz zakázaný"},
        {101, 401, "401: "},
        {102, 400, "( ACK = 102 )"},       // no text of its own
        {17, 1000017, "1000017"},         // listed nowhere, not above 100
    };
    for (const Case& c : cases) {
        SetFaults({.deviceStatus = c.status});
        EXPECT_EQ(SendSaleLine(), 0) << c.status;
        EXPECT_EQ(ECR_ErrorCode(), c.error) << c.status;
        EXPECT_NE(ErrorText().find(Cp(c.text)), std::string::npos) << ErrorText();
        ECR_Close();
    }
}

TEST_F(JobEngine, RefusedGreetingSendsNoJob) {
    struct Case {
        int refusal;
        int32_t error;
        const char* text;
    };
    const Case cases[] = {
        {1, 7, "7: Zlé číslo pokladnice ( InitEcrEx(5, 1) )"},
        {2, 8, "8: Zlá / nepodporovaná pokladnica ( InitEcrEx(5, 1) )"},
        {3, 107, "107: Pokladnica nebola inicializovaná ( InitEcrEx(5, 1) )"},
    };
    for (const Case& c : cases) {
        SetFaults({.refuseInit = c.refusal});
        EXPECT_EQ(SendSaleLine(), 0) << c.refusal;
        EXPECT_EQ(ECR_ErrorCode(), c.error);
        EXPECT_EQ(ErrorText(), Cp(c.text));
        ECR_Close();
    }
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(JobEngine, OnlineLinesAcceptedDespiteARefusalCodeWhenEveryLineIsMarked) {
    // The register says "record refused" but marked the line accepted: the sale goes on.
    SetFaults({.lastError = 3});
    EXPECT_EQ(SendSaleLine(), 1) << ErrorText();
    EXPECT_EQ(ECR_ErrorCode(), 0);
    ECR_Close();
    // The same code on a table job is bad data.
    ASSERT_EQ(ECR_Action("DAILY_CLR", 2), 1) << ErrorText();
    SetFaults({.lastError = 3});
    Record("Print", {"0"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 240);
}

TEST_F(JobEngine, TableJobsKeepTheModelsGapOnlineJobsDoNot) {
    ASSERT_EQ(ECR_Action("DAILY_CLR", 2), 1) << ErrorText();
    Record("Print", {"0"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("Print", {"0"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1);
    ASSERT_EQ(SendSaleLine(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1);
    ASSERT_EQ(ECR_Action("ONLINE_INFO", 2), 1);
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();

    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].code, 13);
    EXPECT_EQ(jobs[1].code, 13);
    const double tableGap = Millis(jobs[1].opened - jobs[0].closed);
    EXPECT_GE(tableGap, 1950) << "group 4 waits 2000 ms between table jobs";
    EXPECT_LT(tableGap, 3500) << "and not much longer, even on a loaded machine";
    EXPECT_EQ(jobs[2].code, 18);
    EXPECT_LT(Millis(jobs[2].opened - jobs[1].closed), 1000) << "an online line starts at once";
    EXPECT_EQ(jobs[3].code, 147);
    EXPECT_LT(Millis(jobs[3].opened - jobs[2].closed), 1000) << "its read-back too";
}

// The host's pump handler: aborts once, as soon as the register has seen `jobs` jobs start
// (0: at the first pump).
struct AbortHook {
    emu::SerialRegister* reg = nullptr;
    size_t jobs = 0;
    bool done = false;
    static void Pump(void* self) {
        auto* hook = static_cast<AbortHook*>(self);
        if (hook->done || hook->reg->Jobs().size() < hook->jobs) return;
        hook->done = true;
        ECR_Abort();
    }
};

TEST_F(JobEngine, AbortFromTheHostsPumpEndsTheStepWithError16) {
    // During a job: the register answers slowly, the host aborts while the library waits.
    LineFaults().delayMs = 300;
    AbortHook hook{register_.get(), 1};
    platform::SetPumpHook(&AbortHook::Pump, &hook);
    EXPECT_EQ(SendSaleLine(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 16);
    EXPECT_EQ(ECR_Close(), 16);
    EXPECT_TRUE(register_->Journal().empty());
    LineFaults().delayMs = 0;

    // While the register is being greeted.
    hook = {register_.get(), 0};
    EXPECT_EQ(SendSaleLine(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 16);
    ECR_Close();

    // During the gap before a table job: the job never starts.
    platform::SetPumpHook(nullptr, nullptr);
    ASSERT_EQ(ECR_Action("DAILY_CLR", 2), 1) << ErrorText();
    Record("Print", {"0"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    hook = {register_.get(), 0};
    platform::SetPumpHook(&AbortHook::Pump, &hook);
    Record("Print", {"0"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 16);
    platform::SetPumpHook(nullptr, nullptr);
    EXPECT_EQ(WriteJobs(13), 1u);
}

TEST_F(JobEngine, FailedReadIsNotFollowedByTheClearingJob) {
    ASSERT_EQ(ECR_ConfigSet("VEXA_REPEAT_COUNT", "0"), 1);
    ASSERT_EQ(ECR_Action("DAILY", 1), 1) << ErrorText();
    // The register refuses the first read of the daily counters (the grand totals the default
    // heads ask for): the read fails as bad data.
    SetFaults({.lastError = 3});
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 240);
    // The host asks again: the read ended, but the counters it never received stay.
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(WriteJobs(13), 0u) << "no daily clearing after a failed read";
}

struct ProgressWindow {
    std::vector<std::pair<uintptr_t, intptr_t>> posts;
    static void Handle(void* self, platform::WindowHandle, uint32_t message, uintptr_t wparam, intptr_t lparam) {
        if (message == 0x8001) static_cast<ProgressWindow*>(self)->posts.emplace_back(wparam, lparam);
    }
};

TEST_F(JobEngine, ProgressReachesTheHostWindowFromStartToEnd) {
    ProgressWindow progress;
    const platform::WindowHandle window = platform::RegisterWindow(&ProgressWindow::Handle, &progress);
    ASSERT_EQ(ECR_SetMsgParams(window, 0x8001, 0), 1);
    LineFaults().delayMs = 50;   // a job long enough to be polled a few times
    ASSERT_EQ(SendSaleLine(), 1) << ErrorText();
    platform::PumpMessages(100);
    platform::UnregisterWindow(window);
    ASSERT_GE(progress.posts.size(), 2u);
    EXPECT_EQ(progress.posts.front(), (std::pair<uintptr_t, intptr_t>{0, 0}));
    EXPECT_EQ(progress.posts.back(), (std::pair<uintptr_t, intptr_t>{0, 100}));
    for (size_t i = 1; i < progress.posts.size(); ++i) {
        EXPECT_EQ(progress.posts[i].first, 0u);
        EXPECT_GE(progress.posts[i].second, progress.posts[i - 1].second) << "progress never goes back";
    }
}

TEST_F(JobEngine, DamagedAnswersAreAskedForAgainAndTheLineCountsOnce) {
    LineFaults().damageAnswers = 3;
    ASSERT_EQ(SendSaleLine(), 1) << ErrorText();
    Record("Type", {"3"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(LineFaults().damageAnswers.load(), 0);
    const std::string journal = register_->Journal();
    EXPECT_EQ(journal.find("Chlieb"), journal.rfind("Chlieb")) << "one sale line, not a resent copy:\n" << journal;
    EXPECT_NE(journal.find("1.20\n=== END"), std::string::npos) << journal;
}

}  // namespace
