// Any bytes from the line go through the decoder and the payload readers without harm.
#include <cstddef>
#include <cstdint>

#include "links/varlek/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    varlek::Decoder decoder;
    size_t half = size / 2;
    decoder.Feed({data, half});
    while (decoder.Next()) {}
    decoder.Feed({data + half, size - half});
    while (auto frame = decoder.Next()) {
        varlek::Reader r(frame->payload);
        uint32_t a = 0;
        uint16_t b = 0;
        std::span<const uint8_t> rest;
        r.u32(a);
        r.u16(b);
        r.bytes(b, rest);
        (void)varlek::Encode(*frame);
    }
    (void)decoder.TakeSkippedText();
    return 0;
}
