/*
 * Translates between this protocol's Frame and the framing layer, which does the byte work under
 * kFormat; decoded payloads are moved, not copied.
 */
#include "links/varlek/protocol.h"

namespace varlek {

std::vector<uint8_t> Encode(const Frame& frame) {
    return framing::Encode(kFormat, frame.flags, frame.seq, frame.type, frame.payload);
}

std::optional<Frame> Decoder::Next() {
    auto raw = raw_.Next();
    if (!raw) return std::nullopt;
    return Frame{raw->flags, raw->seq, raw->kind, std::move(raw->body)};
}

}  // namespace varlek
