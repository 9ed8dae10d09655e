/*
 * Builds and reads the frames of the line protocol and the items inside their payloads, and
 * converts text between UTF-16 and the UTF-8 used on the line. Going out, a Writer collects the
 * items, its bytes become a Frame's payload, and Encode adds header and checksum. Coming in, bytes
 * go through Decoder::Feed, Next is called until it returns nothing, and a Reader takes the
 * payload apart in the order it was written. Both directions share one CRC routine and the
 * little-endian byte order.
 */
#include "links/component/wire.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace kelvox::wire {

namespace {

struct MethodRow {
    uint8_t number;
    const char* name;
};

// MethodName and MethodByName both search this table, so a method number without a row has no name
// and cannot be found by number either.
constexpr MethodRow kMethods[] = {
    {kConnect, "Connect"},
    {kDisconnect, "Disconnect"},
    {kAbort, "Abort"},
    {kQuery, "Query"},
    {kCheckTable, "CheckTable"},
    {kOpenTable, "OpenTable"},
    {kSetTableParam, "SetTableParam"},
    {kCloseDocument, "CloseDocument"},
    {kClearTable, "ClearTable"},
    {kSelectFields, "SelectFields"},
    {kDeleteRecords, "DeleteRecords"},
    {kCommitRanges, "CommitRanges"},
    {kAddRange, "AddRange"},
    {kGetFirstValue, "GetFirstValue"},
    {kGetNextValue, "GetNextValue"},
    {kGetValue, "GetValue"},
    {kSetValue, "SetValue"},
    {kExecuteMakeReport, "ExecuteMakeReport"},
    {kGetGraphicLogo, "GetGraphicLogo"},
    {kPutGraphicLogo, "PutGraphicLogo"},
    {kOpenReceipt, "OpenReceipt"},
    {kSendCommand, "SendCommand"},
    {kReadRaw, "ReadRaw"},
    {kWorking, "Working"},
};

// Each entry is the effect of one byte on the CRC, worked out bit by bit from the lowest. Entry
// 128 shifts right seven times to 1, and the eighth step then gives 0xEDB88320.
std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// The caller guarantees four readable bytes. The casts come before the shifts so that a high byte
// of 0x80 or more is not shifted into the sign of an int.
uint32_t ReadU32(const uint8_t* p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The size of the character picks one to four bytes, each later byte carrying six bits. U+010D
// becomes C4 8D: 0x10D >> 6 is 4, and the low six bits are 0x0D. The caller passes only valid
// characters, as ToUtf8 does by replacing lone surrogates first.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

const char* MethodName(uint8_t method) {
    for (const auto& row : kMethods)
        if (row.number == method) return row.name;
    return "";
}

// A leading digit makes the whole text a decimal number, so "14" gives 14 while "14x" gives -1.
// Anything else is compared with the names, and an empty text matches none.
int MethodByName(const std::string& name) {
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
        char* end = nullptr;
        const long n = std::strtol(name.c_str(), &end, 10);
        // The range test matters because the cast keeps only the low eight bits: 300 would become
        // 44, a known method, and is refused only by n <= 255.
        if (*end == '\0' && *MethodName(static_cast<uint8_t>(n)) && n >= 0 && n <= 255) return static_cast<int>(n);
        return -1;
    }
    for (const auto& row : kMethods) {
        const std::string candidate = row.name;
        // Equal lengths are required first, so the loop below can index both strings with one
        // counter.
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) == std::tolower(static_cast<unsigned char>(candidate[i]));
        if (same) return row.number;
    }
    return -1;
}

// The table is built on the first call and then reused. Empty input gives 0, and the ASCII digits
// 123456789 give 0xCBF43926.
uint32_t Crc32(std::span<const uint8_t> bytes) {
    static const std::array<uint32_t, 256> table = MakeCrcTable();
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> Encode(const Frame& frame) {
    // Even a frame without payload has 15 bytes, so an empty result can only mean refusal.
    if (frame.payload.size() > kMaxPayload) return {};
    const uint32_t length = static_cast<uint32_t>(frame.payload.size());
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + length + kTrailerSize);
    // The header in wire order, low bytes first: a payload of 300 bytes is written as length 2C 01
    // 00 00.
    out.insert(out.end(), {kSync0, kSync1, kVersion, frame.flags, static_cast<uint8_t>(frame.seq & 0xFF),
                           static_cast<uint8_t>(frame.seq >> 8), frame.method,
                           static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>((length >> 8) & 0xFF),
                           static_cast<uint8_t>((length >> 16) & 0xFF), static_cast<uint8_t>(length >> 24)});
    out.insert(out.end(), frame.payload.begin(), frame.payload.end());
    // Taken after the payload is in place and before the trailer is added, because it runs to the
    // end of the buffer. The two sync bytes are left out, as Decoder::Next expects.
    const uint32_t crc = Crc32(std::span<const uint8_t>(out).subspan(2));
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(crc >> shift));
    return out;
}

void Decoder::Feed(std::span<const uint8_t> bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }

// Looks for one frame at the front of the buffer and removes it when it is whole. Returning
// nothing means more bytes are needed; what has arrived stays for the next Feed. Several frames
// may wait in the buffer, so callers repeat the call.
std::optional<Frame> Decoder::Next() {
    for (;;) {
        size_t start = 0;
        // A first sync byte at the very end counts as a possible start, since its partner may come
        // with the next Feed. Testing for the end first also keeps the look at the following byte
        // inside the buffer.
        while (start < buffer_.size() &&
               !(buffer_[start] == kSync0 && (start + 1 == buffer_.size() || buffer_[start + 1] == kSync1)))
            ++start;
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(start));
        if (buffer_.size() < kHeaderSize) return std::nullopt;
        // The length follows two sync bytes, version, flags, two sequence bytes and method, hence
        // offset 7.
        const uint32_t length = ReadU32(&buffer_[7]);
        // Checked before waiting for the payload; otherwise a false sync pair with a huge length
        // would hold up the real frames behind it.
        if (buffer_[2] != kVersion || length > kMaxPayload) {
            ++damaged_;
            buffer_.erase(buffer_.begin());
            continue;
        }
        const size_t total = kHeaderSize + length + kTrailerSize;
        if (buffer_.size() < total) return std::nullopt;
        const uint32_t crc = Crc32(std::span<const uint8_t>(buffer_).subspan(2, kHeaderSize - 2 + length));
        if (crc != ReadU32(&buffer_[total - kTrailerSize])) {
            ++damaged_;
            // Dropping a single byte keeps the loop moving and leaves any frame that begins inside
            // the damaged one to be found.
            buffer_.erase(buffer_.begin());
            continue;
        }
        Frame frame;
        frame.flags = buffer_[3];
        frame.seq = static_cast<uint16_t>(buffer_[4] | (buffer_[5] << 8));
        frame.method = buffer_[6];
        frame.payload.assign(buffer_.begin() + kHeaderSize, buffer_.begin() + static_cast<long>(kHeaderSize + length));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(total));
        return frame;
    }
}

// Forgets a partly received frame, but the count of damaged frames runs on.
void Decoder::Reset() { buffer_.clear(); }

// Lowest byte first: 0x12345678 is stored as 78 56 34 12.
Writer& Writer::u32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
    return *this;
}

Writer& Writer::i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }

// The length counts UTF-8 bytes, not characters.
Writer& Writer::text(const std::string& utf8) {
    u32(static_cast<uint32_t>(utf8.size()));
    bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
    return *this;
}

Writer& Writer::blob(std::span<const uint8_t> bytes) {
    u32(static_cast<uint32_t>(bytes.size()));
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// On failure neither the value nor the position changes.
bool Reader::u32(uint32_t& v) {
    if (remaining() < 4) return false;
    v = ReadU32(bytes_.data() + pos_);
    pos_ += 4;
    return true;
}

bool Reader::i32(int32_t& v) {
    uint32_t u = 0;
    if (!u32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
}

// The length is compared with what remains before anything is copied. If it is too large, the
// position already stands behind the length, so the item cannot be read again from its start.
bool Reader::text(std::string& out) {
    uint32_t length = 0;
    if (!u32(length) || length > remaining()) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return true;
}

bool Reader::blob(std::vector<uint8_t>& out) {
    uint32_t length = 0;
    if (!u32(length) || length > remaining()) return false;
    out.assign(bytes_.begin() + static_cast<long>(pos_), bytes_.begin() + static_cast<long>(pos_ + length));
    pos_ += length;
    return true;
}

// A high surrogate followed by a low one is joined into one character; a half without its partner
// becomes U+FFFD.
std::string ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // second half is then stepped over.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Decodes one character per round and checks it fully before writing it. A bad sequence costs one
// U+FFFD and one byte, so C4 41 gives U+FFFD and then "A", and the valid letter is not lost.
std::u16string FromUtf8(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        // The top bits of the lead byte tell how many bytes follow. A stray continuation byte or a
        // lead of F8 and above fits no pattern and is replaced at once.
        if (lead < 0x80) c = lead;
        else if ((lead & 0xE0) == 0xC0) { c = lead & 0x1F; extra = 1; }
        else if ((lead & 0xF0) == 0xE0) { c = lead & 0x0F; extra = 2; }
        else if ((lead & 0xF8) == 0xF0) { c = lead & 0x07; extra = 3; }
        else { out += static_cast<char16_t>(kReplacement); ++i; continue; }
        bool good = true;
        for (int k = 1; k <= extra && good; ++k) {
            if (i + static_cast<size_t>(k) >= text.size()) { good = false; break; }
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) { good = false; break; }
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not characters.
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // C0 80, for instance, decodes to 0, which is below the 0x80 that a two-byte form must
        // reach, so it is refused.
        if (!good || c < kSmallest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            out += static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (c >= 0x10000) {
            // Splits the character into two ten-bit halves: 0x1F600 leaves 0xF600, which gives
            // D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace kelvox::wire
