#pragma once
// CBMP: the one-bit Windows bitmaps (.bmp) that hold receipt logos. The terminal link library
// sends a logo as rows of hexadecimal text and saves a received logo from such rows; the
// register library copies a logo's rows into a device buffer and saves logos it reads.
//
// Every header field is checked against the file before it is used (sizes, offsets, row
// stride), so a damaged or hostile file is refused with "Read error" instead of being read
// out of bounds. Rows are ((width x bits + 31) / 32) x 4 bytes long in every direction.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pos {

class CBMP {
public:
    // Called with "Read error" whenever a load fails (the register library and the program may
    // show it; by default it goes to standard error). Returns the previous handler.
    using ReadErrorHandler = void (*)(const char* text);
    static ReadErrorHandler SetReadErrorHandler(ReadErrorHandler handler);

    // Largest width and height accepted from a file; logos are a few hundred pixels.
    static constexpr int32_t kMaxDimension = 16384;
    // Most hexadecimal bytes GetRowHex gives per row.
    static constexpr int kMaxRowHexBytes = 56;

    // Reads a .bmp file; false (after the "Read error" handler) on any failure.
    bool Load(const std::string& fileName);
    // The same on the bytes of a file.
    bool Read(std::span<const uint8_t> file);
    // Writes the held bitmap as a .bmp file, then holds nothing. False when nothing is held or
    // the file cannot be written.
    bool Save(const std::string& fileName);
    // Builds a one-bit bitmap (white 0, black 1) from `height` rows of width / 8 bytes, top row
    // first, and saves it.
    bool SaveBits(const std::string& fileName, const uint8_t* rows, int32_t width, int32_t height);

    // Row `row` counted from the top as upper-case hexadecimal, a 1 bit black: the first
    // width / 8 bytes (at most 56). "" for a row outside the bitmap.
    std::string GetRowHex(int32_t row) const;
    void AddRowHex(std::string text) { rowList_.push_back(std::move(text)); }
    // Builds and saves a bitmap from the row list (the first row on top; the width comes from
    // the first row), then empties the list. True with nothing done when the list is empty.
    bool SaveRowsHex(const std::string& fileName);
    // Copies the logo's rows into `buffer` of `rows` rows of width / 8 bytes, top row first,
    // a 1 bit black; buffer rows below the bitmap's height keep their bytes.
    bool LoadBits(const std::string& fileName, uint8_t* buffer, int32_t width, int32_t rows);

    // Two hexadecimal digits, high first; "" or one character gives 0, a non-digit counts 0.
    static uint8_t HexToByte(std::string_view text);
    // Bytes of one stored row for a width and depth.
    static uint32_t RowStride(int32_t width, int bitsPerPixel) {
        return static_cast<uint32_t>((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4);
    }
    static int NumColors(int bitsPerPixel, uint32_t colorsUsed);

    void Free();
    bool Empty() const { return bits_.empty(); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }     // rows, always positive
    int BitsPerPixel() const { return bitsPerPixel_; }
    int Colors() const { return colors_; }
    uint8_t InvertMask() const { return invertMask_; }
    const std::vector<uint8_t>& Bits() const { return bits_; }  // stored rows as in the file
    size_t RowListSize() const { return rowList_.size(); }

private:
    bool Fail();
    const uint8_t* StoredRowFromTop(int32_t row) const;

    std::vector<uint8_t> info_;      // information header and colour table, as in the file
    std::vector<uint8_t> bits_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool topDown_ = false;
    int bitsPerPixel_ = 0;
    int colors_ = 0;
    uint32_t stride_ = 0;
    uint8_t invertMask_ = 0;
    std::vector<std::string> rowList_;
};

}  // namespace pos
