/*
 * Parses .bmp files into an information block and stored pixel rows, hands those rows out top-down
 * as bytes or hexadecimal text, and writes bitmaps back to disk. On the way in, Load reads the
 * file and Read validates and stores it; StoredRowFromTop then hides the row order from GetRowHex
 * and LoadBits, which XOR each byte with the invert mask. On the way out, SaveRowsHex packs the
 * queued text rows for SaveBits, which builds the header and bottom-up rows for Save. Save empties
 * the bitmap whether or not the write succeeds. The row list is separate state that Free leaves
 * alone, and the read-error handler is shared by all objects.
 */
#include "pos/bmp/cbmp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace pos {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint16_t kBmType = 0x4D42;  // "BM"
// A logo file is small; anything larger is refused before it is read into memory.
constexpr size_t kMaxFileSize = 64u * 1024 * 1024;

void DefaultReadError(const char* text) { std::fprintf(stderr, "%s\n", text); }
// Never null, because SetReadErrorHandler puts the default in place of a null handler; Fail
// therefore calls it without a test.
CBMP::ReadErrorHandler gReadErrorHandler = DefaultReadError;

// BMP fields are little-endian and may sit at odd addresses, so they are put together byte by
// byte: 42 4D gives 0x4D42. The caller must have checked that the bytes exist.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Lowest byte first, whatever the host's byte order: 62 is appended as 3E 00 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// A logo file is a host's own path: it is opened without following a symbolic link at any step
// (a planted link cannot swap in another file), without waiting on a pipe or device, and must be
// a regular file.
int OpenRegularFile(const std::string& name, int flags) {
    const int fd = platform::OpenNoLinks(name, flags | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    // The check is made on the open descriptor rather than on the name, so the file examined is
    // the file that is then read or written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadWholeFile(const std::string& name, std::vector<uint8_t>& out) {
    int fd = OpenRegularFile(name, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    // The cast turns a negative size into a huge one, so this single comparison refuses it too,
    // before the buffer is allocated.
    if (::fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) > kMaxFileSize) {
        ::close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A file that ends sooner than its reported size stops the loop; the buffer is then cut to
        // what arrived, and Read's size checks decide whether that is enough.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(done);
    return true;
}

}  // namespace

CBMP::ReadErrorHandler CBMP::SetReadErrorHandler(ReadErrorHandler handler) {
    ReadErrorHandler previous = gReadErrorHandler;
    gReadErrorHandler = handler ? handler : DefaultReadError;
    return previous;
}

int CBMP::NumColors(int bitsPerPixel, uint32_t colorsUsed) {
    // The header's own count wins over the one implied by the depth. Read limits it to 256
    // beforehand, so the cast keeps its value there. Depths above 8 bits with no count have no
    // colour table and give 0.
    if (colorsUsed != 0) return static_cast<int>(colorsUsed);
    switch (bitsPerPixel) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

void CBMP::Free() {
    info_.clear();
    bits_.clear();
    width_ = height_ = 0;
    topDown_ = false;
    bitsPerPixel_ = colors_ = 0;
    stride_ = 0;
    invertMask_ = 0;
}

bool CBMP::Fail() {
    // The bitmap is emptied before the handler runs, so a failed load never leaves part of an
    // image or the previous one behind.
    Free();
    gReadErrorHandler("Read error");
    return false;
}

bool CBMP::Load(const std::string& fileName) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(fileName, file)) return Fail();
    return Read(file);
}

bool CBMP::Read(std::span<const uint8_t> file) {
    Free();
    if (file.size() < kFileHeaderSize || Get16(file.data()) != kBmType) return Fail();
    // The offset of the pixel data. Once it is known to be at least 54 and within the file, the
    // fixed 40-byte header can be read without further length checks.
    const uint32_t bitsOffset = Get32(file.data() + 10);
    // The info block lies between the file header and the bits, and must hold the header.
    if (bitsOffset < kFileHeaderSize + kInfoHeaderSize || bitsOffset > file.size()) return Fail();
    const uint8_t* info = file.data() + kFileHeaderSize;
    const size_t infoSize = bitsOffset - kFileHeaderSize;
    if (Get32(info) != kInfoHeaderSize) return Fail();

    const int32_t width = static_cast<int32_t>(Get32(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(Get32(info + 8));
    const int bpp = Get16(info + 14);
    const uint32_t headerImageSize = Get32(info + 20);
    const uint32_t colorsUsed = Get32(info + 32);
    // The range test comes before the sign is dropped: negating the lowest 32-bit value would
    // overflow. It also bounds the size arithmetic below.
    if (width <= 0 || width > kMaxDimension || rawHeight == 0 || rawHeight < -kMaxDimension ||
        rawHeight > kMaxDimension)
        return Fail();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return Fail();
    if (colorsUsed > 256) return Fail();
    const int colors = NumColors(bpp, colorsUsed);
    // The colour table takes 4 bytes an entry and must end before the pixel data. A two-colour
    // bitmap needs 40 + 8 = 48 bytes here, so its pixels start at offset 62 or later.
    if (kInfoHeaderSize + 4u * static_cast<size_t>(colors) > infoSize) return Fail();

    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    const uint32_t stride = RowStride(width, bpp);
    const size_t needed = static_cast<size_t>(stride) * static_cast<size_t>(height);
    // The header's image size may be 0 (uncompressed); it may not promise less than the rows
    // need, and the file must hold what it promises.
    const size_t imageSize = headerImageSize == 0 ? needed : headerImageSize;
    // The subtraction cannot wrap, since the offset was checked against the file size above.
    if (imageSize < needed || imageSize > file.size() - bitsOffset) return Fail();

    // Everything between the file header and the pixels is kept, including bytes after the colour
    // table, and all of the declared image size. Save can thus write the block back unchanged,
    // with a matching offset and size.
    info_.assign(info, info + infoSize);
    bits_.assign(file.data() + bitsOffset, file.data() + bitsOffset + imageSize);
    width_ = width;
    height_ = height;
    // A negative height marks rows stored from the top down; a positive one means the bottom row
    // comes first.
    topDown_ = rawHeight < 0;
    bitsPerPixel_ = bpp;
    colors_ = colors;
    stride_ = stride;
    // Colour entries are stored blue, green, red, reserved: a black first entry means the file
    // stores black as 0, so its bytes are inverted to keep "1 bit = black" on the wire.
    invertMask_ = (colors > 0 && info_[kInfoHeaderSize + 2] == 0) ? 0xFF : 0x00;
    return true;
}

bool CBMP::Save(const std::string& fileName) {
    if (bits_.empty() || info_.size() < kInfoHeaderSize) {
        Free();
        return false;
    }
    std::vector<uint8_t> out;
    const uint32_t offset = static_cast<uint32_t>(kFileHeaderSize + info_.size());
    const uint32_t size = offset + static_cast<uint32_t>(bits_.size());
    out.reserve(size);
    Put16(out, kBmType);
    Put32(out, size);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, offset);
    out.insert(out.end(), info_.begin(), info_.end());
    out.insert(out.end(), bits_.begin(), bits_.end());
    // The output buffer already holds a full copy, so the bitmap can be dropped here and each
    // later return leaves the object empty.
    Free();

    // Emptied only once the name has proved to be a regular file and no link.
    int fd = OpenRegularFile(fileName, O_WRONLY | O_CREAT);
    if (fd < 0) return false;
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // A write error may be reported only at close, so success needs both the full byte count and a
    // clean close.
    const bool closed = ::close(fd) == 0;
    return done == out.size() && closed;
}

bool CBMP::SaveBits(const std::string& fileName, const uint8_t* rows, int32_t width, int32_t height) {
    Free();
    // Below 8 pixels a row would have no whole byte. The upper limits keep the image size within
    // 32 bits: 2048 bytes x 16384 rows is 32 MiB.
    if (!rows || width < 8 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return false;
    const uint32_t stride = RowStride(width, 1);
    // Source rows are packed without padding, while stored rows are padded to 4 bytes. For width
    // 40 the source advances 5 bytes a row and the target 8.
    const uint32_t rowBytes = static_cast<uint32_t>(width / 8);
    const uint32_t imageSize = stride * static_cast<uint32_t>(height);

    info_.clear();
    Put32(info_, kInfoHeaderSize);
    Put32(info_, static_cast<uint32_t>(width));
    Put32(info_, static_cast<uint32_t>(height));
    Put16(info_, 1);            // planes
    Put16(info_, 1);            // bits per pixel
    Put32(info_, 0);            // no compression
    Put32(info_, imageSize);
    Put32(info_, 0);
    Put32(info_, 0);
    Put32(info_, 2);            // colours used
    Put32(info_, 2);            // colours important
    // Entry 0 white, entry 1 black: a 1 bit is black.
    const uint8_t table[8] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
    info_.insert(info_.end(), table, table + 8);

    // Zero is white in this table, so the padding and the pixels past the last whole byte stay
    // white.
    bits_.assign(imageSize, 0);
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* src = rows + static_cast<size_t>(r) * rowBytes;
        // The height written above is positive, so rows go in bottom first: with 3 rows, source
        // row 0 lands in stored row 2.
        uint8_t* dst = bits_.data() + static_cast<size_t>(height - 1 - r) * stride;
        std::memcpy(dst, src, rowBytes);
    }
    width_ = width;
    height_ = height;
    bitsPerPixel_ = 1;
    colors_ = 2;
    stride_ = stride;
    return Save(fileName);
}

const uint8_t* CBMP::StoredRowFromTop(int32_t row) const {
    // Past this test the row lies inside the stored bits, because Read and SaveBits both keep at
    // least stride x height bytes.
    if (bits_.empty() || row < 0 || row >= height_) return nullptr;
    const int32_t stored = topDown_ ? row : height_ - 1 - row;
    return bits_.data() + static_cast<size_t>(stored) * stride_;
}

std::string CBMP::GetRowHex(int32_t row) const {
    const uint8_t* p = StoredRowFromTop(row);
    if (!p) return "";
    // Only whole bytes are given: a width of 20 yields 2 bytes, and the last 4 pixels are left
    // out.
    int count = width_ / 8;
    if (count > kMaxRowHexBytes) count = kMaxRowHexBytes;
    if (static_cast<uint32_t>(count) > stride_) count = static_cast<int>(stride_);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        // With a mask of 0xFF a stored 0x0F comes out as "F0"; with 0 it stays "0F".
        const uint8_t b = p[i] ^ invertMask_;
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    }
    return out;
}

uint8_t CBMP::HexToByte(std::string_view text) {
    if (text.size() < 2) return 0;
    return static_cast<uint8_t>((HexDigit(text[0]) << 4) | HexDigit(text[1]));
}

bool CBMP::SaveRowsHex(const std::string& fileName) {
    if (rowList_.empty()) return true;
    // Two characters make a byte, so an odd last character in the first row is ignored.
    const size_t n = rowList_.front().size() / 2;
    const size_t count = rowList_.size();
    if (n == 0 || n * 8 > static_cast<size_t>(kMaxDimension) || count > static_cast<size_t>(kMaxDimension)) {
        rowList_.clear();
        return false;
    }
    std::vector<uint8_t> rows(n * count, 0);
    for (size_t r = 0; r < count; ++r) {
        const std::string& text = rowList_[r];
        // Later rows are fitted to the first one: extra text is dropped, and missing or half bytes
        // stay 0, which is white. With a first row of "FF00", a row "A5" becomes A5 00.
        for (size_t i = 0; i < n && 2 * i + 1 < text.size(); ++i)
            rows[r * n + i] = HexToByte(std::string_view(text).substr(2 * i, 2));
    }
    rowList_.clear();
    return SaveBits(fileName, rows.data(), static_cast<int32_t>(8 * n), static_cast<int32_t>(count));
}

bool CBMP::LoadBits(const std::string& fileName, uint8_t* buffer, int32_t width, int32_t rows) {
    if (!Load(fileName)) return false;
    // Without a usable buffer the call still succeeds as a plain load, and the bitmap stays held
    // for the other methods.
    if (!buffer || width < 8 || rows <= 0) return true;
    const size_t rowBytes = static_cast<size_t>(width / 8);
    // The row's data bytes, rounded up but without stride padding: 20 one-bit pixels take 3 bytes
    // of a 4-byte row. Buffer bytes beyond the shorter of the two rows are left as they were.
    const size_t ownBytes = (static_cast<size_t>(width_) * static_cast<size_t>(bitsPerPixel_) + 7) / 8;
    const size_t copy = rowBytes < ownBytes ? rowBytes : ownBytes;
    // The bottom row of the bitmap lands in the buffer's last row, and so upwards.
    for (int32_t k = 0; k < height_ && k < rows; ++k) {
        // Both sides are aligned at the bottom. With 3 bitmap rows and 5 buffer rows, rows 2, 1
        // and 0 go to buffer rows 4, 3 and 2, and buffer rows 0 and 1 are untouched. A bitmap
        // taller than the buffer loses its top rows.
        const uint8_t* src = StoredRowFromTop(height_ - 1 - k);
        uint8_t* dst = buffer + static_cast<size_t>(rows - 1 - k) * rowBytes;
        for (size_t i = 0; i < copy; ++i) dst[i] = src[i] ^ invertMask_;
    }
    return true;
}

}  // namespace pos
