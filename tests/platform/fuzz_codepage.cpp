// Any bytes through both directions of the code page: what was Windows-1250 must come back
// unchanged, and converting a conversion again must change nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string utf8 = platform::Cp1250ToUtf8(bytes);
    if (platform::Utf8ToCp1250(utf8) != bytes) __builtin_trap();

    // Read as UTF-8 (malformed parts become '?'), the result is plain Windows-1250 and
    // round-trips from then on.
    const std::string once = platform::Utf8ToCp1250(bytes);
    if (once.size() > bytes.size()) __builtin_trap();
    if (platform::Utf8ToCp1250(platform::Cp1250ToUtf8(once)) != once) __builtin_trap();
    return 0;
}
