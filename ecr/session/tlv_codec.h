#pragma once
// The message codec of the second family: a message is a buffer of 1500 bytes holding typed
// items end to end (type u16, length u16, value; little-endian; no count, no gaps). Writers
// append at a caller-owned position and advance it; readers take the item at the position,
// check its type (and the width of a number), and advance past it. Nothing here reads or
// writes outside the message: an item that does not fit is not written, and an item whose
// head or value would run past the end is not read (its reader's failure value).
//
// Item types: 0 and 1 signed 64-bit with four implied decimals; 2 unsigned 16-bit percent
// with two (0 to 10000); 3, 4, 5 unsigned 8, 16, 32 bits; 6 text padded with zeros to its
// length; 7 raw bytes; 8 signed 64-bit. Decimal text uses the configured decimal character
// (or "."); numbers are read and written without the process locale.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ecr {

inline constexpr size_t kTlvMessageSize = 1500;
inline constexpr uint16_t kTlvHeadSize = 4;
using TlvMessage = std::array<uint8_t, kTlvMessageSize>;

inline constexpr uint16_t kTlvFixed = 0;     // 4 implied decimals
inline constexpr uint16_t kTlvQuantity = 1;  // as type 0
inline constexpr uint16_t kTlvPercent = 2;   // 2 implied decimals, 0..10000
inline constexpr uint16_t kTlvByte = 3;
inline constexpr uint16_t kTlvWord = 4;
inline constexpr uint16_t kTlvLong = 5;
inline constexpr uint16_t kTlvText = 6;
inline constexpr uint16_t kTlvBytes = 7;
inline constexpr uint16_t kTlvInt64 = 8;
inline constexpr uint16_t kTlvHighestType = 8;
inline constexpr uint16_t kTlvPercentMax = 10000;
// The type word TlvPeekType gives when no head fits at the position.
inline constexpr uint16_t kTlvNoType = 0xFFFF;

// The width of a number type (0 for texts, bytes and unknown types).
uint16_t TlvFixedLength(uint16_t type);

// Writers: true when the item was written and the position advanced; false, nothing written
// and the position unchanged when it does not fit (position + 4 + length > 1500).
bool TlvPutHeader(TlvMessage& m, uint16_t& pos, uint16_t type, uint16_t length);
bool TlvPutByte(TlvMessage& m, uint16_t& pos, uint8_t value);
bool TlvPutWord(TlvMessage& m, uint16_t& pos, uint16_t value);
bool TlvPutLong(TlvMessage& m, uint16_t& pos, uint32_t value);
// A text item of exactly `length` bytes: zero-filled, the text copied in, cut to the length.
// A length of 0 writes nothing and gives false.
bool TlvPutText(TlvMessage& m, uint16_t& pos, std::string_view text, uint16_t length);
bool TlvPutBytes(TlvMessage& m, uint16_t& pos, std::span<const uint8_t> bytes);
// A type-7 item of `length` bytes from hexadecimal text. When the text is not hexadecimal of
// that length the item is still written, zero-filled, and the result is false.
bool TlvPutHex(TlvMessage& m, uint16_t& pos, std::string_view hex, uint16_t length);
// An item of type 0, 1, 2, 3, 4, 5 or 8 from decimal text; types 6, 7 and unknown types give
// false and write nothing. Type 2 outside 0..10000 and numbers over their limit are written
// as 0 (the driver refuses such values before it gets here).
bool TlvPutValue(TlvMessage& m, uint16_t& pos, std::string_view text, uint16_t type, char decimal);
// A bare 16-bit word without a head (the condition words of a range request).
bool TlvPutRaw16(TlvMessage& m, uint16_t& pos, uint16_t word);

// Readers. TlvPeekType does not move; the others move only on a match.
uint16_t TlvPeekType(const TlvMessage& m, uint16_t pos);
uint16_t TlvPeekLength(const TlvMessage& m, uint16_t pos);
uint16_t TlvReadWord(const TlvMessage& m, uint16_t& pos);   // 0 without moving at the end
uint8_t TlvGetByte(const TlvMessage& m, uint16_t& pos);
uint16_t TlvGetWord(const TlvMessage& m, uint16_t& pos);
uint16_t TlvGetPercent(const TlvMessage& m, uint16_t& pos);
uint32_t TlvGetLong(const TlvMessage& m, uint16_t& pos);
std::string TlvGetText(const TlvMessage& m, uint16_t& pos);
// The value of a type-7 item: a pointer into the message and its length; null on a mismatch.
const uint8_t* TlvGetBytes(const TlvMessage& m, uint16_t& pos, uint16_t& length);
std::string TlvGetHex(const TlvMessage& m, uint16_t& pos);
// Types 0 and 1 with four decimals (length not 8: "0" with two decimals, no move), type 2
// with two, 3 to 5 unsigned, 8 signed; texts, bytes and unknown types: "" without moving.
std::string TlvGetValue(const TlvMessage& m, uint16_t& pos, char decimal);

}  // namespace ecr
