// Frame decoder: any bytes from a terminal are checked, unpacked and their fields taken
// without reading outside the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pos/frame.h"
#include "pos/logs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pos;
    const auto input = std::span(data, size);
    size_t length = 0;
    (void)CheckHead(input, length);
    const ParsedFrame parsed = ParseFrame(input);
    for (bool raw : {false, true}) {
        Bytes payload = parsed.error ? Bytes(reinterpret_cast<const char*>(data), size) : parsed.payload;
        for (int i = 0; i < 4096 && !payload.empty(); ++i) {
            (void)TakeField(payload, kNameOpen, kNameClose, raw);
            (void)TakeField(payload, kValueOpen, kValueClose, raw);
        }
    }
    (void)MaskPassword(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)MaskCardNumbers(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
