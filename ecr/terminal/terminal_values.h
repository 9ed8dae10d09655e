#pragma once
// Numbers between the host and the terminal: the terminal writes every number with ".", the
// host with its DECIMAL character; and an exchange rate, which the host writes as a value
// times a power of ten and the terminal as a value of at most seven integer digits with a
// count of decimal places.
#include <cstdint>
#include <string>
#include <string_view>

namespace ecr {

// A value on its way to the terminal: a decimal number written with `decimal` (a single mark,
// an optional leading "-") gets "." in place of that mark; anything else passes unchanged.
std::string ToTerminalNumber(std::string value, char decimal);
// A value from the terminal: a decimal number written with "." gets `decimal` in its place.
std::string FromTerminalNumber(std::string value, char decimal);

struct ScaledRate {
    std::string value;  // written with `decimal`, at most 8 decimals, no trailing zeros
    int32_t places;     // decimal places for the terminal, never negative
};

// The host's rate `value` x 10^`exponent` for the terminal. The value is read as a magnitude
// (digits; the first ".", "," or `decimal` starts the fraction; anything else is skipped).
// A value below 1 is raised to 1 or more and one above 9999999 lowered to at most that, each
// step moving the exponent; a remaining positive exponent is multiplied back into the value.
// The digits are shifted, never recomputed, so a rate keeps exactly the digits it had.
ScaledRate ScaleRate(std::string_view value, int32_t exponent, char decimal);

}  // namespace ecr
