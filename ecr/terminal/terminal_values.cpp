#include "ecr/terminal/terminal_values.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ecr/frame/conversions.h"

namespace ecr {
namespace {

constexpr int kMaxIntegerDigits = 7;   // the terminal keeps at most 9999999 before the mark
constexpr int kSmallestScaled = -7;    // a value below 10^-7 is left as it is
constexpr int kRateDecimals = 8;
// Beyond this the value would not be a finite number in the terminal's arithmetic either: it
// is sent as "0", and nothing the host writes makes the text grow without bound.
constexpr int64_t kLargestMagnitude = 308;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A non-negative decimal number: digits (no leading or trailing zeros; empty for zero) times
// ten to the power of exponent.
struct DecimalDigits {
    std::string digits;
    int64_t exponent = 0;

    bool IsZero() const { return digits.empty(); }
    // The power of ten of the leading digit.
    int64_t Magnitude() const { return static_cast<int64_t>(digits.size()) - 1 + exponent; }
};

DecimalDigits ReadMagnitude(std::string_view text, char decimal) {
    DecimalDigits d;
    bool inFraction = false;
    for (char c : text) {
        if (IsDigit(c)) {
            if (!d.digits.empty() || c != '0') d.digits += c;  // leading zeros carry no digit
            if (inFraction) --d.exponent;                      // but in the fraction a place
        } else if (!inFraction && (c == '.' || c == ',' || c == decimal)) {
            inFraction = true;
        }
    }
    if (d.digits.empty()) d.exponent = 0;
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    return d;
}

// v > 9999999 for a v below 10^7: exactly when its integer part is 9999999 and a fraction
// follows.
bool AboveTerminalMaximum(const DecimalDigits& v) {
    if (v.IsZero()) return false;
    if (v.Magnitude() >= kMaxIntegerDigits) return true;
    return v.Magnitude() == kMaxIntegerDigits - 1 && v.exponent < 0 &&
           v.digits.compare(0, kMaxIntegerDigits, std::string(kMaxIntegerDigits, '9')) == 0;
}

// Adds one to a string of digits.
std::string Increment(std::string digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    return "1" + digits;
}

std::string Format(const DecimalDigits& v, char decimal) {
    if (v.IsZero()) return "0";
    std::string digits = v.digits;
    int64_t places = -v.exponent;
    if (places < 0) {
        digits.append(static_cast<size_t>(-places), '0');
        places = 0;
    }
    if (places > kRateDecimals) {
        // Rounded half up at the last decimal kept; the first dropped digit decides.
        const size_t drop = static_cast<size_t>(places - kRateDecimals);
        const bool up = drop <= digits.size() && digits[digits.size() - drop] >= '5';
        digits = drop < digits.size() ? digits.substr(0, digits.size() - drop) : "0";
        if (up) digits = Increment(digits);
        places = kRateDecimals;
    }
    if (static_cast<int64_t>(digits.size()) <= places)
        digits.insert(0, static_cast<size_t>(places - static_cast<int64_t>(digits.size()) + 1), '0');
    std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(places));
    std::string fraction = digits.substr(digits.size() - static_cast<size_t>(places));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? "0" : whole.substr(first);
    return fraction.empty() ? whole : whole + decimal + fraction;
}

}  // namespace

std::string ToTerminalNumber(std::string value, char decimal) {
    if (decimal == '.' || !IsDecimalText(value.c_str(), decimal)) return value;
    const size_t mark = value.find(decimal);
    if (mark != std::string::npos) value[mark] = '.';
    return value;
}

std::string FromTerminalNumber(std::string value, char decimal) {
    if (decimal == '.' || !IsDecimalText(value.c_str(), '.')) return value;
    const size_t mark = value.find('.');
    if (mark != std::string::npos) value[mark] = decimal;
    return value;
}

ScaledRate ScaleRate(std::string_view value, int32_t exponent, char decimal) {
    DecimalDigits v = ReadMagnitude(value, decimal);
    int64_t n = exponent;
    if (!v.IsZero()) {
        // Raise a value below 1 (but not below 10^-7) to 1 or more.
        while (v.Magnitude() < 0 && v.Magnitude() >= kSmallestScaled) {
            ++v.exponent;
            --n;
        }
        while (AboveTerminalMaximum(v)) {
            --v.exponent;
            ++n;
        }
    }
    int64_t d = -n;
    if (d < 0) {
        if (!v.IsZero()) v.exponent += -d;
        d = 0;
    }
    if (v.Magnitude() > kLargestMagnitude) v = DecimalDigits{};
    return {Format(v, decimal), static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX))};
}

}  // namespace ecr
