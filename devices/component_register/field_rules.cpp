/*
 * Decides which values a table field may take, and checks and builds one-bit BMP images.
 * FieldValueAllowed finds the field in kRules and applies that row's rule; a field without a row
 * only has its length limited. IsOneBitBitmap and BlankBitmap share one layout: 54 bytes of
 * headers, two palette entries of four bytes, then rows padded to four bytes. The functions keep
 * no state between calls.
 */
#include "devices/component_register/field_rules.h"

#include <cstring>

#include "devices/component_register/amounts.h"

namespace emu::component {

namespace {

// Digits is a string, so leading zeros count towards its length, whereas Integer is compared as a
// number. Name differs from Text in taking its limit from the caller instead of the table.
enum class Rule { Decimal, Integer, Digits, Choice, Text, Name };

struct FieldRule {
    const char* field;
    Rule rule;
    int64_t low, high;     // Decimal: places and -; Integer: range; Digits, Text: most characters
    const char* choices;   // Choice: "|"-separated
};

// The first row with the field's name decides, so a second row for the same field would have no
// effect.
constexpr FieldRule kRules[] = {
    {"plu_price", Rule::Decimal, 2, 0, nullptr},
    {"plu_name", Rule::Name, 0, 0, nullptr},
    {"plu_barcode", Rule::Digits, 13, 0, nullptr},
    {"plu_taxrate", Rule::Integer, 1, 7, nullptr},
    {"plu_dpt", Rule::Integer, 0, 99, nullptr},
    {"plu_unit", Rule::Integer, 0, 99, nullptr},
    {"plu_link", Rule::Integer, 0, 2000, nullptr},
    {"plu_otherprice", Rule::Integer, 0, 1, nullptr},
    {"plu_stock", Rule::Decimal, 3, 0, nullptr},
    {"plu_quantity", Rule::Decimal, 3, 0, nullptr},
    {"plu_amount", Rule::Decimal, 2, 0, nullptr},
    {"dpt_name", Rule::Name, 0, 0, nullptr},
    {"taxgroup_rate", Rule::Decimal, 2, 0, nullptr},
    {"taxgroup_type", Rule::Choice, 0, 0, "VAT|TAXFREE|INVOICE"},
    {"operator_name", Rule::Text, 24, 0, nullptr},
    {"operator_pswd", Rule::Digits, 8, 0, nullptr},
    {"measureunit_name", Rule::Text, 8, 0, nullptr},
    {"percdisclimit", Rule::Decimal, 2, 0, nullptr},
    {"percdiscrate", Rule::Decimal, 2, 0, nullptr},
    {"percsurchlimit", Rule::Decimal, 2, 0, nullptr},
    {"percsurchrate", Rule::Decimal, 2, 0, nullptr},
    {"currency_name", Rule::Text, 8, 0, nullptr},
    {"currency_rate", Rule::Decimal, 6, 0, nullptr},
    {"currency_scale", Rule::Integer, 0, 9, nullptr},
    {"cash_roundplace", Rule::Integer, 0, 2, nullptr},
    {"cash_roundtype", Rule::Choice, 0, 0, "UPFROM5|UP|DOWN|QUARTER|EIGHT"},
    {"dev_type", Rule::Integer, 0, 2, nullptr},
    {"graphlogo_print", Rule::Integer, 0, 1, nullptr},
    {"journal_autoexport", Rule::Integer, 0, 1, nullptr},
    {"translog_store", Rule::Integer, 0, 1, nullptr},
    {"translog_autoexport", Rule::Integer, 0, 1, nullptr},
};

constexpr int64_t kLongestText = 64;

// Compares whole entries, with case: "UP" does not match "UPFROM5" but does match the entry after
// it. The last entry has no bar behind it and is compared up to the end of the list.
bool InChoices(const std::string& value, const char* choices) {
    std::string list = choices;
    size_t start = 0;
    for (;;) {
        const auto bar = list.find('|', start);
        if (list.compare(start, bar == std::string::npos ? std::string::npos : bar - start, value) == 0) return true;
        if (bar == std::string::npos) return false;
        start = bar + 1;
    }
}

// Characters, not bytes: the line carries UTF-8.
int64_t CharacterCount(const std::string& text) {
    int64_t count = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such as C3
    // A9 counts once.
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

// Little-endian, as BMP stores its numbers. The caller makes sure that four bytes exist at `at`;
// the top byte is widened to unsigned before the shift so it cannot run into a sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool FieldValueAllowed(const std::string& field, const std::string& value, int nameLength) {
    for (const auto& r : kRules) {
        if (field != r.field) continue;
        // Empty is accepted for numbers too and must be settled before they are parsed; a choice
        // has to name one of its entries.
        if (value.empty()) return r.rule != Rule::Choice;
        int64_t number = 0;
        switch (r.rule) {
            case Rule::Decimal: return ParseAmount(value, static_cast<int>(r.low), number) && number >= 0;
            // For plu_taxrate, with range 1 to 7, "7" passes and "8" does not; zero places are
            // allowed for the number.
            case Rule::Integer: return ParseAmount(value, 0, number) && number >= r.low && number <= r.high;
            case Rule::Digits:
                return static_cast<int64_t>(value.size()) <= r.low &&
                       value.find_first_not_of("0123456789") == std::string::npos;
            case Rule::Choice: return InChoices(value, r.choices);
            case Rule::Text: return CharacterCount(value) <= r.low;
            case Rule::Name: return CharacterCount(value) <= nameLength;
        }
    }
    return CharacterCount(value) <= kLongestText;
}

bool IsOneBitBitmap(const std::vector<uint8_t>& b) {
    constexpr size_t kHeaders = 14 + 40;
    // Has to come first: with at least 62 bytes present, the fixed header offsets read below, up
    // to byte 29, are all inside the buffer.
    if (b.size() < kHeaders + 8 || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t fileSize = U32(b, 2), dataOffset = U32(b, 10), infoSize = U32(b, 14);
    const int32_t width = static_cast<int32_t>(U32(b, 18));
    int32_t height = static_cast<int32_t>(U32(b, 22));
    const uint16_t planes = static_cast<uint16_t>(b[26] | (b[27] << 8)), bits = static_cast<uint16_t>(b[28] | (b[29] << 8));
    if (height < 0) height = -height;
    if (fileSize != b.size() || infoSize < 40 || planes != 1 || bits != 1) return false;
    if (width < 1 || width > 1024 || height < 1 || height > 1024) return false;
    // One bit per pixel, rounded up to whole 32-bit words: a width of 33 takes two words, so 8
    // bytes a row.
    const uint64_t row = ((static_cast<uint64_t>(width) + 31) / 32) * 4;
    // The offset is compared with the size before the subtraction, which is unsigned and would
    // wrap to a huge number otherwise.
    return dataOffset >= kHeaders && dataOffset <= b.size() && b.size() - dataOffset >= row * static_cast<uint64_t>(height);
}

// Width and height must be positive; up to 1024 each, the result also passes IsOneBitBitmap.
std::vector<uint8_t> BlankBitmap(int width, int height) {
    const uint32_t row = ((static_cast<uint32_t>(width) + 31) / 32) * 4;
    const uint32_t offset = 14 + 40 + 8;
    // The zero fill already supplies the header fields not set below, among them "no compression",
    // and the black first palette entry.
    std::vector<uint8_t> b(offset + row * static_cast<uint32_t>(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, static_cast<uint32_t>(b.size()));
    PutU32(b, 10, offset);
    PutU32(b, 14, 40);
    PutU32(b, 18, static_cast<uint32_t>(width));
    PutU32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 1;
    PutU32(b, 34, row * static_cast<uint32_t>(height));
    // Palette: black, white; the blank logo is all white.
    b[54 + 4] = b[54 + 5] = b[54 + 6] = 0xFF;
    // Each set bit selects palette entry 1, the white one; padding bits are set along with the
    // pixels.
    std::memset(b.data() + offset, 0xFF, row * static_cast<uint32_t>(height));
    return b;
}

}  // namespace emu::component
