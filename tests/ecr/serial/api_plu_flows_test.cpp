// The PLU memory as a whole: a send that replaces it (blank prefill), the limits of one send,
// the sold-PLU read with its count, the linked-PLU view, the update of one PLU, and names in
// both register code pages.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "table_fixture.h"

namespace {

using namespace serialtest;

// Group 8 without barcode, name length 22; its memory of 10 PLUs is the register's own count.
const ModelRow kSmallMemory = {"group 8 without barcode", "1051", "0", "28", 64};
// This register holds 2400 PLUs, a size that both the whole-memory clear and the time limit of the
// update test rest on.
const ModelRow kGroup4 = {"group 4", "1051", "0", "1", 1};
const ModelRow kGroup3 = {"group 3", "1051", "0", "9", 9};
const ModelRow kGroup1 = {"group 1", "1051", "0", "2", 2};

// Fixture with two ways to fill the register. A test may queue PLUs with Program and then call
// StartWith, or call Open and write them through the exports. Program's bytes follow the layout of
// group 4, so the tests that use it start that model.
class PluFlows : public TableTest {
protected:
    // A programmed PLU of the register: its write record in the layout of group 4 (number,
    // 7 barcode bytes, name of 14, flags, DPT/Sale/Halo, TAX/LPLU, price 1.25, stock 10.5) and
    // its sales counters.
    void Program(uint16_t number, const char* name, double amount, int32_t sold, const char* linkNibble = "0") {
        // The number goes low byte first, so PLU 5 begins 0500. The link is a single hex digit,
        // the high half of the third flag byte: "5" gives 2A4A57. Price 7D000000 is 125 hundredths
        // and stock 04290000 is 10500 thousandths, 34 bytes in all.
        const std::string record = Hex({static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>(number >> 8)}) +
                                   std::string(14, '0') + TextHex(name, 14) + "2A4A" + linkNibble + "7" + "7D000000" +
                                   "04290000";
        // The amount counts in hundredths and the sold quantity in thousandths: 1250 and 5000 are
        // read back as 12.50 and 5.000.
        records_.push_back("plu " + std::to_string(number) + " " + record + " " + std::to_string(amount) + " " +
                           std::to_string(sold));
    }
    // Writes the programmed PLUs as the register's state and starts it.
    void StartWith(const ModelRow& m) {
        // An ofstream creates no directories, so this one has to exist before the file is opened.
        std::filesystem::create_directories(dir_ / "register");
        std::ofstream state(dir_ / "register" / "tables.txt");
        for (const std::string& line : records_) state << line << "\n";
        // Closing flushes the lines, so the file is complete before the register starts.
        state.close();
        Open(m);
    }
    // Lines queued by Program and written out once by StartWith; a PLU programmed after that call
    // does not reach the state file. With no lines the file is simply empty.
    std::vector<std::string> records_;
};

TEST_F(PluFlows, ClearBeforeReplacesTheWholeMemoryWithBlankRecords) {
    Open(kSmallMemory);
    ASSERT_EQ(ECR_ConfigSet("CLEAR_BEFORE", "1"), 1);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    // The numbers are sent out of order on purpose: the job must still hold its records in the
    // order 1 to 10.
    for (const char* number : {"5", "1", "7"}) {
        Record("PLU_id;Name;Price;Stock", {number, "A", "1.00", "2"});
        ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    }
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    const auto writes = JobsWithCode(30);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].count, 10u) << "one record per PLU of the memory";
    // A record is 38 bytes: number 2, barcode placeholder 1, name 22, flags 5, price 4, stock 4.
    ASSERT_EQ(writes[0].data.size(), 10u * 38);
    // Missing heads take the table's defaults: Neg and Frac 1, unit, department and tax 1, Halo 8.
    const std::string blank = std::string(46, '0') + "180001" + "1C00" + "00000000" + "00000000";
    // Price 1.00 is 100 hundredths (64000000) and stock 2 is 2000 thousandths (D0070000), both low
    // byte first.
    const std::string sent = "00" + TextHex("A", 22) + "180001" + "1F00" + "64000000" + "D0070000";
    for (int n = 1; n <= 10; ++n) {
        // Record n starts at byte (n - 1) * 38, so PLU 5 takes bytes 152 to 189.
        const std::string record = Hex(std::vector<uint8_t>(writes[0].data.begin() + (n - 1) * 38,
                                                            writes[0].data.begin() + n * 38));
        const std::string number = Hex({static_cast<uint8_t>(n), 0});
        const bool host = n == 1 || n == 5 || n == 7;
        EXPECT_EQ(record, number + (host ? sent : blank)) << "PLU " << n;
    }
}

TEST_F(PluFlows, OneSendHoldsAtMostTheMemoryAndRecordsOfOneLength) {
    Open(kSmallMemory);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    for (int n = 1; n <= 10; ++n) {
        const std::string number = std::to_string(n);
        Record("PLU_id;Name;Price;Stock", {number.c_str(), "A", "1", "1"});
        ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    }
    // Number 3 was already sent, yet the repeat counts as an eleventh record and is refused; it
    // does not replace the earlier one.
    Record("PLU_id;Name;Price;Stock", {"3", "A", "1", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 390);
    EXPECT_EQ(ErrorUtf8(), "390: Prekročený počet PLU");
    // This record breaks both limits, being the eleventh and numbered above 10, so the code
    // returned shows which check runs first.
    Record("PLU_id;Name", {"11", "A"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 391) << "the number is checked before the count";
    // The refusals are warnings: the ten records still go at the close, under the command of
    // their own length although the last record had no stock.
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    auto writes = JobsWithCode(30);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].count, 10u);

    // A record without the stock after records with it would land 4 bytes off each: refused.
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    Record("PLU_id;Name;Price;Stock", {"1", "A", "1", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("PLU_id;Name;Price", {"2", "B", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    // A record of another length gives the same code as one record too many.
    EXPECT_EQ(ECR_ErrorCode(), 390);
    Record("PLU_id;Name;Price;Stock", {"3", "C", "1", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    writes = JobsWithCode(30);
    // JobsWithCode still lists the job of the first send, so the second send is writes[1].
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].count, 2u);
    EXPECT_EQ(writes[1].data.size(), 2u * 38);
    // Byte 38 is the low number byte of the second record. A 3 there proves that the refused PLU 2
    // left no gap.
    EXPECT_EQ(writes[1].data[38], 3) << "the third record follows the first";
}

TEST_F(PluFlows, ARefusedRecordIsNamedByItsNumberNameAndLine) {
    Open(kGroup4);
    // The refusal is set up before the transfer, and it shows only at ECR_Close: each ECR_Send
    // before it succeeds, including the one for PLU 12.
    OnRegister([](emu::TableStore& t) {
        t.RefusePlu(12);
        return 0;
    });
    ASSERT_ECR_OK(ECR_Action("PLU", 1));
    for (const char* number : {"10", "11", "12", "13"}) {
        Record("PLU_id;Name;Price", {number, (std::string("Tovar ") + number).c_str(), "1"});
        ASSERT_ECR_OK(ECR_Send());
    }
    EXPECT_EQ(ECR_Close(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 240);
    // The line is the record's position in this send, not its number: 12 is the third of 10, 11,
    // 12, 13.
    EXPECT_EQ(ErrorUtf8(), "240: Boli prijaté nesprávne dáta ( PLU_ID = 12; Name = 'Tovar 12'; riadok = 3 )");
    // The link closes the refused job without waiting for the register's answer.
    const auto kept = [&] { return OnRegister([](emu::TableStore& t) { return t.Plu(11).has_value(); }); };
    // Polls for at most about a second (200 times 5 ms) until PLU 11 appears, since the register
    // may still be storing records when ECR_Close returns.
    for (int i = 0; i < 200 && !kept(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(kept()) << "the records before the refused one are kept";
    // PLU 13 was valid itself but came after the refused record, so it is not stored either.
    EXPECT_FALSE(OnRegister([](emu::TableStore& t) { return t.Plu(12).has_value() || t.Plu(13).has_value(); }));
}

TEST_F(PluFlows, ReadWithTheWriteDirectionClearsTheSalesItRead) {
    Program(1, "Chlieb", 500, 2000);
    Program(2, "Rozok", 120, 1000);
    StartWith(kGroup4);
    ASSERT_ECR_OK(ECR_Action("PLU", 1));
    // The range limits the reading to PLUs 1 and 2, but not the clearing, whose job counts all
    // 2400.
    ECR_IndexFieldSet("1", "2");
    const auto records = ReceiveAll();
    ASSERT_EQ(records.size(), 2u) << ErrorText();
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    const auto clears = JobsWithCode(12);
    ASSERT_EQ(clears.size(), 1u) << "one clearing job over the whole memory";
    EXPECT_EQ(clears[0].count, 2400u);
    EXPECT_EQ(OnRegister([](emu::TableStore& t) { return t.Plu(1)->amount + t.Plu(2)->amount; }), 0.0);
}

TEST_F(PluFlows, SoldPluReadTakesTheCountFirstAndEndsWithoutAnError) {
    Program(1, "Chlieb", 0, 0);
    Program(2, "Rozok", 1250, 5000);
    Program(3, "Mlieko", 0, 0);
    Program(4, "Syr", 90, 1000);
    StartWith(kGroup4);
    ASSERT_EQ(ECR_ConfigSet("SELL_REPORT", "1"), 1);
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    const auto records = ReceiveAll();
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("PLU_ID"), "2");
    EXPECT_EQ(records[0].at("NAME"), "Rozok");
    EXPECT_EQ(records[0].at("AMOUNT"), "12.50");
    EXPECT_EQ(records[0].at("NUMBER"), "5.000");
    EXPECT_EQ(records[1].at("PLU_ID"), "4");
    EXPECT_EQ(records[1].at("AMOUNT"), "0.90");
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    // Read jobs carry their command code plus 128, while write jobs such as 30 or 12 carry it
    // bare.
    EXPECT_EQ(jobs[0].code, 24 + 128) << "the count first";
    EXPECT_EQ(jobs[1].code, 31 + 128);
    // Only two of the four programmed PLUs have sales, and the read asks for just those two.
    EXPECT_EQ(jobs[1].count, 2u);
    EXPECT_EQ(jobs[1].bytes, 2u * (44 + 2));
}

TEST_F(PluFlows, NothingSoldIsNoDataNotAnError) {
    Program(1, "Chlieb", 0, 0);
    StartWith(kGroup4);
    ASSERT_EQ(ECR_ConfigSet("SELL_REPORT", "1"), 1);
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    // The return value alone cannot tell the end of data from a failure; the error code of 0 does.
    // Asking again must give the same answer.
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
}

TEST_F(PluFlows, Group1OutsideFiscalModeReadsPlainRecordsDespiteTheSoldReport) {
    // Nothing was programmed, so the register starts from an empty state file. The PLU is written
    // through the exports instead, in the layout of group 1, which has no stock.
    StartWith(kGroup1);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    Record("PLU_id;Name;Price", {"3", "Kefir", "1.25"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    OnRegister([](emu::TableStore& t) {
        // The counters are set after the PLU is written: 300 hundredths must come back as 3.00.
        t.SetPluCounters(3, 300, 1000);
        return 0;
    });
    ASSERT_EQ(ECR_ConfigSet("SELL_REPORT", "1"), 1);
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    ECR_IndexFieldSet("3", "3");
    const auto records = ReceiveAll();
    ASSERT_EQ(records.size(), 1u) << ErrorText();
    EXPECT_EQ(records[0].at("PLU_ID"), "3") << "the number comes from the range";
    EXPECT_EQ(records[0].at("NAME"), "Kefir");
    EXPECT_EQ(records[0].at("PRICE"), "1.25");
    EXPECT_EQ(records[0].at("AMOUNT"), "3.00");
    const auto reads = JobsWithCode(3 + 128);
    ASSERT_EQ(reads.size(), 1u) << "the plain read of the group, no count";
    EXPECT_TRUE(JobsWithCode(24 + 128).empty());
}

TEST_F(PluFlows, LinkedPluReadGivesOnlyThePlusWithALink) {
    Program(1, "A", 0, 0);
    Program(2, "B", 0, 0, "5");
    Program(3, "C", 0, 0);
    Program(4, "D", 0, 0, "F");
    StartWith(kGroup4);
    ASSERT_EQ(ECR_Action("LPLU", 2), 1) << ErrorText();
    const auto records = ReceiveAll();
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    ASSERT_EQ(records.size(), 2u);
    // The link digit is read back with 1000 added, so "5" gives 1005 and "F" (15) gives 1015. The
    // whole record is compared, so no further field may be delivered.
    EXPECT_EQ(records[0], (Values{{"PLU_ID", "2"}, {"LPLU1", "1005"}}));
    EXPECT_EQ(records[1], (Values{{"PLU_ID", "4"}, {"LPLU1", "1015"}}));
    EXPECT_EQ(JobsWithCode(29 + 128).size(), 1u);
}

// ECR_Update reads the PLU from the register, lays the host's fields over it and writes it back,
// so a host that sends only a price does not wipe the name or flags.
TEST_F(PluFlows, UpdateOfOnePluKeepsItsOtherFieldsAndTheRegistersStock) {
    Program(5, "Chlieb", 0, 0);
    StartWith(kGroup4);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    Record("PLU_id;Price", {"5", "2.10"});
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ECR_Update(), 1) << ErrorText();
    const double elapsed = Millis(std::chrono::steady_clock::now() - start);
    // The host's record comes back as it gave it.
    EXPECT_EQ(ECR_HeadCount(), 2);
    EXPECT_EQ(Head(1), "PRICE");
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].code, 30 + 128);
    // The job's first index counts from zero, so PLU 5 is 4.
    EXPECT_EQ(jobs[0].first, 4u);
    EXPECT_EQ(jobs[1].code, 29) << "written back without the stock";
    // Only the price differs from the programmed record: 2.10 is 210 hundredths, D2 in hex. The
    // stock is left out, so the register keeps its own 04290000.
    EXPECT_EQ(Hex(jobs[1].data), "0500" + std::string(14, '0') + TextHex("Chlieb", 14) + "2A4A07" + "D2000000");
    EXPECT_EQ(OnRegister([](emu::TableStore& t) { return Hex(t.Plu(5)->record); }),
              "0500" + std::string(14, '0') + TextHex("Chlieb", 14) + "2A4A07" + "D2000000" + "04290000");
    // The register reorganises its memory of 2400 PLUs: 2400 x 1.4 + 1300 ms.
    EXPECT_GE(elapsed, 2000 + 4660 - 50);
}

// "Rožok ľan": the table of model group 3 has both letters; the other table lacks ž, which
// becomes the unknown character (a blank unless UNKNOWN_CHARACTER says otherwise).
struct NameCase {
    ModelRow model;
    // Width of the name field in bytes; it also picks the name of the test instance.
    int nameWidth;
    // Hex of the nine characters without the zero padding, hence the 18 subtracted from the
    // field's digits in the test.
    const char* deviceName;   // as the register keeps it
    const char* readBack;     // UTF-8
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.model.what; }

class SlovakNames : public PluFlows, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SlovakNames, ThroughTheRegistersCodePage) {
    const NameCase& c = GetParam();
    Open(c.model);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    Record("PLU_id;Name;Price", {"1", platform::Utf8ToCp1250("Rožok ľan").c_str(), "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    const std::string record = OnRegister([](emu::TableStore& t) { return Hex(t.Plu(1)->record); });
    // Skips 4 digits of number and 14 of barcode. A field of 20 bytes is 40 digits, 18 of text and
    // 22 zeros; one of 14 bytes ends in 10 zeros.
    EXPECT_EQ(record.substr(4 + 14, 2 * static_cast<size_t>(c.nameWidth)), TextHex("", 0) + c.deviceName +
                                                                             std::string(2 * c.nameWidth - 18, '0'));
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    ECR_IndexFieldSet("1", "1");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(platform::Cp1250ToUtf8(Value("Name")), c.readBack);
}

// The tables differ in two bytes: ž is 9B in the first and becomes a blank (20) in the second, and
// ľ is 89 or 95. The lost ž stays a blank when the name is read back.
INSTANTIATE_TEST_SUITE_P(BothTables, SlovakNames,
                         ::testing::Values(NameCase{kGroup3, 20, "526F9B6F6B2089616E", "Rožok ľan"},
                                           NameCase{kGroup4, 14, "526F206F6B2095616E", "Ro ok ľan"}),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                             // GoogleTest needs unique instance names, so another case with a
                             // width other than 20 would clash with TableB.
                             return std::string(info.param.nameWidth == 20 ? "TableA" : "TableB");
                         });

}  // namespace
