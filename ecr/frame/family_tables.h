#pragma once
// The shapes of the constant tables a family answers the frame with (IFamilyDriver's "tables"
// section): each family keeps its own as named data in its folder, and the frame's objects
// read them from the driver of their row's family instead of choosing by family number.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace ecr {

// The range checks of AHEAD_TEST (value_checks.h), one rule per table and field.
enum class RuleKind : uint8_t {
    Integer = 0,   // 32-bit leading integer within bounds          -> 80
    Boolean = 1,   // exactly "0" or "1"                            -> 84
    Integer64 = 2, // 64-bit leading integer within bounds          -> 81
    TextLength = 3,// length at most the maximum                    -> 83
    Number = 4,    // 64-bit leading integer within bounds          -> 82
    Integer5 = 5,
    Integer6 = 6,
};

struct ValueRule {
    const char* table;  // catalogue name of the table
    uint32_t kind;
    const char* field;
    int64_t minimum;
    int64_t maximum;
};

// Short names of the rule kinds and bounds, so the families' rule tables read as columns.
namespace rule_columns {
inline constexpr uint32_t I = static_cast<uint32_t>(RuleKind::Integer);
inline constexpr uint32_t B = static_cast<uint32_t>(RuleKind::Boolean);
inline constexpr uint32_t L = static_cast<uint32_t>(RuleKind::Integer64);
inline constexpr uint32_t T = static_cast<uint32_t>(RuleKind::TextLength);
inline constexpr uint32_t N = static_cast<uint32_t>(RuleKind::Number);
inline constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
inline constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
}  // namespace rule_columns

// The level ECR_ErrorLevel gives a number; a number the family does not list has level 1.
struct ErrorLevel {
    uint8_t level;
    int32_t code;
};
// The level of `code` in `levels`: 0 for code 0, 1 when unlisted.
int32_t LevelIn(std::span<const ErrorLevel> levels, int32_t code);

// How the full text of a number that is not worded alike for every family is composed.
enum class FamilyTexts : uint8_t {
    Exception,  // the open session's text for it, else the library's exception text
    Serial,     // the serial registers' numbers (ACK codes, their own list)
    Session,    // the session registers' numbers (hardware, transfer and table codes)
    Device,     // the family's own text (IFamilyDriver::ErrorText) first, then as Exception
};

// A line rate the family's link runs at. `fiscalForeignOnly`: only on a fiscal row in a
// language other than Czech.
struct BaudRate {
    uint32_t baud;
    bool fiscalForeignOnly = false;
};
// Every rate COM_BAUD takes: the rates of a family without a list of its own.
std::span<const BaudRate> AnyBaudRates();
// Whether `baud` is among `rates` for a row that is (or is not) fiscal and not Czech.
bool AcceptsBaud(std::span<const BaudRate> rates, uint32_t baud, bool fiscalForeign);

// A table whose NAME field the family keeps shorter than the type row's name length (with
// AUTO_CUT_LONG_NAME).
struct NameLimit {
    int32_t tableId;
    size_t length;
};

}  // namespace ecr
