/*
 * Collects bytes in one buffer and reads them back through a shared cursor. Reads take their bytes
 * from Rest(), which is empty once the cursor reaches the end, so none indexes past the data. The
 * advance flag chooses between peeking and consuming, and lastError_ keeps the result of the
 * latest call that set it.
 */
#include "ecr/session/byte_stream.h"

#include <cstring>
#include <new>

namespace ecr {

uint32_t CByteStream::Append(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return Size();
    try {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        lastError_ = kOk;
    } catch (const std::bad_alloc&) {
        lastError_ = kBadWidth;
    }
    return Size();
}

bool CByteStream::Remove(uint32_t first, uint32_t n) {
    // Testing first before subtracting keeps the difference from wrapping: with 10 bytes, first 8
    // and n 3 fail because 3 > 2.
    if (data_.empty() || first > data_.size() || n > data_.size() - first) {
        lastError_ = kBadRange;
        return false;
    }
    data_.erase(data_.begin() + first, data_.begin() + first + n);
    // Removing 3 bytes at 2 takes a cursor of 7 to 4 and one of 4 to 2.
    if (data_.empty()) {
        data_.shrink_to_fit();
        cursor_ = 0;
    } else if (cursor_ >= first + n) {
        cursor_ -= n;
    } else if (cursor_ > first) {
        cursor_ = first;
    }
    lastError_ = kOk;
    return true;
}

std::span<const uint8_t> CByteStream::Rest() const {
    if (cursor_ >= data_.size()) return {};
    return std::span<const uint8_t>(data_).subspan(cursor_);
}

std::string CByteStream::ReadText(uint32_t n, bool advance) {
    std::span<const uint8_t> rest = Rest();
    size_t take = std::min<size_t>(n, rest.size());
    std::string text(reinterpret_cast<const char*>(rest.data()), take);
    text.resize(strnlen(text.c_str(), text.size()));
    lastError_ = take < n ? kBadRange : kOk;
    // The cursor moves by n, not by the text's length, so a zero-padded field is passed whole; the
    // 64-bit sum cannot wrap before it is capped.
    if (advance) cursor_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(cursor_) + n, data_.size()));
    return text;
}

std::string CByteStream::ReadLine(bool advance) {
    std::span<const uint8_t> rest = Rest();
    size_t end = 0;
    while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n' && rest[end] != 0) ++end;
    std::string text(reinterpret_cast<const char*>(rest.data()), end);
    if (advance) {
        size_t next = end;
        if (next < rest.size() && rest[next] == '\r') ++next;
        if (next < rest.size() && rest[next] == '\n') ++next;
        // A zero byte is skipped just when no CR or LF was.
        if (next == end && next < rest.size() && rest[next] == 0) ++next;
        cursor_ += static_cast<uint32_t>(next);
    }
    lastError_ = kOk;
    return text;
}

uint64_t CByteStream::ReadNumber(uint32_t w, bool advance) {
    if (w > 8) {
        lastError_ = kBadWidth;
        return 0;
    }
    std::span<const uint8_t> rest = Rest();
    uint64_t v = 0;
    if (rest.size() < w) {
        lastError_ = kBadRange;
    } else {
        // Byte i lands at bit 8 * i, so the bytes 0x34 0x12 give 0x1234.
        for (uint32_t i = 0; i < w; ++i) v |= static_cast<uint64_t>(rest[i]) << (8 * i);
        lastError_ = kOk;
    }
    if (advance) cursor_ += w;
    return lastError_ == kOk ? v : 0;
}

double CByteStream::ReadDouble(bool advance) {
    uint64_t raw = ReadNumber(8, advance);
    double v = 0;
    std::memcpy(&v, &raw, sizeof v);
    return v;
}

void CByteStream::Free() {
    // The swap gives the memory back, which clear() need not do.
    std::vector<uint8_t>().swap(data_);
    cursor_ = 0;
    lastError_ = kOk;
}

}  // namespace ecr
