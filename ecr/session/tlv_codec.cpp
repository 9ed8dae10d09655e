/*
 * Packs typed items into a fixed-size message and takes them out again, with the caller's position
 * as the only cursor; no state is kept between calls. Number writers go through PutNumber, which
 * lays down the head and then the value, while item readers have Match check type, bounds and
 * width before the value is touched. A reader that fails leaves the position where it was, so the
 * caller can peek at the type and try another reader.
 */
#include "ecr/session/tlv_codec.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "ecr/frame/conversions.h"

namespace ecr {

namespace {

// No bounds check here: callers must have made sure that at + 1 is still inside the message.
uint16_t Le16(const TlvMessage& m, size_t at) { return static_cast<uint16_t>(m[at] | (m[at + 1] << 8)); }

void Put16(TlvMessage& m, size_t at, uint16_t v) {
    m[at] = static_cast<uint8_t>(v & 0xFF);
    m[at + 1] = static_cast<uint8_t>(v >> 8);
}

uint64_t LeN(const TlvMessage& m, size_t at, size_t n) {
    uint64_t v = 0;
    // The byte is widened before the shift, because shifting a 32-bit int by 32 or more is
    // undefined and type 0, 1 and 8 values need shifts up to 56.
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(m[at + i]) << (8 * i);
    return v;
}

void PutN(TlvMessage& m, size_t at, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) m[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Summed as size_t so that a large position or length cannot wrap at 16 bits. At position 1490 a
// value of 6 bytes ends exactly at 1500 and fits; one of 7 does not.
bool Fits(uint16_t pos, size_t length) { return size_t(pos) + kTlvHeadSize + length <= kTlvMessageSize; }

// The value's offset when an item of the type (and, for numbers, its width) stands at `pos`
// and lies wholly inside the message.
bool Match(const TlvMessage& m, uint16_t pos, uint16_t type, uint16_t& length) {
    // The head must fit before its type and length words are read; the length found there is then
    // checked by Fits before anyone uses it.
    if (size_t(pos) + kTlvHeadSize > kTlvMessageSize) return false;
    if (Le16(m, pos) != type) return false;
    length = Le16(m, pos + 2);
    if (!Fits(pos, length)) return false;
    uint16_t fixed = TlvFixedLength(type);
    // A width of 0 marks a type of free length, so texts and bytes pass with whatever length their
    // head gives.
    return fixed == 0 || length == fixed;
}

bool PutNumber(TlvMessage& m, uint16_t& pos, uint16_t type, uint64_t value) {
    uint16_t width = TlvFixedLength(type);
    // The header call checks room for head and value together, so the value write below needs no
    // check of its own.
    if (!TlvPutHeader(m, pos, type, width)) return false;
    PutN(m, pos, value, width);
    pos = static_cast<uint16_t>(pos + width);
    return true;
}

uint64_t GetNumber(const TlvMessage& m, uint16_t& pos, uint16_t type) {
    uint16_t length = 0;
    // A mismatch gives 0, the same as a stored zero; only the unmoved position tells them apart.
    if (!Match(m, pos, type, length)) return 0;
    uint64_t v = LeN(m, pos + kTlvHeadSize, length);
    pos = static_cast<uint16_t>(pos + kTlvHeadSize + length);
    return v;
}

}  // namespace

uint16_t TlvFixedLength(uint16_t type) {
    // Indexed by type number, so a new type needs its entry here and a higher kTlvHighestType
    // together.
    static constexpr uint16_t kLengths[] = {8, 8, 2, 1, 2, 4, 0, 0, 8};
    return type <= kTlvHighestType ? kLengths[type] : 0;
}

// Room is required for the value too, but the position moves past the head only; the caller must
// write `length` bytes there and advance over them.
bool TlvPutHeader(TlvMessage& m, uint16_t& pos, uint16_t type, uint16_t length) {
    if (!Fits(pos, length)) return false;
    Put16(m, pos, type);
    Put16(m, pos + 2u, length);
    pos = static_cast<uint16_t>(pos + kTlvHeadSize);
    return true;
}

bool TlvPutByte(TlvMessage& m, uint16_t& pos, uint8_t value) { return PutNumber(m, pos, kTlvByte, value); }
bool TlvPutWord(TlvMessage& m, uint16_t& pos, uint16_t value) { return PutNumber(m, pos, kTlvWord, value); }
bool TlvPutLong(TlvMessage& m, uint16_t& pos, uint32_t value) { return PutNumber(m, pos, kTlvLong, value); }

bool TlvPutText(TlvMessage& m, uint16_t& pos, std::string_view text, uint16_t length) {
    if (length == 0 || !Fits(pos, length)) return false;
    // The header advances this copy, and the caller's position is set once the whole item is in
    // place. "ABC" with length 5 becomes three letters and two zeros, moving the position by 9.
    uint16_t at = pos;
    TlvPutHeader(m, at, kTlvText, length);
    std::memset(m.data() + at, 0, length);
    if (!text.empty()) std::memcpy(m.data() + at, text.data(), std::min<size_t>(text.size(), length));
    pos = static_cast<uint16_t>(at + length);
    return true;
}

bool TlvPutBytes(TlvMessage& m, uint16_t& pos, std::span<const uint8_t> bytes) {
    // The size test keeps the cast to the 16-bit length word exact. An empty span is valid and
    // writes a head alone.
    if (bytes.size() > 0xFFFF || !Fits(pos, bytes.size())) return false;
    uint16_t at = pos;
    TlvPutHeader(m, at, kTlvBytes, static_cast<uint16_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(m.data() + at, bytes.data(), bytes.size());
    pos = static_cast<uint16_t>(at + bytes.size());
    return true;
}

bool TlvPutHex(TlvMessage& m, uint16_t& pos, std::string_view hex, uint16_t length) {
    if (!Fits(pos, length)) return false;
    uint16_t at = pos;
    TlvPutHeader(m, at, kTlvBytes, length);
    // HexToBytes zero-fills the value first and leaves it zero on a bad text.
    bool ok = hex.size() == size_t(length) * 2 && HexToBytes(m.data() + at, length, hex);
    if (!ok) std::memset(m.data() + at, 0, length);
    // The position moves even for a bad text, so a false result with a moved position means a
    // zeroed item, and one with an unmoved position means no room.
    pos = static_cast<uint16_t>(at + length);
    return ok;
}

bool TlvPutValue(TlvMessage& m, uint16_t& pos, std::string_view text, uint16_t type, char decimal) {
    switch (type) {
        case kTlvFixed:
        case kTlvQuantity: return PutNumber(m, pos, type, static_cast<uint64_t>(ParseFixed64(text, 4, decimal)));
        case kTlvPercent: {
            int64_t v = ParseFixed64(text, 2, decimal);
            // The range is tested while the value is still signed, so a negative becomes 0 instead
            // of wrapping into a large 16-bit number. 10000 is kept, 10001 is written as 0.
            return PutNumber(m, pos, type, v < 0 || v > kTlvPercentMax ? 0 : static_cast<uint64_t>(v));
        }
        case kTlvByte: return PutNumber(m, pos, type, ToU8(text, 255));
        case kTlvWord: return PutNumber(m, pos, type, ToU16(text, 65535));
        case kTlvLong: return PutNumber(m, pos, type, ToU32(text, 4294967295u));
        case kTlvInt64:
            return PutNumber(m, pos, type, ToInt64(text, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
        default: return false;
    }
}

bool TlvPutRaw16(TlvMessage& m, uint16_t& pos, uint16_t word) {
    // Only two bytes are needed, so a raw word can still go in at 1498, where no item fits.
    if (size_t(pos) + 2 > kTlvMessageSize) return false;
    Put16(m, pos, word);
    pos = static_cast<uint16_t>(pos + 2);
    return true;
}

uint16_t TlvPeekType(const TlvMessage& m, uint16_t pos) {
    return size_t(pos) + 2 <= kTlvMessageSize ? Le16(m, pos) : kTlvNoType;
}

uint16_t TlvPeekLength(const TlvMessage& m, uint16_t pos) {
    // 0 stands both for a head that does not fit and for an item with an empty value.
    return size_t(pos) + kTlvHeadSize <= kTlvMessageSize ? Le16(m, pos + 2u) : 0;
}

uint16_t TlvReadWord(const TlvMessage& m, uint16_t& pos) {
    if (size_t(pos) + 2 > kTlvMessageSize) return 0;
    uint16_t v = Le16(m, pos);
    pos = static_cast<uint16_t>(pos + 2);
    return v;
}

// The narrowing cast loses nothing, since Match has already required the width of this type.
uint8_t TlvGetByte(const TlvMessage& m, uint16_t& pos) { return static_cast<uint8_t>(GetNumber(m, pos, kTlvByte)); }
uint16_t TlvGetWord(const TlvMessage& m, uint16_t& pos) { return static_cast<uint16_t>(GetNumber(m, pos, kTlvWord)); }
uint16_t TlvGetPercent(const TlvMessage& m, uint16_t& pos) {
    return static_cast<uint16_t>(GetNumber(m, pos, kTlvPercent));
}
uint32_t TlvGetLong(const TlvMessage& m, uint16_t& pos) { return static_cast<uint32_t>(GetNumber(m, pos, kTlvLong)); }

std::string TlvGetText(const TlvMessage& m, uint16_t& pos) {
    uint16_t length = 0;
    if (!Match(m, pos, kTlvText, length)) return {};
    const char* value = reinterpret_cast<const char*>(m.data() + pos + kTlvHeadSize);
    // strnlen stops at the first padding zero, or at `length` when the text fills its value and
    // has no terminator.
    std::string text(value, strnlen(value, length));
    // Advances over the padded length, not the length of the returned string, to land on the next
    // item.
    pos = static_cast<uint16_t>(pos + kTlvHeadSize + length);
    return text;
}

const uint8_t* TlvGetBytes(const TlvMessage& m, uint16_t& pos, uint16_t& length) {
    uint16_t n = 0;
    // On a mismatch `length` is left untouched, so callers test the pointer first. An empty item
    // gives a non-null pointer with length 0.
    if (!Match(m, pos, kTlvBytes, n)) return nullptr;
    const uint8_t* value = m.data() + pos + kTlvHeadSize;
    length = n;
    pos = static_cast<uint16_t>(pos + kTlvHeadSize + n);
    return value;
}

std::string TlvGetHex(const TlvMessage& m, uint16_t& pos) {
    uint16_t length = 0;
    const uint8_t* bytes = TlvGetBytes(m, pos, length);
    return bytes ? BytesToHex(bytes, length, false) : std::string();
}

std::string TlvGetValue(const TlvMessage& m, uint16_t& pos, char decimal) {
    // The type found in the message chooses the format. Each number case runs Match itself before
    // GetNumber, whose 0 on failure would otherwise print as a real value.
    const uint16_t type = TlvPeekType(m, pos);
    switch (type) {
        case kTlvFixed:
        case kTlvQuantity: {
            uint16_t length = 0;
            if (!Match(m, pos, type, length)) return FormatFixed(0, 2, decimal);
            return FormatFixed(static_cast<int64_t>(GetNumber(m, pos, type)), 4, decimal);
        }
        case kTlvPercent: {
            uint16_t length = 0;
            if (!Match(m, pos, type, length)) return {};
            return FormatFixed(static_cast<int64_t>(GetNumber(m, pos, type)), 2, decimal);
        }
        case kTlvByte:
        case kTlvWord:
        case kTlvLong:
        case kTlvInt64: {
            uint16_t length = 0;
            if (!Match(m, pos, type, length)) return {};
            uint64_t v = GetNumber(m, pos, type);
            // Types 3 to 5 were zero-extended, so they stay positive: a byte of 255 prints 255.
            // Type 8 fills all 64 bits, so eight 0xFF bytes print -1.
            return FormatInt64(static_cast<int64_t>(v));
        }
        default: return {};
    }
}

}  // namespace ecr
