// Single records and settings through the exports against the emulated register: currency and
// function texts, receipt settings, discounts and add-ons, clock, rounding, printing, the
// receipt header, the service block with its device windows. Settings are read, changed where
// the host gives a head, and written back: the register's other bytes stay as they were.
#include <cstring>
#include <string>

#include "table_fixture.h"

namespace {

using namespace serialtest;

const ModelRow kGroup3 = {"group 3", "1051", "0", "9", 9};
const ModelRow kGroup4 = {"group 4", "1051", "0", "1", 1};
const ModelRow kGroup5 = {"group 5", "1051", "0", "6", 6};
const ModelRow kGroup9 = {"group 9", "1051", "0", "18", 22};
const ModelRow kGroup14 = {"group 14", "1051", "0", "25", 27};
const ModelRow kFiscalGroup4 = {"group 4 fiscal", "1051", "1", "1", 75};
const ModelRow kFiscalGroup14 = {"group 14 fiscal", "1051", "1", "27", 71};

// Adds to the table fixture a view of the service block, which many of these settings share. The
// tests take the block before and after a change and compare the two, so a stray change to a
// neighbouring field shows up as well.
class Settings : public TableTest {
protected:
    // Takes table 1 straight from the emulated register, not over the link. It leaves no entry in
    // Jobs(), so a test can call it and still require that nothing was sent.
    std::vector<uint8_t> Block() {
        return OnRegister([](emu::TableStore& t) { return t.Image(1); });
    }
    // Bytes that differ between two blocks, as "at:before>after".
    static std::string Changes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        // Every entry ends with a space, so an expected text must end with one too. Only the
        // common length is compared: blocks of different sizes can give an empty result.
        std::string out;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i]) out += std::to_string(i) + ":" + Hex({a[i]}) + ">" + Hex({b[i]}) + " ";
        return out;
    }
};

// The eight bytes of the double as they lie in memory, which is how a rate appears in the
// register's record. Comparing them is exact to the last bit.
std::string DoubleHex(double value) {
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &value, sizeof value);
    return Hex(bytes);
}

TEST_F(Settings, CurrencyRateIsTheValueTimesTenToTheSecondValue) {
    Open(kGroup4);
    ASSERT_EQ(ECR_Action("CURRENCY", 2), 1) << ErrorText();
    // The comma is taken as a decimal separator. The rate is 1.5 times ten to the power of -1,
    // that is 0.15.
    Record("Base;Value;Value_2", {"0", "1,5", "-1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // Base 1 is refused, so the close must leave a single write behind, the one of the first
    // record.
    Record("Base;Value;Value_2", {"1", "2", "0"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 397);
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    const auto writes = JobsWithCode(17);
    ASSERT_EQ(writes.size(), 1u) << "the refused base sends nothing";
    // The product is spelled out because the bytes must match exactly: the literal 0.15 may differ
    // from 1.5 * 0.1 in the last bit.
    EXPECT_EQ(Hex(writes[0].data), DoubleHex(1.5 * 0.1));
    ASSERT_EQ(ECR_Action("CURRENCY", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Base"), "0");
    // The register keeps just the finished rate. The split into value and exponent is lost, so the
    // whole rate comes back in Value and the exponent reads as 0.
    EXPECT_EQ(Value("Value"), "0.15");
    EXPECT_EQ(Value("Value_2"), "0");
}

TEST_F(Settings, FiscalCurrencyKeepsTheFieldsTheHostLeavesOut) {
    Open(kFiscalGroup4);
    // EUR, type 1, place 2, round 1, enabled.
    OnRegister([](emu::TableStore& t) {
        t.SetImage(17, Bytes(DoubleHex(1.0) + TextHex("EUR", 3) + "59"));
        return 0;
    });
    ASSERT_EQ(ECR_Action("CURRENCY", 2), 1) << ErrorText();
    Record("Base;Value", {"0", "30.126"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    const auto jobs = Jobs();
    // The record holds rate, name and flags together, so changing the rate alone means fetching
    // the rest first. The write then repeats the name and the last byte, 59, unchanged.
    ASSERT_EQ(jobs.size(), 2u) << "the currency read first, then written";
    EXPECT_EQ(jobs[0].code, 17 + 128);
    EXPECT_EQ(Hex(jobs[1].data), DoubleHex(30.126) + TextHex("EUR", 3) + "59");
    // The opposite case: no value is given, so the 30.126 written just before has to come from the
    // register and survive.
    Record("Base;Disabled", {"0", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Action("CURRENCY", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    // The first entry spells out std::pair to fix the element type; the bare braces of the others
    // could not supply it.
    for (const auto& [head, value] : {std::pair{"Name", "EUR"}, {"Type", "1"}, {"Place", "2"}, {"Round", "1"},
                                      {"Disabled", "1"}, {"Value", "30.126"}})
        EXPECT_EQ(Value(head), value) << head;
}

TEST_F(Settings, FunctionTextsOfBothModes) {
    Open(kGroup4);
    ASSERT_EQ(ECR_Action("FUNCTEXT", 2), 1) << ErrorText();
    Record("Cash;Check;Credit;Change;Refund;Void;RA;PO;Total;RNumber",
           {"Hotovost", "Sek", "Karta", "Vydavok", "Vratka", "Storno", "Vklad", "Vyber", "Spolu", "Blok c."});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    auto writes = JobsWithCode(9);
    ASSERT_EQ(writes.size(), 1u);
    // Ten texts of 24 bytes each. Hex uses two characters per byte, so one text takes 48
    // characters, and the last, RNumber, starts at 9 * 48.
    ASSERT_EQ(writes[0].data.size(), 240u);
    EXPECT_EQ(Hex(writes[0].data).substr(0, 48), TextHex("Hotovost", 24));
    EXPECT_EQ(Hex(writes[0].data).substr(9 * 48), TextHex("Blok c.", 24));
    ASSERT_EQ(ECR_Action("FUNCTEXT", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Total"), "Spolu");
    EXPECT_EQ(Value("RNumber"), "Blok c.");
}

TEST_F(Settings, FiscalFunctionTextIsTheReceiptNumberAlone) {
    Open(kFiscalGroup4);
    ASSERT_EQ(ECR_Action("FUNCTEXT", 2), 1) << ErrorText();
    EXPECT_EQ(ECR_HeadCount(), 1) << "the fiscal head list";
    Record("RNumber", {"Doklad"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    const auto writes = JobsWithCode(9);
    ASSERT_EQ(writes.size(), 1u);
    // A single field of 24 bytes, not the 240 bytes written outside fiscal mode.
    EXPECT_EQ(Hex(writes[0].data), TextHex("Doklad", 24));
}

TEST_F(Settings, ReceiptSettingsTouchOnlyTheRecordsTheHeadsBelongTo) {
    Open(kGroup5);
    ASSERT_EQ(ECR_Action("RECEIPT_SET", 2), 1) << ErrorText();
    Record("PrintLine", {"5"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    auto jobs = Jobs();
    // Two jobs for one head: the record that holds the field is read, changed and written back.
    // The other record causes no traffic.
    ASSERT_EQ(jobs.size(), 2u) << "the second record read and written, the first untouched";
    EXPECT_EQ(jobs[0].code, 37 + 128);
    EXPECT_EQ(jobs[1].code, 37);
    // 20 bytes. The value 5 appears as 0A because the field starts at bit 1 of byte 4: 5 shifted
    // left by one is 10.
    EXPECT_EQ(Hex(jobs[1].data), "00000000" "0A" + std::string(30, '0'));
    // Starts the count afresh, so that the four jobs below belong to the next send alone.
    register_->ClearJobs();
    Record("PrintLine;SaveTax;FAStock", {"5", "1", "7"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    jobs = Jobs();
    ASSERT_EQ(jobs.size(), 4u);
    // The write of the first record comes last. In its bytes 60 01, the two bits of FAStock are
    // bits 5 and 6 of the first byte, and SaveTax is the lowest bit of the second.
    EXPECT_EQ(jobs[3].code, 21);
    // FAStock 7 does not fit its 2 bits: all ones.
    EXPECT_EQ(Hex(jobs[3].data), "6001" + std::string(36, '0'));
    ASSERT_EQ(ECR_Action("RECEIPT_SET", 2), 1) << ErrorText();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("PrintLine;FAStock");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("PrintLine"), "5");
    // The 7 was stored as two set bits, so the host reads back 3 and not what it sent. The send
    // gave no error for this.
    EXPECT_EQ(Value("FAStock"), "3");
    // No head of any record: nothing to read.
    ASSERT_EQ(ECR_Action("RECEIPT_SET", 2), 1) << ErrorText();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Unknown");
    // An unknown head is no error: the receive ends at once with 0 and the error code stays clear.
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
}

TEST_F(Settings, ReceiptSettingsOfAModelWithoutThemAreRefused) {
    // The action succeeds although the model lacks these records. The refusal comes with the send,
    // before any job.
    Open(kGroup4);
    ASSERT_EQ(ECR_Action("RECEIPT_SET", 2), 1) << ErrorText();
    Record("PrintLine", {"5"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(Settings, PercentAddOnsGoIntoTheServiceBlockOncePerKind) {
    Open(kGroup9);
    const auto before = Block();
    ASSERT_EQ(ECR_Action("ADDON", 2), 1) << ErrorText();
    Record("Add_On_Id;Disc_Add_On;Type_Add_On;Value;Limit", {"2", "1", "0", "12.5", "30"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // The same kind a second time, a percent discount, is refused with 222, and the first values
    // stay in place for the close.
    Record("Add_On_Id;Disc_Add_On;Type_Add_On;Value;Limit", {"2", "1", "0", "1", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 222);
    Record("Add_On_Id;Disc_Add_On;Type_Add_On;Value;Limit", {"3", "0", "1", "1", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 222) << "amounts are only kept by model group 3";
    // A wrong index is corrected by the kind; the value is taken.
    Record("Add_On_Id;Disc_Add_On;Type_Add_On;Value;Limit", {"3", "0", "0", "5", "10"});
    // The return value is 0 although the value is kept. 220 is a warning here, as the add-on slot
    // in the block shows after the close.
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 220);
    EXPECT_TRUE(Jobs().empty()) << "the slots go at the close";
    // The warning of the last record does not hold back the slots at the close.
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    // Percentages are stored in hundredths, low byte first. 5 % is 500, 0x01F4, and gives F4 01.
    // 12.5 % is 1250, 0x04E2, and gives E2 04. The limits 10 and 30 follow as 0A and 1E.
    const auto after = Block();
    // Group 9: the add-on slot at 14, the discount slot at 18 (value, then limit).
    EXPECT_EQ(Changes(before, after), "14:00>F4 15:00>01 16:00>0A 18:00>E2 19:00>04 20:00>1E ");
    ASSERT_EQ(ECR_Action("ADDON", 2), 1) << ErrorText();
    const auto entries = ReceiveAll();
    // Two entries on this model: the add-on first, then the discount, so the discount with id 2 is
    // at index 1.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].at("VALUE"), "12.50");
    EXPECT_EQ(entries[1].at("LIMIT"), "30");
    EXPECT_EQ(entries[1].at("DISC_ADD_ON"), "1");
}

TEST_F(Settings, AnAddOnValueItsSlotCannotHoldIsNotSent) {
    Open(kGroup9);
    const auto before = Block();
    ASSERT_EQ(ECR_Action("ADDON", 2), 1) << ErrorText();
    // 700 % is 70000 hundredths: beyond the 16 bits of its slot.
    Record("Add_On_Id;Disc_Add_On;Type_Add_On;Value;Limit", {"1", "0", "0", "700", "10"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 225);
    // 150 % is out of the register's range but fits: the warning, and it is sent.
    Record("Add_On_Id;Disc_Add_On;Type_Add_On;Value;Limit", {"2", "1", "0", "150", "10"});
    // The return value and the code are the same as for the value that did not fit. Only the block
    // after the close tells the two cases apart.
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 225);
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    // The add-on slot at 14 is untouched, so the 700 % was dropped whole and not cut to 16 bits.
    // 150 % is 15000, 0x3A98, and gives 98 3A.
    EXPECT_EQ(Changes(before, Block()), "18:00>98 19:00>3A 20:00>0A ");
}

TEST_F(Settings, AmountAddOnsOfGroup3UseTheDecimalCountBothWays) {
    Open(kGroup3);
    // Sets how many decimals an amount has on its way in and out. With 3, the amount 12.34 is sent
    // as 12340 and read back as "12.340".
    ASSERT_EQ(ECR_ConfigSet("DECIMAL_COUNT", "3"), 1);
    ASSERT_EQ(ECR_Action("ADDON", 2), 1) << ErrorText();
    Record("Add_On_Id;Disc_Add_On;Type_Add_On;Value;Limit", {"4", "1", "1", "12.34", "5"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    const auto writes = JobsWithCode(26);
    ASSERT_EQ(writes.size(), 1u);
    // 12340 is 0x3034, so the bytes are 34 30 00 00; the limit of 5 follows as a second 32-bit
    // integer. The 16 bytes before them stay zero.
    EXPECT_EQ(Hex(writes[0].data), std::string(32, '0') + "34300000" "05000000");
    ASSERT_EQ(ECR_Action("ADDON", 2), 1) << ErrorText();
    const auto entries = ReceiveAll();
    // This model lists four entries where group 9 lists two; the discount amount with id 4 is the
    // last.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[3].at("VALUE"), "12.340");
    EXPECT_EQ(entries[3].at("ADD_ON_ID"), "4");
}

// The register fixes the size of the settings records it keeps. A record longer than the
// driver's copy is refused by the link before a byte is copied (242, as every answer larger
// than its buffer); one too short for the model's fields is damaged data (240). Nothing is
// written back from either.
struct SizeCase {
    // Also serves as the name of the test, so it must be unique and made of letters and digits.
    const char* what;
    ModelRow model;
    const char* table;
    const char* head;
    // The table's code without the 128 of a read. The test looks for jobs with this code to prove
    // that no write was made.
    uint8_t command;
    // Length in bytes of the answer the emulated register gives for this record in place of its
    // usual one.
    int size;
    int32_t error;
};
// GoogleTest finds this function through the type's namespace and prints the case by name instead
// of as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.what; }

// The fixture already derives from Settings, so the parameter is added through the interface class
// and not through TestWithParam, which would bring in a second test base.
class SettingsRecordSizes : public Settings, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SettingsRecordSizes, ARecordOfAnotherSizeIsRefusedAndNothingIsWrittenBack) {
    const SizeCase& c = GetParam();
    Open(c.model);
    OnRegister([&](emu::TableStore& t) {
        // Has to be in place before the send, because the send reads the record before it changes
        // a field in it.
        t.AnswerWithSize(c.command, c.size);
        return 0;
    });
    ASSERT_EQ(ECR_Action(c.table, 2), 1) << ErrorText();
    Record(c.head, {"1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), c.error) << ErrorText();
    EXPECT_TRUE(JobsWithCode(c.command).empty()) << "nothing written back";
    // The same answer is met again through a receive: both directions must give the same error.
    ASSERT_EQ(ECR_Action(c.table, 2), 1) << ErrorText();
    ECR_HeadRemoveAll();
    ECR_HeadAdd(c.head);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), c.error) << ErrorText();
}

// The short sizes end before the field in question. The clock of group 4 starts at byte 22, beyond
// a block of 20 bytes, and PrintLine is in byte 4, beyond a record of 4 bytes. A block of 150
// bytes, in contrast, is turned away with 242 for its length.
INSTANTIATE_TEST_SUITE_P(
    ServiceBlockAndReceiptSettings, SettingsRecordSizes,
    ::testing::Values(SizeCase{"ServiceBlockLongerThanTheCopy", kGroup4, "DTIME", "Hour", 1, 150, 242},
                      SizeCase{"ServiceBlockWithoutTheClock", kGroup4, "DTIME", "Hour", 1, 20, 240},
                      SizeCase{"DeviceWindowOfABlockTooLong", kGroup14, "COMPC", "Port", 1, 101, 242},
                      SizeCase{"DeviceWindowOfABlockTooShort", kGroup14, "COMPC", "Port", 1, 30, 240},
                      SizeCase{"ReceiptSettingsRecordTooLong", kGroup5, "RECEIPT_SET", "PrintLine", 37, 30, 242},
                      SizeCase{"ReceiptSettingsRecordTooShort", kGroup5, "RECEIPT_SET", "PrintLine", 37, 4, 240}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.what); });

TEST_F(Settings, ClockTakesTwoDigitsAndLeavesValuesThatAreNoTime) {
    Open(kGroup4);
    const auto before = Block();
    ASSERT_EQ(ECR_Action("DTIME", 2), 1) << ErrorText();
    Record("Hour;Minute;Year;DateFormat", {"7", "75", "2031", "yyyy-mm-dd"});
    // The send succeeds even though two of the four values are not used, so the host gets no sign
    // that the minute and the date format were left alone.
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // Group 4: the clock at 22 (hour, minute, second, day, month, year); minute 75 and the
    // year-first date format leave the register's values.
    EXPECT_EQ(Changes(before, Block()), "23:38>37 32:32>33 33:34>31 ");
    Record("DateFormat", {"MMDDYY"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // The date format is a bit of byte 3 in the same block. MMDDYY sets bit 1, and the format then
    // reads back in its long form.
    EXPECT_EQ(Block()[3] & 0x02, 0x02);
    ASSERT_EQ(ECR_Action("DTIME", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Hour"), "07");
    EXPECT_EQ(Value("Minute"), "30");
    // The block keeps two digits, "31", and the read puts the century back.
    EXPECT_EQ(Value("Year"), "2031");
    EXPECT_EQ(Value("DateFormat"), "MM-DD-YYYY");
    EXPECT_EQ(Value("GRLogoX"), "168");
    EXPECT_EQ(Value("TimeFormat"), "HH:MM:SS");
}

TEST_F(Settings, RoundingAndPrintingBitsOfTheBlock) {
    Open(kGroup4);
    const auto before = Block();
    ASSERT_EQ(ECR_Action("ROUND", 2), 1) << ErrorText();
    Record("DSubtotal;PAmount", {"5", "9"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // A second action on the same block. It must start from the block as the first one left it, or
    // the rounding just written would be lost.
    ASSERT_EQ(ECR_Action("PRINT", 2), 1) << ErrorText();
    Record("FreeLines", {"4"});
    // Byte 2 carries fields of both actions: FreeLines 4 from bit 2 gives 10 and the capped
    // PAmount gives 03, together 13.
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // DSubtotal bits 0-2 of byte 0; PAmount 9 does not fit 2 bits: all ones; FreeLines bits 2-4 of byte 2.
    EXPECT_EQ(Changes(before, Block()), "0:00>05 2:00>13 ");
    ASSERT_EQ(ECR_Action("ROUND", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("DSubtotal"), "5");
    // Two heads share one field, so writing DSubtotal also changes what DPrice shows.
    EXPECT_EQ(Value("DPrice"), "5") << "the same bits";
    EXPECT_EQ(Value("PAmount"), "3");
    EXPECT_EQ(Value("TPrice"), "0");
}

TEST_F(Settings, HeaderLineAloneKeepsTheOtherLines) {
    Open(kGroup4);
    OnRegister([](emu::TableStore& t) {
        std::string lines;
        // Six lines of 24 bytes, 144 in total. The three empty ones are filled too, so the image
        // has its full length.
        for (const char* line : {"Predajna", "Hlavna 1", "Mesto", "", "", ""}) lines += TextHex(line, 24);
        t.SetImage(0, Bytes(lines));
        return 0;
    });
    ASSERT_EQ(ECR_Action("LOGO", 2), 1) << ErrorText();
    Record("Up2", {"Dlha 5"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    const auto writes = JobsWithCode(0);
    ASSERT_EQ(writes.size(), 1u);
    // One line is given, yet the whole record is written. The neighbouring lines must come from
    // the read made first, otherwise they would be blanked.
    EXPECT_EQ(Hex(writes[0].data), TextHex("Predajna", 24) + TextHex("Dlha 5", 24) + TextHex("Mesto", 24) +
                                       std::string(3 * 48, '0'));
    EXPECT_EQ(JobsWithCode(0 + 128).size(), 1u) << "read first";
    Record("UpLines", {"3"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // The number of lines is not in the header record but in the top three bits of byte 2 of the
    // service block, so 3 appears there as 0x60.
    EXPECT_EQ(Block()[2], 3 << 5);
    ASSERT_EQ(ECR_Action("LOGO", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("UP2"), "Dlha 5");
    EXPECT_EQ(Value("UpLines"), "3");
}

TEST_F(Settings, ServiceBlockChangesOnlyTheGivenFields) {
    Open(kGroup4);
    const auto before = Block();
    ASSERT_EQ(ECR_Action("SERVICE", 2), 1) << ErrorText();
    Record("ReceiptNumber;ECR_Time", {"1", "1234"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // The receipt number is kept less one (1 is 0, as before); the time "083000" becomes
    // "1234" right-padded with zeros.
    EXPECT_EQ(Changes(before, Block()), "22:30>31 23:38>32 25:30>34 ");
    const auto jobs = Jobs();
    // Two heads, but one read and one write: the fields are changed together in one copy of the
    // block.
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].code, 1 + 128);
    EXPECT_EQ(jobs[1].code, 1);
    Record("ReceiptNumber", {"x"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Action("SERVICE", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    // All ones in 16 bits is 65535, and the read adds back the one that is taken off on writing.
    // That makes 65536, a number the field itself could not hold.
    EXPECT_EQ(Value("ReceiptNumber"), "65536") << "a text that is no number is all ones";
    EXPECT_EQ(Value("ECR_Time"), "123400");
    EXPECT_EQ(Value("ECR_Number"), "5");
}

TEST_F(Settings, DeviceFieldsAndTheirWindows) {
    Open(kGroup14);
    auto before = Block();
    ASSERT_EQ(ECR_Action("SERVICE", 2), 1) << ErrorText();
    // The port name is taken in lower case. 2 shifted to bit 6 gives 80 in byte 10; the third bit
    // of the field would fall into byte 11.
    Record("Port_PT;Baud_PC", {"com2", "57600"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // Port_PT 2 in bits 6-8 from byte 10; "57600" is no rate outside fiscal mode: 0.
    EXPECT_EQ(Changes(before, Block()), "10:00>80 ");
    // Taken anew, so that the next comparison shows the scanner's change without the port set
    // above.
    before = Block();
    ASSERT_EQ(ECR_Action("COMSC", 2), 1) << ErrorText();
    Record("Use;Port;Baud;EOL", {"0", "COM1", "9600", "LF"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // A scanner not in use has no port: byte 12 holds 9600 (3) at bits 3-5 and LF (2) at 6-7.
    EXPECT_EQ(Changes(before, Block()), "12:00>98 ");
    ASSERT_EQ(ECR_Action("COMSC", 2), 1) << ErrorText();
    // Added without clearing the list, so the default heads stay and Port and EOL can be checked
    // too.
    ECR_HeadAdd("Use");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Use"), "0");
    EXPECT_EQ(Value("Port"), "");
    EXPECT_EQ(Value("EOL"), "LF");
    ASSERT_EQ(ECR_Action("SERVICE", 2), 1) << ErrorText();
    ECR_HeadAdd("Port_PT;Baud_PC");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Port_PT"), "COM2");
    // The 0 stored for the refused rate reads back as 9600. The rate codes differ by device: the
    // scanner's 9600 is code 3.
    EXPECT_EQ(Value("Baud_PC"), "9600");
}

// The head lists are chosen when the action starts. They depend on the mode, the table and the
// language, so each step below calls ECR_Action again before it looks at the heads.
TEST_F(Settings, FiscalDefaultHeadsAreTheDriversOwn) {
    Open(kFiscalGroup4);
    ASSERT_EQ(ECR_Action("GT", 0), 1) << ErrorText();
    ASSERT_EQ(ECR_HeadCount(), 1);
    EXPECT_EQ(Head(0), "GT2");
    ASSERT_EQ(ECR_Action("MONTHLY", 0), 1) << ErrorText();
    EXPECT_EQ(Head(0), "GT1") << "the catalogue's list";
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    // Heads are counted from 0, so this is the eighth. The language change below turns the same
    // place from PACK into FRAC.
    EXPECT_EQ(Head(7), "PACK");
    // Czech and fiscal: the catalogue's lists.
    ASSERT_EQ(ECR_ConfigSet("LANGUAGE", "1029"), 1);
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    EXPECT_EQ(Head(7), "FRAC");
    ASSERT_EQ(ECR_Action("GT", 0), 1) << ErrorText();
    // The single head GT2 gives way to a list of three once the language is changed, with the
    // register still in fiscal mode.
    EXPECT_EQ(ECR_HeadCount(), 3);
}

}  // namespace
