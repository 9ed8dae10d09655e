// Journal and receipt lines: how decoded records become the "LINE" values a host reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"

using namespace ecr;

namespace {

// The record supplies the field names and the store keeps the lines. Both are built on the same
// configuration, so a separator or decimal sign set there reaches the store.
struct StoreFixture : ::testing::Test {
    CEcrConnection connection;
    CEcrConfig config{connection};
    CEcrRecord record{config};
    CReceiptLines store{config};

    // Loading the definitions leaves the single head LINE in the record, so each load has to start
    // by clearing the heads and adding the full list again.
    void Load(const char* heads) {
        record.RemoveAllHeads();
        record.AddHeads(heads);
        store.LoadFieldDefs(record);
    }
};

}  // namespace

using ReceiptLines = StoreFixture;

TEST_F(ReceiptLines, FieldDefinitionsComeFromTheRecordHeads) {
    // The digit before the underscore picks the table, except that 9 goes to table 6. Positions
    // count from 0 within each table, and names are found in either case of letters.
    Load("0_ReceiptType;2_Brutto;9_Finish;X;6_Other");
    EXPECT_EQ(record.Heads(), std::vector<std::string>{"LINE"});
    EXPECT_EQ(store.Table(0).FindField("0_receipttype"), 0);
    EXPECT_EQ(store.Table(2).FindField("2_BRUTTO"), 0);
    EXPECT_EQ(store.Table(6).FindField("9_Finish"), 0);
    int fields = 0;
    for (int t = 0; t < CReceiptLines::kTableCount; ++t) fields += store.Table(t).GetFieldCount();
    EXPECT_EQ(fields, 3) << "X and the type-6 name belong to no table";
}

TEST_F(ReceiptLines, LinesComeOutInTheOrderTheyStarted) {
    Load("0_ReceiptType;0_Number;1_Name;1_Price;2_Brutto;9_Finish");
    // AddLine opens a row, and SetField then fills the newest row of the table that the field name
    // points to. A field must therefore be set after its line was added.
    store.AddLine(0);
    store.SetField("0_ReceiptType", "3", false);
    store.SetField("0_Number", "17", false);
    store.AddLine(1);
    store.SetField("1_Name", "Rozok", false);
    // The last argument marks an amount: leading blanks are dropped and the decimal point is
    // replaced by the configured sign.
    store.SetField("1_Price", " 0.10", true);
    store.AddLine(1);
    store.SetField("1_Price", "2.00", false);
    store.AddLine(2);
    store.SetField("2_Brutto", "2.10", false);
    store.AddLine(6);
    store.SetField("9_Finish", "1", false);
    // One character is kept per line, and type 6 is written as 9.
    EXPECT_EQ(store.OrderText(), "01129");

    std::vector<std::string> lines;
    while (!store.IsEmpty()) lines.push_back(store.TakeLine());
    // Fields that were not set still take their place, so the second item without a name gives two
    // separators in a row.
    EXPECT_EQ(lines, (std::vector<std::string>{"0;3;17;", "1;Rozok;0.10;", "1;;2.00;", "2;2.10;", "9;1;"}));
    // Taking from an empty store gives a question mark and the separator instead of an empty text.
    EXPECT_EQ(store.TakeLine(), "?;");
}

TEST_F(ReceiptLines, SeparatorAndDecimalComeFromTheConfiguration) {
    config.SetSeparator('|');
    config.SetDecimal(',');
    Load("2_Netto;2_TAX");
    store.AddLine(2);
    store.SetField("2_Netto", "  12.50", true);
    // Only the first point is replaced, so 1.5.0 becomes 1,5.0.
    store.SetField("2_TAX", "1.5.0", true);
    EXPECT_EQ(store.TakeLine(), "2|12,50|1,5.0|");
    EXPECT_EQ(store.TakeLine(), "?|");
}

TEST_F(ReceiptLines, OneClosingRecordAtATimeAndReceiptStarts) {
    Load("0_A;9_B");
    store.AddLine(6);
    store.SetField("9_B", "x", false);
    // While a closing row is pending, a second one adds to the order but gets no row. The order
    // then holds two lines and the table one.
    store.AddLine(6);
    EXPECT_EQ(store.OrderText(), "99");
    EXPECT_EQ(store.TakeLine(), "9;x;");
    EXPECT_EQ(store.TakeLine(), "9;") << "the second type-9 line has no row";

    // The leftover puts a 2 into the order. The head added next finds no head row waiting, so the
    // order restarts as 0 and not as 20.
    store.AddLine(2);  // a line left over from before
    store.AddLine(0);
    EXPECT_EQ(store.OrderText(), "0") << "a head with no pending head row starts a new receipt";
    store.AddLine(0);
    EXPECT_EQ(store.OrderText(), "00") << "a pending head row keeps the order";
    // Types outside the tables are refused and leave the order as it was.
    EXPECT_FALSE(store.AddLine(7));
    EXPECT_FALSE(store.AddLine(-1));
    EXPECT_EQ(store.OrderText(), "00");
}

TEST_F(ReceiptLines, UnknownNamesAndZeroBytes) {
    Load("1_A");
    // False means that no table knows the name. A known name is accepted even when there is no row
    // to hold the value.
    EXPECT_FALSE(store.SetField("", "x", false));
    EXPECT_FALSE(store.SetField("7_A", "x", false));
    EXPECT_TRUE(store.SetField("1_A", "x", false)) << "no row yet: accepted, nothing stored";
    store.AddLine(1);
    // The length is given because a plain literal would end at the zero byte. A value with such a
    // byte is stored as empty, not cut to its first letter.
    store.SetField("1_A", std::string("a\0b", 3), false);
    EXPECT_EQ(store.TakeLine(), "1;;");
}

TEST_F(ReceiptLines, TotalsAreCompletedWithTheirSigns) {
    config.SetDecimal(',');
    struct Case { const char* brutto; const char* netto; const char* tax; bool done; const char* line; };
    // Brutto is netto plus tax, so 10,00 and 2,00 give 12,00, and a missing tax is 12,00 less
    // 10,00. Exactly one of the three may be empty: with two empty or none, the line stays as it
    // is and the answer is false.
    const Case cases[] = {
        {"", "10,00", "2,00", true, "2;12,00;10,00;2,00;"},
        {"12,00", "10,00", "", true, "2;12,00;10,00;2,00;"},
        {"12,00", "", "2,00", true, "2;12,00;10,00;2,00;"},
        // A refund: negative amounts keep their sign in the completed field.
        {"-12,00", "-10,00", "", true, "2;-12,00;-10,00;-2,00;"},
        {"-12,00", "", "-2,00", true, "2;-12,00;-10,00;-2,00;"},
        {"", "-10,00", "-2,00", true, "2;-12,00;-10,00;-2,00;"},
        {"12,00", "", "", false, "2;12,00;;;"},
        {"12,00", "10,00", "2,00", false, "2;12,00;10,00;2,00;"},
    };
    for (const auto& c : cases) {
        Load("2_Brutto;2_Netto;2_TAX");
        store.AddLine(2);
        // An empty text counts as a missing amount, so all three fields can be set in every case.
        store.SetField("2_Brutto", c.brutto, false);
        store.SetField("2_Netto", c.netto, false);
        store.SetField("2_TAX", c.tax, false);
        EXPECT_EQ(store.CompleteTotals(), c.done) << c.brutto << "/" << c.netto << "/" << c.tax;
        EXPECT_EQ(store.TakeLine(), c.line);
    }
}

TEST_F(ReceiptLines, ReceiptTypeRemap) {
    struct Case { const char* value; const char* mapped; };
    // Types without a partner are negated, so 1 becomes -1 and 14 becomes -14. An empty type is
    // read as 0 and therefore gives 8.
    const Case cases[] = {
        {"0", "8"}, {"2", "9"}, {"5", "14"}, {"6", "15"}, {"10", "20"}, {"13", "23"}, {"30", "40"},
        {"33", "43"}, {"1", "-1"}, {"14", "-14"}, {"", "8"},
    };
    for (const auto& c : cases) {
        Load("0_ReceiptType");
        store.AddLine(0);
        store.SetField("0_ReceiptType", c.value, false);
        EXPECT_TRUE(store.RemapReceiptType());
        EXPECT_EQ(store.TakeLine(), std::string("0;") + c.mapped + ";") << c.value;
    }
    store.Clear();
    // With no head row there is nothing to remap.
    EXPECT_FALSE(store.RemapReceiptType());
}

// SetField and GetField work on the current row, which NewRow moves to the row just added. The
// calls that take a row number reach the others.
TEST(LineTable, CurrentRowGoesWithItsRemoval) {
    CLineTable table;
    table.AddField("a");
    table.AddField("b");
    table.NewRow();
    table.SetField("B", "1");
    EXPECT_EQ(table.GetField("b"), "1");
    table.NewRow();
    table.SetField("A", "2");
    EXPECT_EQ(table.GetRowField(0, "B"), "1");
    EXPECT_TRUE(table.SetRowField(0, "A", "0"));
    EXPECT_FALSE(table.SetRowField(5, "A", "0"));
    EXPECT_FALSE(table.SetRowField(0, "C", "0"));
    // Row 1 was current. Once row 0 is gone it becomes row 0, and the current position has to
    // follow it.
    table.RemoveRow(0);
    EXPECT_EQ(table.GetField("A"), "2") << "the current row moved with the removal";
    EXPECT_EQ(table.TakeFirstRowText(';'), "2;;");
    // Taking the only row leaves no current row, so this value is dropped and reads back empty.
    table.SetField("A", "lost");
    EXPECT_EQ(table.GetField("A"), "");
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(table.TakeFirstRowText(';'), "");
    table.RemoveRow(-1);
}

// Every known code of the serial kinds and the session payments, and the unknown codes around
// them.
TEST(LineCodes, EverySerialKindAndSessionPayment) {
    // The second argument of ReceiptTypeFromSerial is 1 for the plain column and 2 or 3 for the
    // fiscal one, while 0 gives -1 for every kind.
    struct Kind { int kind, plain, fiscal; };
    constexpr Kind kKinds[] = {
        {-1, -1, -1}, {0, 0, 0}, {1, 10, 11}, {2, -1, 10}, {3, -1, 12}, {4, -1, 13}, {5, -1, -1},
    };
    for (const Kind& k : kKinds) {
        EXPECT_EQ(ReceiptTypeFromSerial(k.kind, 1), k.plain) << k.kind;
        EXPECT_EQ(ReceiptTypeFromSerial(k.kind, 2), k.fiscal) << k.kind;
        EXPECT_EQ(ReceiptTypeFromSerial(k.kind, 3), k.fiscal) << k.kind;
        EXPECT_EQ(ReceiptTypeFromSerial(k.kind, 0), -1) << k.kind;
    }
    // 10 and 17 lie just outside the known codes and fall back to 0.
    constexpr int kPayments[][2] = {{10, 0}, {11, 2}, {12, 1}, {13, 5}, {14, 3}, {15, 4}, {16, 6}, {17, 0}};
    for (const auto& p : kPayments) EXPECT_EQ(PayTypeFromSession(p[0]), p[1]) << p[0];
}

TEST(LineCodes, DriverCodeTables) {
    EXPECT_EQ(ReceiptTypeFromSerial(1, 1), 10);
    EXPECT_EQ(ReceiptTypeFromSerial(2, 1), -1);
    EXPECT_EQ(ReceiptTypeFromSerial(2, 3), 10);
    EXPECT_EQ(ReceiptTypeFromSerial(4, 2), 13);
    EXPECT_EQ(ReceiptTypeFromSerial(0, 4), -1);
    EXPECT_EQ(ReceiptTypeFromFlags(0), 0);
    // 0x0C has bits 2 and 3 set and gives the lower one, 2. 0x80 has bit 7 alone and gives 7.
    EXPECT_EQ(ReceiptTypeFromFlags(0x0C), 2);
    EXPECT_EQ(ReceiptTypeFromFlags(0x80), 7);
    EXPECT_EQ(PayTypeFromSession(13), 5);
    EXPECT_EQ(PayTypeFromSession(10), 0);
    EXPECT_EQ(PosReceiptType(205), 27);
    // A code without an entry is moved up by 1000, so 7 becomes 1007. The largest int cannot be
    // raised and comes back unchanged.
    EXPECT_EQ(PosReceiptType(7), 1007);
    EXPECT_EQ(PosReceiptType(2147483647), 2147483647) << "no overflow";
    EXPECT_EQ(PosSaleType(22), 9);
    EXPECT_EQ(PosPayType(71), 1);
    EXPECT_EQ(PosPayType(70), 0);
}
