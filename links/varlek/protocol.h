#pragma once
// The wire protocol between our serial-link library (host side) and a first-family register
// (device side). docs/varlek.md describes it; this header is its single definition.
//
// Frame: A5 5A | version | flags | seq | type | length (u16 LE) | payload | CRC-16 (u16 LE)
// The CRC (CCITT, polynomial 0x1021, start 0xFFFF) covers version .. payload. Bit 7 of the
// flags says the frame comes from the device, so a looped-back request is never taken for an
// answer. Every request carries a sequence number that its answer repeats; the device answers
// a request equal to the previous one (sequence number, type and payload) with its previous
// answer without acting again, so the host may resend whenever an answer is lost or damaged.
// A greeting (init, ident) carries a session number the host draws anew for each greeting, so
// the first request of another host process, or a new greeting, never equals the request
// before it. While the device acts on a request it says so with working frames, and the host
// waits as long as they come (up to kMostWorkingMs).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "links/framing/framing.h"
#include "links/varlek/varlek.h"

namespace varlek {

constexpr uint8_t kSync0 = 0xA5, kSync1 = 0x5A;
constexpr uint8_t kVersion = 2;   // 2: working frames, session number in greetings
constexpr uint8_t kFromDevice = 0x80;
using framing::kHeaderSize;
using framing::kTrailerSize;
constexpr size_t kMaxPayload = 8192;
constexpr size_t kMaxFrame = kHeaderSize + kMaxPayload + kTrailerSize;
constexpr framing::Format kFormat{kSync0, kSync1, kVersion, kMaxPayload};
// Data bytes a host asks for, or sends, in one chunk; small enough that one frame at 9600 Bd
// takes about a second, so progress and abort keep working between polls.
constexpr size_t kChunkBytes = 1024;
// A device that acts on a request sends a working frame at once and then at least this often
// until its answer goes out; a host waits for the answer as long as they come, but never
// longer than kMostWorkingMs after the request's first sending.
constexpr int kWorkingIntervalMs = 250;
constexpr int kMostWorkingMs = 30000;

enum MessageType : uint8_t {
    // host -> device
    kInit = 0x01,          // ecr number u32, model code u16, variant u8, session u32
    kIdent = 0x02,         // ecr number u32, variant u8, session u32 (auto-detection)
    kWriteOpen = 0x10,     // code u8, first u32, count u32, record size u16
    kWriteChunk = 0x11,    // record index u32, record count u16, records
    kWriteClose = 0x12,    // (nothing)
    kReadOpen = 0x20,      // code u8, first u32, count u32
    kJournalOpen = 0x21,   // code u8
    kReadChunk = 0x22,     // offset u32, at most u16 bytes
    kReadClose = 0x23,     // (nothing)
    kAbort = 0x30,         // (nothing); not answered
    // device -> host
    kInitReply = 0x81,     // result u8, model code u16, session u32 (the greeting's)
    kIdentReply = 0x82,    // model code u16, ecr number u32, session u32 (the greeting's)
    kWorking = 0x84,       // (nothing): still acting on the request with this sequence number
    kOpenReply = 0x90,     // result u8, device status u16, total bytes u32 (reads)
    kChunkReply = 0x91,    // record index u32, record count u16, status characters, device status u16
    kDataReply = 0x92,     // offset u32, bytes
    kCloseReply = 0x93,    // result u8, device status u16, final status u8
    kNak = 0xFF,           // the device could not read a request (bad check sum); no payload
};

struct Frame {
    uint8_t flags = 0;
    uint8_t seq = 0;
    uint8_t type = 0;
    std::vector<uint8_t> payload;
    bool fromDevice() const { return (flags & kFromDevice) != 0; }
};

using framing::Crc16;
// Whole frame bytes; payloads longer than kMaxPayload are cut (callers never build them).
std::vector<uint8_t> Encode(const Frame& frame);

// Collects bytes and hands out complete, checked frames (framing::Decoder in this protocol's
// format). Skipped bytes are kept: outside a frame the line carries the modem's answers.
class Decoder {
public:
    void Feed(std::span<const uint8_t> bytes) { raw_.Feed(bytes); }
    std::optional<Frame> Next();
    size_t Damaged() const { return raw_.Damaged(); }
    // Bytes skipped outside frames since the last call (e.g. modem answers), then forgotten.
    std::string TakeSkippedText() { return raw_.TakeSkippedText(); }
    void Reset() { raw_.Reset(); }

private:
    static constexpr size_t kMaxSkipped = 4096;  // text outside frames kept for the modem dialogue
    framing::Decoder raw_{kFormat, kMaxSkipped};
};

using framing::Reader;
using framing::Writer;

// Results a device puts into open and close replies, and the link library's
// "LastErrorCode" values: the numbers of VarlekError (varlek.h), under the protocol's names.
enum LinkError : int32_t {
    kOk = kVarlekErrorNone,
    kNoAnswer = kVarlekErrorNoAnswer,
    kLineLost = kVarlekErrorLineLost,
    kRecordRefused = kVarlekErrorRecordRefused,
    kBadRecordSize = kVarlekErrorBadRecordSize,
    kBadCommand = kVarlekErrorBadCommand,
    kNoData = kVarlekErrorNoData,
    kWrongCharacters = kVarlekErrorWrongCharacters,
    kNumberRefused = kVarlekErrorNumberRefused,
    kModelRefused = kVarlekErrorModelRefused,
    kAborted = kVarlekErrorAborted,
    kDoesNotFit = kVarlekErrorDoesNotFit,
    kFileError = kVarlekErrorFile,
};

// Final statuses of a job, as the poll returns them: the numbers of VarlekStatus (varlek.h).
enum PollStatus : int32_t {
    kStatusDone = kVarlekStatusDone,
    kStatusRunning = kVarlekStatusRunning,
    kStatusAborted = kVarlekStatusAborted,
    kStatusNoAnswer = kVarlekStatusNoAnswer,
    kStatusProtocol = kVarlekStatusDamaged,
    kStatusRefused = kVarlekStatusRefused,
    kStatusTooLarge = kVarlekStatusTooLarge,
    kStatusPort = kVarlekStatusPort,
    kStatusWarning = kVarlekStatusWarning,
    kStatusBusy = kVarlekStatusBusy,
    kStatusLineLost = kVarlekStatusLineLost,
};

// Answers of a device's greeting reply (kInitReply).
enum InitAnswer : uint8_t {
    kInitAccepted = 0,
    kInitNumberRefused = 1,
    kInitModelRefused = 2,
};

}  // namespace varlek
