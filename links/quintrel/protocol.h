#pragma once
// The wire protocol between our session library (host side) and a second-family register
// (device side). docs/quintrel.md describes it; this header is its single definition.
//
// Frame: 51 E7 | version | flags | seq | op | length (u16 LE) | body | CRC-16 (u16 LE)
// The CRC (CCITT, polynomial 0x1021, start 0xFFFF) covers version .. body. Bit 7 of the flags
// says the frame comes from the device. A request carries the operation number (the session
// library's ordinal) and a sequence number; the answer repeats both (op | 0x80). The device
// answers a request equal to the previous one (sequence number, operation and body) with its
// previous answer without acting again, so the host may resend whenever an answer is lost or
// damaged. A log-in carries a session number the host draws anew for it, so the first request
// of another host process never equals the request before it. While the device acts on a
// request it says so with working frames, and the host waits as long as they come (up to
// kMostWorkingMs).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "links/framing/framing.h"

namespace quintrel {

constexpr uint8_t kSync0 = 0x51, kSync1 = 0xE7;
constexpr uint8_t kVersion = 2;   // 2: working frames, session number in log-ins
constexpr uint8_t kFromDevice = 0x80;
using framing::kHeaderSize;
using framing::kTrailerSize;
// Every buffer the register library hands over is a message of 1500 bytes; a body holds at
// most one such message plus the fixed arguments of its operation.
constexpr size_t kMessageSize = 1500;
constexpr size_t kMaxBody = kMessageSize + 100;
constexpr size_t kMaxFrame = kHeaderSize + kMaxBody + kTrailerSize;
constexpr framing::Format kFormat{kSync0, kSync1, kVersion, kMaxBody};
// A device that acts on a request sends a working frame at once and then at least this often
// until its answer goes out; a host waits for the answer as long as they come, but never
// longer than kMostWorkingMs after the request's first sending.
constexpr int kWorkingIntervalMs = 250;
constexpr int kMostWorkingMs = 30000;

// Operation numbers: the ordinals of the session library's functions. Open (1) and Close (2)
// only act on the local port and never reach the wire.
enum Op : uint8_t {
    kOpOpen = 1,
    kOpClose = 2,
    kOpLogin = 4,           // address u32, protocol text [20], device name [20], session u32 -> session u32
    kOpLogout = 5,          // address
    kOpOpenTable = 6,       // address, table u16, text [20], text [10]  -> text [20], text [10]
    kOpCloseTable = 7,      // address
    kOpClearTable = 8,      // address
    kOpRequestRange = 9,    // address, count u8, conditions (field u16, operator u16, item)
    kOpStartTransfer = 10,  // address, count i32, block 4 x u32      -> count i32, block 4 x u32
    kOpSetWriteFields = 12, // address, n u16, n x (field u16, type u16, length u16)
    kOpDeleteRecord = 15,   // address, key item
    kOpPutRecord = 16,      // address, record message (its own length word first)
    kOpSetReadFields = 18,  // address, n u16, n x field u16
    kOpReadFirst = 19,      // address, count i32, block 4 x u32 -> count i32, block, n u16, message
    kOpReadNext = 21,       // as ReadFirst
    kOpOpenJob = 26,        // address, job u16
    kOpCloseJob = 27,       // address
    kOpRequest = 28,        // address, code u16, items
    kOpPoll = 29,           // address                             -> progress u32
    kOpFetch = 30,          // address                             -> count i32, n u16, answer
    kOpReadObject = 32,     // address, object id u16              -> n u16, item
    kOpWriteObject = 33,    // address, object id u16, item
    kOpWorking = 0x7E,      // device: still acting on the request with this sequence number (no body)
    kOpNak = 0x7F,          // device: the last request arrived damaged; the host resends
};

// Display name of an operation for traces ("?" when unknown).
const char* OpName(uint8_t op);

// Every answer body starts with this head: session u8 (0 a session exists, 1 the register
// has no session for that address), device code i32, reply word i32; the operation's outputs
// follow.
constexpr size_t kAnswerHeadSize = 9;
constexpr uint8_t kSessionOk = 0;
constexpr uint8_t kNoSession = 1;
constexpr int32_t kReplyAccepted = 100;

// Progress values of a poll.
constexpr uint32_t kProgressQueued = 1;
constexpr uint32_t kProgressRunning = 2;
constexpr uint32_t kProgressReady = 3;

// Field widths of log-in and open-table.
constexpr size_t kLoginTextSize = 20;
constexpr size_t kTableText1Size = 20;
constexpr size_t kTableText2Size = 10;

struct Frame {
    uint8_t flags = 0;
    uint8_t seq = 0;
    uint8_t op = 0;
    std::vector<uint8_t> body;
    bool fromDevice() const { return (flags & kFromDevice) != 0; }
};

using framing::Crc16;
// Whole frame bytes; bodies longer than kMaxBody are cut (callers never build them).
std::vector<uint8_t> Encode(const Frame& frame);

// Collects bytes and hands out complete, checked frames (framing::Decoder in this protocol's
// format).
class Decoder {
public:
    void Feed(std::span<const uint8_t> bytes) { raw_.Feed(bytes); }
    std::optional<Frame> Next();
    size_t Damaged() const { return raw_.Damaged(); }
    void Reset() { raw_.Reset(); }

private:
    framing::Decoder raw_{kFormat};
};

using framing::Reader;
using framing::Writer;

// Typed items of a message: type u16, length u16, value (little-endian), laid end to end.
constexpr uint16_t kHighestItemType = 8;
constexpr size_t kItemHeadSize = 4;

struct Item {
    uint16_t type = 0;
    std::span<const uint8_t> value;
    size_t size() const { return kItemHeadSize + value.size(); }
};

// The width of a number item of that type; 0 for texts and bytes (any length).
size_t FixedItemLength(uint16_t type);
// The item at `pos`, when its head and its whole value lie inside `buffer`, its type is known
// and a number has its width; nothing otherwise.
std::optional<Item> ReadItem(std::span<const uint8_t> buffer, size_t pos);
// Bytes used by the items at the start of a message: items are taken up to the first that
// ReadItem refuses (an all-zero head of a cleared rest, an unknown type, a number of the
// wrong width, or a value that runs past the buffer).
size_t ItemRunLength(std::span<const uint8_t> buffer);
// The number of whole items laid end to end from the start of `buffer` (as ItemRunLength).
int32_t CountItems(std::span<const uint8_t> buffer);
void AppendItem(std::vector<uint8_t>& out, uint16_t type, std::span<const uint8_t> value);

// One condition of a range request: field number, operator (1 at most, 2 at least, 3 not
// equal), and the value as an item.
struct Condition {
    uint16_t field = 0;
    uint16_t op = 0;
    Item value;
};
constexpr uint16_t kCondAtMost = 1;
constexpr uint16_t kCondAtLeast = 2;
constexpr uint16_t kCondNotEqual = 3;
constexpr size_t kMaxConditions = 16;

// Parses `count` conditions from the start of `buffer`; the bytes they take go to `length`.
bool ParseConditions(std::span<const uint8_t> buffer, uint8_t count, std::vector<Condition>& out, size_t& length);

// One field of a write field list.
struct FieldSpec {
    uint16_t field = 0;
    uint16_t type = 0;
    uint16_t length = 0;
};
constexpr size_t kMaxFields = 250;   // a write list of triples fills at most 1500 bytes

// Record message: message length u16, record length u16, field count u16, then records.
constexpr size_t kRecordMessageHead = 6;
// Each record: transfer word u32 (written records), end mark u16, then the values.
constexpr size_t kRecordHead = 6;

// Library statuses (what every session library call returns).
enum Status : int32_t {
    kStatusOk = 0,
    kStatusNoAnswer = 1,      // the register did not answer, resendings included
    kStatusNotOpen = 2,       // the line is not open
    kStatusNoSession = 3,     // the register answered that it has no session for the address
    kStatusPortFailed = 4,    // the port cannot be opened
    kStatusDamaged = 5,       // answers kept arriving damaged
    kStatusRequestTimeout = 6,  // a request did not finish in time
    kStatusBadArguments = 7,  // a null buffer or a buffer whose content is inconsistent
    kStatusBadAnswer = 8,     // the answer does not fit its operation or the caller's buffer
    kStatusLineLost = 9,      // the port failed while sending or receiving
};

}  // namespace quintrel
