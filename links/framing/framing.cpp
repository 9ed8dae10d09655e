/*
 * Packs and unpacks checksummed frames whose sync bytes, version and body limit come from a
 * Format. Encode makes the bytes to send; received bytes go into Decoder::Feed, and Next is called
 * until it returns nothing. Reader then takes the numbers out of a body. Bytes skipped between
 * frames can be kept as text for the caller.
 */
#include "links/framing/framing.h"

#include <algorithm>

namespace framing {

// Works bit by bit from the highest, so each byte enters at the top of the register. Empty input
// gives 0xFFFF.
uint16_t Crc16(std::span<const uint8_t> bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        crc ^= static_cast<uint16_t>(b) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

std::vector<uint8_t> Encode(const Format& format, uint8_t flags, uint8_t seq, uint8_t kind,
                            std::span<const uint8_t> body) {
    // The length field has 16 bits, so maxBody must not exceed 65535. A body of 300 bytes is
    // written as 2C 01 and makes a frame of 310 bytes.
    size_t length = std::min(body.size(), format.maxBody);
    std::vector<uint8_t> out(kHeaderSize + length + kTrailerSize);
    const uint8_t header[kHeaderSize] = {format.sync0, format.sync1, format.version, flags, seq, kind,
                                         static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
    std::copy(std::begin(header), std::end(header), out.begin());
    std::copy(body.begin(), body.begin() + static_cast<long>(length), out.begin() + kHeaderSize);
    uint16_t crc = Crc16(std::span<const uint8_t>(out).subspan(2, kHeaderSize - 2 + length));
    out[kHeaderSize + length] = crc & 0xFF;
    out[kHeaderSize + length + 1] = crc >> 8;
    return out;
}

void Decoder::Feed(std::span<const uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<RawFrame> Decoder::Next() {
    for (;;) {
        // Find a sync pair; what stands before it is not ours.
        size_t start = 0;
        // A first sync byte at the end of the buffer is kept, since its partner may still be on
        // the way.
        while (start < buffer_.size() &&
               !(buffer_[start] == format_.sync0 && (start + 1 == buffer_.size() || buffer_[start + 1] == format_.sync1)))
            ++start;
        if (start > 0) {
            if (keepSkipped_ > 0) {
                skipped_.append(buffer_.begin(), buffer_.begin() + static_cast<long>(start));
                // Only the newest bytes are kept, so steady noise cannot make the text grow
                // without limit.
                if (skipped_.size() > keepSkipped_) skipped_.erase(0, skipped_.size() - keepSkipped_);
            }
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(start));
        }
        if (buffer_.size() < kHeaderSize) return std::nullopt;
        size_t length = Le16(buffer_, 6);
        // Judged from the header alone, so a false sync pair does not make the decoder wait for a
        // body that never comes.
        if (buffer_[2] != format_.version || length > format_.maxBody) {
            ++damaged_;
            buffer_.erase(buffer_.begin());
            continue;
        }
        size_t total = kHeaderSize + length + kTrailerSize;
        if (buffer_.size() < total) return std::nullopt;
        // For a body of 300 bytes this covers 306 bytes, from the version at offset 2 to the end
        // of the body.
        uint16_t crc = Crc16(std::span<const uint8_t>(buffer_).subspan(2, kHeaderSize - 2 + length));
        if (crc != Le16(buffer_, total - 2)) {
            ++damaged_;
            buffer_.erase(buffer_.begin());
            continue;
        }
        RawFrame frame;
        frame.flags = buffer_[3];
        frame.seq = buffer_[4];
        frame.kind = buffer_[5];
        frame.body.assign(buffer_.begin() + kHeaderSize, buffer_.begin() + static_cast<long>(total - kTrailerSize));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(total));
        return frame;
    }
}

// The swap hands over the text and leaves the store empty, so no byte is returned twice.
std::string Decoder::TakeSkippedText() {
    std::string text;
    text.swap(skipped_);
    return text;
}

// The damaged count survives, so a caller comparing it with an earlier value can go on doing so.
void Decoder::Reset() {
    buffer_.clear();
    skipped_.clear();
}

bool Reader::u8(uint8_t& v) {
    if (remaining() < 1) return false;
    v = bytes_[pos_++];
    return true;
}

bool Reader::u16(uint16_t& v) {
    if (remaining() < 2) return false;
    v = Le16(bytes_, pos_);
    pos_ += 2;
    return true;
}

// Two 16-bit halves, low one first: 78 56 34 12 gives 0x5678 and 0x1234, together 0x12345678.
bool Reader::u32(uint32_t& v) {
    if (remaining() < 4) return false;
    v = Le16(bytes_, pos_) | (static_cast<uint32_t>(Le16(bytes_, pos_ + 2)) << 16);
    pos_ += 4;
    return true;
}

bool Reader::i32(int32_t& v) {
    uint32_t u = 0;
    if (!u32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
}

// Hands out a view, not a copy, so it is valid only as long as the bytes the reader was made from.
bool Reader::bytes(size_t n, std::span<const uint8_t>& out) {
    if (remaining() < n) return false;
    out = bytes_.subspan(pos_, n);
    pos_ += n;
    return true;
}

}  // namespace framing
