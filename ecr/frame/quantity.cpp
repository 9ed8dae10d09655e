#include "ecr/frame/quantity.h"

#include <cstdint>
#include <limits>

#include "ecr/frame/conversions.h"

namespace ecr {

std::string ComputeQuantity(std::string_view first, std::string_view second, std::string_view op, char decimal) {
    std::string textForm;
    textForm.append(first).append(" ").append(op).append(" ").append(second);
    // Products and quotients of two 64-bit thousandths need more room than 64 bits.
    const __int128 a = ParseFixed64(first, 3, decimal);
    const __int128 b = ParseFixed64(second, 3, decimal);
    constexpr __int128 kMost = std::numeric_limits<int64_t>::max();
    constexpr __int128 kLeast = std::numeric_limits<int64_t>::min();
    __int128 q = 0;
    if (op == "*") {
        q = (a * b + 500) / 1000;
    } else if (op == "/") {
        // A quantity divided by nothing has no value: the register's own words are shown.
        if (b == 0) return textForm;
        q = a * 1000 / b;
        if ((a * 10000 / b) % 10 > 4) ++q;
    } else {
        return textForm;
    }
    if (q > kMost || q < kLeast) return textForm;
    return FormatFixed(static_cast<int64_t>(q), 3, decimal);
}

}  // namespace ecr
