/*
 * Converts between decimal text and int64 fixed-point amounts, and scales such amounts. The
 * functions share no state: the caller supplies the number of places and must use the same one for
 * reading and writing a value.
 */
#include "devices/component_register/amounts.h"

#include <cstdlib>

namespace emu::component {

bool ParseAmount(std::string_view text, int places, int64_t& out, char decimal) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t whole = 0, fraction = 0;
    int integerDigits = 0, fractionDigits = 0;
    bool mark = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (!mark) {
                // Leading zeros count towards the 15 digits too. With three places the largest
                // whole part scales to just under 10^18, which int64 holds.
                if (++integerDigits > 15) return false;
                whole = whole * 10 + (c - '0');
            } else {
                if (++fractionDigits > places) return false;
                fraction = fraction * 10 + (c - '0');
            }
        } else if (!mark && (c == '.' || c == ',' || c == decimal)) {
            mark = true;
        } else {
            return false;
        }
    }
    // out is written only after this last check, so a refused text leaves the caller's default in
    // place.
    if (integerDigits + fractionDigits == 0) return false;
    // Pads the fraction to the full places: "12.5" with 2 places turns 5 into 50, and 12 * 100 +
    // 50 gives 1250.
    for (int k = fractionDigits; k < places; ++k) fraction *= 10;
    int64_t scale = 1;
    for (int k = 0; k < places; ++k) scale *= 10;
    out = whole * scale + fraction;
    if (negative) out = -out;
    return true;
}

std::string FormatAmount(int64_t value, int places, char decimal) {
    const bool negative = value < 0;
    // Negating as unsigned is defined even for the lowest int64. For -1205 and 2 places, 1205
    // splits into 12 and 5, and one padding zero gives "-12.05".
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    uint64_t scale = 1;
    for (int k = 0; k < places; ++k) scale *= 10;
    std::string text = std::to_string(magnitude / scale);
    if (places > 0) {
        std::string fraction = std::to_string(magnitude % scale);
        text += decimal + std::string(static_cast<size_t>(places) - fraction.size(), '0') + fraction;
    }
    return negative ? "-" + text : text;
}

int64_t MulDivRound(int64_t value, int64_t numerator, int64_t denominator) {
    if (denominator == 0) return 0;
    const __int128 product = static_cast<__int128>(value) * numerator;
    __int128 quotient = product / denominator;
    const __int128 remainder = product % denominator;
    const __int128 twice = remainder < 0 ? -remainder * 2 : remainder * 2;
    const __int128 absDenominator = denominator < 0 ? -static_cast<__int128>(denominator) : denominator;
    // The sign comes from the operands because a zero quotient has none: -1 / 2 leaves 0 with
    // remainder -1 and becomes -1.
    if (twice >= absDenominator) quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    return static_cast<int64_t>(quotient);
}

}  // namespace emu::component
