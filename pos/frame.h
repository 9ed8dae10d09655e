#pragma once
// The terminal wire frame and the field encoding inside its payload.
//
//   02 | type | N hi | N lo | light | [seq] | 0A '0'*k APP 0B 0A POS 0B 14 | payload | 03 | even | odd
//
// N is the whole frame length, light the XOR of the four head bytes, even/odd the XOR of the
// bytes at even/odd offsets up to and including ETX. Byte strings are std::string: payloads
// may hold NUL bytes and texts are Windows-1250 bytes.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace pos {

using Bytes = std::string;

constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kDc4 = 0x14;
constexpr uint8_t kNameOpen = 0x08, kNameClose = 0x09;
constexpr uint8_t kValueOpen = 0x0A, kValueClose = 0x0B;
constexpr uint8_t kUtf16Open = 0x0C, kUtf16Close = 0x0D;   // closed by 00 0D

constexpr size_t kMaxFrame = 2048;
constexpr size_t kMinFrame = 8;
constexpr size_t kHeadSize = 5;

enum PacketType : uint8_t {
    kEot = 4, kEnq = 5, kAck = 6, kErr = 14, kJob = 15, kMsg = 16, kReq = 17, kLog = 18,
    kRack = 19, kBrk = 21, kInf = 22, kComp = 23, kHead = 24, kVar = 25, kLplu = 26,
    kInd = 27, kFplu = 28, kBrk2 = 29,
};

// Link error numbers raised by the frame codec.
constexpr int kErrBadCrc = 1;        // even/odd check pair wrong
constexpr int kErrBadSize = 2;       // length out of range, or no ETX where N puts it
constexpr int kErrFrameTooLong = 4;  // a frame to send beyond kMaxFrame
constexpr int kErrBadLight = 21;     // light check wrong

// Four-character name of a packet type in the packet trace; "????" for an unknown type.
const char* TraceName(uint8_t type);

struct FrameAddress {
    std::string appNumber = "999";
    std::string posNumber = "1";
};

// Builds the frame of `payload`. `nextSequence` is called once per build pass when the frame
// carries a sequence byte (withSequence), so padded frames consume sequence numbers. A frame
// whose check pair would read as a field delimiter pair is rebuilt with one more "0" before
// the application number. Returns kErrFrameTooLong (and an empty frame) beyond kMaxFrame.
int BuildFrame(uint8_t type, std::string_view payload, const FrameAddress& address,
               bool withSequence, const std::function<uint8_t()>& nextSequence, Bytes& frame);

// Checks the five head bytes: 0, kErrBadLight, or kErrBadSize for N outside 8..2048.
// `length` receives N when the light check passed.
int CheckHead(std::span<const uint8_t> head, size_t& length);

struct ParsedFrame {
    int error = 0;            // 0, kErrBadSize, kErrBadCrc, kErrBadLight
    std::string detail;       // text that follows the error's table text
    uint8_t type = 0;
    uint8_t byte5 = 0;        // the sequence byte when the frame has one, else 0x0A
    Bytes payload;            // bytes between the address block and ETX
};

// Checks and unpacks one complete frame (head included). The address block is skipped, not
// validated; a frame without its delimiters yields an empty payload, never a read past N-3.
ParsedFrame ParseFrame(std::span<const uint8_t> frame);

// The same checks without copying: the payload points into `frame`, and the detail text of a
// damage is only written when `detail` is given.
struct FrameView {
    int error = 0;
    uint8_t type = 0;
    uint8_t byte5 = 0;
    std::string_view payload;
};
FrameView ViewFrame(std::span<const uint8_t> frame, std::string* detail = nullptr);

// Field encodings.
void AppendName(Bytes& out, std::string_view name);
void AppendValue(Bytes& out, std::string_view value);
// `utf16be` is already UTF-16 big-endian.
void AppendUtf16Value(Bytes& out, std::string_view utf16be);
// Windows-1250 text -> UTF-16 big-endian, two bytes per character.
Bytes Cp1250ToUtf16Be(std::string_view text);
bool HasHighByte(std::string_view text);

// Takes the next field off the front of `from`: bytes are dropped until the opening delimiter
// (or 0x0C) stands first; a 0x0C field opened for a value is decoded from UTF-16 (to
// Windows-1250, or kept as raw byte pairs with rawUnits). With rawUnits an 8-bit value is
// widened to pairs (00, byte). An exhausted string gives "".
Bytes TakeField(Bytes& from, uint8_t open, uint8_t close, bool rawUnits = false);
// The same into `text`, whose buffer is reused.
void TakeField(Bytes& from, uint8_t open, uint8_t close, Bytes& text, bool rawUnits = false);

// A copy of `bytes` with the password of an ENQ frame replaced by asterisks, for traces; the
// frame starts at the first STX followed by the ENQ type. Of an ENQ whose head is damaged
// or whose bytes are cut short, everything after the head is masked.
Bytes MaskPassword(std::string_view bytes);

}  // namespace pos
