/*
 * Converts field values between little-endian bytes and text, and builds the typed items that
 * carry them. TextToValue and ValueToText mirror each other, choosing a form by type code and
 * sharing the scaled-decimal helpers, while Escape, Unescape and SplitPairs handle the
 * tab-separated name=value lines around them. Nothing here keeps state, and text that does not fit
 * its type comes back as an empty optional.
 */
#include "devices/session_register/values.h"

#include <charconv>
#include <cstring>

namespace emu::session {

namespace {

// Decimal text with at most `places` decimals as an integer scaled by 10^places.
std::optional<int64_t> ParseScaled(std::string_view text, int places) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    // Surplus decimals are refused, not rounded. "5." and ".5" pass, but a lone "." has no digits
    // and fails.
    if (fraction.size() > static_cast<size_t>(places) || (whole.empty() && fraction.empty())) return std::nullopt;
    int64_t value = 0;
    for (char c : whole) {
        // The bound leaves room for value * 10 + 9, so the next step cannot overflow int64_t.
        if (c < '0' || c > '9' || value > (INT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Missing decimals count as zeros: "1.5" with four places goes 1, 15, 150, 1500, 15000.
    for (int i = 0; i < places; ++i) {
        int digit = i < static_cast<int>(fraction.size()) ? fraction[i] - '0' : 0;
        if (digit < 0 || digit > 9 || value > (INT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::string FormatScaled(int64_t value, int places) {
    std::string sign = value < 0 ? "-" : "";
    // Negating as unsigned gives the right magnitude even for INT64_MIN, whose signed negation
    // would overflow.
    uint64_t magnitude = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    // Whole numbers must leave here, since the zero stripping below would turn 10 into 1.
    if (places == 0) return sign + digits;
    // Pads so that at least one digit stands before the point: 5 with four places becomes 00005,
    // then 0.0005.
    if (digits.size() <= static_cast<size_t>(places)) digits.insert(0, places + 1 - digits.size(), '0');
    std::string text = sign + digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
    while (text.back() == '0') text.pop_back();
    // The point stops the zero stripping, so 100000 with four places goes from 10.0000 to "10."
    // and ends as "10".
    if (text.back() == '.') text.pop_back();
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// The lowest byte comes first and bytes after the eighth are ignored; an empty span gives 0. Short
// values are not sign-extended.
uint64_t ReadUnsigned(std::span<const uint8_t> bytes) {
    uint64_t v = 0;
    for (size_t i = 0; i < bytes.size() && i < 8; ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return v;
}

void PutUnsigned(std::vector<uint8_t>& out, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The header is two bytes of type and two of length, low byte first, so a value must stay within
// 65535 bytes for its length to be true.
std::vector<uint8_t> MakeItem(uint8_t type, std::span<const uint8_t> value) {
    std::vector<uint8_t> out;
    PutUnsigned(out, type, 2);
    PutUnsigned(out, value.size(), 2);
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

std::vector<uint8_t> NumberItem(uint8_t type, uint64_t value) {
    // Indexed by type code, so kTypeInt64 must stay within the table. A width of 0, or a higher
    // code, yields an item with an empty value; a number too big for its width keeps only its low
    // bytes.
    static constexpr size_t kWidths[] = {8, 8, 2, 1, 2, 4, 0, 0, 8};
    std::vector<uint8_t> bytes;
    PutUnsigned(bytes, value, type <= kTypeInt64 ? kWidths[type] : 0);
    return MakeItem(type, bytes);
}

// Numeric types need `length` to equal their exact width, while text and bytes may be shorter and
// are filled with zeros.
std::optional<std::vector<uint8_t>> TextToValue(uint8_t type, uint16_t length, std::string_view text) {
    std::vector<uint8_t> out;
    switch (type) {
        case kTypeMoney:
        case kTypeQuantity:
        case kTypeInt64: {
            // Money and quantity hold ten-thousandths, so "12.5" is stored as 125000.
            auto v = ParseScaled(text, type == kTypeInt64 ? 0 : 4);
            if (!v || length != 8) return std::nullopt;
            PutUnsigned(out, static_cast<uint64_t>(*v), 8);
            return out;
        }
        case kTypePercent: {
            auto v = ParseScaled(text, 2);
            // Percent is held in hundredths: "20" becomes 2000, and 10000 is the ceiling of 100
            // percent.
            if (!v || *v < 0 || *v > 10000 || length != 2) return std::nullopt;
            PutUnsigned(out, static_cast<uint64_t>(*v), 2);
            return out;
        }
        case kTypeByte:
        case kTypeWord:
        case kTypeLong: {
            auto v = ParseScaled(text, 0);
            const size_t width = type == kTypeByte ? 1 : type == kTypeWord ? 2 : 4;
            // Any bits left after the shift mean the number is too wide: for a byte, 255 leaves 0
            // and passes, 256 leaves 1 and fails.
            if (!v || *v < 0 || length != width || (width < 8 && static_cast<uint64_t>(*v) >> (8 * width)))
                return std::nullopt;
            PutUnsigned(out, static_cast<uint64_t>(*v), width);
            return out;
        }
        case kTypeText:
            if (text.size() > length) return std::nullopt;
            out.assign(text.begin(), text.end());
            out.resize(length, 0);
            return out;
        case kTypeBytes: {
            // Two hex digits make one byte, so an odd count is refused.
            if (text.size() % 2 != 0 || text.size() / 2 > length) return std::nullopt;
            for (size_t i = 0; i < text.size(); i += 2) {
                int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out.push_back(static_cast<uint8_t>(hi * 16 + lo));
            }
            out.resize(length, 0);
            return out;
        }
        default: return std::nullopt;
    }
}

std::string ValueToText(uint8_t type, std::span<const uint8_t> value) {
    switch (type) {
        case kTypeMoney:
        case kTypeQuantity: return FormatScaled(static_cast<int64_t>(ReadUnsigned(value)), 4);
        case kTypeInt64: return FormatScaled(static_cast<int64_t>(ReadUnsigned(value)), 0);
        case kTypePercent: return FormatScaled(static_cast<int64_t>(ReadUnsigned(value)), 2);
        case kTypeByte:
        case kTypeWord:
        case kTypeLong: return std::to_string(ReadUnsigned(value));
        case kTypeText: {
            std::string text(value.begin(), value.end());
            // Cuts the zero fill; text that takes up the whole field has no zero byte and is
            // returned entire.
            return text.substr(0, text.find('\0'));
        }
        default: {
            static const char* kHex = "0123456789ABCDEF";
            std::string text;
            for (uint8_t b : value) text += {kHex[b >> 4], kHex[b & 15]};
            return text;
        }
    }
}

// An equals sign needs no escape, because SplitPairs cuts at the first one only.
std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        // Any other escaped character stands for itself, which is how a doubled backslash becomes
        // one.
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> SplitPairs(std::string_view line) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!line.empty()) {
        // Splitting comes before unescaping, so a raw tab is always a separator and an escaped one
        // stays in its value.
        size_t tab = line.find('\t');
        std::string_view piece = line.substr(0, tab);
        size_t eq = piece.find('=');
        // A piece without an equals sign is dropped. In "b=x=y" the name is b and the value x=y.
        if (eq != std::string_view::npos)
            pairs.emplace_back(std::string(piece.substr(0, eq)), Unescape(piece.substr(eq + 1)));
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    return pairs;
}

}  // namespace emu::session
