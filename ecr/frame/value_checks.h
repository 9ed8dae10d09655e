#pragma once
// Range checks of record values before a send or update (AHEAD_TEST): every head of the
// record is checked against the first rule of the current family (its driver's ValueRules,
// kept as data in the family's folder) for the current table and field; a failing value sets the record's key text to the head's name and writes the rule
// kind's error (all failing fields are written; the last one's code stays).
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

#include "ecr/frame/error_codes.h"

namespace ecr {

class CEcrConfig;
class CEcrRecord;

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

// 0 when `value` passes the rule, else the kind's error code.
int CheckValue(const ValueRule& rule, const char* value);

// Checks the record for the current family and table of `config`; `writeError` receives each
// failing field's error code in order (the frame passes CEcrError::WriteError). Returns the
// last failing code, 0 when every value passed or the family has no rules.
int CheckRecordValues(CEcrRecord& record, const CEcrConfig& config,
                      const std::function<void(int code)>& writeError);

}  // namespace ecr
