/*
 * Holds the four model tables and answers questions about their rows: whether a row can be
 * selected, which family and group it has, and which row a text names. Look-ups that take a
 * language and a fiscal flag let TypeTableFor pick the table, and TypeRowCount finds where its
 * usable rows end. ParseEcrType turns text into a row index or a negative answer, and
 * ResolveTypeArgument adds the fallback to the current type. The tables are constant and no choice
 * is stored, so the same index can be selectable in one call and not in the next when the language
 * or the flag differs.
 */
#include "ecr/frame/type_tables.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace ecr {
namespace {

// Display names are our own and say what a row is: the kind of register (Serial: the first
// family, through the serial link library; Session: the second; Component: the third, through
// the maker's component; Terminal: the fourth, a terminal through the terminal link) and its
// model code, so a user choosing a model sees which family and link it needs. Placeholders read
// "Reserved" and their row. A hidden row is named after the model it holds. Rows of one model
// share its name (rows 0 and 1 are variants of one model in every table), so a name whose
// first row is hidden (row 0 in the fiscal tables) still names that first row.
constexpr EcrTypeRow kPlainTypes[] = {
    // family, group, model, PLU capacity, highest PLU, name length, PLU write, PLU read,
    // logo width, logo height, display name
    {1, 4, 0, 2400, 2400, 14, 34, 44, 168, 180, "Serial 0/1"},  // 0
    {1, 4, 1, 2400, 2400, 14, 34, 44, 168, 180, "Serial 0/1"},  // 1
    {1, 1, 2, 1000, 1000, 14, 30, 44, 168, 180, "Serial 2"},  // 2
    {1, 1, 3, 1000, 1000, 14, 30, 44, 168, 180, "Serial 3"},  // 3
    {1, 4, 4, 10000, 10000, 14, 34, 44, 168, 180, "Serial 4"},  // 4
    {1, 4, 5, 10000, 10000, 14, 34, 44, 168, 180, "Serial 5"},  // 5
    {1, 5, 6, 2400, 2400, 14, 34, 44, 360, 240, "Serial 6"},  // 6
    {1, 5, 7, 6000, 6000, 14, 34, 44, 360, 240, "Serial 7"},  // 7
    {0, -1, 8, 0, 0, 0, 0, 0, 8, 1, "Reserved 8"},  // 8
    {1, 3, 9, 9000, 9000, 20, 42, 52, 360, 240, "Serial 9"},  // 9
    {1, 7, 10, 2100, 2100, 14, 36, 46, 168, 180, "Serial 10"},  // 10
    {1, 7, 11, 10000, 10000, 14, 36, 46, 168, 180, "Serial 11"},  // 11
    {1, 3, 12, 18000, 18000, 20, 42, 52, 360, 240, "Serial 12"},  // 12
    {1, 7, 13, 2100, 2100, 14, 36, 46, 240, 160, "Serial 13"},  // 13
    {1, 7, 14, 10000, 10000, 14, 36, 46, 240, 160, "Serial 14"},  // 14
    {0, -1, 15, 0, 0, 0, 0, 0, 8, 1, "Reserved 15"},  // 15
    {0, -1, 16, 0, 0, 0, 0, 0, 8, 1, "Reserved 16"},  // 16
    {1, 10, 29, 18000, 18000, 20, 44, 54, 360, 240, "Serial 29"},  // 17
    {1, 9, 22, 8000, 8000, 20, 44, 54, 240, 160, "Serial 22"},  // 18
    {1, 9, 23, 27000, 27000, 20, 44, 54, 240, 160, "Serial 23"},  // 19
    {1, 8, 20, 2400, 2400, 14, 38, 48, 360, 240, "Serial 20"},  // 20
    {1, 8, 21, 5400, 5400, 14, 38, 48, 360, 240, "Serial 21"},  // 21
    {2, 21, 0, 0, 999999, 20, 0, 0, 360, 240, "Session 0"},  // 22
    {4, 22, 0, 0, 999999999999999999, 18, 0, 0, 448, 336, "Terminal 0"},  // 23
    {1, 13, 26, 1500, 1500, 18, 38, 48, 160, 180, "Serial 26"},  // 24
    {1, 14, 27, 10000, 10000, 18, 42, 52, 160, 180, "Serial 27"},  // 25
    {1, 15, 28, 10000, 10000, 24, 48, 58, 360, 240, "Serial 28"},  // 26
    {1, 14, 30, 10000, 10000, 24, 48, 58, 240, 160, "Serial 30"},  // 27
    {1, 8, 64, 10, 10, 22, 38, 48, 360, 240, "Serial 64"},  // 28
    {1, 12, 66, 18000, 18000, 20, 44, 54, 360, 240, "Serial 66"},  // 29
    {1, 11, 65, 27000, 27000, 20, 44, 54, 240, 160, "Serial 65"},  // 30
    {3, 16, 329, 2000, 2000, 18, 44, 54, 160, 240, "Component 329"},  // 31
    {3, 16, 330, 2000, 2000, 24, 44, 54, 360, 240, "Component 330"},  // 32
    {0, 17, 362, 2000, 2000, 48, 44, 54, 360, 240, "Component 362"},  // 33
    {0, 16, 332, 10, 10, 24, 44, 54, 360, 240, "Component 332"},  // 34
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},  // end row
};
// Rows 0 to 34 and the end row. A new model belongs directly before the end row, because inserting
// it earlier would shift the indexes after it.
static_assert(std::size(kPlainTypes) == 36);

// Differs from the plain table in two places: row 17 has a logo of 240 by 160 dots, and rows 31 to
// 34 are all hidden and carry groups 18 and 19 in place of 16 and 17.
constexpr EcrTypeRow kCzechTypes[] = {
    // family, group, model, PLU capacity, highest PLU, name length, PLU write, PLU read,
    // logo width, logo height, display name
    {1, 4, 0, 2400, 2400, 14, 34, 44, 168, 180, "Serial 0/1"},  // 0
    {1, 4, 1, 2400, 2400, 14, 34, 44, 168, 180, "Serial 0/1"},  // 1
    {1, 1, 2, 1000, 1000, 14, 30, 44, 168, 180, "Serial 2"},  // 2
    {1, 1, 3, 1000, 1000, 14, 30, 44, 168, 180, "Serial 3"},  // 3
    {1, 4, 4, 10000, 10000, 14, 34, 44, 168, 180, "Serial 4"},  // 4
    {1, 4, 5, 10000, 10000, 14, 34, 44, 168, 180, "Serial 5"},  // 5
    {1, 5, 6, 2400, 2400, 14, 34, 44, 360, 240, "Serial 6"},  // 6
    {1, 5, 7, 6000, 6000, 14, 34, 44, 360, 240, "Serial 7"},  // 7
    {0, -1, 8, 0, 0, 0, 0, 0, 8, 1, "Reserved 8"},  // 8
    {1, 3, 9, 9000, 9000, 20, 42, 52, 360, 240, "Serial 9"},  // 9
    {1, 7, 10, 2100, 2100, 14, 36, 46, 168, 180, "Serial 10"},  // 10
    {1, 7, 11, 10000, 10000, 14, 36, 46, 168, 180, "Serial 11"},  // 11
    {1, 3, 12, 18000, 18000, 20, 42, 52, 360, 240, "Serial 12"},  // 12
    {1, 7, 13, 2100, 2100, 14, 36, 46, 240, 160, "Serial 13"},  // 13
    {1, 7, 14, 10000, 10000, 14, 36, 46, 240, 160, "Serial 14"},  // 14
    {0, -1, 15, 0, 0, 0, 0, 0, 8, 1, "Reserved 15"},  // 15
    {0, -1, 16, 0, 0, 0, 0, 0, 8, 1, "Reserved 16"},  // 16
    {1, 10, 29, 18000, 18000, 20, 44, 54, 240, 160, "Serial 29"},  // 17
    {1, 9, 22, 8000, 8000, 20, 44, 54, 240, 160, "Serial 22"},  // 18
    {1, 9, 23, 27000, 27000, 20, 44, 54, 240, 160, "Serial 23"},  // 19
    {1, 8, 20, 2400, 2400, 14, 38, 48, 360, 240, "Serial 20"},  // 20
    {1, 8, 21, 5400, 5400, 14, 38, 48, 360, 240, "Serial 21"},  // 21
    {2, 21, 0, 0, 999999, 20, 0, 0, 360, 240, "Session 0"},  // 22
    {4, 22, 0, 0, 999999999999999999, 18, 0, 0, 448, 336, "Terminal 0"},  // 23
    {1, 13, 26, 1500, 1500, 18, 38, 48, 160, 180, "Serial 26"},  // 24
    {1, 14, 27, 10000, 10000, 18, 42, 52, 160, 180, "Serial 27"},  // 25
    {1, 15, 28, 10000, 10000, 24, 48, 58, 360, 240, "Serial 28"},  // 26
    {1, 14, 30, 10000, 10000, 24, 48, 58, 240, 160, "Serial 30"},  // 27
    {1, 8, 64, 10, 10, 22, 38, 48, 360, 240, "Serial 64"},  // 28
    {1, 12, 66, 18000, 18000, 20, 44, 54, 360, 240, "Serial 66"},  // 29
    {1, 11, 65, 27000, 27000, 20, 44, 54, 240, 160, "Serial 65"},  // 30
    {0, 18, 329, 2000, 2000, 18, 44, 54, 160, 240, "Component 329"},  // 31
    {0, 18, 330, 2000, 2000, 24, 44, 54, 360, 240, "Component 330"},  // 32
    {0, 19, 362, 2000, 2000, 48, 44, 54, 360, 240, "Component 362"},  // 33
    {0, 18, 332, 10, 10, 24, 44, 54, 360, 240, "Component 332"},  // 34
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},  // end row
};
static_assert(std::size(kCzechTypes) == 36);

// Serial rows have a PLU capacity of 0 here even when they can be selected, and the bound is in
// the highest PLU: row 1 has 0 and 7000. A capacity of 0 therefore does not mark a hidden row;
// only the family does.
constexpr EcrTypeRow kFiscalTypes[] = {
    // family, group, model, PLU capacity, highest PLU, name length, PLU write, PLU read,
    // logo width, logo height, display name
    {0, 4, 75, 0, 0, 14, 36, 46, 168, 180, "Serial 75"},  // 0
    {1, 4, 75, 0, 7000, 14, 36, 46, 168, 180, "Serial 75"},  // 1
    {0, 1, 74, 0, 0, 14, 30, 44, 168, 180, "Serial 74"},  // 2
    {1, 1, 74, 0, 1000, 14, 24, 34, 168, 180, "Serial 74"},  // 3
    {0, 4, 75, 0, 0, 14, 36, 46, 168, 180, "Serial 75"},  // 4
    {0, 4, 75, 0, 0, 14, 36, 46, 168, 180, "Serial 75"},  // 5
    {1, 6, 76, 0, 7000, 24, 48, 58, 360, 240, "Serial 76"},  // 6
    {0, 6, 76, 0, 0, 24, 48, 58, 360, 240, "Serial 76"},  // 7
    {0, -1, 8, 0, 0, 0, 0, 0, 8, 1, "Reserved 8"},  // 8
    {0, 3, 9, 0, 0, 20, 0, 0, 360, 240, "Serial 9"},  // 9
    {1, 7, 77, 0, 7000, 14, 36, 46, 168, 180, "Serial 77"},  // 10
    {0, 7, 77, 0, 0, 14, 36, 46, 168, 180, "Serial 77"},  // 11
    {0, 3, 12, 0, 0, 20, 0, 0, 360, 240, "Serial 12"},  // 12
    {1, 7, 79, 0, 7000, 24, 46, 56, 240, 160, "Serial 79"},  // 13
    {0, 7, 79, 0, 0, 24, 46, 56, 240, 160, "Serial 79"},  // 14
    {0, -1, 15, 0, 0, 0, 0, 0, 8, 1, "Reserved 15"},  // 15
    {0, -1, 16, 0, 0, 0, 0, 0, 8, 1, "Reserved 16"},  // 16
    {0, 10, 29, 0, 0, 20, 0, 0, 360, 240, "Serial 29"},  // 17
    {0, 9, 22, 0, 0, 20, 0, 0, 240, 160, "Serial 22"},  // 18
    {0, 9, 23, 0, 0, 20, 0, 0, 240, 160, "Serial 23"},  // 19
    {1, 8, 78, 0, 7000, 24, 48, 58, 360, 240, "Serial 78"},  // 20
    {0, 8, 78, 0, 0, 24, 48, 58, 360, 240, "Serial 78"},  // 21
    {2, 21, 0, 0, 0, 20, 0, 0, 360, 240, "Session 0"},  // 22
    {4, 22, 0, 0, 999999999999999999, 18, 0, 0, 448, 336, "Terminal 0"},  // 23
    {1, 13, 67, 0, 1500, 18, 38, 48, 160, 180, "Serial 67"},  // 24
    {0, 14, 69, 0, 10000, 18, 42, 52, 160, 180, "Serial 69"},  // 25
    {1, 15, 70, 0, 10000, 24, 48, 58, 360, 240, "Serial 70"},  // 26
    {1, 14, 71, 0, 10000, 24, 48, 58, 240, 160, "Serial 71"},  // 27
    {1, 8, 80, 0, 10, 24, 40, 50, 360, 240, "Serial 80"},  // 28
    {1, 12, 72, 0, 21500, 24, 48, 58, 360, 240, "Serial 72"},  // 29
    {0, 11, 73, 0, 21500, 24, 48, 58, 240, 160, "Serial 73"},  // 30
    {3, 18, 329, 2000, 2000, 18, 44, 54, 160, 240, "Component 329"},  // 31
    {3, 18, 330, 2000, 2000, 24, 44, 54, 360, 240, "Component 330"},  // 32
    {3, 19, 362, 2000, 2000, 48, 44, 54, 360, 240, "Component 362"},  // 33
    {3, 18, 332, 10, 10, 24, 44, 54, 360, 240, "Component 332"},  // 34
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},  // end row
};
// The same length as the plain and Czech tables, which keeps each index at the same place in all
// three.
static_assert(std::size(kFiscalTypes) == 36);

// Ends after row 23, so indexes from 24 on have no row here although the other tables have one.
// Rows 15 and 16 hold real models here but placeholders in the other tables. The model number of a
// placeholder says nothing about its row: "Reserved 4" has model 8.
constexpr EcrTypeRow kCzechFiscalTypes[] = {
    // family, group, model, PLU capacity, highest PLU, name length, PLU write, PLU read,
    // logo width, logo height, display name
    {0, -1, 0, 0, 0, 0, 0, 0, 8, 1, "Serial 0/1"},  // 0
    {1, 4, 1, 2300, 2300, 14, 34, 44, 168, 180, "Serial 0/1"},  // 1
    {0, -1, 2, 0, 0, 0, 0, 0, 8, 1, "Reserved 2"},  // 2
    {1, 1, 3, 1000, 1000, 14, 30, 44, 168, 180, "Serial 3"},  // 3
    {0, -1, 8, 0, 0, 0, 0, 0, 8, 1, "Reserved 4"},  // 4
    {1, 4, 5, 10000, 10000, 14, 34, 44, 168, 180, "Serial 5"},  // 5
    {0, -1, 8, 0, 0, 0, 0, 0, 8, 1, "Reserved 6"},  // 6
    {0, -1, 8, 0, 0, 0, 0, 0, 8, 1, "Reserved 7"},  // 7
    {0, -1, 8, 0, 0, 0, 0, 0, 8, 1, "Reserved 8"},  // 8
    {0, -1, 8, 0, 0, 0, 0, 0, 8, 1, "Reserved 9"},  // 9
    {1, 7, 10, 2100, 2100, 14, 36, 46, 168, 180, "Serial 10"},  // 10
    {1, 7, 11, 10000, 10000, 14, 36, 46, 168, 180, "Serial 11"},  // 11
    {0, -1, 8, 0, 0, 0, 0, 0, 8, 1, "Reserved 12"},  // 12
    {1, 7, 13, 2100, 2100, 14, 36, 46, 240, 160, "Serial 13"},  // 13
    {1, 7, 14, 10000, 10000, 14, 36, 46, 240, 160, "Serial 14"},  // 14
    {1, 6, 24, 2400, 2400, 14, 36, 46, 360, 240, "Serial 24"},  // 15
    {1, 6, 25, 6000, 6000, 14, 36, 46, 360, 240, "Serial 25"},  // 16
    {1, 10, 29, 18000, 18000, 20, 44, 54, 240, 160, "Serial 29"},  // 17
    {1, 9, 22, 8000, 8000, 20, 44, 54, 240, 160, "Serial 22"},  // 18
    {1, 9, 23, 27000, 27000, 20, 44, 54, 240, 160, "Serial 23"},  // 19
    {1, 8, 20, 2400, 2400, 14, 38, 48, 360, 240, "Serial 20"},  // 20
    {1, 8, 21, 5400, 5400, 14, 38, 48, 360, 240, "Serial 21"},  // 21
    {2, 21, 0, 0, 999999, 20, 0, 0, 360, 240, "Session 0"},  // 22
    {4, 22, 0, 0, 999999999999999999, 18, 0, 0, 448, 336, "Terminal 0"},  // 23
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},  // end row
};
// Rows 0 to 23 and the end row.
static_assert(std::size(kCzechFiscalTypes) == 25);

bool EqualNoCase(std::string_view a, std::string_view b) {
    // Both ends are passed, so texts of different length are unequal and "Serial 2" does not match
    // "Serial 20". The casts matter because toupper is undefined for negative char values other
    // than EOF.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// Decimal digits only, read with `limit` as the highest allowed value; -1 when the text is not
// all digits, limit + 1 when the number is larger (however many digits it has).
int64_t ReadRowNumber(std::string_view text, int64_t limit) {
    // Without this test an empty text would skip the loop and come back as 0, a valid row index.
    if (text.empty()) return -1;
    int64_t value = 0;
    bool tooLarge = false;
    for (char c : text) {
        // Signs and spaces are refused as well, so "+5" and " 5" are not numbers.
        if (c < '0' || c > '9') return -1;
        // The value stops growing once it passes the limit, so a long run of digits cannot
        // overflow it. The loop still goes on to check the remaining characters: with limit 35,
        // "99x" gives -1 and "999" gives 36.
        if (!tooLarge) {
            value = value * 10 + (c - '0');
            if (value > limit) tooLarge = true;
        }
    }
    return tooLarge ? limit + 1 : value;
}

}  // namespace

EcrTypeTable TypeTableFor(int32_t language, bool fiscal) {
    // Only the Czech id leads to the Czech tables; every other language, Slovak included, uses the
    // plain or the fiscal one.
    if (language == kLanguageCzech) return fiscal ? EcrTypeTable::CzechFiscal : EcrTypeTable::Czech;
    return fiscal ? EcrTypeTable::Fiscal : EcrTypeTable::Plain;
}

std::span<const EcrTypeRow> TypeTableRows(EcrTypeTable table) {
    switch (table) {
    case EcrTypeTable::Czech: return kCzechTypes;
    case EcrTypeTable::Fiscal: return kFiscalTypes;
    case EcrTypeTable::CzechFiscal: return kCzechFiscalTypes;
    // Plain leaves the switch and shares the final return, which also serves a value outside the
    // enumeration. There is no default label, so compilers that check enum switches can report a
    // table added without a case.
    case EcrTypeTable::Plain: break;
    }
    return kPlainTypes;
}

std::span<const EcrTypeRow> TypeTableRows(int32_t language, bool fiscal) {
    return TypeTableRows(TypeTableFor(language, fiscal));
}

int TypeRowCount(EcrTypeTable table) {
    // Counting up to the end row gives 35 for the three long tables and 24 for the Czech fiscal
    // one. The loop tests the size before it reads a row, so a table without an end row would
    // still stop at its last element.
    const auto rows = TypeTableRows(table);
    int count = 0;
    while (count < static_cast<int>(rows.size()) && rows[count].family != kFamilyEnd) ++count;
    return count;
}

int TypeRowCount(int32_t language, bool fiscal) {
    return TypeRowCount(TypeTableFor(language, fiscal));
}

const EcrTypeRow* TypeRowAt(int32_t language, bool fiscal, int index) {
    const auto table = TypeTableFor(language, fiscal);
    // The bound comes from the table in force: index 30 has a row in the plain table but gives
    // null in the Czech fiscal one. The end row itself is not returned.
    if (index < 0 || index >= TypeRowCount(table)) return nullptr;
    // The pointer leads into a constant table that lives as long as the program, so the caller
    // does not own or free it.
    return &TypeTableRows(table)[index];
}

bool IsTypeSelectable(int32_t language, bool fiscal, int typeCount, int index) {
    // The caller's count is a second bound beside the table's own length, and the smaller one
    // decides. ParseEcrType's negative answers fail here, so its result can be passed in without a
    // check first.
    if (index < 0 || index >= typeCount) return false;
    const EcrTypeRow* row = TypeRowAt(language, fiscal, index);
    return row && row->family != kFamilyHidden && row->family != kFamilyEnd;
}

int ParseEcrType(std::string_view text, int32_t language, bool fiscal, int typeCount) {
    if (text.empty()) return kTypeEmpty;
    const auto table = TypeTableFor(language, fiscal);
    const auto rows = TypeTableRows(table);
    // Names are compared only in rows inside both the table and the caller's count. A negative
    // count becomes 0, so no name is searched.
    const int searched = std::min(TypeRowCount(table), std::max(typeCount, 0));
    for (int i = 0; i < searched; ++i) {
        // The search ends at the first equal name. In the fiscal table "Serial 75" stops at hidden
        // row 0 and gives kTypeNotSelectable, although row 1 has the same name and can be
        // selected; the text "1" reaches it.
        if (EqualNoCase(rows[i].name, text))
            return IsTypeSelectable(language, fiscal, typeCount, i) ? i : kTypeNotSelectable;
    }
    // A number is a row index, not a model number: in the plain table "29" means row 29, "Serial
    // 66", while the model named "Serial 29" is in row 17.
    const int64_t number = ReadRowNumber(text, typeCount);
    if (number < 0) return kTypeNotFound;
    // A number equal to the count gets past this test and is refused below. With a count of 35,
    // "35" gives kTypeNotSelectable and "36" gives kTypeTooLarge.
    if (number > typeCount) return kTypeTooLarge;
    // The number is no larger than typeCount at this point, so the narrowing loses nothing.
    const int index = static_cast<int>(number);
    return IsTypeSelectable(language, fiscal, typeCount, index) ? index : kTypeNotSelectable;
}

int ResolveTypeArgument(std::string_view text, int32_t language, bool fiscal, int typeCount,
                        int currentIndex) {
    // Only an empty text falls back to the current type. An unknown name does not, so a misspelt
    // model is refused and the current one is not quietly used for it.
    const int index = text.empty() ? currentIndex : ParseEcrType(text, language, fiscal, typeCount);
    // The current index is checked as well, because it may have been chosen under another table:
    // 31 can be selected in the plain table but is hidden in the Czech one and gives -1. The
    // different negative answers all become -1, so a caller that needs the reason must call
    // ParseEcrType itself.
    return IsTypeSelectable(language, fiscal, typeCount, index) ? index : -1;
}

int32_t TypeFamily(int32_t language, bool fiscal, int index) {
    const EcrTypeRow* row = TypeRowAt(language, fiscal, index);
    // A hidden row gives 0 and a missing row -1, so the two can be told apart. The caller's type
    // count plays no part here.
    return row ? row->family : kFamilyEnd;
}

int32_t TypeGroup(int32_t language, bool fiscal, int index) {
    const EcrTypeRow* row = TypeRowAt(language, fiscal, index);
    // Here -1 has two meanings: no such row, or a placeholder such as row 8. A hidden row that
    // holds a model keeps its group, so row 33 of the plain table gives 17, and a valid group does
    // not show that the row can be selected.
    return row ? row->group : -1;
}

}  // namespace ecr
