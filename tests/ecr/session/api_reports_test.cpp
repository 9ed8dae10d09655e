// Reports and jobs of the second family through libecr's exports: report reads and runs,
// reports by name, lock, stock addition, journal clearing and the memory image.
#include <fstream>

#include "session_fixture.h"

using namespace sessiontest;

namespace {

// The items of a report run: first byte, print byte, third byte, 0, then two longs of 0.
std::vector<uint8_t> RunItems(uint8_t first, uint8_t print, uint8_t third) {
    // The arguments land at offsets 4, 9 and 14 of 36 bytes. In the runs below the third is 0
    // where the report clears and 1 where it only reads, and the first is 1 for the monthly
    // report.
    return {3, 0, 1, 0, first, 3, 0, 1, 0, print, 3, 0, 1, 0, third, 3, 0, 1, 0, 0,
            5, 0, 4, 0, 0, 0, 0, 0, 5, 0, 4, 0, 0, 0, 0, 0};
}

}  // namespace

TEST_F(SessionTest, DailyReportReadsEveryValueThenPrints) {
    StartRegister();
    // Amounts come back with four decimals, 100.5 as 100.5000, while counts such as Num_Bill stay
    // whole numbers.
    Reg().SetReport(0, "GT1", "100.5");
    Reg().SetReport(0, "Num_Bill", "12");
    Reg().SetReport(0, "invoice_count", "7");
    Reg().SetReport(0, "Invalid_Rcp_Count", "2");
    ASSERT_EQ(ECR_Action("DAILY", 0), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("GT1"), "100.5000");
    EXPECT_EQ(Value("Num_Bill"), "12");
    // Values the default heads do not name are added under their names.
    EXPECT_EQ(Value("invoice_count"), "7");
    EXPECT_EQ(Value("Invalid_Rcp_Count"), "2");
    // Not set on the register above, yet it is delivered as zero and not left empty.
    EXPECT_EQ(Value("TotalTurnOverNeg"), "0.0000");
    auto requests = Requests();
    // The first Receive sends the read, job 12, and nothing else. The report run, job 11, follows
    // with the Receive that returns 0, so a caller has to read to the end to see it.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].job, 12);
    EXPECT_EQ(requests[0].items, (std::vector<uint8_t>{3, 0, 1, 0, 0, 3, 0, 1, 0, 0}));
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].job, 11);
    EXPECT_EQ(requests[1].items, RunItems(0, 0, 1)) << "printed with the journal, not cleared";
    ECR_Close();

    // A write action makes it the clearing report; with nothing to print and reading, no run.
    ASSERT_EQ(ECR_Action("DAILY", 1), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(Requests().back().items, RunItems(0, 0, 0));
    EXPECT_EQ(Reg().Report(0, "GT1"), "") << "the counters were cleared";
    ECR_Close();
    Configure({{"PRINT_REPORT", "0"}, {"PRINT_REPORT_JOURNAL", "0"}});
    // Requests add up over the whole test, so the last part compares against the count before it
    // instead of a fixed number.
    const size_t before = Requests().size();
    ASSERT_EQ(ECR_Action("DAILY", 0), 1);
    ASSERT_EQ(ECR_Receive(), 1);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(Requests().size(), before + 1) << "only the read";
}

TEST_F(SessionTest, GrandTotalsEndWithoutAnError) {
    StartRegister();
    Reg().SetReport(0, "GT1", "1");
    Reg().SetReport(0, "GT3", "3.25");
    ASSERT_EQ(ECR_Action("GT", 0), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("GT1"), "1.0000");
    EXPECT_EQ(Value("GT3"), "3.2500");
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    // Unlike DAILY, reaching the end of GT sends nothing more: the single request is the read.
    EXPECT_EQ(Requests().size(), 1u) << "no report run";
}

TEST_F(SessionTest, MonthlyAndYearlyReadsAreRefusedInFiscalMode) {
    StartRegister(kFiscalSettings);
    for (const char* table : {"MONTHLY", "YEARLY"}) {
        // The action itself is accepted; the refusal, 999, comes only with the Receive and before
        // any request goes to the register.
        ASSERT_EQ(ECR_Action(table, 0), 1) << table << ": " << ErrorText();
        EXPECT_EQ(ECR_Receive(), 0) << table;
        EXPECT_EQ(ECR_ErrorCode(), 999) << table;
        ECR_Close();
    }
    EXPECT_TRUE(Requests().empty());
}

TEST_F(SessionTest, ReportsByNameRunTheirJobOrSayWhatIsWrong) {
    StartRegister();
    // An expected job of 0 marks a row that must send no request, although 0 is also the real job
    // number of a stock addition in the next test. The rows show that names and types are accepted
    // in lower case, that Z clears and X does not, and that Monthly suits DPT but not PLU.
    struct Case {
        const char* report;
        const char* type;
        const char* monthly;
        int error;
        int job;
        std::vector<uint8_t> items;
        const char* detail;
    } cases[] = {
        {"plu", "z", "0", 0, 1, RunItems(0, 1, 0), ""},
        {"DPT", "X", "1", 0, 2, RunItems(1, 1, 1), ""},
        {"plu", "z", "1", 49, 0, {}, "Monthly = '1', Report = 'plu'"},
        {"PLU_STOCK", "Z", "0", 49, 0, {}, "Type = 'Z', Report = 'PLU_STOCK'"},
        {"PLU", "Q", "0", 49, 0, {}, "Type = 'Q'"},
        {"FOO", "X", "0", 999, 0, {}, "Report = 'FOO'"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ECR_Action("REPORTS", 2), 1) << ErrorText();
        const size_t before = Requests().size();
        Record("Report;Type;Monthly", {c.report, c.type, c.monthly});
        EXPECT_EQ(ECR_Send(), c.error == 0 ? 1 : 0) << c.report;
        EXPECT_EQ(ECR_ErrorCode(), c.error) << c.report;
        // An empty detail is found in any text, so the rows that succeed pass this check too.
        EXPECT_NE(ErrorText().find(c.detail), std::string::npos) << ErrorText();
        const auto requests = Requests();
        if (c.job == 0) {
            EXPECT_EQ(requests.size(), before) << c.report;
        } else {
            ASSERT_EQ(requests.size(), before + 1) << c.report;
            EXPECT_EQ(requests.back().job, c.job);
            EXPECT_EQ(requests.back().items, c.items) << c.report;
        }
        ECR_Close();
    }
}

TEST_F(SessionTest, ClearingRunsLockStockAndJournalClear) {
    StartRegister();
    // The starting stock for the addition below: 1.5 + 2.25 = 3.75.
    ASSERT_TRUE(Reg().SetRecord(0, {{"PLU_id", "17"}, {"Stock", "1.5"}}));
    {
        std::lock_guard lock(Reg().Mutex());
        Reg().JournalData().lines = {"line"};
    }
    ASSERT_EQ(ECR_Action("PLU_CLR", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    ASSERT_EQ(ECR_Action("MONTHLY_CLR", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    ASSERT_EQ(ECR_Action("LOCK", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    ASSERT_EQ(ECR_Action("PLU_ADD", 2), 1) << ErrorText();
    Record("PLU_id;AddType;Add_Stock", {"17", "0", "2.25"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // AddType 300 is out of range. It must neither change the stock, which stays at 3.75, nor send
    // a request, so the count at the end is five and not six.
    Record("PLU_id;AddType;Add_Stock", {"17", "300", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 397);
    ECR_Close();
    EXPECT_EQ(RegisterValue(0, 0, "Stock"), "3.75");
    ASSERT_EQ(ECR_Action("JOURNAL_CLR", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    {
        std::lock_guard lock(Reg().Mutex());
        EXPECT_TRUE(Reg().JournalData().lines.empty());
    }
    // One request for each successful Send, in the order of the actions: PLU clearing, monthly
    // clearing, lock, stock addition and journal clearing.
    const auto r = Requests();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].job, 1);
    EXPECT_EQ(r[0].items, RunItems(0, 1, 0));
    EXPECT_EQ(r[1].job, 11);
    EXPECT_EQ(r[1].items, RunItems(1, 0, 0));
    EXPECT_EQ(r[2].job, 30);
    EXPECT_EQ(r[2].items, (std::vector<uint8_t>{3, 0, 1, 0, 0}));
    EXPECT_EQ(r[3].job, 0);
    EXPECT_EQ(r[4].job, 23);
    EXPECT_EQ(r[4].items, (std::vector<uint8_t>{3, 0, 1, 0, 1, 5, 0, 4, 0, 0xFF, 0xFF, 0, 0, 3, 0, 1, 0, 0}));
}

TEST_F(SessionTest, MemoryImageReplacesAnOldFile) {
    StartRegister();
    // Each object takes 32 bytes in the image, so five of them make 160.
    Reg().SetMemoryObjects(5);
    {
        std::ofstream old(dir_ / "RAM.bin");
        // The old file is longer than the new image on purpose: writing over it without cutting it
        // would leave 1000 bytes. The block closes the stream, so its content is on disk before
        // the download starts.
        old << std::string(1000, 'x');
    }
    ASSERT_EQ(ECR_Action("RAM", 2), 1) << ErrorText();
    // The image goes straight to the file and no rows are handed over, so 0 is the normal result
    // here and only the error code shows success.
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    const std::string image = testsupport::ReadFile(dir_ / "RAM.bin");
    ASSERT_EQ(image.size(), 5u * 32u);
    // 2048 * 7 = 14336 is 56 * 256, so its low byte is 0, which also differs from the x the old
    // file was filled with.
    EXPECT_EQ(static_cast<uint8_t>(image[0]), (2048 * 7) & 0xFF);
}

TEST_F(SessionTest, FiscalModeRefusesFunctionTextsAndReceiptSettingsOutsideCzech) {
    StartRegister(kFiscalSettings);
    ASSERT_EQ(ECR_Action("FUNCTEXT", 2), 1) << ErrorText();
    Record("Cash", {"Hotovost"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    ECR_Close();
    ASSERT_EQ(ECR_Action("RECEIPT_SET", 2), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    ECR_Close();
    // Checked after both refusals: the function text was not written, and the refused receipt
    // settings wrote nothing either.
    EXPECT_TRUE(ObjectWrites().empty());
    // 1029 is the Windows language id for Czech. With it, the same RECEIPT_SET action that was
    // refused above delivers its record, while the register stays fiscal.
    Configure({{"LANGUAGE", "1029"}});
    ASSERT_EQ(ECR_Action("RECEIPT_SET", 2), 1) << ErrorText();
    Record("LineLength", {});
    EXPECT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("LineLength"), "32");
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0);
}
