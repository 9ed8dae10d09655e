#include "ecr/frame/type_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using namespace ecr;

constexpr int kTypeCount = 35;  // the default (plain) table's row count, fixed at the first call
constexpr int32_t kOtherLanguage = 1051;

bool SameData(const EcrTypeRow& a, const EcrTypeRow& b) {
    return a.family == b.family && a.group == b.group && a.model == b.model &&
           a.pluCapacity == b.pluCapacity && a.highestPlu == b.highestPlu &&
           a.nameLength == b.nameLength && a.pluWrite == b.pluWrite && a.pluRead == b.pluRead &&
           a.logoW == b.logoW && a.logoH == b.logoH && std::strcmp(a.name, b.name) == 0;
}

struct TableCase { int32_t language; bool fiscal; EcrTypeTable table; int rows; };
constexpr TableCase kTables[] = {
    {kOtherLanguage, false, EcrTypeTable::Plain, 35},
    {kLanguageCzech, false, EcrTypeTable::Czech, 35},
    {kOtherLanguage, true, EcrTypeTable::Fiscal, 35},
    {kLanguageCzech, true, EcrTypeTable::CzechFiscal, 24},
};

TEST(TypeTables, LanguageAndFiscalChooseTableWithItsRowCountAndEndRow) {
    for (const auto& c : kTables) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " fiscal " << c.fiscal);
        EXPECT_EQ(TypeTableFor(c.language, c.fiscal), c.table);
        const auto rows = TypeTableRows(c.language, c.fiscal);
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.rows + 1));
        EXPECT_EQ(TypeRowCount(c.language, c.fiscal), c.rows);
        EXPECT_EQ(rows.back().family, kFamilyEnd);
        for (int i = 0; i < c.rows; ++i) {
            EXPECT_NE(rows[i].family, kFamilyEnd) << "row " << i;
            EXPECT_GE(rows[i].family, kFamilyHidden) << "row " << i;
            EXPECT_LE(rows[i].family, kFamilyTerminal) << "row " << i;
            ASSERT_NE(rows[i].name, nullptr);
            EXPECT_GT(std::strlen(rows[i].name), 0u) << "row " << i;
        }
    }
    // Any language but Czech picks the plain and fiscal tables.
    EXPECT_EQ(TypeTableFor(0, false), EcrTypeTable::Plain);
    EXPECT_EQ(TypeTableFor(1047, true), EcrTypeTable::Fiscal);
}

TEST(TypeTables, PlaceholderRowsAreHiddenWithZeroSizesAndTinyLogo) {
    for (const auto& c : kTables) {
        for (const auto& row : TypeTableRows(c.table).first(c.rows)) {
            if (row.group != -1) continue;
            SCOPED_TRACE(row.name);
            EXPECT_EQ(row.family, kFamilyHidden);
            EXPECT_EQ(row.pluCapacity, 0u);
            EXPECT_EQ(row.highestPlu, 0);
            EXPECT_EQ(row.nameLength, 0);
            EXPECT_EQ(row.pluWrite, 0);
            EXPECT_EQ(row.pluRead, 0);
            EXPECT_EQ(row.logoW, 8);
            EXPECT_EQ(row.logoH, 1);
        }
    }
}

// The tables are derived from one another; a slip in one copy shows as a difference where
// the tables must agree.
TEST(TypeTables, TablesAgreeWhereTheyShareRows) {
    const auto plain = TypeTableRows(EcrTypeTable::Plain);
    const auto czech = TypeTableRows(EcrTypeTable::Czech);
    const auto fiscal = TypeTableRows(EcrTypeTable::Fiscal);
    const auto czechFiscal = TypeTableRows(EcrTypeTable::CzechFiscal);
    for (int i = 0; i < 35; ++i) {
        const bool czechOwn = i == 17 || i >= 31;
        EXPECT_EQ(SameData(plain[i], czech[i]), !czechOwn) << "row " << i;
        EXPECT_STREQ(plain[i].name, czech[i].name) << "row " << i;
        // A name carries its row's model code, which the fiscal table gives its own models.
        if (plain[i].model == fiscal[i].model) EXPECT_STREQ(plain[i].name, fiscal[i].name) << "row " << i;
    }
    for (int i : {3, 5, 8, 10, 11, 13, 14, 17, 18, 19, 20, 21, 22, 23})
        EXPECT_TRUE(SameData(czechFiscal[i], czech[i])) << "row " << i;
    // Rows 22 (session) and 23 (terminal) are one model everywhere; only the fiscal table
    // gives row 22 no PLU range.
    for (const auto& table : {czech, fiscal, czechFiscal}) {
        EXPECT_TRUE(SameData(table[23], plain[23]));
        EcrTypeRow row22 = table[22];
        if (&table[0] == &fiscal[0]) {
            EXPECT_EQ(row22.highestPlu, 0);
            row22.highestPlu = plain[22].highestPlu;
        }
        EXPECT_TRUE(SameData(row22, plain[22]));
    }
    EXPECT_EQ(plain[22].family, kFamilySession);
    EXPECT_EQ(plain[23].family, kFamilyTerminal);
    EXPECT_EQ(plain[23].highestPlu, 999999999999999999LL);
}

TEST(TypeTables, SpotValuesOfEachTable) {
    // PLU capacity of row 1: the fiscal models report none.
    EXPECT_EQ(TypeRowAt(kOtherLanguage, false, 1)->pluCapacity, 2400u);
    EXPECT_EQ(TypeRowAt(kOtherLanguage, true, 1)->pluCapacity, 0u);
    EXPECT_EQ(TypeRowAt(kLanguageCzech, true, 1)->pluCapacity, 2300u);
    // Czech logo of row 17 and the component rows that the Czech tables hide.
    EXPECT_EQ(TypeRowAt(kLanguageCzech, false, 17)->logoW, 240);
    EXPECT_EQ(TypeRowAt(kOtherLanguage, false, 17)->logoW, 360);
    EXPECT_EQ(TypeRowAt(kOtherLanguage, false, 31)->family, kFamilyComponent);
    EXPECT_EQ(TypeRowAt(kLanguageCzech, false, 31)->family, kFamilyHidden);
    EXPECT_EQ(TypeRowAt(kOtherLanguage, true, 33)->family, kFamilyComponent);
    EXPECT_EQ(TypeRowAt(kOtherLanguage, true, 33)->nameLength, 48);
    // Czech fiscal rows offered again: 15 and 16 are hidden elsewhere.
    EXPECT_EQ(TypeRowAt(kLanguageCzech, true, 15)->model, 24u);
    EXPECT_EQ(TypeRowAt(kLanguageCzech, true, 16)->pluCapacity, 6000u);
    EXPECT_EQ(TypeGroup(kOtherLanguage, true, 29), 12);
    EXPECT_EQ(TypeRowAt(kOtherLanguage, true, 29)->highestPlu, 21500);
}

TEST(TypeTables, RowAccessIsBoundedByTheTableInForce) {
    // TypeCount stays 35, but the Czech fiscal table ends after row 23.
    EXPECT_NE(TypeRowAt(kLanguageCzech, true, 23), nullptr);
    for (int index : {-1, 24, 34, 35, 1000}) {
        EXPECT_EQ(TypeRowAt(kLanguageCzech, true, index), nullptr) << index;
        EXPECT_EQ(TypeFamily(kLanguageCzech, true, index), kFamilyEnd) << index;
        EXPECT_EQ(TypeGroup(kLanguageCzech, true, index), -1) << index;
        EXPECT_FALSE(IsTypeSelectable(kLanguageCzech, true, kTypeCount, index)) << index;
    }
    EXPECT_EQ(TypeRowAt(kOtherLanguage, false, 35), nullptr);  // the end row is no row
    EXPECT_EQ(TypeFamily(kLanguageCzech, true, 22), kFamilySession);
}

std::string Unselectable(int32_t language, bool fiscal) {
    std::string list;
    for (int i = -1; i <= kTypeCount; ++i)
        if (!IsTypeSelectable(language, fiscal, kTypeCount, i)) list += std::to_string(i) + " ";
    return list;
}

TEST(TypeTables, SelectableRowsPerTable) {
    EXPECT_EQ(Unselectable(kOtherLanguage, false), "-1 8 15 16 33 34 35 ");
    EXPECT_EQ(Unselectable(kLanguageCzech, false), "-1 8 15 16 31 32 33 34 35 ");
    EXPECT_EQ(Unselectable(kOtherLanguage, true),
              "-1 0 2 4 5 7 8 9 11 12 14 15 16 17 18 19 21 25 30 35 ");
    EXPECT_EQ(Unselectable(kLanguageCzech, true),
              "-1 0 2 4 6 7 8 9 12 24 25 26 27 28 29 30 31 32 33 34 35 ");
    // A smaller TypeCount bounds selection even where the table has rows.
    EXPECT_TRUE(IsTypeSelectable(kOtherLanguage, false, kTypeCount, 30));
    EXPECT_FALSE(IsTypeSelectable(kOtherLanguage, false, 30, 30));
}

// A display name says what its row is: placeholders "Reserved" and their row, every other row
// its kind of register and its model code (rows 0 and 1, variants of one model, share a name
// that carries both codes). Each table keeps a repeated name for the first-name rule.
TEST(TypeTables, DisplayNamesSayKindAndModelCode) {
    const std::pair<EcrTypeTable, const char*> tables[] = {{EcrTypeTable::Plain, "plain"},
                                                           {EcrTypeTable::Czech, "czech"},
                                                           {EcrTypeTable::Fiscal, "fiscal"},
                                                           {EcrTypeTable::CzechFiscal, "czech fiscal"}};
    const char* kinds[] = {"", "Serial ", "Session ", "Component ", "Terminal "};
    for (const auto& [table, what] : tables) {
        const auto rows = TypeTableRows(table);
        const int count = TypeRowCount(table);
        std::set<std::string> seen;
        bool repeated = false;
        for (int i = 0; i < count; ++i) {
            const EcrTypeRow& r = rows[i];
            const std::string name = r.name;
            repeated |= !seen.insert(name).second;
            if (r.group == -1 && i > 1) {
                EXPECT_EQ(name, "Reserved " + std::to_string(i)) << what << " row " << i;
                continue;
            }
            if (r.family > 0)
                EXPECT_EQ(name.rfind(kinds[r.family], 0), 0u) << what << " row " << i << " " << name;
            const std::string code = std::to_string(r.model);
            if (i > 1)
                EXPECT_EQ(name.substr(name.size() - code.size() - 1), " " + code) << what << " row " << i << " " << name;
            else if (r.group != -1)
                EXPECT_NE(name.find(code), std::string::npos) << what << " row " << i << " " << name;
        }
        EXPECT_EQ(std::string(rows[0].name), rows[1].name) << what;
        EXPECT_TRUE(repeated) << what;
    }
}

struct ParseCase { const char* text; int32_t language; bool fiscal; int expected; };
constexpr ParseCase kParseCases[] = {
    {"", kOtherLanguage, false, kTypeEmpty},
    {"0", kOtherLanguage, false, 0},
    {"22", kOtherLanguage, false, 22},
    {"0034", kOtherLanguage, false, kTypeNotSelectable},   // hidden row
    {"8", kOtherLanguage, false, kTypeNotSelectable},      // placeholder
    {"35", kOtherLanguage, false, kTypeNotSelectable},     // TypeCount names the end row
    {"36", kOtherLanguage, false, kTypeTooLarge},
    {"99999999999999999999999", kOtherLanguage, false, kTypeTooLarge},  // no wrap-around
    {"-1", kOtherLanguage, false, kTypeNotFound},
    {" 1", kOtherLanguage, false, kTypeNotFound},
    {"1x", kOtherLanguage, false, kTypeNotFound},
    {"no such model", kOtherLanguage, false, kTypeNotFound},
    {"Session 0", kOtherLanguage, false, 22},
    {"sESSION 0", kOtherLanguage, false, 22},
    {"Session 0 ", kOtherLanguage, false, kTypeNotFound},
    {"Component 362", kOtherLanguage, false, kTypeNotSelectable},
    {"Component 362", kOtherLanguage, true, 33},
    // Rows 0 and 1 share a name: the first row decides, even when it is hidden and row 1 is not.
    {"serial 0/1", kOtherLanguage, false, 0},
    {"SERIAL 75", kOtherLanguage, true, kTypeNotSelectable},
    {"Serial 0/1", kLanguageCzech, true, kTypeNotSelectable},
    {"1", kLanguageCzech, true, 1},
    // The Czech fiscal table ends before row 24: past its end a number names no selectable row.
    {"24", kLanguageCzech, true, kTypeNotSelectable},
    {"Serial 65", kLanguageCzech, true, kTypeNotFound},
    {"15", kLanguageCzech, true, 15},
};

TEST(TypeTables, ParseEcrTypeByNameAndNumber) {
    for (const auto& c : kParseCases)
        EXPECT_EQ(ParseEcrType(c.text, c.language, c.fiscal, kTypeCount), c.expected)
            << '"' << c.text << "\" language " << c.language << " fiscal " << c.fiscal;
}

TEST(TypeTables, ParseEcrTypeSearchesNoMoreRowsThanTypeCount) {
    EXPECT_EQ(ParseEcrType("Serial 65", kOtherLanguage, false, 30), kTypeNotFound);
    EXPECT_EQ(ParseEcrType("30", kOtherLanguage, false, 30), kTypeNotSelectable);
    EXPECT_EQ(ParseEcrType("31", kOtherLanguage, false, 30), kTypeTooLarge);
    EXPECT_EQ(ParseEcrType("Serial 66", kOtherLanguage, false, 30), 29);
}

TEST(TypeTables, TypeArgumentOfTheQuestionsNamesASelectableRowOrNone) {
    struct Case { const char* text; int current; bool fiscal; int expected; };
    constexpr Case kCases[] = {
        {"", 22, false, 22},        // the current ECR_TYPE row
        {"", 8, false, -1},         // current row hidden
        {"", 0, true, -1},          // the same index hidden in the fiscal table
        {"", 40, false, -1},
        {"5", 0, false, 5},
        {"SERIAL 5", 0, false, 5},
        {"serial 75", 22, true, -1}, // the first row of the name decides
        {"nope", 22, false, -1},
        {"36", 22, false, -1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ResolveTypeArgument(c.text, kOtherLanguage, c.fiscal, kTypeCount, c.current),
                  c.expected) << '"' << c.text << "\" current " << c.current;
}

}  // namespace
