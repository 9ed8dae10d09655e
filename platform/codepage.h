#pragma once
// Windows-1250 <-> UTF-8 by our own table. The five bytes that Windows-1250 leaves
// undefined (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1 controls U+0081.. so every byte
// round-trips.
#include <string>
#include <string_view>

#include "platform/api.h"

namespace platform {

PLATFORM_API std::string Cp1250ToUtf8(std::string_view bytes);
// Characters without a Windows-1250 byte become `replacement`; malformed UTF-8 sequences too.
PLATFORM_API std::string Utf8ToCp1250(std::string_view utf8, char replacement = '?');
// The Unicode code point of one Windows-1250 byte.
PLATFORM_API char32_t Cp1250ToUnicode(unsigned char byte);
// The Windows-1250 byte of a code point, or -1 when it has none.
PLATFORM_API int UnicodeToCp1250(char32_t codePoint);

}  // namespace platform
