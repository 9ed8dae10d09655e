#include "links/varlek/protocol.h"

#include <algorithm>

namespace varlek {

namespace {
constexpr size_t kMaxSkipped = 4096;  // text outside frames kept for the modem dialogue
}  // namespace

uint16_t Crc16(std::span<const uint8_t> bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        crc ^= static_cast<uint16_t>(b) << 8;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

std::vector<uint8_t> Encode(const Frame& frame) {
    size_t length = std::min(frame.payload.size(), kMaxPayload);
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + length + kTrailerSize);
    out.insert(out.end(), {kSync0, kSync1, kVersion, frame.flags, frame.seq, frame.type,
                           static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)});
    out.insert(out.end(), frame.payload.begin(), frame.payload.begin() + static_cast<long>(length));
    uint16_t crc = Crc16(std::span<const uint8_t>(out).subspan(2));
    out.push_back(crc & 0xFF);
    out.push_back(crc >> 8);
    return out;
}

void Decoder::Feed(std::span<const uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<Frame> Decoder::Next() {
    for (;;) {
        // Find a sync pair; what stands before it is not ours.
        size_t start = 0;
        while (start < buffer_.size() &&
               !(buffer_[start] == kSync0 && (start + 1 == buffer_.size() || buffer_[start + 1] == kSync1)))
            ++start;
        if (start > 0) {
            skipped_.append(buffer_.begin(), buffer_.begin() + static_cast<long>(start));
            if (skipped_.size() > kMaxSkipped) skipped_.erase(0, skipped_.size() - kMaxSkipped);
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(start));
        }
        if (buffer_.size() < kHeaderSize) return std::nullopt;
        size_t length = buffer_[6] | (static_cast<size_t>(buffer_[7]) << 8);
        if (buffer_[2] != kVersion || length > kMaxPayload) {
            ++damaged_;
            buffer_.erase(buffer_.begin());
            continue;
        }
        size_t total = kHeaderSize + length + kTrailerSize;
        if (buffer_.size() < total) return std::nullopt;
        uint16_t crc = Crc16(std::span<const uint8_t>(buffer_).subspan(2, kHeaderSize - 2 + length));
        uint16_t sent = buffer_[total - 2] | (buffer_[total - 1] << 8);
        if (crc != sent) {
            ++damaged_;
            buffer_.erase(buffer_.begin());
            continue;
        }
        Frame frame;
        frame.flags = buffer_[3];
        frame.seq = buffer_[4];
        frame.type = buffer_[5];
        frame.payload.assign(buffer_.begin() + kHeaderSize, buffer_.begin() + static_cast<long>(kHeaderSize + length));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(total));
        return frame;
    }
}

std::string Decoder::TakeSkippedText() {
    std::string text;
    text.swap(skipped_);
    return text;
}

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
    v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
}

bool Reader::u32(uint32_t& v) {
    uint16_t lo = 0, hi = 0;
    if (remaining() < 4) return false;
    u16(lo);
    u16(hi);
    v = lo | (static_cast<uint32_t>(hi) << 16);
    return true;
}

bool Reader::bytes(size_t n, std::span<const uint8_t>& out) {
    if (remaining() < n) return false;
    out = bytes_.subspan(pos_, n);
    pos_ += n;
    return true;
}

}  // namespace varlek
