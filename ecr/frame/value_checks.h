#pragma once
// Range checks of record values before a send or update (AHEAD_TEST): every head of the
// record is checked against the first rule of the current family (its driver's ValueRules,
// kept as data in the family's folder) for the current table and field; a failing value sets
// the record's key text to the head's name and writes the rule kind's error (all failing
// fields are written; the last one's code stays).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ecr/frame/error_codes.h"
#include "ecr/frame/family_tables.h"
#include "ecr/frame/value_capacity.h"

namespace ecr {

class CEcrConfig;
class CEcrRecord;

// 0 when `value` passes the rule, else the kind's error code.
int CheckValue(const ValueRule& rule, const char* value);

// Checks the record for the current family and table of `config`; `writeError` receives each
// failing field's error code in order (the frame passes CEcrError::WriteError). Returns the
// last failing code, 0 when every value passed or the family has no rules.
int CheckRecordValues(CEcrRecord& record, const CEcrConfig& config,
                      const std::function<void(int code)>& writeError);

// Checks every head of the record against the capacity `capacityOf` gives for it (nullopt:
// no number field). The first value that does not fit becomes the record's key text and is
// returned by its head; nullopt when every value fits.
using CapacityOf = std::function<std::optional<ValueCapacity>(const std::string& head)>;
std::optional<std::string> FirstValueOverCapacity(CEcrRecord& record, const CapacityOf& capacityOf, char decimal);

}  // namespace ecr
