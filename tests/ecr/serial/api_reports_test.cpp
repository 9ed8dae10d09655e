// Report counters and reports through the exports against the emulated register: the daily
// counters joined by the grand totals and the tax totals the host's heads ask for, the clearing
// that prints a report into the register's journal, the report commands, the fiscal records,
// the basic keyboard and message lines of the fiscal registers, and counts the register states
// beyond what the driver can hold.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "table_fixture.h"

namespace {

using namespace serialtest;

// The third value is "1" in the rows named fiscal and "0" in the others. Tests choose between the
// two modes by the row they pass to Open.
const ModelRow kGroup4 = {"group 4", "1051", "0", "1", 1};
const ModelRow kGroup9 = {"group 9", "1051", "0", "18", 22};
const ModelRow kFiscalGroup6 = {"group 6 fiscal", "1051", "1", "6", 76};
const ModelRow kFiscalGroup8 = {"group 8 fiscal", "1051", "1", "28", 80};
const ModelRow kFiscalGroup12 = {"group 12 fiscal", "1051", "1", "29", 72};
const ModelRow kFiscalGroup14 = {"group 14 fiscal", "1051", "1", "27", 71};
const ModelRow kGroup14 = {"group 14", "1051", "0", "25", 27};

// Offsets such as 12 and 76 are not multiples of 8, so the value is copied with memcpy rather than
// stored through a cast pointer. Nothing checks the bounds: the vector must already hold at + 8
// bytes.
void PutDouble(std::vector<uint8_t>& bytes, size_t at, double value) { std::memcpy(bytes.data() + at, &value, 8); }
void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

class Reports : public TableTest {
protected:
    // Daily counters: 1500.50 brutto in 12 purchases, 1400.50 in cash; grand totals 123.45
    // and 1.00; tax slot 1 at 20 % with 240.00 of the day.
    void Counted() {
        // OnRegister hands back whatever the callable returns, so a lambda that merely sets things
        // up returns 0.
        OnRegister([](emu::TableStore& t) {
            // Amounts lie here as doubles in hundredths and counts as 32-bit integers: 150050 at
            // offset 0 is read back as "1500.50", and 12 at offset 8 as "12".
            std::vector<uint8_t> daily(388, 0);
            PutDouble(daily, 0, 150050);
            PutI32(daily, 8, 12);
            PutDouble(daily, 208, 140050);
            PutDouble(daily, 76, 300);   // second currency received on account
            t.SetImage(7, daily);
            // Three doubles of 8 bytes. The first comes back as GT2 and the last as GT3, while the
            // middle one stays zero. GT1 has no value of its own here: the test expects the sum.
            std::vector<uint8_t> gt(24, 0);
            PutDouble(gt, 0, 12345);
            PutDouble(gt, 16, 100);
            t.SetImage(6, gt);
            // Seven tax records of 68 bytes. Bytes 10 and 11 hold the rate in hundredths, low byte
            // first: 0x07D0 is 2000, read as 20.00. The three amounts agree with each other, since
            // 24000 is 20000 plus 20 % of it, 4000.
            std::vector<uint8_t> tax(7 * 68, 0);
            tax[10] = 0xD0;
            tax[11] = 0x07;
            PutDouble(tax, 12, 24000);
            PutDouble(tax, 20, 20000);
            PutDouble(tax, 28, 4000);
            // A rate of 0xFFFF marks a record without a rate. It sits in the last of the seven
            // records, and the host sees it as an empty vat_rate_0, not as 655.35.
            tax[6 * 68 + 10] = 0xFF;
            tax[6 * 68 + 11] = 0xFF;
            t.SetImage(5, tax);
            return 0;
        });
    }
    // Gives the codes of the read jobs in the order they were sent. A read carries the table's
    // code plus 128, so a read of table 7 shows up as 135; writes are left out.
    std::vector<uint8_t> ReadCodes() {
        std::vector<uint8_t> codes;
        for (const auto& job : Jobs())
            if (!job.write) codes.push_back(job.code);
        return codes;
    }
};

TEST_F(Reports, DailyCountersJoinTheTotalsTheHeadsAskFor) {
    // The heads are cleared after the action and before the wanted ones are added, because
    // ECR_Action puts a default list in place. With that list kept, the driver could be asked for
    // more tables than the test counts.
    Open(kGroup9);
    Counted();
    ASSERT_ECR_OK(ECR_Action("DAILY", 0));
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Brutto;Cash;Num_Purchase;Euro_RA_cash");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Brutto"), "1500.50");
    EXPECT_EQ(Value("Cash"), "1400.50");
    EXPECT_EQ(Value("Num_Purchase"), "12");
    EXPECT_EQ(Value("Euro_RA_cash"), "3.00");
    // All four heads come from the same image, so the counters are fetched once and not once per
    // head.
    EXPECT_EQ(ReadCodes(), (std::vector<uint8_t>{7 + 128})) << "one read";
    // The daily counters make up a single record; the next receive reports the end of the data
    // with 0.
    EXPECT_EQ(ECR_Receive(), 0);

    // Without this the read from the first half would still be in the list and the exact
    // comparison of codes below would fail.
    register_->ClearJobs();
    ASSERT_ECR_OK(ECR_Action("DAILY", 0));
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Brutto;GT1;GT2;GT3;Tax0;Brutto1;vat_rate_1;vat_rate_0");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    // The order of the reads does not follow the order of the heads: Brutto is asked for first,
    // yet the counters are read last.
    EXPECT_EQ(ReadCodes(), (std::vector<uint8_t>{6 + 128, 5 + 128, 7 + 128})) << "grand totals, taxes, counters";
    EXPECT_EQ(Value("GT2"), "123.450");
    EXPECT_EQ(Value("GT3"), "1.000");
    // 123.45 and 1.00 added together; the grand totals are shown with three decimals, the other
    // amounts with two.
    EXPECT_EQ(Value("GT1"), "124.450");
    EXPECT_EQ(Value("Brutto1"), "240.00");
    EXPECT_EQ(Value("vat_rate_1"), "20.00");
    EXPECT_EQ(Value("vat_rate_0"), "") << "the no-tax slot has no rate";
    EXPECT_EQ(Value("Tax0"), "0.00");
    EXPECT_EQ(Value("Brutto"), "1500.50");
}

TEST_F(Reports, DailyReadWithTheWriteDirectionClearsAndPrintsTheReport) {
    Open(kGroup9);
    Counted();
    // Asks for the printed form of the clearing. The choice reaches the register as the single
    // data byte 1 checked below.
    ASSERT_EQ(ECR_ConfigSet("PRINT_REPORT", "1"), 1);
    ASSERT_ECR_OK(ECR_Action("DAILY", 1));
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Brutto");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    // The clearing is looked at after the receive that ends the data. The error code has to be
    // checked as well, because 0 is returned both at a normal end and on failure.
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    const auto clears = JobsWithCode(13);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].data, std::vector<uint8_t>{1}) << "printed";
    EXPECT_NE(Journal().find("=== DAILY REPORT Z 1"), std::string::npos) << Journal();
    EXPECT_NE(Journal().find("1500.50"), std::string::npos) << Journal();
    // Direction 0 reads without clearing, so this second pass shows the state the clearing left
    // behind.
    ASSERT_ECR_OK(ECR_Action("DAILY", 0));
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Brutto");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Brutto"), "0.00") << "the day starts again";
}

// The action itself is accepted and the refusal comes with the receive. The empty list of reads
// shows that the driver decides this before it asks the register.
TEST_F(Reports, PeriodCountersAreNotReadFromAFiscalRegister) {
    Open(kFiscalGroup6);
    ASSERT_ECR_OK(ECR_Action("MONTHLY", 0));
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    EXPECT_TRUE(ReadCodes().empty());
}

TEST_F(Reports, OnlineSalesReachTheCountersAndTheSoldPluRead) {
    Open(kGroup4);
    // The article is stored first, so that the sale below refers to a PLU the register knows.
    ASSERT_ECR_OK(ECR_Action("PLU", 1));
    Record("PLU_id;Name;Price;DPT_id;TAX_id", {"7", "Rozok", "0.12", "2", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    ASSERT_ECR_OK(ECR_Action("Online", 2));
    // Ten pieces at 0.12 make 1.20. The same amount must turn up in the PLU, department and daily
    // reads that follow.
    Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", {"1", "7", "Rozok", "0", "2", "1", "0.12", "10"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("Type", {"3"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    // Turns the PLU read into a read of what was sold, with AMOUNT and NUMBER beside the id.
    ASSERT_EQ(ECR_ConfigSet("SELL_REPORT", "1"), 1);
    ASSERT_ECR_OK(ECR_Action("PLU", 0));
    const auto sold = ReceiveAll();
    ASSERT_EQ(sold.size(), 1u) << ErrorText();
    EXPECT_EQ(sold[0].at("PLU_ID"), "7");
    EXPECT_EQ(sold[0].at("AMOUNT"), "1.20");
    EXPECT_EQ(sold[0].at("NUMBER"), "10.000");
    ASSERT_ECR_OK(ECR_Action("DPT", 0));
    const auto departments = ReceiveAll();
    // All eight departments are returned, sold or not. The sale named department 2, which is index
    // 1.
    ASSERT_EQ(departments.size(), 8u);
    EXPECT_EQ(departments[1].at("DAMOUNT"), "1.20");
    ASSERT_ECR_OK(ECR_Action("DAILY", 0));
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Brutto;Num_Purchase");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Brutto"), "1.20");
    EXPECT_EQ(Value("Num_Purchase"), "1");
}

TEST_F(Reports, ReportCommandsByNameTypeAndPeriod) {
    Open(kGroup9);
    OnRegister([](emu::TableStore& t) {
        // Gives PLU 3 an amount, so that the report has a line to print and the zero checked
        // afterwards proves a clearing.
        t.SetPluCounters(3, 450, 3000);
        return 0;
    });
    ASSERT_ECR_OK(ECR_Action("REPORTS", 2));
    // Report and type are taken in either case, and Monthly takes "true" as well as "0" and "1",
    // as the second record shows.
    Record("Report;Type;Monthly;Print", {"plu", "z", "0", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].code, 12);
    EXPECT_EQ(jobs[0].count, 8000u) << "one record per PLU of the memory";
    EXPECT_NE(Journal().find("=== PLU REPORT Z"), std::string::npos) << Journal();
    EXPECT_NE(Journal().find("PLU     3"), std::string::npos) << Journal();
    EXPECT_EQ(OnRegister([](emu::TableStore& t) { return t.Plu(3)->amount; }), 0.0) << "the report clears";

    // Sent under the same action. The jobs were not cleared in between, so this command is the
    // second in the list.
    Record("Report;Type;Monthly;Print", {"HOURLY", "Z", "true", "0"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].code, 52);
    EXPECT_EQ(jobs[1].count, 1u);

    // One refused record: its values in head order, the expected error code and the part of the
    // error text that names the fields at fault.
    struct Refusal {
        std::vector<const char*> values;
        int32_t error;
        const char* detail;
    };
    // 'X' is refused by itself, so the text names the type alone. 'Y' and the monthly flag are
    // refused in combination with the PLU report, so the text names both fields. A report that is
    // not served gives 999 instead of 49.
    const Refusal refusals[] = {
        {{"PLU", "X", "0", "1"}, 49, "( Type = 'X' )"},
        {{"PLU", "Y", "0", "1"}, 49, "( Type = 'Y', Report = 'PLU' )"},
        {{"PLU", "Z", "1", "1"}, 49, "( Monthly = '1', Report = 'PLU' )"},
        {{"DPT", "Z", "0", "1"}, 999, "( Report = 'DPT' )"},
    };
    for (const Refusal& r : refusals) {
        Record("Report;Type;Monthly;Print", r.values);
        EXPECT_EQ(ECR_Send(), 0) << r.detail;
        EXPECT_EQ(ECR_ErrorCode(), r.error) << r.detail;
        EXPECT_NE(ErrorText().find(r.detail), std::string::npos) << ErrorText();
    }
    // Still the two jobs of the accepted records: each refusal happens before anything goes over
    // the link.
    EXPECT_EQ(Jobs().size(), 2u) << "refusals send nothing";
}

TEST_F(Reports, FiscalReportAndMoneyInAndOut) {
    Open(kFiscalGroup8);
    ASSERT_ECR_OK(ECR_Action("PRINT_FM_REPORT", 2));
    EXPECT_EQ(Head(0), "PRINT_TYPE") << "the fiscal head list";
    // The driver takes this exact spelling, "sumary". Hosts that send it depend on it, whatever
    // the journal prints.
    Record("Print_Type;Range_Type;First_report;Last_report", {"sumary", "NUM", "1", "5"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    auto writes = JobsWithCode(66);
    ASSERT_EQ(writes.size(), 1u);
    // Two selector bytes, then the first and last report number as texts of 6 bytes each, 14 bytes
    // altogether.
    EXPECT_EQ(Hex(writes[0].data), "0101" + TextHex("1", 6) + TextHex("5", 6));
    EXPECT_NE(Journal().find("FISCAL MEMORY REPORT SUMMARY BY NUMBER 1 - 5"), std::string::npos) << Journal();
    Record("Print_Type;Range_Type;First_report;Last_report", {"Weekly", "NUM", "1", "5"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 371);
    EXPECT_NE(ErrorText().find("Print_Type = Weekly"), std::string::npos) << ErrorText();

    ASSERT_ECR_OK(ECR_Action("MAKE_RA_PO", 2));
    Record("Type;Name;Reason;Currency;Value;Tender", {"PO", "Anna", "Nakup", "second", "12.5", "Cheque"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    writes = JobsWithCode(67);
    ASSERT_EQ(writes.size(), 1u);
    // The amount travels as a 32-bit integer in hundredths, low byte first: 12.5 becomes 1250,
    // which is 0x04E2 and is sent as E2 04 00 00. Both texts are padded to 24 bytes.
    EXPECT_EQ(Hex(writes[0].data), "01" + TextHex("Anna", 24) + TextHex("Nakup", 24) + "01" "01" "E2040000");
    Record("Type;Name;Reason;Currency;Value;Tender", {"RA", "", "", "MAIN", "-1", "CASH"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 308);
    // The payout was made in the second currency by cheque, so it appears under the Euro heads. A
    // count of 1 also shows that the refused record was not booked.
    ASSERT_ECR_OK(ECR_Action("DAILY", 0));
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Euro_PO_check;Euro_Num_PO_check");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Euro_PO_check"), "12.50");
    EXPECT_EQ(Value("Euro_Num_PO_check"), "1");
    // The closing needs no record: it is sent without any heads or data being given.
    ASSERT_ECR_OK(ECR_Action("DAILY_CLR", 2));
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_ECR_OK(ECR_Action("FISCAL_INFO", 2));
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("last_z_rep_num"), "1") << "the closing just made";
}

TEST_F(Reports, FiscalReportsAreRefusedOutsideFiscalMode) {
    Open(kGroup14);
    // Here the action already fails, unlike tables the model offers but does not serve, where the
    // refusal waits for the send or receive.
    ASSERT_EQ(ECR_Action("MAKE_RA_PO", 2), 0) << "not offered by the model";
}

TEST_F(Reports, BasicKeyboardOfTheFiscalRegisters) {
    Open(kFiscalGroup14);
    // 33 keys with two functions each: bytes 0 to 32 are the plain functions, bytes 33 to 65 the
    // shifted ones. Key n is therefore at n - 1 and at 32 + n.
    std::vector<uint8_t> keys(66, 0);
    keys[0] = 116;   // TOTAL
    keys[33] = 115;  // CHECK, shifted
    keys[1] = 89;    // a receipt key is no key in this mode
    OnRegister([&](emu::TableStore& t) {
        t.SetImage(58, keys);
        return 0;
    });
    ASSERT_ECR_OK(ECR_Action("BASIC_KEYS", 2));
    const auto read = ReceiveAll();
    ASSERT_EQ(read.size(), 33u) << ErrorText();
    EXPECT_EQ(read[0].at("DEF_FUNCT"), "TOTAL");
    EXPECT_EQ(read[0].at("SHIFT_FUNCT"), "CHECK");
    // A code without a name in this mode is still shown to the host, as a number, and so is not
    // mistaken for an empty key.
    EXPECT_EQ(read[1].at("DEF_FUNCT"), "Code = 89");
    EXPECT_EQ(read[2].at("DEF_FUNCT"), "") << "the empty key";
    ASSERT_ECR_OK(ECR_Action("BASIC_KEYS", 2));
    Record("Key_ID;Def_funct", {"3", "subtotal"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // A refused function leaves its key as it was: byte 3 keeps its old value in the write checked
    // below.
    Record("Key_ID;Def_funct", {"4", "MODE"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ErrorUtf8(), "226: Bola zadaná neplatná hodnota ( Def_funct = MODE )");
    Record("Key_ID;shift_funct", {"5", "Key5"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    // Sends gather the changes, and the close writes the whole keyboard in one job. The starting
    // image is therefore the base of the expected one, with key 3 changed at byte 2 and shifted
    // key 5 at byte 37.
    const auto writes = JobsWithCode(58);
    ASSERT_EQ(writes.size(), 1u);
    std::vector<uint8_t> expected = keys;
    expected[2] = 109;
    expected[32 + 5] = 53;
    EXPECT_EQ(Hex(writes[0].data), Hex(expected));
}

TEST_F(Reports, BasicKeyboardOutsideFiscalModeIsNotServed) {
    Open(kGroup14);
    ASSERT_ECR_OK(ECR_Action("BASIC_KEYS", 2));
    Record("Key_ID;Def_funct", {"1", "TOTAL"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(Reports, MessageLinesInBothModes) {
    Open(kFiscalGroup6);
    ASSERT_ECR_OK(ECR_Action("MSG", 2));
    // Message lines are given as data without heads; each one added is a line of its own.
    ECR_DataAdd("Ahoj");
    ECR_DataAdd("123456789012345678901234567890");
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    const auto writes = JobsWithCode(40);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].count, 2u);
    // Both lines go in one job as fields of 22 bytes. The short one is padded, and the one of 30
    // characters is cut after the 22nd.
    EXPECT_EQ(Hex(writes[0].data), TextHex("Ahoj", 22) + TextHex("1234567890123456789012", 22));
    EXPECT_EQ(OnRegister([](emu::TableStore& t) { return t.Messages(); }),
              (std::vector<std::string>{"Ahoj", "1234567890123456789012"}));
    // A letter the register's code page lacks becomes the unknown character; when that is one
    // the register cannot show, the line is taken with a warning.
    ASSERT_EQ(ECR_ConfigSet("UNKNOWN_CHARACTER", "\x01"), 1);
    ECR_DataAdd(platform::Utf8ToCp1250("Rožok").c_str());
    // A warning also returns 0, so the return value does not tell a taken line from a refused one;
    // the error code does.
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 317);
    // No line at all.
    EXPECT_EQ(ECR_Send(), 0);
    // The line of the send before is not kept, even though that send ended with a warning.
    // Otherwise there would be something to send here.
    EXPECT_EQ(ECR_ErrorCode(), 440);
}

TEST_F(Reports, JournalLengthRecord) {
    // The register states its lengths: 10 receipt bytes, 20 journal records.
    Open(kFiscalGroup6);
    // The lengths are set through the fault settings of the emulated link, and before the action
    // that asks for them.
    emu::JobFaults faults;
    faults.announcedReceiptBytes = 10;
    faults.announcedJournalRecords = 20;
    SetFaults(faults);
    ASSERT_ECR_OK(ECR_Action("JOURNAL_LEN", 2));
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("ReceiptLen"), "10");
    EXPECT_EQ(Value("JournalLen"), "20");
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0);
}

TEST_F(Reports, CountsBeyondWhatTheDriverCanHoldAreRefused) {
    // The register states 100 cashiers of 338 bytes: more than the record buffer holds.
    Open(kFiscalGroup12);
    OnRegister([](emu::TableStore& t) {
        // Replaces the count of cashiers; -1 stands for the count this step does not test. 100
        // records of 338 bytes would need 33800 bytes.
        t.OverstateCounts(-1, 100);
        return 0;
    });
    ASSERT_ECR_OK(ECR_Action("CASHIER", 0));
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 240);
    EXPECT_NE(ErrorText().find("Cashiers = 100"), std::string::npos) << ErrorText();
    // Checking the error alone would not be enough: the count must be refused before the read that
    // would fill the buffer.
    EXPECT_TRUE(JobsWithCode(11 + 128).empty()) << "nothing read into the buffer";

    // A sold-PLU count beyond the memory.
    OnRegister([](emu::TableStore& t) {
        t.OverstateCounts(30000, -1);
        // One PLU has real sales, so the refusal comes from the stated count and not from having
        // nothing to report.
        t.SetPluCounters(1, 100, 1000);
        return 0;
    });
    ASSERT_EQ(ECR_ConfigSet("SELL_REPORT", "1"), 1);
    ASSERT_ECR_OK(ECR_Action("PLU", 0));
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 240);
    EXPECT_TRUE(JobsWithCode(31 + 128).empty());
}

}  // namespace
