/*
 * Converts numbers to text and back through to_chars and from_chars, which ignore the locale. Both
 * know only '.', so WithMark puts the caller's mark in on the way out, and ParseDouble rebuilds
 * its input with '.' on the way in. A double that cannot be formatted gives an empty string, and
 * text that cannot be parsed gives nullopt.
 */
#include "platform/numbers.h"

#include <charconv>
#include <system_error>

namespace platform {

namespace {

std::string WithMark(const char* begin, const char* end, char mark) {
    std::string text(begin, end);
    if (mark != '.')
        for (char& c : text)
            if (c == '.') c = mark;
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// Decimals outside 0..17 are clamped, not refused. FormatFixed(1234.5, 2, ',') gives "1234,50". An
// infinity comes out as "inf", which ParseDouble does not read back.
std::string FormatFixed(double value, int decimals, char mark) {
    if (decimals < 0) decimals = 0;
    if (decimals > 17) decimals = 17;
    // Room for the largest double written out in full (309 digits) and 17 decimals.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "";
    return WithMark(buffer, result.ptr, mark);
}

std::string FormatShortest(double value, char mark) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc()) return "";
    return WithMark(buffer, result.ptr, mark);
}

// The longest value, the 64-bit minimum, takes 20 characters, so the conversion cannot fail for
// lack of room.
std::string FormatInt(int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<double> ParseDouble(std::string_view text, char mark) {
    text = Trim(text);
    // Check the shape ourselves: from_chars would also take "inf", "nan" and hexadecimal forms.
    std::string plain;
    plain.reserve(text.size());
    size_t i = 0;
    bool negative = false;
    // A '+' is skipped without being copied, because from_chars refuses it in front of a number.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (negative) plain += '-';
    int digits = 0;
    bool seenMark = false;
    // Where the first significant digit stands, to tell an underflow from an overflow below.
    long wholeDigits = 0;
    long zerosAfterMark = 0;
    bool significant = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (IsDigit(c)) {
            ++digits;
            plain += c;
            significant = significant || c != '0';
            if (!seenMark && significant) ++wholeDigits;
            if (seenMark && !significant) ++zerosAfterMark;
        } else if ((c == '.' || c == mark) && !IsDigit(c) && c != 'e' && c != 'E' && !seenMark) {
            // Either mark uses up the single one allowed. With ',' as mark, "1.234,5" stops at the
            // comma and is refused below, so grouped thousands are never misread.
            seenMark = true;
            plain += '.';
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            plain += text[i++];
        }
        int exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits) {
            plain += text[i];
            // Stops growing after seven digits at most, which keeps a very long exponent from
            // overflowing; the sign of the order is all that is needed later.
            if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (exponentDigits == 0) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ptr != plain.data() + plain.size()) return std::nullopt;
    // from_chars reports both extremes with this same code and leaves value untouched, so the
    // order of magnitude is worked out from the text.
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to hold is a zero; too large to hold is no number we can give.
        const long order = (wholeDigits > 0 ? wholeDigits - 1 : -(zerosAfterMark + 1)) + exponent;
        // "1e-400" has order 0 - 400 and gives zero, keeping its sign; "0.001e400" has order -3 +
        // 400 and is refused.
        if (order < 0) return negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

std::optional<int64_t> ParseInt(std::string_view text) {
    text = Trim(text);
    // from_chars takes a leading '-' but not a '+'.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this check "+-5" would pass as -5, since from_chars accepts the '-' left in
        // front.
        if (!text.empty() && !IsDigit(text.front())) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The error code catches overflow, such as 9223372036854775808; the end pointer catches
    // trailing text, as in "12.0".
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace platform
