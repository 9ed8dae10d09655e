// Any bytes from the line go through the frame decoder and the payload readers without harm.
#include <cstddef>
#include <cstdint>

#include "links/component/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelvox::wire::Decoder decoder;
    const size_t half = size / 2;
    decoder.Feed({data, half});
    while (decoder.Next()) {}
    decoder.Feed({data + half, size - half});
    while (auto frame = decoder.Next()) {
        kelvox::wire::Reader r(frame->payload);
        int32_t hr = 0, status = 0;
        std::string text;
        std::vector<uint8_t> blob;
        r.i32(hr);
        r.i32(status);
        r.text(text);
        r.blob(blob);
        (void)kelvox::wire::FromUtf8(text);
        (void)kelvox::wire::Encode(*frame);
    }
    // The text conversion on its own: any bytes as UTF-8, any pairs as UTF-16.
    const std::u16string wide = kelvox::wire::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    (void)kelvox::wire::ToUtf8(wide);
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    (void)kelvox::wire::ToUtf8(units);
    return 0;
}
