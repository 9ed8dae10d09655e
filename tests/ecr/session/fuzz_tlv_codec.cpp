// Any message from a register goes through every reader at every position without harm, and
// the writers never leave the message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ecr/session/tlv_codec.h"

// Reads one arbitrary message from many starting positions, then uses the same input as text for
// the writers. Results are thrown away, since only a crash, a hang or an access outside the
// message counts as a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ecr::TlvMessage m{};
    // Longer input is cut to the message size, and shorter input leaves zeros behind it.
    if (size > 0) std::memcpy(m.data(), data, std::min(size, m.size()));
    for (uint16_t start = 0; start < ecr::kTlvMessageSize; start = static_cast<uint16_t>(start + 97)) {
        uint16_t pos = start;
        for (int i = 0; i < 64; ++i) {
            const uint16_t before = pos;
            // The reader is picked by the type found at the position; unknown types go to the
            // general reader.
            switch (ecr::TlvPeekType(m, pos)) {
                case ecr::kTlvByte: (void)ecr::TlvGetByte(m, pos); break;
                case ecr::kTlvWord: (void)ecr::TlvGetWord(m, pos); break;
                case ecr::kTlvPercent: (void)ecr::TlvGetPercent(m, pos); break;
                case ecr::kTlvLong: (void)ecr::TlvGetLong(m, pos); break;
                case ecr::kTlvText: (void)ecr::TlvGetText(m, pos); break;
                case ecr::kTlvBytes: (void)ecr::TlvGetHex(m, pos); break;
                default: (void)ecr::TlvGetValue(m, pos, ','); break;
            }
            // A reader that refuses may leave the position alone. Reading a plain word steps past
            // the spot, and if even that does not move, the end is reached.
            if (pos == before) (void)ecr::TlvReadWord(m, pos);
            if (pos == before) break;
        }
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first two bytes choose where writing starts: FF FF is 65535, and 65535 % 1600 = 1535.
    // The position then carries over from one writer to the next.
    uint16_t pos = size > 1 ? static_cast<uint16_t>((data[0] | (data[1] << 8)) % 1600) : 0;
    for (uint16_t type = 0; type <= 9; ++type) (void)ecr::TlvPutValue(m, pos, text, type, '.');
    (void)ecr::TlvPutText(m, pos, text, static_cast<uint16_t>(size));
    (void)ecr::TlvPutHex(m, pos, text, static_cast<uint16_t>(size / 2));
    (void)ecr::TlvPutBytes(m, pos, {data, size});
    return 0;
}
