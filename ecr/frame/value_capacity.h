#pragma once
// What a number field of a device record can hold. The family drivers know their record
// layouts: each says, field by field, how wide a number it writes and with how many decimals
// (IFamilyDriver::FieldCapacity). The frame refuses a value that is no number, or whose number
// does not fit, before anything goes to the register (value_checks.h), so a price or quantity
// is never written cut, wrapped or as 0.
#include <cstdint>
#include <string_view>

#include "ecr/frame/error_codes.h"

namespace ecr {

// The integers a field stores: the value times 10^places, within minimum .. maximum.
struct ValueCapacity {
    int64_t minimum;
    int64_t maximum;
    int places;   // decimals the field keeps; further digits are dropped, as the encoders do

    static ValueCapacity Bytes(int count, bool isSigned, int places = 0);
};

// True when `text` is a number the field holds: blanks around it allowed, an optional sign,
// digits with at most one decimal mark ("." or `decimal`) and at least one digit, nothing
// else. The empty text passes: the family writes its default.
bool FitsCapacity(std::string_view text, const ValueCapacity& capacity, char decimal);

}  // namespace ecr
