/*
 * Converts between texts, numbers, hex, bit fields and caller buffers without using the C locale.
 * Reading comes in two manners: lenient readers skip blanks, stop at the first unsuitable
 * character and saturate, while strict ones refuse the text and return a result code. Formatting
 * builds the digits first and then puts in the decimal mark and the sign. The functions share no
 * state, so they can be called in any order; the small helpers at the top carry the overflow,
 * rounding and case rules for the rest.
 */
#include "ecr/frame/conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "ecr/frame/exceptions.h"

namespace ecr {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The lenient standard reading, saturated at [minimum, maximum] so a long digit run never
// wraps into a small number that would pass a range check.
int64_t LenientRead(std::string_view text, int64_t minimum, int64_t maximum) {
    // Reads leading blanks, one optional sign and then digits up to the first other character:
    // "12abc" gives 12, and a text without digits gives 0.
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Accumulate as a negative number: its range reaches the minimum of the type.
    int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        if (saturated) continue;
        const int digit = text[i] - '0';
        // Tests before multiplying, because signed overflow is undefined. With -922337203685477580
        // collected, a digit 8 still fits and gives exactly the minimum, while a 9 saturates.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) {
            saturated = true;
            value = std::numeric_limits<int64_t>::min();
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative) return std::max(value, minimum);
    // Also catches the int64 minimum, which has no positive counterpart, so the negation below
    // cannot overflow.
    if (value < -maximum) return maximum;
    return -value;
}

// A null pointer reads as an empty text, since a string_view must not be built from null; ToInt of
// null is therefore 0.
std::string_view View(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// The output is set to 0 at the start and updated after every accepted digit, so after a failure
// it holds the part read so far: "12x" returns kParseNotDigit and leaves 12. Callers must look at
// the result code before using it.
template <typename T>
int ParseUnsigned(std::string_view text, T& out, uint64_t maximum) {
    out = 0;
    if (text.empty()) return kParseEmpty;
    uint64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return kParseNotDigit;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Divides the limit instead of multiplying the value, so the test itself cannot wrap. With
        // maximum 255 and 25 read, a digit 6 compares 25 with (255 - 6) / 10 = 24 and is refused.
        if (value > (maximum - digit) / 10) return kParseTooLarge;
        value = value * 10 + digit;
        out = static_cast<T>(value);
    }
    return kParseOk;
}

// Digits only, at most `limit`; kConfigParseBad for empty or another character.
int ParseDigitsUpTo(std::string_view text, uint64_t limit, uint64_t& out) {
    // Unlike ParseUnsigned this leaves the output untouched on failure. Another character anywhere
    // outranks the range error, which is why the loop runs on after the limit is passed.
    if (text.empty()) return kConfigParseBad;
    uint64_t value = 0;
    bool tooLarge = false;
    for (char c : text) {
        if (!IsDigit(c)) return kConfigParseBad;
        if (!tooLarge) {
            value = value * 10 + static_cast<uint64_t>(c - '0');
            if (value > limit) tooLarge = true;
        }
    }
    if (tooLarge) return kConfigParseRange;
    out = value;
    return kConfigParseOk;
}

std::string FixedText(double magnitude, int decimals) {
    // The largest double has 309 digits before the point, and the callers ask for at most 15
    // places, so the buffer holds any finite value.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed,
                                   decimals);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

std::string WithMark(std::string text, char decimal) {
    if (decimal != '.')
        std::replace(text.begin(), text.end(), '.', decimal);
    return text;
}

std::string DigitsOf(uint64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

// Whole part and a rounded fraction of `decimals` places (half up, carried into the whole).
void SplitRounded(double magnitude, int decimals, std::string& whole, std::string& fraction) {
    // The whole part is split off first so that only the fraction is scaled. For 1.999 and two
    // places, floor(99.9 + 0.5) is 100, which reaches the scale: the whole becomes 2 and the
    // fraction 0.
    double wholePart = std::floor(magnitude);
    double scale = std::pow(10.0, decimals);
    double rounded = std::floor((magnitude - wholePart) * scale + 0.5);
    if (rounded >= scale) {
        wholePart += 1.0;
        rounded = 0;
    }
    whole = FixedText(wholePart, 0);
    fraction = DigitsOf(static_cast<uint64_t>(rounded));
    // Restores the leading zeros lost in the integer: 1.05 with two places has the fraction 5,
    // which must read "05".
    if (static_cast<int>(fraction.size()) < decimals)
        fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
}

bool AllZero(const std::string& a, const std::string& b) {
    // An empty text counts as zero, which FormatDoubleFixed needs when it has no fraction.
    auto zero = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
    };
    return zero(a) && zero(b);
}

// Case mapping for Windows-1250, one byte to one byte, so text lengths never change. Letters
// outside the regular ranges are listed singly; a byte without a counterpart comes back as it is.
unsigned char UpperByte(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    switch (c) {
        case 0x9A: case 0x9C: case 0x9D: case 0x9E: case 0x9F: return static_cast<unsigned char>(c - 0x10);
        case 0xB3: return 0xA3;
        case 0xB9: return 0xA5;
        case 0xBA: return 0xAA;
        case 0xBE: return 0xBC;
        case 0xBF: return 0xAF;
        default: break;
    }
    // 0xF7 is the division sign, which sits among the letters but has no capital. LowerByte leaves
    // out 0xD7, the multiplication sign, for the same reason.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    return c;
}

unsigned char LowerByte(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    switch (c) {
        case 0x8A: case 0x8C: case 0x8D: case 0x8E: case 0x8F: return static_cast<unsigned char>(c + 0x10);
        case 0xA3: return 0xB3;
        case 0xA5: return 0xB9;
        case 0xAA: return 0xBA;
        case 0xBC: return 0xBE;
        case 0xAF: return 0xBF;
        default: break;
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
    return c;
}

uint64_t WidthMask(uint32_t width) {
    // Shifting a 64-bit value by 64 is undefined, so the full mask is a case of its own.
    return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

// Reverses the order of the lowest `width` bits and drops the others: 0001 with width 4 becomes
// 1000.
uint64_t Mirror(uint64_t value, uint32_t width) {
    uint64_t out = 0;
    for (uint32_t i = 0; i < width; ++i)
        if (value & (uint64_t{1} << i)) out |= uint64_t{1} << (width - 1 - i);
    return out;
}

}  // namespace

int32_t ToInt(const char* text) { return ToInt(View(text)); }
int32_t ToInt(std::string_view text) {
    // The limits passed in make the cast lossless: "99999999999" gives 2147483647.
    return static_cast<int32_t>(LenientRead(text, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()));
}
int64_t ToBigInt(const char* text) { return ToBigInt(View(text)); }
int64_t ToBigInt(std::string_view text) {
    return LenientRead(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

int64_t ParseFixed64(std::string_view text, int places, char decimal) {
    // The result is the number scaled by 10 to the power of `places`, without going through
    // floating point: "12.5" with two places gives 1250. Text after the number is ignored.
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Magnitude in unsigned 64 bits, saturated; the sign is applied at the end.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t value = 0;
    bool saturated = false;
    auto push = [&](int digit) {
        if (saturated) return;
        // Saturates at the limit of the sign already read, so the negative side can reach 2^63,
        // one more than the positive side.
        if (value > (limit - static_cast<uint64_t>(digit)) / 10) {
            saturated = true;
            value = limit;
        } else {
            value = value * 10 + static_cast<uint64_t>(digit);
        }
    };
    for (; i < text.size() && IsDigit(text[i]); ++i) push(text[i] - '0');
    if (places < 0) places = 0;
    if (places > 0) {
        int read = 0;
        // A point is accepted next to the configured mark. Digits beyond `places` are passed over,
        // not rounded: "12.345" with two places gives 1234.
        if (i < text.size() && (text[i] == decimal || text[i] == '.')) {
            for (++i; i < text.size() && IsDigit(text[i]); ++i)
                if (read < places) {
                    push(text[i] - '0');
                    ++read;
                }
        }
        // Missing places are filled with zeros so that the scale holds: "12" with two places gives
        // 1200.
        for (; read < places; ++read) push(0);
    }
    // A magnitude of 2^63 is the minimum itself and cannot be formed by negating a positive int64,
    // so it is returned directly.
    if (negative) return value == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                                       : -static_cast<int64_t>(value);
    return static_cast<int64_t>(value);
}

int32_t ParseFixed(std::string_view text, int places, char decimal) {
    const int64_t v = ParseFixed64(text, places, decimal);
    // Values outside 32 bits stop at the nearest limit; a bare cast would turn them into unrelated
    // numbers.
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

double ParseDouble(std::string_view text, char extraDecimal) {
    // Characters that are neither digits nor the first mark are stepped over, not taken as the
    // end: "1 234,50" gives 1234.5. After the first mark further marks are skipped too, so a
    // grouping mark in front is read as the decimal one.
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    double whole = 0;
    double fraction = 0;
    double place = 0.1;
    bool inFraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            if (inFraction) {
                fraction += (c - '0') * place;
                place /= 10;
            } else {
                whole = whole * 10 + (c - '0');
            }
        } else if (!inFraction && (c == '.' || c == ',' || c == extraDecimal)) {
            inFraction = true;
        }
    }
    return whole + fraction;
}

int ParseU8(std::string_view text, uint8_t& out, uint8_t maximum) { return ParseUnsigned(text, out, maximum); }
int ParseU16(std::string_view text, uint16_t& out, uint16_t maximum) { return ParseUnsigned(text, out, maximum); }
int ParseU32(std::string_view text, uint32_t& out, uint32_t maximum) { return ParseUnsigned(text, out, maximum); }
int ParseU64(std::string_view text, uint64_t& out, uint64_t maximum) { return ParseUnsigned(text, out, maximum); }

// This and its wider siblings return 0 for any refused text, so a caller that must tell "0" from
// bad input needs the Parse form. The local needs no initial value because ParseUnsigned sets it
// first.
uint8_t ToU8(std::string_view text, uint8_t maximum) {
    uint8_t v;
    return ParseU8(text, v, maximum) == kParseOk ? v : 0;
}
uint16_t ToU16(std::string_view text, uint16_t maximum) {
    uint16_t v;
    return ParseU16(text, v, maximum) == kParseOk ? v : 0;
}
uint32_t ToU32(std::string_view text, uint32_t maximum) {
    uint32_t v;
    return ParseU32(text, v, maximum) == kParseOk ? v : 0;
}
uint64_t ToInt64(std::string_view text, uint64_t maximum) {
    uint64_t v;
    return ParseU64(text, v, maximum) == kParseOk ? v : 0;
}

bool IsIntegerText(const char* text) {
    if (!text) return false;
    std::string_view t(text);
    if (!t.empty() && t[0] == '-') t.remove_prefix(1);
    // One leading minus is allowed, but no plus, blank or decimal mark. An empty remainder passes,
    // since all_of holds for an empty range.
    return std::all_of(t.begin(), t.end(), IsDigit);
}

bool IsDecimalText(const char* text, char decimal) {
    if (!text) return false;
    std::string_view t(text);
    if (!t.empty() && t[0] == '-') t.remove_prefix(1);
    int marks = 0;
    for (char c : t) {
        // Only the given mark counts here, at most once; a point is refused when the mark is a
        // comma, unlike in ParseFixed64.
        if (c == decimal) {
            if (++marks > 1) return false;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

bool ParseTruth(std::string_view text) {
    if (EqualsNoCase(text, "true")) return true;
    // Any positive number at the start counts as true, so "2" and "1x" are true, while "0", "-1"
    // and "yes" are false.
    return ToInt(text) > 0;
}

bool TextToBool(std::string_view text) {
    bool value = false;
    // Unrecognised text reads as false; ParseBool is the form that reports it.
    return ParseBool(text, value) == kConfigParseOk && value;
}

int ParseBool(std::string_view text, bool& out) {
    // The whole text must match, without blanks or extra digits: "TRUE" and "1" pass, "01" is
    // refused. The output is written only on success.
    const std::string lower = LowerCp1250(text);
    if (lower == "true" || lower == "1") {
        out = true;
        return kConfigParseOk;
    }
    if (lower == "false" || lower == "0") {
        out = false;
        return kConfigParseOk;
    }
    return kConfigParseBad;
}

int ParseU8Range(std::string_view text, uint8_t& out, uint8_t minimum, uint8_t maximum) {
    uint64_t value = 0;
    const int r = ParseDigitsUpTo(text, maximum, value);
    if (r != kConfigParseOk) return r;
    // The digit reader checks only the upper end, so the lower one is tested here, before the
    // output is touched.
    if (value < minimum) return kConfigParseRange;
    out = static_cast<uint8_t>(value);
    return kConfigParseOk;
}

int ParseChar(std::string_view text, char& out) {
    if (text.empty()) return kConfigParseBad;
    // One byte is one character here; a longer text is a range error, while an empty one is bad
    // input.
    if (text.size() > 1) return kConfigParseRange;
    out = text[0];
    return kConfigParseOk;
}

int ParseUInt(std::string_view text, uint32_t& out) {
    uint64_t value = 0;
    const int r = ParseDigitsUpTo(text, 999999, value);
    if (r == kConfigParseOk) out = static_cast<uint32_t>(value);
    return r;
}

int ParseSignedInt(std::string_view text, int32_t& out) {
    const bool negative = !text.empty() && text[0] == '-';
    // Only a minus is taken off. A lone "-" leaves an empty text, which the digit reader refuses,
    // and "+5" fails at the plus.
    if (negative) text.remove_prefix(1);
    uint64_t value = 0;
    const int r = ParseDigitsUpTo(text, 999999, value);
    // The limit of 999999 keeps both the cast and the negation within 32 bits.
    if (r == kConfigParseOk) out = negative ? -static_cast<int32_t>(value) : static_cast<int32_t>(value);
    return r;
}

std::string IntToText(int32_t value) { return FormatInt64(value); }
std::string FormatLong(int32_t value) { return FormatInt64(value); }
std::string FormatInt64(int64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

std::string FormatFixed(int64_t value, int places, char decimal) {
    const bool negative = value < 0;
    // Subtracting in unsigned arithmetic gives the right magnitude even for the int64 minimum,
    // whose signed negation would overflow.
    const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = DigitsOf(magnitude);
    if (places < 0) places = 0;
    if (places > 0) {
        // Pads to one digit more than the places, so that a digit always stands before the mark: 5
        // with two places becomes "005" and then "0.05".
        if (static_cast<int>(digits.size()) < places + 1)
            digits.insert(0, static_cast<size_t>(places + 1) - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(places), 1, decimal);
    }
    return negative ? "-" + digits : digits;
}

std::string FormatDouble(double value, char decimal) {
    if (!std::isfinite(value)) return "0";
    const double magnitude = std::fabs(value);
    std::string whole, fraction;
    // Rounds to eight places, after which the trailing zeros go, and with them the mark if nothing
    // is left: 2.5 prints as "2.5" and 3 as "3".
    SplitRounded(magnitude, 8, whole, fraction);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string text = whole;
    if (!fraction.empty()) text += decimal + fraction;
    // A tiny negative that rounds to nothing prints as "0", not "-0".
    if (value < 0 && !AllZero(whole, fraction)) text.insert(0, 1, '-');
    return text;
}

std::string FormatDoubleFixed(double value, int places, char decimal) {
    if (!std::isfinite(value)) value = 0;
    const int n = std::clamp(places, 0, 5);
    const double magnitude = std::fabs(value);
    std::string whole, fraction;
    // Without places the value is cut, not rounded: 2.9 gives "2". With one place or more it is
    // rounded, so 2.96 with one place gives "3.0".
    if (n == 0) {
        whole = FixedText(std::floor(magnitude), 0);
    } else {
        SplitRounded(magnitude, n, whole, fraction);
    }
    std::string text = whole;
    if (n > 0) text += decimal + fraction;
    // The sign depends on the digits printed, not on the value alone: -0.4 with no places prints
    // as "0".
    if (value < 0 && !AllZero(whole, fraction)) text.insert(0, 1, '-');
    return text;
}

std::string FormatDoubleAuto(double value, char decimal) {
    if (!std::isfinite(value)) value = 0;
    const double magnitude = std::fabs(value);
    // Small magnitudes get twelve places because three would lose their digits: 0.0005 prints as
    // "0.000500000000", while 0.5 prints as "0.500".
    const int decimals = (magnitude == 0 || magnitude >= 0.1) ? 3 : 12;
    std::string text = FixedText(magnitude, decimals);
    if (value < 0) text.insert(0, 1, '-');
    return WithMark(text, decimal);
}

std::string FormatDoubleN(double value, int n, char decimal) {
    // A place count outside 1 to 15 selects the automatic form instead of being clamped.
    if (n < 1 || n >= 16) return FormatDoubleAuto(value, decimal);
    if (!std::isfinite(value)) value = 0;
    std::string text = FixedText(std::fabs(value), n);
    if (value < 0) text.insert(0, 1, '-');
    return WithMark(text, decimal);
}

std::string BoolToText(bool value) { return value ? "1" : "0"; }

std::string HexToText(uint32_t value, int width) {
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    (void)ec;
    std::string text(buffer, end);
    for (char& c : text) c = static_cast<char>(UpperByte(static_cast<unsigned char>(c)));
    // The width is a minimum and nothing is cut off: with width 4, 0x1A gives "001A" and 0x12345
    // gives "12345".
    if (width > static_cast<int>(text.size())) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

std::string BytesToHex(const uint8_t* bytes, uint16_t count, bool spaced) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    if (!bytes) return text;
    text.reserve(static_cast<size_t>(count) * (spaced ? 3 : 2));
    for (uint16_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
        // The space follows every byte, the last one included: 0A FF gives "0A FF ".
        if (spaced) text += ' ';
    }
    return text;
}

bool HexToBytes(uint8_t* buffer, size_t size, std::string_view text) {
    if (!buffer) return false;
    // Cleared before any check, so a refused text leaves zeros, and a short one leaves a zero
    // tail: "0aFF" in three bytes gives 0A FF 00.
    std::memset(buffer, 0, size);
    if (text.size() % 2 != 0) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // Stops when either side runs out; text beyond the buffer is neither stored nor checked.
    for (size_t i = 0, b = 0; i < text.size() && b < size; i += 2, ++b) {
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0) {
            // Wipes the bytes already converted, so a failure never leaves a partial value behind.
            std::memset(buffer, 0, size);
            return false;
        }
        buffer[b] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

bool TakeToken(std::string& text, std::string& out, char separator) {
    // Takes the first item off `text`, which must be a different string from `out`. An empty item
    // in front is reported with true, but nothing is reported after a final separator: "a;" yields
    // "a", then false.
    if (text.empty()) {
        out.clear();
        return false;
    }
    const size_t at = text.find(separator);
    if (at == std::string::npos) {
        out = std::move(text);
        // A moved-from string has an unspecified content, so it is emptied explicitly; the next
        // call relies on that to see the end.
        text.clear();
    } else {
        out = text.substr(0, at);
        text.erase(0, at + 1);
    }
    return true;
}

std::string TakeListItem(std::string& text, char separator) {
    std::string item;
    // The zero character selects ';'. The result of TakeToken is dropped, so an empty item and the
    // end of the list look alike; a caller tells them apart by testing `text` before the call.
    TakeToken(text, item, separator == '\0' ? ';' : separator);
    return item;
}

std::string MapName(std::string_view text, const NameRow* table, bool forward) {
    if (!table) return "";
    for (const NameRow* row = table;; ++row) {
        const char* key = forward ? row->first : row->second;
        // The table ends at the first row whose key is null or empty in the column being searched,
        // so the end can differ between the two directions.
        if (!key || !*key) break;
        if (text == key) {
            const char* other = forward ? row->second : row->first;
            return other ? other : "";
        }
    }
    // A text without a row passes through unchanged, whereas a missing table gives "".
    return std::string(text);
}

int32_t LookupCode(std::string_view name, const CodeRow* table) {
    // -1 means there is no table and -2 that the name is not in it; a row may hold any code, so
    // tables must keep clear of both.
    if (!table) return -1;
    for (const CodeRow* row = table; row->name && *row->name; ++row)
        if (name == row->name) return row->code;
    return -2;
}

void CopyToCaller(char* buffer, const char* text, int32_t size, const char* file, int line) {
    // A size of 0 or less is refused like 0: converted to an unsigned length it would let the
    // copy run past the caller's buffer.
    if (!buffer || (size <= 0 && text))
        throw C_ECR_Except(kCategoryArgument, kArgumentCopy, file, line, 0);
    if (!text) {
        if (size > 0) buffer[0] = '\0';
        return;
    }
    // The size is at least 1 here, so the subtraction cannot wrap, and one byte is kept for the
    // terminator: "abcdef" with size 4 becomes "abc".
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

void CopyToCaller(char* buffer, const std::string& text, int32_t size, const char* file, int line) {
    if (!buffer || size <= 0) throw C_ECR_Except(kCategoryArgument, kArgumentCopy, file, line, 0);
    // Copy by length: a value with a zero byte inside still ends at that byte for the host.
    const size_t length = std::min(std::strlen(text.c_str()), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

uint64_t GetBitField(const uint8_t* buffer, size_t bufferSize, uint32_t bitOffset, uint32_t width,
                     bool reverse, bool bigEndian) {
    // Only the low eight bits of the offset count, so a field starts within the first 32 bytes.
    const uint32_t offset = bitOffset & 0xFF;
    const uint32_t byte = offset / 8;
    const uint32_t shift = offset % 8;
    // Keeps shift plus width within 64 bits, so the bytes touched, at most eight, fit in one
    // number.
    if (width > 64 - shift) width = 64 - shift;
    if (!buffer || width == 0) return 0;
    const uint32_t count = (shift + width - 1) / 8 + 1;
    // A field reaching past the buffer reads as 0, which a caller cannot tell from a stored 0.
    if (byte + count > bufferSize) return 0;
    uint64_t number = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t b = buffer[byte + i];
        // Byte order decides how the bytes are joined before the shift. For 12 34 (hex) with
        // offset 4 and width 8, little-endian joins 0x3412 and gives 0x41, big-endian joins 0x1234
        // and gives 0x23.
        number |= bigEndian ? b << (8 * (count - 1 - i)) : b << (8 * i);
    }
    uint64_t value = (number >> shift) & WidthMask(width);
    return reverse ? Mirror(value, width) : value;
}

uint32_t SetBitField(uint8_t* buffer, size_t bufferSize, uint32_t bitOffset, uint32_t width,
                     uint64_t value, bool reverse, bool bigEndian) {
    if (!buffer || width == 0 || width >= 64) return 0;
    // A value too large for the field is stored as the largest one that fits, not with its high
    // bits lost: 300 in eight bits becomes 255.
    value = std::min(value, WidthMask(width));
    const uint32_t offset = bitOffset & 0xFF;
    const uint32_t byte = offset / 8;
    const uint32_t shift = offset % 8;
    if (width > 64 - shift) width = 64 - shift;
    const uint32_t count = (shift + width - 1) / 8 + 1;
    if (byte + count > bufferSize) return 0;
    value &= WidthMask(width);
    if (reverse) value = Mirror(value, width);
    // The bytes are read first so that bits outside the field survive. Writing 0xFF at offset 4,
    // width 8, into 12 34 (hex), little-endian, turns 0x3412 into 0x3FF2, stored as F2 3F.
    uint64_t number = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t b = buffer[byte + i];
        number |= bigEndian ? b << (8 * (count - 1 - i)) : b << (8 * i);
    }
    const uint64_t mask = WidthMask(width) << shift;
    number = (number & ~mask) | (value << shift);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t s = bigEndian ? 8 * (count - 1 - i) : 8 * i;
        buffer[byte + i] = static_cast<uint8_t>(number >> s);
    }
    // Returns the bits written, which can be fewer than asked for after the cut above; 0 means the
    // buffer was left alone.
    return width;
}

std::string UpperCp1250(std::string_view text) {
    std::string out(text);
    // The cast to unsigned matters: where char is signed, bytes from 0x80 up would be negative and
    // miss the table.
    for (char& c : out) c = static_cast<char>(UpperByte(static_cast<unsigned char>(c)));
    return out;
}

std::string LowerCp1250(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(LowerByte(static_cast<unsigned char>(c)));
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Case mapping never changes the length, so texts of different length cannot match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperByte(static_cast<unsigned char>(a[i])) != UpperByte(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace ecr
