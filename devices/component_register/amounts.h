#pragma once
// Amounts of the emulated register: money in hundredths, quantities in thousandths, rates in
// hundredths of a per cent, all int64. Texts use "." or "," (or the host's decimal character)
// for the fraction.
#include <cstdint>
#include <string>
#include <string_view>

namespace emu::component {

// Reads "-12.5" as -1250 with 2 places. Digits beyond the places are refused, as is anything
// but an optional sign, digits and one decimal mark; "" is refused too. Saturation is refused
// (more than 15 integer digits).
bool ParseAmount(std::string_view text, int places, int64_t& out, char decimal = '.');
std::string FormatAmount(int64_t value, int places, char decimal = '.');

// value * numerator / denominator, rounded half away from zero; 0 for a zero denominator.
int64_t MulDivRound(int64_t value, int64_t numerator, int64_t denominator);

}  // namespace emu::component
