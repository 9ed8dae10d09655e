// The component family's buffers: the field row that pairs host and library names, the name/
// value lists and record builder of receipt lines, the list helpers and the COM texts.
#include <gtest/gtest.h>

#include <string>

#include "ecr/component/component_field_map.h"
#include "ecr/component/component_field_row.h"
#include "ecr/component/component_lists.h"
#include "ecr/component/component_record_builder.h"
#include "ecr/component/component_text.h"

using namespace ecr;

namespace {

CFieldRow PluRow() {
    CFieldRow row;
    const FieldMapRow* map = FindFieldMap(0, 18);
    row.Define(map->hostFields, map->libFields);
    row.AddHeads(map->hostFields);
    row.ClearValues();
    return row;
}

std::string HeadAt(const CFieldRow& row, int i) {
    std::string name;
    row.GetHeadAt(i, name);
    return name;
}

std::string ValueAt(const CFieldRow& row, int i) {
    std::string value;
    row.GetValueAt(i, value);
    return value;
}

}  // namespace

TEST(ComponentFieldRow, HeadsSelectFieldsAndValuesGoOutInNameOrder) {
    CFieldRow row = PluRow();
    std::string names, key, values;
    ASSERT_TRUE(row.GetSelectedLibFields(names));
    EXPECT_EQ(names.rfind("plu_price\tplu_name\tplu_barcode\t", 0), 0u);
    EXPECT_EQ(row.GetPositionCount(), 14);

    // The host adds its heads in its own order; values go out in the order of the names.
    ASSERT_TRUE(row.ClearHeads());
    ASSERT_TRUE(row.AddHeads("Name;PLU_id;Price"));
    ASSERT_TRUE(row.ClearValues());
    EXPECT_TRUE(row.AddValue("Chlieb"));
    EXPECT_TRUE(row.AddValue("12"));
    EXPECT_TRUE(row.AddValue("1.50"));
    EXPECT_FALSE(row.AddValue("one too many"));
    ASSERT_TRUE(row.GetSelectedLibFields(names));
    EXPECT_EQ(names, "plu_price\tplu_name");
    ASSERT_TRUE(row.GetSelectedValues(key, values));
    EXPECT_EQ(key, "12");
    EXPECT_EQ(values, "1.50\tChlieb");
    EXPECT_EQ(HeadAt(row, 0), "Name");
    EXPECT_EQ(ValueAt(row, 1), "12");
    EXPECT_TRUE(row.IsLibFieldSelected("PLU_PRICE"));
    EXPECT_FALSE(row.IsLibFieldSelected("plu_barcode"));

    // A record read from the component fills the selected positions in order.
    ASSERT_TRUE(row.SetFromLibraryLine("7", "2.10\tČaj"));
    EXPECT_EQ(ValueAt(row, 0), "Čaj");
    EXPECT_EQ(ValueAt(row, 1), "7");
    EXPECT_EQ(ValueAt(row, 2), "2.10");
    ASSERT_TRUE(row.SetFromLibraryLine("8", "3.00"));
    EXPECT_EQ(ValueAt(row, 0), "") << "a line used up gives empty values";
    std::string barcode = "x";
    EXPECT_TRUE(row.GetLibValue("plu_barcode", barcode));
    EXPECT_EQ(barcode, "");
    EXPECT_EQ(row.GetLibInt("plu_price", -1), 3);
    EXPECT_EQ(row.GetLibInt("no_such_field", -1), -1);
}

TEST(ComponentFieldRow, UnknownHeadsArePositionsOfTheirOwnThatAreNeverSent) {
    CFieldRow row = PluRow();
    row.ClearHeads();
    EXPECT_FALSE(row.AddHeads("PLU_id;Colour;Price"));
    EXPECT_EQ(row.GetPositionCount(), 3);
    EXPECT_EQ(HeadAt(row, 1), "Colour");
    row.ClearValues();
    row.AddValue("5");
    row.AddValue("red");
    row.AddValue("0.99");
    EXPECT_EQ(ValueAt(row, 1), "red");
    std::string value;
    EXPECT_TRUE(row.GetValue("colour", value));
    EXPECT_EQ(value, "red");
    std::string key, values, names;
    row.GetSelectedValues(key, values);
    EXPECT_EQ(values, "0.99");
    row.GetSelectedLibFields(names);
    EXPECT_EQ(names, "plu_price");

    // Clearing the heads drops the unknown ones; known values stay until the values are cleared.
    ASSERT_TRUE(row.ClearHeads());
    EXPECT_EQ(row.GetPositionCount(), 0);
    EXPECT_EQ(row.FindHead("Colour"), -1);
    EXPECT_TRUE(row.GetValue("Price", value));
    EXPECT_EQ(value, "0.99");
    EXPECT_TRUE(row.AddHeads("Price"));
    EXPECT_FALSE(row.AddHeads("")) << "an empty head list";
}

TEST(ComponentFieldRow, KeysAndSecondValues) {
    CFieldRow empty;
    std::string key = "x", values;
    EXPECT_FALSE(empty.GetKey(key));
    EXPECT_EQ(key, "");
    EXPECT_FALSE(empty.SetKey("1"));
    EXPECT_FALSE(empty.SetFromLibraryLine("1", "a"));
    EXPECT_FALSE(empty.ClearHeads());
    EXPECT_FALSE(empty.ClearValues());

    CFieldRow journal;
    journal.Define(";Line", ";journal_line");
    journal.AddHeads("Line");
    journal.ClearValues();
    EXPECT_TRUE(journal.SetSecondValue("RECEIPT 1"));
    EXPECT_EQ(ValueAt(journal, 0), "RECEIPT 1");
    CFieldRow plu = PluRow();
    EXPECT_FALSE(plu.SetSecondValue("x")) << "only a row of exactly two values";
    // A key given by the caller wins over the row's own.
    plu.SetKey("3");
    key = "9";
    ASSERT_TRUE(plu.GetSelectedValues(key, values));
    EXPECT_EQ(key, "9");
}

TEST(ComponentRecordBuilder, AReceiptComesOutHeaderFirstThenItsLinesInOrder) {
    CRecordBuilder builder;
    EXPECT_TRUE(builder.DefineFields("0_ReceiptType;0_Total;1_Name;1_Price;3_PayType"));
    EXPECT_FALSE(builder.SetHeaderField("Total", "1")) << "only while a receipt is open";
    ASSERT_TRUE(builder.Begin());
    EXPECT_FALSE(builder.Begin());
    builder.SetHeaderField("ReceiptType", "2");
    for (const char* name : {"Chlieb", "Mlieko"}) {
        ASSERT_TRUE(builder.SelectSection(1));
        EXPECT_TRUE(builder.SetField("name", name));
        EXPECT_FALSE(builder.SetField("Unknown", "x"));
        ASSERT_TRUE(builder.EmitSection());
    }
    EXPECT_FALSE(builder.EmitSection()) << "no section selected";
    EXPECT_FALSE(builder.SelectSection(0));
    EXPECT_FALSE(builder.SelectSection(5));
    builder.SelectSection(3);
    builder.SetField("PayType", "0");
    builder.EmitSection();
    EXPECT_TRUE(builder.RemapReceiptType());
    builder.SetHeaderField("Total", "2.40");
    EXPECT_EQ(builder.GetLineCount(), 0) << "nothing is handed out while the receipt is open";
    EXPECT_EQ(builder.PopLine(), "");
    EXPECT_FALSE(builder.End());
    const std::vector<std::string> expected = {"0;9;2.40;", "1;Chlieb;;", "1;Mlieko;;", "3;0;"};
    ASSERT_EQ(builder.GetLineCount(), 4);
    for (const auto& line : expected) EXPECT_EQ(builder.PopLine(), line);
    EXPECT_EQ(builder.PopLine(), "");

    // An empty receipt is its header line alone; other receipt types move by 8.
    builder.Begin();
    builder.SetHeaderField("ReceiptType", "16");
    builder.RemapReceiptType();
    builder.End();
    EXPECT_EQ(builder.PopLine(), "0;24;;");
}

TEST(ComponentRecordBuilder, DefinitionsNeedASectionDigitAndAnUnderscore) {
    CRecordBuilder builder;
    EXPECT_FALSE(builder.DefineFields("1_Name;5_Bad;2_Tax"));
    EXPECT_FALSE(builder.DefineFields(""));
    EXPECT_FALSE(builder.DefineFields("1Name;1_"));
    EXPECT_TRUE(builder.DefineFields("1_Name;1_name"));   // present already: left alone
    builder.Begin();
    builder.SelectSection(2);
    EXPECT_TRUE(builder.SetField("Tax", "B"));
    builder.EmitSection();
    builder.SelectSection(1);
    builder.EmitSection();
    builder.End();
    EXPECT_EQ(builder.PopLine(), "0;");
    EXPECT_EQ(builder.PopLine(), "2;B;");
    EXPECT_EQ(builder.PopLine(), "1;;");
}

TEST(ComponentLists, PiecesNamesAndPairs) {
    struct Index {
        const char* list;
        const char* name;
        int index;
    };
    const Index indexes[] = {
        {"a;b;c", "B", 1}, {"a;b;c", "d", -1}, {"a;b;c", "", 0}, {"a;;c", "c", 1}, {"", "x", 0}, {"a;b;", "z", 2},
    };
    for (const auto& c : indexes) EXPECT_EQ(IndexInList(c.list, c.name), c.index) << c.list << " / " << c.name;
    EXPECT_EQ(NthItem("a;b", 1), "b");
    EXPECT_EQ(NthItem("a;b", 2), "");
    EXPECT_EQ(NthItem("a;;c", 1), "");
    EXPECT_EQ(NthItem("a;b", -1), "");

    static const NamePair kPairs[] = {{"Key0", "Key_0"}, {"CHECK", "CHEQUE"}, {"Check", "other"}, {nullptr, nullptr}};
    EXPECT_STREQ(LookupNamePair("check", kPairs, true), "CHEQUE");
    EXPECT_STREQ(LookupNamePair("key_0", kPairs, false), "Key0");
    EXPECT_EQ(LookupNamePair("none", kPairs, true), nullptr);
    EXPECT_EQ(LookupNamePair(nullptr, kPairs, true), nullptr);
    EXPECT_EQ(LookupNamePair("Key0", nullptr, true), nullptr);
}

TEST(ComponentTexts, WindowsCodePageAndComStringsBothWays) {
    // "Žltý kôň" and the euro sign in Windows-1250.
    const std::string cp1250 = "\x8Elt\xFD k\xF4\xF2 \x80";
    const kelvox::Bstr wide = TextToBstr(cp1250);
    EXPECT_EQ(wide, u"Žltý kôň €");
    EXPECT_EQ(ComTextToString(wide), cp1250);
    // Every byte comes back, the five the code page leaves open included.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(BstrToText(TextToBstr(all)), all);
    // Characters the code page lacks become "?"; a surrogate pair is one character.
    EXPECT_EQ(BstrToText(u"a\u4E2Db\U0001F600c"), "a?b?c");
    EXPECT_EQ(BstrToText(std::u16string(1, char16_t(0xDC00))), "?");
}
