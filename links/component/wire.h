#pragma once
// The line protocol between our communication component (host side) and a component-family
// register (device side). docs/component.md describes it; this header is its one definition.
//
// Frame: C7 7C | version | flags | seq (u16 LE) | method | length (u32 LE) | payload | CRC-32 (u32 LE)
// The CRC (IEEE 802.3, reflected, polynomial 0xEDB88320) covers version .. payload. Bit 7 of
// the flags marks an answer from the register. The method byte is the position of the
// component method the request carries (comm_lib.h); an answer repeats method and sequence
// number. A register answers a request that repeats the previous sequence number and bytes
// with its previous answer and does not act again, so the host may resend after a lost or
// damaged answer. While the register acts on a request it says so with working frames, and
// the host waits as long as they come (up to kMostWorkingMs).
//
// Payload items: i32 (4 bytes LE), text (u32 length + UTF-8 bytes), bytes (u32 length + raw).
// Every answer starts with two i32: the call's HRESULT and the status.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvox::wire {

inline constexpr uint8_t kSync0 = 0xC7, kSync1 = 0x7C;
inline constexpr uint8_t kVersion = 2;   // 2: working frames
inline constexpr uint8_t kFromRegister = 0x80;
inline constexpr size_t kHeaderSize = 11;
inline constexpr size_t kTrailerSize = 4;
inline constexpr size_t kMaxPayload = 65536;
inline constexpr size_t kMaxFrame = kHeaderSize + kMaxPayload + kTrailerSize;
// Logo files and raw journal chunks travel whole inside one payload; leave room for the rest.
inline constexpr size_t kMaxBlob = 60000;
// A register that acts on a request sends a working frame at once and then at least this
// often until its answer goes out; the host waits for the answer as long as they come, but
// never longer than kMostWorkingMs after the request's first sending.
inline constexpr int kWorkingIntervalMs = 250;
inline constexpr int kMostWorkingMs = 30000;

// Method numbers: the positions of the component's methods; 100 and up are the line's own.
enum Method : uint8_t {
    kConnect = 14,            // i32 first, i32 second, i32 model, text language, text protocol, text decimal
    kDisconnect = 15,
    kAbort = 16,
    kQuery = 18,              // text path -> text answer
    kCheckTable = 19,         // text table -> status 1 exists, 0 not
    kOpenTable = 20,          // text table
    kSetTableParam = 21,      // text name, text value
    kCloseDocument = 22,
    kClearTable = 24,         // text table
    kSelectFields = 27,       // text names (tab-separated)
    kDeleteRecords = 28,      // text first, text last, i32 flag
    kCommitRanges = 29,       // -> status: last record number
    kAddRange = 30,           // text from, text to, i32 sell report
    kGetFirstValue = 31,      // -> text key, text record
    kGetNextValue = 32,       // -> text key, text record
    kGetValue = 33,           // text key -> text record
    kSetValue = 34,           // text key, text values (tab-separated)
    kExecuteMakeReport = 38,  // text report, text parameters, text, text
    kGetGraphicLogo = 40,     // text table -> bytes file
    kPutGraphicLogo = 41,     // text table, bytes file
    kOpenReceipt = 44,        // text mode, text document
    kSendCommand = 46,        // text code, text parameters (tab-separated)
    kReadRaw = 100,           // i32 offset, i32 most -> i32 total, bytes: the open table's raw journal
    kWorking = 101,           // from the register, no payload: still acting on the request of this number
};

// The method's name as the component's interface spells it ("" for an unknown number).
const char* MethodName(uint8_t method);
// The number of a name (case-insensitive) or of a decimal number; -1 when unknown.
int MethodByName(const std::string& name);

struct Frame {
    uint8_t flags = 0;
    uint16_t seq = 0;
    uint8_t method = 0;
    std::vector<uint8_t> payload;
    bool fromRegister() const { return (flags & kFromRegister) != 0; }
};

uint32_t Crc32(std::span<const uint8_t> bytes);
// The whole frame; a payload longer than kMaxPayload is refused with an empty result.
std::vector<uint8_t> Encode(const Frame& frame);

// Collects bytes and hands out complete, checked frames. Bytes outside frames are skipped; a
// damaged frame is dropped and counted and the search resumes one byte after its start, so a
// real frame behind noise is still found. The buffer never holds more than one frame's worth
// of bytes beyond what has been fed in one call.
class Decoder {
public:
    void Feed(std::span<const uint8_t> bytes);
    std::optional<Frame> Next();
    size_t Damaged() const { return damaged_; }
    // Bytes held that do not make a whole frame yet (an answer on its way).
    size_t Buffered() const { return buffer_.size(); }
    void Reset();

private:
    std::vector<uint8_t> buffer_;
    size_t damaged_ = 0;
};

// Payload building; texts and blobs carry their length.
class Writer {
public:
    Writer& i32(int32_t v);
    Writer& text(const std::string& utf8);
    Writer& blob(std::span<const uint8_t> bytes);
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    Writer& u32(uint32_t v);
    std::vector<uint8_t> bytes_;
};

// Payload reading; never reads past the end, every item checks its length.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool i32(int32_t& v);
    bool text(std::string& out);
    bool blob(std::vector<uint8_t>& out);
    size_t remaining() const { return bytes_.size() - pos_; }

private:
    bool u32(uint32_t& v);
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

// UTF-16 code units <-> UTF-8 for the line; unpaired surrogates and malformed UTF-8 become
// U+FFFD, so every text crosses.
std::string ToUtf8(const std::u16string& text);
std::u16string FromUtf8(const std::string& text);

}  // namespace kelvox::wire
