#include "ecr/component/component_text.h"

#include "platform/codepage.h"

namespace ecr {

kelvox::Bstr TextToBstr(std::string_view text) {
    kelvox::Bstr out;
    out.reserve(text.size());
    // Every Windows-1250 character lies in the basic plane: one code unit each.
    for (unsigned char byte : text) out += static_cast<char16_t>(platform::Cp1250ToUnicode(byte));
    return out;
}

std::string BstrToText(const kelvox::Bstr& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;   // a character beyond the basic plane has no Windows-1250 byte
            out += '?';
            continue;
        }
        const int byte = platform::UnicodeToCp1250(unit);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

std::string ComTextToString(const kelvox::Bstr& text) { return BstrToText(text); }

}  // namespace ecr
