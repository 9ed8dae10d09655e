// The logo bitmap: exact files written, rows read back from any stride, hostile headers refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pos/bmp/cbmp.h"
#include "support/temp_dir.h"

using pos::CBMP;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// The read error handler is a plain function pointer and cannot carry state, so the texts are
// gathered in a global.
std::vector<std::string> gReadErrors;
void RecordReadError(const char* text) { gReadErrors.push_back(text); }

// The handler belongs to the class and not to one bitmap. The recorder puts the previous one back
// when it goes out of scope, even after a failed ASSERT, so that later tests do not go on
// recording.
struct ReadErrorRecorder {
    ReadErrorRecorder() { gReadErrors.clear(); previous = CBMP::SetReadErrorHandler(RecordReadError); }
    ~ReadErrorRecorder() { CBMP::SetReadErrorHandler(previous); }
    CBMP::ReadErrorHandler previous;
};

// Both helpers write the low byte first, as the format stores its numbers: 0x3E becomes 3E 00 00
// 00.
void Put16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(x & 0xFF); v.push_back((x >> 8) & 0xFF); }
void Put32(std::vector<uint8_t>& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 0xFF); }

// A bitmap file as another program would write it: standard stride, the given palette and
// stored rows (bottom row first unless the height is negative).
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, int bpp, std::vector<uint8_t> palette,
                             const std::vector<uint8_t>& bits, uint32_t imageSizeField) {
    std::vector<uint8_t> f;
    // The pixels start after the file header of 14 bytes, the info header of 40 and the palette:
    // 62 for two colours, 54 for none.
    const uint32_t offset = 54 + static_cast<uint32_t>(palette.size());
    Put16(f, 0x4D42);
    Put32(f, offset + static_cast<uint32_t>(bits.size()));
    Put32(f, 0);
    Put32(f, offset);
    Put32(f, 40);
    Put32(f, static_cast<uint32_t>(width));
    // A negative height goes in as two's complement, so -2 is stored as FE FF FF FF.
    Put32(f, static_cast<uint32_t>(height));
    Put16(f, 1);
    Put16(f, static_cast<uint32_t>(bpp));
    Put32(f, 0);
    // Written as given and not worked out from the rows, so a test can pass 0, which uncompressed
    // bitmaps may hold, or the true size. The rows are not padded here either: the caller supplies
    // whole strides.
    Put32(f, imageSizeField);
    Put32(f, 0);
    Put32(f, 0);
    Put32(f, static_cast<uint32_t>(palette.size() / 4));
    Put32(f, 0);
    f.insert(f.end(), palette.begin(), palette.end());
    f.insert(f.end(), bits.begin(), bits.end());
    return f;
}

// A palette entry is four bytes: blue, green, red and a reserved zero. The first entry is the
// colour of a 0 bit, so the order of the two decides whether rows must be inverted on reading.
const std::vector<uint8_t> kWhiteBlack = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kBlackWhite = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};

}  // namespace

TEST(Cbmp, ReceivedRowsBecomeTheExactOneBitFile) {
    TempDir dir;
    CBMP bmp;
    bmp.AddRowHex("A5C3");
    bmp.AddRowHex("0F00");
    ASSERT_TRUE(bmp.SaveRowsHex((dir / "logo.bmp").string()));
    // A successful save empties the row list, so the same object can collect a new logo.
    EXPECT_EQ(bmp.RowListSize(), 0u);
    const std::vector<uint8_t> expected = {
        0x42, 0x4d, 0x46, 0, 0, 0, 0, 0, 0, 0, 0x3e, 0, 0, 0,               // file header
        0x28, 0, 0, 0, 0x10, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0x01, 0,      // 16 x 2, 1 plane, 1 bit
        0, 0, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                  // image size 8
        0x02, 0, 0, 0, 0x02, 0, 0, 0,                                       // two colours
        0xff, 0xff, 0xff, 0, 0, 0, 0, 0,                                    // white, black
        0x0f, 0x00, 0, 0, 0xa5, 0xc3, 0, 0};                                // bottom row first
    const std::string file = ReadFile(dir / "logo.bmp");
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), expected);

    CBMP back;
    ASSERT_TRUE(back.Load((dir / "logo.bmp").string()));
    EXPECT_EQ(back.Width(), 16);
    EXPECT_EQ(back.Height(), 2);
    EXPECT_EQ(back.InvertMask(), 0);
    EXPECT_EQ(back.GetRowHex(0), "A5C3");
    EXPECT_EQ(back.GetRowHex(1), "0F00");
    // A row number past either end gives an empty text, not an error.
    EXPECT_EQ(back.GetRowHex(2), "");
    EXPECT_EQ(back.GetRowHex(-1), "");
}

// The first row sets the width for the whole bitmap, here two bytes or 16 pixels. The single digit
// "7" is not a full pair and reads as zero, and the missing second byte is filled, hence 0000.
TEST(Cbmp, RowsOfUnevenLengthAreCutOrZeroFilledToTheFirstRow) {
    TempDir dir;
    CBMP bmp;
    bmp.AddRowHex("a5c3");      // lower case reads the same
    bmp.AddRowHex("11223344");  // longer: cut to two bytes
    bmp.AddRowHex("7");         // shorter: zero bytes
    ASSERT_TRUE(bmp.SaveRowsHex((dir / "l.bmp").string()));
    CBMP back;
    ASSERT_TRUE(back.Load((dir / "l.bmp").string()));
    EXPECT_EQ(back.GetRowHex(0), "A5C3");
    EXPECT_EQ(back.GetRowHex(1), "1122");
    EXPECT_EQ(back.GetRowHex(2), "0000");
}

TEST(Cbmp, RowsAreFoundWithTheTrueStrideForEveryWidth) {
    // Widths whose row is not a whole number of 32-bit words: 33 pixels need 8 bytes a row.
    for (int32_t width : {8, 16, 20, 33, 39, 40, 64, 65}) {
        const uint32_t stride = CBMP::RowStride(width, 1);
        // Rows are rounded up to whole 32-bit words: 20 pixels give (20 + 31) / 32 * 4 = 4 bytes,
        // 33 give 8.
        EXPECT_EQ(stride, static_cast<uint32_t>((width + 31) / 32 * 4)) << width;
        std::vector<uint8_t> bits(stride * 3, 0);
        // The high digit names the stored row and the low one the position. A reader that stepped
        // by the wrong stride would return bytes that do not start at 30, the first byte of the
        // third stored row.
        for (int r = 0; r < 3; ++r)
            for (uint32_t i = 0; i < stride; ++i) bits[r * stride + i] = static_cast<uint8_t>(0x10 * (r + 1) + i);
        CBMP bmp;
        ASSERT_TRUE(bmp.Read(MakeBmp(width, 3, 1, kWhiteBlack, bits, 0))) << width;
        // Top row is the last stored one.
        std::string expected;
        char buf[16];
        // Only whole bytes of pixels are returned: 20 pixels give two bytes and 33 give four, the
        // odd pixels at the end being dropped.
        for (int i = 0; i < width / 8; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", 0x30 + i);
            expected += buf;
        }
        EXPECT_EQ(bmp.GetRowHex(0), expected) << width;
    }
}

TEST(Cbmp, BlackFirstPaletteInvertsAndDeepBitmapsDoNot) {
    CBMP bw;
    // With black as colour 0 each byte is flipped by the mask FF, so the stored 0F F0 reads as
    // F00F.
    ASSERT_TRUE(bw.Read(MakeBmp(16, 1, 1, kBlackWhite, {0x0F, 0xF0, 0, 0}, 4)));
    EXPECT_EQ(bw.InvertMask(), 0xFF);
    EXPECT_EQ(bw.GetRowHex(0), "F00F");

    // 24 bits, width 3: 9 bytes of pixels, 12 stored per row; no colour table.
    CBMP deep;
    std::vector<uint8_t> bits(24, 0x11);
    ASSERT_TRUE(deep.Read(MakeBmp(3, 2, 24, {}, bits, 0)));
    EXPECT_EQ(deep.Colors(), 0);
    EXPECT_EQ(deep.InvertMask(), 0);

    // Top-down storage (negative height) keeps the first stored row on top.
    CBMP topDown;
    ASSERT_TRUE(topDown.Read(MakeBmp(8, -2, 1, kWhiteBlack, {0xAA, 0, 0, 0, 0x55, 0, 0, 0}, 0)));
    EXPECT_EQ(topDown.GetRowHex(0), "AA");
    EXPECT_EQ(topDown.GetRowHex(1), "55");
}

TEST(Cbmp, WideRowsAreCutTo56Bytes) {
    // 448 pixels are exactly 56 bytes and pass whole; 512 are 64, of which the last 8 are dropped.
    for (int32_t width : {448, 512}) {
        std::vector<uint8_t> bits(CBMP::RowStride(width, 1), 0xAB);
        CBMP bmp;
        ASSERT_TRUE(bmp.Read(MakeBmp(width, 1, 1, kWhiteBlack, bits, 0)));
        std::string expected;
        for (int i = 0; i < 56; ++i) expected += "AB";
        EXPECT_EQ(bmp.GetRowHex(0), expected) << width;
    }
}

TEST(Cbmp, DamagedHeadersAreRefusedWithReadError) {
    ReadErrorRecorder recorder;
    const std::vector<uint8_t> good = MakeBmp(16, 2, 1, kWhiteBlack, std::vector<uint8_t>(8, 0), 8);
    // Each call patches a fresh copy of the good file, so a case differs from it in one field
    // only. The offsets used are 10 for the start of the pixels, 14 header size, 18 width, 22
    // height, 28 bits per pixel, 34 image size and 46 colour count.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        for (size_t i = 0; i < bytes.size(); ++i) f[at + i] = bytes[i];
        return f;
    };
    struct Case { const char* what; std::vector<uint8_t> file; };
    // The good file has 70 bytes, 8 of them pixels. The huge height is 0x40000000, which times a
    // stride of 4 is 2^32 and would wrap to 0 in 32 bits, so a size check done that way would
    // pass. An image size of 256 exceeds the file and 4 is less than the two rows need.
    const Case cases[] = {
        {"empty", {}},
        {"short header", {0x42, 0x4D, 0, 0}},
        {"not BM", with(0, {'M', 'B'})},
        {"bits offset beyond the file", with(10, {0xFF, 0xFF, 0, 0})},
        {"bits offset inside the header", with(10, {20, 0, 0, 0})},
        {"header size 12", with(14, {12, 0, 0, 0})},
        {"width 0", with(18, {0, 0, 0, 0})},
        {"negative width", with(18, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"height 0", with(22, {0, 0, 0, 0})},
        {"huge height", with(22, {0, 0, 0, 0x40})},
        {"bits per pixel 3", with(28, {3, 0})},
        {"image size beyond the file", with(34, {0, 1, 0, 0})},
        {"image size below the rows", with(34, {4, 0, 0, 0})},
        {"colour table beyond the info block", with(46, {0, 1, 0, 0})},
        {"rows cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
    };
    for (const auto& c : cases) {
        gReadErrors.clear();
        CBMP bmp;
        EXPECT_FALSE(bmp.Read(c.file)) << c.what;
        EXPECT_TRUE(bmp.Empty()) << c.what;
        EXPECT_EQ(bmp.GetRowHex(0), "") << c.what;
        // One report per refusal: a second would show the host the same error twice. The ASSERT
        // also guards the index in the next check.
        ASSERT_EQ(gReadErrors.size(), 1u) << c.what;
        EXPECT_EQ(gReadErrors[0], "Read error");
    }
    CBMP bmp;
    // The unpatched file must load, otherwise the refusals above would prove nothing about the
    // patched fields.
    EXPECT_TRUE(bmp.Read(good));
    gReadErrors.clear();
    EXPECT_FALSE(bmp.Load("/nonexistent/logo.bmp"));
    EXPECT_EQ(gReadErrors.size(), 1u);
}

TEST(Cbmp, LoadBitsFillsTheBufferFromTheBottomUp) {
    TempDir dir;
    const std::string name = (dir / "b.bmp").string();
    // Three rows top-down: 01 02, 03 04, 05 06; black first so every byte is inverted.
    std::vector<uint8_t> bits = {0x05, 0x06, 0, 0, 0x03, 0x04, 0, 0, 0x01, 0x02, 0, 0};
    const std::vector<uint8_t> file = MakeBmp(16, 3, 1, kBlackWhite, bits, 0);
    {
        FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(file.data(), 1, file.size(), f);
        // Closing flushes the buffered bytes; the loader opens the file by name and would
        // otherwise find it incomplete.
        std::fclose(f);
    }
    // A buffer of 4 rows of 1 byte: the bitmap's bottom row lands in the last buffer row and
    // the buffer's first row keeps its byte.
    std::vector<uint8_t> buffer(4, 0x77);
    CBMP bmp;
    ASSERT_TRUE(bmp.LoadBits(name, buffer.data(), 8, 4));
    // The buffer is one byte wide, so the second byte of each row is cut, and 01, 03 and 05 arrive
    // inverted as FE, FC and FA. Three rows fill a buffer of four from the end, which leaves 77 in
    // the first.
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0x77, 0xFE, 0xFC, 0xFA}));

    // Top-down rows in, bitmap out, rows back.
    const uint8_t rows[] = {0x81, 0x42, 0x24, 0x18};
    CBMP writer;
    ASSERT_TRUE(writer.SaveBits(name, rows, 16, 2));
    // Saving from a caller's buffer leaves no bitmap behind in the object.
    EXPECT_TRUE(writer.Empty());
    std::vector<uint8_t> back(4, 0);
    ASSERT_TRUE(bmp.LoadBits(name, back.data(), 16, 2));
    EXPECT_EQ(back, (std::vector<uint8_t>{0x81, 0x42, 0x24, 0x18}));
}

TEST(Cbmp, HexToByteAndSaveFailures) {
    struct Case { const char* text; uint8_t byte; };
    // Only the first two characters count, so "0F00" gives 0F. A single digit, an empty text and
    // characters that are not hex all give 0, which cannot be told from a real 00.
    const Case cases[] = {{"a5", 0xA5}, {"A5", 0xA5}, {"a", 0}, {"", 0}, {"0F00", 0x0F}, {"zz", 0}};
    for (const auto& c : cases) EXPECT_EQ(CBMP::HexToByte(c.text), c.byte) << c.text;

    CBMP bmp;
    // With no rows collected the save succeeds without needing the path, even in a folder that
    // does not exist. One row is enough to make the same call fail.
    EXPECT_TRUE(bmp.SaveRowsHex("/nonexistent/x.bmp"));  // nothing to save
    bmp.AddRowHex("FF");
    EXPECT_FALSE(bmp.SaveRowsHex("/nonexistent/x.bmp"));
    EXPECT_FALSE(bmp.Save("/tmp/never-written.bmp"));     // holds nothing
}
