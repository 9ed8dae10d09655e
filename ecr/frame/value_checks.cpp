/*
 * Compares a record's texts with two kinds of limit: the family's value rules and the storage
 * capacity of its number fields. Both record checks walk the heads in order and leave a failing
 * head's name in the record's key text. The rule check goes on through the whole record, while the
 * capacity check stops at the first misfit.
 */
#include "ecr/frame/value_checks.h"

#include <cstring>
#include <string>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/family_driver.h"
#include "ecr/frame/record.h"

namespace ecr {

int CheckValue(const ValueRule& rule, const char* value) {
    // A null pointer is checked as the empty text, which fails a Boolean rule.
    const std::string_view text = value ? value : "";
    switch (static_cast<RuleKind>(rule.kind)) {
        case RuleKind::Integer:
        case RuleKind::Integer5:
        case RuleKind::Integer6: {
            const int64_t v = ToInt(text);
            return v >= rule.minimum && v <= rule.maximum ? 0 : kErrRangeInteger;
        }
        case RuleKind::Boolean: return text == "0" || text == "1" ? 0 : kErrRangeBoolean;
        case RuleKind::Integer64: {
            const int64_t v = ToBigInt(text);
            return v >= rule.minimum && v <= rule.maximum ? 0 : kErrRangeInteger64;
        }
        case RuleKind::TextLength: return static_cast<int64_t>(text.size()) <= rule.maximum ? 0 : kErrRangeText;
        case RuleKind::Number: {
            const int64_t v = ToBigInt(text);
            return v >= rule.minimum && v <= rule.maximum ? 0 : kErrRangeNumber;
        }
        default: return 0;
    }
}

int CheckRecordValues(CEcrRecord& record, const CEcrConfig& config,
                      const std::function<void(int code)>& writeError) {
    const auto rules = config.FamilyDriver().ValueRules();
    if (rules.empty()) return 0;
    const auto catalog = TableCatalog();
    const int entry = FindTableIndex(config.TableId());
    // An index outside the catalogue, or an entry without a name, leaves an empty name, so strcmp
    // below never gets a null from here.
    const char* table = entry >= 0 && static_cast<size_t>(entry) < catalog.size() ? catalog[entry].name : "";
    if (!table) table = "";

    int last = 0;
    // The heads are copied: a failing field's name becomes the key text while we go on.
    const auto heads = record.Heads();
    for (size_t i = 0; i < heads.size(); ++i) {
        const ValueRule* rule = nullptr;
        // The first matching rule wins, so the order of the family's rules matters. The table name
        // must match in case, the field name need not.
        for (const auto& r : rules) {
            if (std::strcmp(r.table, table) == 0 && EqualsNoCase(r.field, heads[i])) {
                rule = &r;
                break;
            }
        }
        if (!rule) continue;
        const std::string value = record.GetValue(static_cast<int>(i));
        const int code = CheckValue(*rule, value.c_str());
        if (code == 0) continue;
        // The key text is set before the error is written, so it already names the field being
        // reported. After the loop the key text and the returned code both belong to the last
        // failing field.
        record.SetKeyText(heads[i]);
        if (writeError) writeError(code);
        last = code;
    }
    return last;
}

std::optional<std::string> FirstValueOverCapacity(CEcrRecord& record, const CapacityOf& capacityOf, char decimal) {
    const auto heads = record.Heads();
    for (size_t i = 0; i < heads.size(); ++i) {
        const auto capacity = capacityOf(heads[i]);
        // A head without a capacity is no number field and is passed over, whatever its text.
        if (!capacity) continue;
        if (FitsCapacity(record.GetValue(static_cast<int>(i)), *capacity, decimal)) continue;
        record.SetKeyText(heads[i]);
        return heads[i];
    }
    return std::nullopt;
}

}  // namespace ecr
