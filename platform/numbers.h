#pragma once
// Numbers to and from text without the process locale (the terminal link library switches the
// C locale at load; nothing of ours may depend on it). The decimal mark is always explicit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace platform {

// printf-style "%.*f" with `decimals` places (0..17) and `mark` as the decimal mark.
PLATFORM_API std::string FormatFixed(double value, int decimals, char mark = '.');
// Shortest text that reads back as the same double, with `mark` as the decimal mark.
PLATFORM_API std::string FormatShortest(double value, char mark = '.');
PLATFORM_API std::string FormatInt(int64_t value);

// Whole text must be a number: optional sign, digits, at most one decimal mark (`mark` or
// '.'), optional exponent. Leading and trailing blanks are allowed. nullopt otherwise.
PLATFORM_API std::optional<double> ParseDouble(std::string_view text, char mark = '.');
// Whole text must be an optional sign and digits that fit in 64 bits.
PLATFORM_API std::optional<int64_t> ParseInt(std::string_view text);

}  // namespace platform
