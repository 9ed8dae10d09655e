#pragma once
// The register type tables: one row per register model, four tables with the same row
// meaning. LANGUAGE and FISCAL choose the table in force at every look-up (never cached), and a
// row index means the same place in every table, so ECR_TYPE stays meaningful when either
// variable changes.
#include <cstdint>
#include <span>
#include <string_view>

namespace ecr {

struct EcrTypeRow {
    int32_t family;        // 1 serial, 2 session, 3 component, 4 terminal, 0 hidden, -1 end row
    int32_t group;         // model group: record layouts, character table; -1 in placeholders
    uint32_t model;        // the model's number in the register's protocols
    uint32_t pluCapacity;  // PLU records the model holds
    int64_t highestPlu;    // upper bound of a PLU number
    uint8_t nameLength;    // length of NAME fields
    uint8_t pluWrite;      // size of a PLU record written to a first-family register
    uint8_t pluRead;       // size of a PLU record read from a first-family register
    uint16_t logoW;        // logo width in dots
    uint16_t logoH;        // logo height in dots
    const char* name;      // display name; also accepted as the value of ECR_TYPE
};

inline constexpr int32_t kFamilyHidden = 0;
inline constexpr int32_t kFamilySerial = 1;
inline constexpr int32_t kFamilySession = 2;
inline constexpr int32_t kFamilyComponent = 3;
inline constexpr int32_t kFamilyTerminal = 4;
inline constexpr int32_t kFamilyEnd = -1;

// LANGUAGE ids: Czech selects the Czech tables; Czech and Slovak take the Slovak base texts.
inline constexpr int32_t kLanguageCzech = 1029;
inline constexpr int32_t kLanguageSlovak = 1051;

enum class EcrTypeTable { Plain, Czech, Fiscal, CzechFiscal };

// Answers of ParseEcrType that are not a row index.
inline constexpr int kTypeNotFound = -1;     // neither a display name nor a number
inline constexpr int kTypeEmpty = -2;        // empty text: callers use the current ECR_TYPE
inline constexpr int kTypeTooLarge = -3;     // a number above TypeCount
inline constexpr int kTypeNotSelectable = -4;

EcrTypeTable TypeTableFor(int32_t language, bool fiscal);
// Every row of a table, the end row included.
std::span<const EcrTypeRow> TypeTableRows(EcrTypeTable table);
std::span<const EcrTypeRow> TypeTableRows(int32_t language, bool fiscal);
// Rows before the end row.
int TypeRowCount(EcrTypeTable table);
int TypeRowCount(int32_t language, bool fiscal);

// The row at `index` of the table in force, or null when the index is negative or not before
// the table's end row (the Czech fiscal table is shorter than TypeCount).
const EcrTypeRow* TypeRowAt(int32_t language, bool fiscal, int index);

// 0 <= index < typeCount, the row lies before the end row of the table in force, and its
// family is neither 0 nor -1.
bool IsTypeSelectable(int32_t language, bool fiscal, int typeCount, int index);

// The row index a type given as text names, or one of the negative answers above. The first
// display name equal without regard to case decides, even when that row is not selectable.
int ParseEcrType(std::string_view text, int32_t language, bool fiscal, int typeCount);

// The row a type argument of the questions without I/O names: "" stands for `currentIndex`
// (ECR_TYPE), any other text is read as by ParseEcrType. -1 when that names no selectable row.
int ResolveTypeArgument(std::string_view text, int32_t language, bool fiscal, int typeCount,
                        int currentIndex);

// Family and model group of a row of the table in force; -1 when there is no such row.
int32_t TypeFamily(int32_t language, bool fiscal, int index);
int32_t TypeGroup(int32_t language, bool fiscal, int index);

}  // namespace ecr
