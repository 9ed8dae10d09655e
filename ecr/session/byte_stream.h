#pragma once
// Bytes collected from a second-family register (journal blocks, receipt bytes) and read back
// as numbers and texts from a cursor. Every read stays inside the data: a read that would pass
// its end gives 0 or an empty text and sets the last error to 2, while the cursor still moves
// by the width read, so a decoder sees that it has run past the end.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ecr {

class CByteStream {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kBadRange = 2;
    static constexpr int32_t kBadWidth = 3;   // also: no memory

    // Appends the bytes; returns the new size.
    uint32_t Append(std::span<const uint8_t> bytes);
    // Removes bytes first .. first + n - 1. A cursor after them moves back by n, a cursor
    // inside them moves to `first`. Out of range or no data: error 2, nothing changes.
    bool Remove(uint32_t first, uint32_t n);
    // Text of up to n bytes from the cursor (to the end of the data, stopping at a zero byte);
    // with advance the cursor moves by n.
    std::string ReadText(uint32_t n, bool advance);
    // Text up to the next CR, LF or zero byte, or the end; with advance the cursor moves past
    // it and one CR and one LF that follow. At or past the end: "".
    std::string ReadLine(bool advance);
    // Unsigned little-endian number of w bytes (w at most 8, else error 3 and 0).
    uint64_t ReadNumber(uint32_t w, bool advance);
    double ReadDouble(bool advance);
    void Free();

    uint32_t Size() const { return static_cast<uint32_t>(data_.size()); }
    uint32_t Cursor() const { return cursor_; }
    void SetCursor(uint32_t cursor) { cursor_ = cursor; }
    int32_t LastError() const { return lastError_; }
    // The bytes from the cursor to the end (empty when the cursor is past it).
    std::span<const uint8_t> Rest() const;

private:
    std::vector<uint8_t> data_;
    uint32_t cursor_ = 0;
    int32_t lastError_ = kOk;
};

}  // namespace ecr
