// Any text through the number parsers: no crash, and whatever they accept writes back to
// text that reads as the same number.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (char mark : {'.', ','}) {
        if (auto value = platform::ParseDouble(text, mark)) {
            if (*value != *value) __builtin_trap();  // the parser takes no "nan"
            auto again = platform::ParseDouble(platform::FormatShortest(*value, mark), mark);
            if (!again || *again != *value) __builtin_trap();
            platform::FormatFixed(*value, static_cast<int>(size % 20), mark);
        }
    }
    if (auto value = platform::ParseInt(text)) {
        if (platform::ParseInt(platform::FormatInt(*value)) != value) __builtin_trap();
    }
    return 0;
}
