// Journals and receipts of a first-family register through the exports: a day of online sales
// on the emulated register, then its electronic journal and its receipts read back line by
// line and as the raw file, in both forms (text lines of fiscal registers outside Czech, records
// of the others), and the clearing that only a complete read may cause.
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/codepage.h"
#include "serial_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace serialtest;

// Local time as the register's clock shows it.
std::time_t At(int hour, int minute, int second) {
    // The date is fixed at 14 December 2026, with the month counted from 0 and the year from 1900.
    // The tests expect this date in the journal and receipt lines, so they change together.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime find out whether summer time applies, so the hour comes back as given in the
    // local zone of the machine.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// One line of a receipt in the text form that Record takes. The price must use the decimal sign of
// the configured settings: a comma for the fiscal ones, a point for the plain ones.
struct SaleLine {
    const char* type;
    const char* plu;
    const char* name;
    const char* tax;
    const char* price;
    const char* number;
};

// A test starts the register, configures the library to match, sells with Sell and then reads with
// ReadLines. Selling also creates jobs, so tests that check the jobs of a read by position clear
// the list first.
class Journals : public SerialRegisterTest {
protected:
    // A register of model group 4 (journal lines of 17 bytes) with a clock the test sets.
    void Start(uint16_t model) {
        emu::SerialRegisterOptions options;
        options.number = 5;
        options.model = model;
        options.group = 4;
        // The clock looks at now_ each time it is asked, so a later sale moves the register's time
        // without a restart.
        options.receipt.clock = [this] { return now_.load(); };
        StartRegister(std::move(options));
    }

    // One receipt as the program sells it: its lines, then the end line.
    void Sell(std::time_t when, const std::vector<SaleLine>& lines) {
        // The time is set before the first line and stays still for the whole receipt. A failed
        // ASSERT below leaves only this function, not the test that called it.
        now_ = when;
        ASSERT_EQ(ECR_Action("ONLINE", 2), 1) << ErrorText();
        for (const SaleLine& l : lines) {
            Record("Type;PLU_id;Name;TAX_id;Price;Number", {l.type, l.plu, l.name, l.tax, l.price, l.number});
            ASSERT_EQ(ECR_Send(), 1) << ErrorText();
        }
        // Type 3 ends the receipt; the lines before it only add to it.
        Record("Type", {"3"});
        ASSERT_EQ(ECR_Send(), 1) << ErrorText();
        ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    }

    // The day: an invoice paid at 10:15:30, a sale of bread and milk at 11:40:05.
    void SellTheDay(bool decimalComma) {
        // The invoice carries its number in the name field and has no article, so PLU and tax are
        // 0. The sale comes to 2 * 1.20 + 0.89 = 3.29, the total expected in journal and receipt.
        Sell(At(10, 15, 30), {{"14", "0", "2024001", "0", decimalComma ? "25,50" : "25.50", "1"}});
        Sell(At(11, 40, 5), {{"1", "5", "Chlieb", "1", decimalComma ? "1,20" : "1.20", "2"},
                             {"1", "6", "Mlieko", "2", decimalComma ? "0,89" : "0.89", "1"}});
    }

    // Every line of a read of `table` with action type `type`, the raw file kept at `raw`.
    std::vector<std::string> ReadLines(const char* table, int type, const char* heads = nullptr,
                                       const std::filesystem::path& raw = {}) {
        // Checks with EXPECT because ASSERT cannot be used in a function that returns a value.
        // Type 1 also clears what was read once the read is complete; type 0 leaves it on the
        // register.
        std::vector<std::string> lines;
        EXPECT_EQ(ECR_Action(table, type), 1) << table << ": " << ErrorText();
        // Without heads the table's default ones stay in force.
        if (heads) {
            ECR_HeadRemoveAll();
            ECR_HeadAdd(heads);
        }
        // STORE_RAW is cleared by every ECR_Action: the host sets it afterwards.
        if (!raw.empty()) {
            EXPECT_EQ(ECR_ConfigSet("STORE_RAW", raw.c_str()), 1);
        }
        // The limit of 1000 keeps a read that never ends from hanging the test. The loop also
        // stops on a failure, so the error code is checked after it.
        for (int i = 0; i < 1000 && ECR_Receive() == 1; ++i) lines.push_back(Value("LINE"));
        EXPECT_EQ(ECR_ErrorCode(), 0) << table << ": " << ErrorText();
        EXPECT_EQ(ECR_Close(), 1) << ErrorText();
        return lines;
    }

    // Matches the code exactly: a write and the read of the same data differ by 128, so asking for
    // 33 does not find reads with code 161.
    std::vector<emu::JobRecord> JobsWithCode(uint8_t code) {
        std::vector<emu::JobRecord> found;
        for (const auto& job : Jobs())
            if (job.code == code) found.push_back(job);
        return found;
    }

    std::filesystem::path Raw(const char* name) { return dir_ / name; }

    // Set by Sell and read by the clock callback; atomic so that the two may run on different
    // threads.
    std::atomic<std::time_t> now_{0};
};

// The electronic journal of the day (17-byte lines of model group 4).
const std::vector<std::string> kDayJournal = {
    "RECEIPT 1", "14.12.2026 10:15", "TO PAY", "2024001     25.50", "TOTAL       25.50",
    "RECEIPT 2", "14.12.2026 11:40", "Chlieb", "2 x 1.20     2.40", "Mlieko", "1 x 0.89     0.89",
    "TOTAL        3.29",
};
// Amounts are aligned to the end of the 17-byte line: "10 x 0.12" takes 9 bytes, then come 4
// blanks and the 4 bytes of "1.20".
const std::vector<std::string> kThirdReceiptJournal = {
    "RECEIPT 3", "14.12.2026 12:05", "Rozok", "10 x 0.12    1.20", "TOTAL        1.20",
};

// Takes the first list by value, so the shared constant is copied and not extended.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Journals, TextJournalAndReceiptsOfADayOfSales) {
    Start(kFiscalModel);
    Configure(kFiscalSettings);
    SellTheDay(true);

    // Receipts read and cleared: every receipt of the day, its fields by the host's heads.
    const char* heads =
        "0_ReceiptType;0_DateStart;0_Receipt_num;0_Cashier;0_Purchase_value;1_SaleType;1_Name;1_Quantity;"
        "1_Total_Price;1_TAX_id;2_TAX_id;2_Brutto;2_TAX;3_PayType;3_Value;9_Finish";
    // The jobs of the sales are dropped, so that index 0 below is the first job of the read.
    register_->ClearJobs();
    EXPECT_EQ(ReadLines("RECEIPT", 1, heads, Raw("receipts.raw")),
              (std::vector<std::string>{
                  "0;0;14122026101530;1;Pokladna 1;25.50;", "1;0;2024001;1,000;25.50;0;", "2;0;25.50;0.00;",
                  "3;0;25.50;", "9;1;",
                  "0;0;14122026114005;2;Pokladna 1;3.29;", "1;0;Chlieb;2,000;2.40;1;", "1;0;Mlieko;1,000;0.89;2;",
                  "2;1;2.40;0.40;", "2;2;0.89;0.08;", "3;0;3.29;", "9;1;"}));
    auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].code, 62 + 128) << "the receipts come through the journal download";
    EXPECT_TRUE(jobs[1].write);
    EXPECT_EQ(jobs[1].code, 33) << "a complete read with direction 1 clears the receipts";
    EXPECT_TRUE(register_->Receipts().empty());
    const std::string receiptText = testsupport::ReadFile(Raw("receipts.raw"));
    // A search backwards from position 0 can match only at the start, so this tests a prefix. The
    // raw file has the register's own tagged lines, not the fields chosen by the heads.
    EXPECT_EQ(receiptText.rfind("DOCHDR\tSALE\nRCPDT\t14.12.2026\t10:15:30\nRCPID\t5\t1\tPokladna 1\n", 0), 0u)
        << receiptText;

    // One more sale; the journal holds the whole day, the receipts only the last one.
    Sell(At(12, 5, 0), {{"1", "7", "Rozok", "1", "0,12", "10"}});
    // Clearing the receipts above left the journal alone, so it still holds the first two receipts
    // along with the new one.
    const auto journal = ReadLines("JOURNAL", 0, nullptr, Raw("journal.raw"));
    EXPECT_EQ(journal, Joined(kDayJournal, kThirdReceiptJournal));
    std::string text;
    for (const auto& line : journal) text += line + "\n";
    EXPECT_EQ(testsupport::ReadFile(Raw("journal.raw")), text) << "the raw file holds the journal as received";

    register_->ClearJobs();
    EXPECT_EQ(ReadLines("RECEIPT", 0, heads, Raw("receipts.raw")),
              (std::vector<std::string>{"0;0;14122026120500;3;Pokladna 1;1.20;", "1;0;Rozok;10,000;1.20;1;",
                                        "2;1;1.20;0.20;", "3;0;1.20;", "9;1;"}));
    EXPECT_TRUE(JobsWithCode(33).empty()) << "a read with direction 0 clears nothing";
    EXPECT_EQ(register_->Receipts().size(), 1u);
}

TEST_F(Journals, RecordJournalAndReceiptsOfADayOfSales) {
    Start(kPlainModel);
    Configure(kPlainSettings);
    SellTheDay(false);

    // The record form keeps no seconds: the invoice of 10:15:30 is read as 101500, while the text
    // form gives 101530. 1_Price is the amount of the line, 2.40 for two at 1.20.
    const char* heads = "0_ReceiptType;0_DateStart;0_Receipt_num;0_Cashier;0_Purchase_value;1_SaleType;1_PLU_id;"
                        "1_Quantity;1_Price;2_TAX_id;2_Brutto;2_Netto;2_TAX;9_Finish";
    register_->ClearJobs();
    EXPECT_EQ(ReadLines("RECEIPT", 1, heads, Raw("receipts.raw")),
              (std::vector<std::string>{"0;0;14122026101500;1;Pokladna 1;25.50;", "1;0;0;1.000;25.50;",
                                        "2;0;25.50;25.50;0.00;", "9;1;",
                                        "0;0;14122026114000;2;Pokladna 1;3.29;", "1;0;5;2.000;2.40;",
                                        "1;0;6;1.000;0.89;", "2;1;2.40;2.00;0.40;", "2;2;0.89;0.81;0.08;", "9;1;"}));
    auto jobs = Jobs();
    // Three jobs where the text form needs two: the length, the receipt memory and the clearing.
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].code, 36 + 128) << "the journal length first";
    EXPECT_EQ(jobs[1].code, 32 + 128);
    EXPECT_EQ(jobs[1].first, 0u);
    EXPECT_EQ(jobs[1].count, jobs[1].bytes) << "the receipt memory is read as bytes, all in one job";
    EXPECT_EQ(jobs[2].code, 33);
    EXPECT_EQ(testsupport::ReadFile(Raw("receipts.raw")).size(), jobs[1].bytes);

    Sell(At(12, 5, 0), {{"1", "7", "Rozok", "1", "0.12", "10"}});
    register_->ClearJobs();
    const auto journal = ReadLines("JOURNAL", 0, nullptr, Raw("journal.raw"));
    EXPECT_EQ(journal, Joined(kDayJournal, kThirdReceiptJournal));
    jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].code, 34 + 128);
    EXPECT_EQ(jobs[1].count, journal.size());
    std::string records;
    // Each line is filled with zero bytes to 17, so the 17 lines expected here make a file of 289
    // bytes. A longer line would make the unsigned subtraction wrap around.
    for (const auto& line : journal) records += line + std::string(17 - line.size(), '\0');
    EXPECT_EQ(testsupport::ReadFile(Raw("journal.raw")), records) << "17-byte records as received";

    // Only the third receipt is left, as the earlier read with type 1 cleared the others. Its
    // number is still 3: clearing does not restart the numbering.
    EXPECT_EQ(ReadLines("RECEIPT", 0, heads),
              (std::vector<std::string>{"0;0;14122026120500;3;Pokladna 1;1.20;", "1;0;7;10.000;1.20;",
                                        "2;1;1.20;1.00;0.20;", "9;1;"}));
}

TEST_F(Journals, ReceiptsOfAGroup12ModelCarryTheLongContractAndArticleCodes) {
    emu::SerialRegisterOptions options;
    options.number = 5;
    // The emulated model and the ECR_TYPE setting below must name the same register, so the
    // setting is changed to 29 in a copy of the plain settings.
    options.model = 66;     // plain row 29: group 12
    options.group = 12;
    options.receipt.clock = [this] { return now_.load(); };
    StartRegister(std::move(options));
    auto settings = kPlainSettings;
    for (auto& [name, value] : settings)
        if (std::string(name) == "ECR_TYPE") value = "29";
    Configure(settings);
    // Two rates are used so that two tax lines follow the items. The first item costs 2 * 1.50 =
    // 3.00, which is what its price field shows.
    Sell(At(8, 30, 0), {{"1", "12", "Kava", "1", "1.50", "2"}, {"1", "13", "Caj", "2", "0.90", "1"}});
    EXPECT_EQ(ReadLines("RECEIPT", 0, "0_Receipt_num;0_Contract_id;0_Sale_count;1_PLU_id;1_Price;1_EAN_type;9_Finish"),
              (std::vector<std::string>{"0;1;;2;", "1;12;3.00;0;", "1;13;0.90;0;", "2;", "2;", "9;1;"}))
        << "a line of each rate follows the items, with no field the heads ask for";
}

// Only a read that reached its last record without an error may clear the register: a raw file
// that cannot be written, a download the register refuses and a host that stops early all leave
// the journal where it is.
struct ClearingCase {
    const char* name;
    bool rawIsALink;
    int refuseJob;      // final status of the first job (-1: none)
    int linesRead;      // the host stops after so many lines (0: reads to the end)
    // Decides both checks after the read: whether exactly one clearing job was sent and whether
    // the journal is empty.
    bool clears;
    int32_t error;      // the error the read ends with
};

class JournalClearing : public Journals {
protected:
    // Each case begins with an empty journal and sells one receipt into it; the end of the loop
    // restores that state. The fiscal flag only selects the decimal sign of the price.
    void Check(const std::vector<ClearingCase>& cases, bool fiscal) {
        for (const ClearingCase& c : cases) {
            SCOPED_TRACE(c.name);
            Sell(At(9, 0, 0), {{"1", "1", "Voda", "1", fiscal ? "0,50" : "0.50", "1"}});
            ASSERT_FALSE(register_->JournalLines().empty());

            const std::filesystem::path target = dir_ / "keep.txt";
            std::ofstream(target) << "keep";
            const std::filesystem::path raw = dir_ / "journal.raw";
            // Removes a link left by the previous case, not the file it points to; creating a new
            // link would fail if the name were still taken.
            std::filesystem::remove(raw);
            if (c.rawIsALink) std::filesystem::create_symlink(target, raw);
            // Set after the sale, so that the fault meets the journal read and not the job that
            // sells.
            if (c.refuseJob >= 0) {
                emu::JobFaults faults;
                faults.finalStatus = c.refuseJob;
                SetFaults(faults);
            }
            register_->ClearJobs();
            ASSERT_EQ(ECR_Action("JOURNAL", 1), 1) << ErrorText();
            ASSERT_EQ(ECR_ConfigSet("STORE_RAW", raw.c_str()), 1);
            // With linesRead = 2 the loop ends after two good lines without asking for a third, so
            // the library never reports the end of the data to the host. With 0 it runs until a
            // receive does not return 1.
            int lines = 0;
            while ((c.linesRead == 0 || lines < c.linesRead) && lines < 1000 && ECR_Receive() == 1) ++lines;
            EXPECT_EQ(ECR_ErrorCode(), c.error) << ErrorText();
            ECR_Close();

            // Code 35 clears the journal; the receipts have their own clearing code, 33. The
            // register's own lines are checked too, so a clearing by another route would also
            // show.
            EXPECT_EQ(JobsWithCode(35).size(), c.clears ? 1u : 0u);
            EXPECT_EQ(register_->JournalLines().empty(), c.clears);
            EXPECT_EQ(testsupport::ReadFile(target), "keep") << "a link is never followed";
            if (!c.clears) {
                // A complete read empties the journal for the next case.
                std::filesystem::remove(raw);
                // The name is free again at this point, so the raw file can be created even after
                // the link case; the text form needs one before it reads at all.
                ReadLines("JOURNAL", 1, nullptr, raw);
            }
            // An ASSERT, because lines left behind would mix with the next case's sale and make
            // its results meaningless.
            ASSERT_TRUE(register_->JournalLines().empty());
        }
    }
};

TEST_F(JournalClearing, RecordJournal) {
    Start(kPlainModel);
    Configure(kPlainSettings);
    // The three incomplete reads end differently: 700 for the raw file, 206 for final status 5,
    // and no error when the host just stops. The last shows that a missing error alone is not
    // enough to clear.
    Check({{"complete read", false, -1, 0, true, 0},
           {"raw file is a link", true, -1, 0, false, 700},
           {"journal read refused", false, 5, 0, false, 206},
           {"host stops early", false, -1, 2, false, 0}},
          false);
}

TEST_F(JournalClearing, TextJournal) {
    Start(kFiscalModel);
    Configure(kFiscalSettings);
    // The same outcomes are expected from the text form, where the journal comes as one download
    // instead of a length and records.
    Check({{"complete read", false, -1, 0, true, 0},
           {"raw file is a link", true, -1, 0, false, 700},
           {"download refused", false, 5, 0, false, 206},
           {"host stops early", false, -1, 2, false, 0}},
          true);
}

TEST_F(Journals, AReceiptLineOfAnUnknownKindStopsTheRead) {
    Start(kFiscalModel);
    Configure(kFiscalSettings);
    SellTheDay(true);
    emu::JobFaults faults;
    faults.extraReceiptLine = "XYZ\t1\t2";
    // Set only after the sales, so that the two receipts are stored normally and the unknown line
    // turns up in the download.
    SetFaults(faults);
    register_->ClearJobs();
    ASSERT_EQ(ECR_Action("RECEIPT", 1), 1) << ErrorText();
    ASSERT_EQ(ECR_ConfigSet("STORE_RAW", Raw("receipts.raw").c_str()), 1);
    // Already the first receive fails: no receipt line is given to the host, although two good
    // receipts are stored.
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    // The kind's detail starts with its own blank, so it stands apart inside the brackets.
    EXPECT_EQ(ErrorText(), platform::Utf8ToCp1250("999: Nepodporované v Serial 75 (  [XYZ] )"));
    ECR_Close();
    EXPECT_TRUE(JobsWithCode(33).empty()) << "nothing is cleared after a failed read";
    EXPECT_EQ(register_->Receipts().size(), 2u);
}

TEST_F(Journals, SignedJournalNeedsItsRawFile) {
    Start(kFiscalModel);
    Configure(kFiscalSettings);
    for (const char* table : {"JOURNAL", "RECEIPT"}) {
        register_->ClearJobs();
        ASSERT_EQ(ECR_Action(table, 0), 1) << ErrorText();
        // STORE_RAW is left unset here, which the plain settings allow: the record form is read
        // without it in other tests. The fiscal ones stop with 109 before any job.
        EXPECT_EQ(ECR_Receive(), 0);
        EXPECT_EQ(ECR_ErrorCode(), 109) << table;
        EXPECT_NE(ErrorText().find("STORE_RAW"), std::string::npos) << ErrorText();
        EXPECT_TRUE(Jobs().empty()) << "nothing is read without the file that must keep it";
        ECR_Close();
    }
}

TEST_F(Journals, AnOversizedCountFromTheRegisterIsDamagedData) {
    Start(kPlainModel);
    Configure(kPlainSettings);
    struct Case {
        const char* table;
        // Each row announces one false count and leaves the other at -1. 2147483647 is the largest
        // signed 32-bit number, so using it as a size would mean a request of about 2 GB.
        int64_t receiptBytes, journalRecords;
        const char* detail;
    };
    const Case cases[] = {
        {"JOURNAL", -1, 2000000, "JournalLen = 2000000"},
        {"RECEIPT", 2147483647, -1, "ReceiptLen = 2147483647"},
    };
    for (const Case& c : cases) {
        emu::JobFaults faults;
        faults.announcedReceiptBytes = c.receiptBytes;
        faults.announcedJournalRecords = c.journalRecords;
        SetFaults(faults);
        register_->ClearJobs();
        // Type 1 would clear after a complete read, so the single job found below also shows that
        // no clearing followed.
        ASSERT_EQ(ECR_Action(c.table, 1), 1) << ErrorText();
        EXPECT_EQ(ECR_Receive(), 0);
        EXPECT_EQ(ECR_ErrorCode(), 240) << c.table;
        EXPECT_NE(ErrorText().find(c.detail), std::string::npos) << ErrorText();
        ECR_Close();
        const auto jobs = Jobs();
        ASSERT_EQ(jobs.size(), 1u) << "only the length was read, nothing was sized by it";
        EXPECT_EQ(jobs[0].code, 36 + 128);
    }
}

TEST_F(Journals, AnEmptyJournalHasNoLines) {
    Start(kPlainModel);
    Configure(kPlainSettings);
    for (const char* table : {"JOURNAL", "RECEIPT"}) {
        ASSERT_EQ(ECR_Action(table, 1), 1) << ErrorText();
        // No line and no error: an empty table is an ordinary end of data. Even with type 1 no
        // clearing job follows, so the jobs checked at the end may only be reads.
        EXPECT_EQ(ECR_Receive(), 0);
        EXPECT_EQ(ECR_ErrorCode(), 0) << table << ": " << ErrorText();
        ECR_Close();
    }
    for (const auto& job : Jobs()) EXPECT_FALSE(job.write) << "nothing read, nothing cleared";
}

}  // namespace
