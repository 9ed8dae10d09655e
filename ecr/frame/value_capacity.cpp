/*
 * Works out which integers a number field can store and decides whether a host's text fits one.
 * Bytes turns a field width into a range; FitsCapacity builds the scaled integer digit by digit,
 * without floating point, and compares it with that range. Neither keeps any state.
 */
#include "ecr/frame/value_capacity.h"

#include <limits>

namespace ecr {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ValueCapacity ValueCapacity::Bytes(int count, bool isSigned, int places) {
    const int bits = 8 * count;
    if (isSigned) {
        const int64_t high = bits >= 64 ? std::numeric_limits<int64_t>::max() : (int64_t{1} << (bits - 1)) - 1;
        return {-high - 1, high, places};
    }
    // The range is held in signed numbers, so an unsigned field of 8 bytes is capped at the
    // int64_t maximum; 2 bytes give 0 to 65535.
    const int64_t high = bits >= 63 ? std::numeric_limits<int64_t>::max() : (int64_t{1} << bits) - 1;
    return {0, high, places};
}

bool FitsCapacity(std::string_view text, const ValueCapacity& capacity, char decimal) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) return true;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';

    // The magnitude of the stored integer; anything beyond 2^63 cannot fit any field.
    constexpr uint64_t kLimit = uint64_t{1} << 63;
    uint64_t value = 0;
    bool tooLarge = false;
    auto push = [&](int digit) {
        if (tooLarge) return;
        // Tested before multiplying, so that value * 10 + digit stays within 2^63 and cannot wrap.
        if (value > (kLimit - static_cast<uint64_t>(digit)) / 10) tooLarge = true;
        else value = value * 10 + static_cast<uint64_t>(digit);
    };
    int digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) push(text[i] - '0');
    int kept = 0;
    if (i < text.size() && (text[i] == '.' || text[i] == decimal)) {
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits)
            if (kept < capacity.places) {
                push(text[i] - '0');
                ++kept;
            }
    }
    // Missing decimals are filled with zeros: with two places "12.5" becomes 1250, while "12.349"
    // has already become 1234.
    for (; kept < capacity.places; ++kept) push(0);
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (digits == 0 || i != text.size() || tooLarge) return false;

    if (negative) {
        // The magnitude 2^63 has no positive int64_t, so it cannot go through the negation below;
        // it fits only a field reaching down to the type's minimum.
        if (value == kLimit) return capacity.minimum == std::numeric_limits<int64_t>::min();
        return -static_cast<int64_t>(value) >= capacity.minimum;
    }
    return value < kLimit && static_cast<int64_t>(value) <= capacity.maximum;
}

}  // namespace ecr
