/*
 * Packs and unpacks little-endian integers, bit fields, digits, text and doubles in a fixed
 * 8192-byte record, and moves byte runs through a separately sized block. To decode a run, bytes
 * enter Wide by Append or WriteAt, the position is set back, CopyFromWide brings one record into
 * Pole, and the getters read it. Wide's writes and reads share one position, so skipping that
 * reset would continue after the last byte written. Integer and double accessors throw on a bad
 * range, whereas text, digit and bit accessors quietly ignore or clip it.
 */
#include "ecr/serial/pole.h"

#include <algorithm>
#include <cstring>

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/exceptions.h"

namespace ecr {

namespace {

constexpr const char* kPoleName = "Pole";

// A range error of a field primitive: category 5 for writes, 6 for reads, with the line the
// field kind is known by and the offending span.
[[noreturn]] void RangeError(int category, int line, int span) {
    throw C_ECR_Except(category, category, kPoleName, line, span);
}

}  // namespace

// ---- Wide ------------------------------------------------------------------------------------

void Wide::SetSize(uint32_t n) {
    // A block of the same size is reused and only zeroed. Capacity drops to 0 before the
    // allocation, so if that throws the object is left consistently empty.
    if (n != capacity_ || !data_) {
        data_.reset();
        capacity_ = 0;
        if (n > 0) {
            data_ = std::make_unique<uint8_t[]>(n);
            capacity_ = n;
        }
    }
    Clear();
}

void Wide::Clear() {
    if (data_) std::memset(data_.get(), 0, capacity_);
    position_ = 0;
    count_ = 0;
}

void Wide::Free() {
    data_.reset();
    capacity_ = 0;
    position_ = 0;
    count_ = 0;
}

uint32_t Wide::Append(const uint8_t* source, uint32_t length) {
    if (!data_ || position_ >= capacity_ || !source) return 0;
    // With capacity 100 and position 90, a request for 20 bytes copies 10 and returns 10. count_
    // goes up by one per transfer, however many bytes were cut.
    length = std::min(length, capacity_ - position_);
    std::memcpy(data_.get() + position_, source, length);
    ++count_;
    position_ += length;
    return length;
}

uint32_t Wide::WriteAt(const uint8_t* source, uint32_t offset, uint32_t length) {
    if (!data_ || offset >= capacity_ || !source) return 0;
    length = std::min(length, capacity_ - offset);
    std::memcpy(data_.get() + offset, source, length);
    // The position moves to the end of this piece, even when that is behind earlier data, so a
    // following Append overwrites from there.
    position_ = offset + length;
    ++count_;
    return length;
}

uint32_t Wide::Read(uint8_t* destination, uint32_t length) {
    if (!data_ || position_ >= capacity_ || !destination) return 0;
    length = std::min(length, capacity_ - position_);
    std::memcpy(destination, data_.get() + position_, length);
    ++count_;
    position_ += length;
    return length;
}

// ---- Pole ------------------------------------------------------------------------------------

void Pole::Clear() {
    std::memset(data_, 0, sizeof data_);
    // Records still waiting in Wide are lost here, so Pole cannot be cleared between two
    // CopyFromWide calls of one run.
    wide_.Free();
}

void Pole::PutInt(int from, int to, int64_t value) {
    // The unsigned cast turns a negative difference into a huge number, so one comparison refuses
    // both a reversed range and one longer than nine bytes.
    if (static_cast<unsigned>(to - from) >= 9u || !Inside(from, to)) RangeError(5, 119, to - from);
    for (int i = from; i <= to; ++i) {
        // The lowest byte goes first: 0x1234 into bytes 10 to 11 stores 0x34, then 0x12. High
        // bytes that do not fit the range are dropped without an error.
        const int shift = (i - from) * 8;
        // Beyond the eighth byte only the sign is left.
        data_[i] = shift < 64 ? static_cast<uint8_t>(static_cast<uint64_t>(value) >> shift)
                              : static_cast<uint8_t>(value < 0 ? 0xFF : 0x00);
    }
}

int Pole::PutText(int offset, std::string_view text, int length) {
    if (offset < 0 || offset >= kSize) return 0;
    // Length 0 means "as long as the text", so an empty text then writes nothing and returns 0.
    if (length == 0) {
        if (text.size() > 65535) return -1;
        length = static_cast<int>(text.size());
    }
    if (length < 0) return 0;
    length = std::min(length, kSize - offset);
    const size_t taken = std::min(text.size(), static_cast<size_t>(length));
    std::memcpy(data_ + offset, text.data(), taken);
    // The rest of the field is zeroed so that no older text shows through. A text that fills the
    // field gets no terminating zero; GetText stops at the range's end instead.
    std::memset(data_ + offset + taken, 0, static_cast<size_t>(length) - taken);
    return length;
}

void Pole::PutTextRange(int from, int to, std::string_view text) {
    if (!Inside(from, to)) return;
    // Inside guarantees a length of at least 1, so PutText's special meaning of 0 cannot arise
    // here.
    PutText(from, text, to - from + 1);
}

void Pole::PutBcd(int from, int to, std::string_view digits) {
    if (!Inside(from, to)) return;
    // Zeroed before the digits are checked, so a text with too many digits or a foreign character
    // leaves a field of zeros, not the old number.
    std::memset(data_ + from, 0, static_cast<size_t>(to - from + 1));
    size_t start = 0;
    while (start < digits.size() && (digits[start] == ' ' || digits[start] == '0')) ++start;
    std::string_view rest = digits.substr(start);
    const size_t places = static_cast<size_t>(to - from + 1) * 2;
    if (rest.size() > places) return;
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) return;
    // Two digits share a byte, the higher place in the upper half: "00123" in two bytes loses its
    // leading zeros, is padded to "0123" and is stored as 0x01 0x23.
    const std::string padded = std::string(places - rest.size(), '0') + std::string(rest);
    for (size_t i = 0; i < places; i += 2)
        data_[from + static_cast<int>(i / 2)] = static_cast<uint8_t>(((padded[i] - '0') << 4) | (padded[i + 1] - '0'));
}

void Pole::SetBit(int offset, int bit, bool on) {
    if (offset < 0 || offset >= kSize || bit < 0 || bit > 7) return;
    if (on) data_[offset] = static_cast<uint8_t>(data_[offset] | (1u << bit));
    else data_[offset] = static_cast<uint8_t>(data_[offset] & ~(1u << bit));
}

void Pole::SetBitFromText(int offset, int bit, std::string_view text) { SetBit(offset, bit, ToInt(text) > 0); }

void Pole::SetBits(int offset, int low, int high, uint8_t value, uint8_t fallback) {
    if (low > high || low < 0) return;
    const int width = high - low + 1;
    // A two-bit field given 5 takes the fallback. The fallback itself is not checked; its bits
    // above the width are simply not stored.
    if (width < 8 && value >= (1u << width)) value = fallback;
    for (int b = 0; b < width; ++b) {
        const int bit = low + b;
        // The run may cross into following bytes: low 6 and high 9 touch bits 6 and 7 of this byte
        // and bits 0 and 1 of the next.
        const int at = offset + bit / 8;
        if (at < 0 || at >= kSize) return;
        SetBit(at, bit % 8, b < 8 && ((value >> b) & 1u));
    }
}

void Pole::SetBitsFromText(int offset, int low, int high, std::string_view text, int8_t addend, uint8_t fallback) {
    // Summed in 64 bits so that an addend of -1 on 0 stays -1 and is caught below instead of
    // becoming 255.
    int64_t v = static_cast<int64_t>(ToInt(text)) + addend;
    // A value that does not fit the 8-bit field takes the default rather than wrapping.
    if (v < 0 || v > 255) v = fallback;
    SetBits(offset, low, high, static_cast<uint8_t>(v), fallback);
}

int64_t Pole::ReadSigned(int from, int to) const {
    // Starting from all ones extends the sign of a short field: FE FF reads as -2. In a nine-byte
    // range the topmost byte is shifted out again, leaving the lower eight. The callers must have
    // checked the range.
    uint64_t value = (data_[to] & 0x80) ? ~uint64_t{0} : 0;
    for (int i = to; i >= from; --i) value = (value << 8) | data_[i];
    return static_cast<int64_t>(value);
}

int64_t Pole::GetInt(int from, int to) const {
    // At most five bytes here, against nine in GetInt64; the result is 64 bits wide because five
    // bytes exceed an int32.
    if (static_cast<unsigned>(to - from) >= 5u || !Inside(from, to)) RangeError(6, 171, to - from);
    return ReadSigned(from, to);
}

int64_t Pole::GetInt64(int from, int to) const {
    if (static_cast<unsigned>(to - from) >= 9u || !Inside(from, to)) RangeError(6, 177, to - from);
    return ReadSigned(from, to);
}

std::string Pole::GetIntText(int from, int to) const { return FormatInt64(GetInt64(from, to)); }

std::string Pole::GetFixedText(int from, int to, int selector, const CEcrConfig& config) const {
    return FormatFixed(GetInt64(from, to), selector, config);
}

int64_t Pole::GetSignMagnitude(int from, int to) const {
    if (to - from > 6 || !Inside(from, to)) RangeError(6, 245, to - from);
    uint64_t value = 0;
    for (int i = to; i >= from; --i) value = (value << 8) | data_[i];
    // Bit 47 is a separate sign, the top bit of a six-byte field: 05 00 00 00 00 80 reads as -5. A
    // field shorter than six bytes cannot reach that bit and is never negative.
    if (value & (uint64_t{1} << 47)) return -static_cast<int64_t>(value & ((uint64_t{1} << 47) - 1));
    return static_cast<int64_t>(value);
}

std::string Pole::GetSignMagnitudeText(int from, int to, int selector, const CEcrConfig& config) const {
    return FormatFixed(GetSignMagnitude(from, to), selector, config);
}

double Pole::GetDouble(int from, int to) const {
    if (to - from > 8 || !Inside(from, to)) RangeError(6, 267, to - from);
    uint8_t bytes[8] = {};
    // A range shorter than eight bytes leaves the remaining bytes 0, and a ninth byte is ignored.
    // The bytes are taken in the host's own order.
    std::memcpy(bytes, data_ + from, std::min<size_t>(8, static_cast<size_t>(to - from + 1)));
    double value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::string Pole::GetDoubleText(int from, int to, int selector, const CEcrConfig& config) const {
    const double value = GetDouble(from, to);
    // The double holds an amount in its smallest unit; anything outside an int64 (or not a
    // number) reads as 0 rather than an undefined conversion.
    const int64_t units = value > -9.2e18 && value < 9.2e18 ? static_cast<int64_t>(value) : 0;
    return FormatFixed(units, selector, config);
}

std::string Pole::GetDoubleAsText(int from, int to, char decimal) const {
    return FormatDouble(GetDouble(from, to), decimal);
}

uint8_t Pole::GetBits(int offset, int low, int high) const {
    // A reversed range counts as the single bit at low, and more than eight bits are cut to eight
    // to fit the result.
    int width = high < low ? 1 : high - low + 1;
    width = std::min(width, 8);
    const uint32_t mask = (1u << width) - 1;
    if (offset < 0 || offset >= kSize || low < 0) return 0;
    if (high <= 7) return static_cast<uint8_t>((data_[offset] >> low) & mask);
    // The field may run into the next byte, which counts as 0 at the end of the block.
    const uint32_t word = data_[offset] | (offset + 1 < kSize ? data_[offset + 1] << 8 : 0);
    return static_cast<uint8_t>((word >> low) & mask);
}

std::string Pole::GetBitsText(int offset, int low, int high, int8_t addend) const {
    return std::to_string(static_cast<int>(GetBits(offset, low, high)) + addend);
}

std::string Pole::GetText(int from, int to) const {
    // An end equal to kSize is accepted and clipped to the last byte, unlike in Inside.
    if (to < from || from < 0 || to > kSize) return "";
    const int last = std::min(to, kSize - 1);
    std::string text;
    for (int i = from; i <= last && data_[i] != 0; ++i) text.push_back(static_cast<char>(data_[i]));
    return text;
}

std::string Pole::GetHex(int from, int to, bool stripZeros) const {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    if (from < 0) return text;
    for (int i = from; i <= to && i < kSize; ++i) {
        text.push_back(kDigits[data_[i] >> 4]);
        text.push_back(kDigits[data_[i] & 15]);
    }
    // A text of nothing but zeros becomes empty, not "0".
    if (stripZeros) text.erase(0, text.find_first_not_of('0') == std::string::npos ? text.size() : text.find_first_not_of('0'));
    return text;
}

std::string Pole::GetHexText(int from, int to, int width, bool fromLeft) const {
    std::string text = GetHex(from, to, false);
    if (width >= 0 && text.size() > static_cast<size_t>(width)) {
        // For "00AB12" and width 4, fromLeft drops the leading digits and gives "AB12"; otherwise
        // the tail is cut, giving "00AB". A negative width cuts nothing.
        if (fromLeft) text.erase(0, text.size() - static_cast<size_t>(width));
        else text.resize(static_cast<size_t>(width));
    }
    return text;
}

int Pole::CopyFromWide(int count, int offset) {
    if (offset < 0 || offset >= kSize || count < 0) return 0;
    // Limits the count to the room left in this record, so Read cannot write past data_.
    count = std::min(count, kSize - offset);
    wide_.Read(data_ + offset, static_cast<uint32_t>(count));
    return count;
}

std::string Pole::PadLeftZeros(std::string text, size_t width) {
    // A text already at or above the width is returned whole, never cut.
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

}  // namespace ecr
