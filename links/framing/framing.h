#pragma once
// The frame both our serial-line libraries put on the wire (the serial-link library to
// first-family registers, the session library to second-family registers); each library names
// its own sync pair, version and body limit, so a frame of one is never taken for the other's.
//
// Frame: sync0 sync1 | version | flags | seq | kind | length (u16 LE) | body | CRC-16 (u16 LE)
// The CRC (CCITT, polynomial 0x1021, start 0xFFFF) covers version .. body.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace framing {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 2;

struct Format {
    uint8_t sync0;
    uint8_t sync1;
    uint8_t version;
    size_t maxBody;
    size_t maxFrame() const { return kHeaderSize + maxBody + kTrailerSize; }
};

struct RawFrame {
    uint8_t flags = 0;
    uint8_t seq = 0;
    uint8_t kind = 0;
    std::vector<uint8_t> body;
};

uint16_t Crc16(std::span<const uint8_t> bytes);
// Whole frame bytes; a body longer than the format's limit is cut (callers never build one).
std::vector<uint8_t> Encode(const Format& format, uint8_t flags, uint8_t seq, uint8_t kind,
                            std::span<const uint8_t> body);

// Collects bytes and hands out complete, checked frames. Bytes before a sync pair are skipped
// (line noise, modem chatter); a damaged frame is dropped and counted, and the search resumes
// one byte after its start, so a real frame hidden behind noise is still found. The buffer
// never holds more than one frame's worth of bytes beyond what has been taken.
class Decoder {
public:
    // keepSkipped: how many of the latest skipped bytes to keep for TakeSkippedText (0: none).
    explicit Decoder(const Format& format, size_t keepSkipped = 0) : format_(format), keepSkipped_(keepSkipped) {}
    void Feed(std::span<const uint8_t> bytes);
    std::optional<RawFrame> Next();
    size_t Damaged() const { return damaged_; }
    // Bytes skipped outside frames since the last call (e.g. modem answers), then forgotten.
    std::string TakeSkippedText();
    void Reset();

private:
    Format format_;
    size_t keepSkipped_;
    std::vector<uint8_t> buffer_;
    std::string skipped_;
    size_t damaged_ = 0;
};

// Little-endian body building and reading; the reader never reads past the end.
class Writer {
public:
    Writer& u8(uint8_t v) { bytes_.push_back(v); return *this; }
    Writer& u16(uint16_t v) { u8(v & 0xFF); return u8(v >> 8); }
    Writer& u32(uint32_t v) { u16(v & 0xFFFF); return u16(v >> 16); }
    Writer& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Writer& bytes(std::span<const uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); return *this; }
    size_t size() const { return bytes_.size(); }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool u8(uint8_t& v);
    bool u16(uint16_t& v);
    bool u32(uint32_t& v);
    bool i32(int32_t& v);
    bool bytes(size_t n, std::span<const uint8_t>& out);
    std::span<const uint8_t> rest() const { return bytes_.subspan(pos_); }
    size_t remaining() const { return bytes_.size() - pos_; }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

// The little-endian 16-bit number at `at` (the caller checks the bounds).
inline uint16_t Le16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace framing
