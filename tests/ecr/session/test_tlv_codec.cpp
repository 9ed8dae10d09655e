// The message codec: what each writer puts on the wire, what each reader accepts, and that
// nothing is read or written outside the 1500-byte message.
#include <gtest/gtest.h>

#include <vector>

#include "ecr/session/tlv_codec.h"

using namespace ecr;

namespace {

// Copies the bytes from the first position up to, but not including, the second.
std::vector<uint8_t> Bytes(const TlvMessage& m, uint16_t from, uint16_t to) {
    return std::vector<uint8_t>(m.begin() + from, m.begin() + to);
}

}  // namespace

TEST(TlvCodec, ValuesFromTextAsTheyGoOnTheWire) {
    // An item is its type and its length, two bytes each with the low byte first, and then the
    // value. Percent is kept in hundredths, so 20,5 is 2050 or 0x0802, sent as 02 08. Fixed and
    // quantity values are ten-thousandths in 8 bytes, so 1,5 is 15000 or 0x3A98. A negative
    // quantity is sent in two's complement, and a negative percent becomes 0. The texts use both a
    // comma and a point.
    struct Case {
        const char* text;
        uint16_t type;
        std::vector<uint8_t> wire;
    } cases[] = {
        {"100", kTlvPercent, {2, 0, 2, 0, 0x10, 0x27}},
        {"100,01", kTlvPercent, {2, 0, 2, 0, 0, 0}},          // over 100 %: zero at this level
        {"-1", kTlvPercent, {2, 0, 2, 0, 0, 0}},
        {"20,5", kTlvPercent, {2, 0, 2, 0, 0x02, 0x08}},
        {"1,5", kTlvFixed, {0, 0, 8, 0, 0x98, 0x3A, 0, 0, 0, 0, 0, 0}},
        {"-1.5", kTlvQuantity, {1, 0, 8, 0, 0x68, 0xC5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"1", kTlvByte, {3, 0, 1, 0, 1}},
        {"0", kTlvWord, {4, 0, 2, 0, 0, 0}},
        {"65535", kTlvLong, {5, 0, 4, 0, 0xFF, 0xFF, 0, 0}},
        {"9223372036854775807", kTlvInt64, {8, 0, 8, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        TlvMessage m{};
        uint16_t pos = 0;
        ASSERT_TRUE(TlvPutValue(m, pos, c.text, c.type, ',')) << c.text;
        EXPECT_EQ(pos, c.wire.size()) << c.text;
        EXPECT_EQ(Bytes(m, 0, pos), c.wire) << c.text;
    }
    TlvMessage m{};
    uint16_t pos = 0;
    // Texts, raw bytes and the undefined type 9 are refused without moving the position, so a
    // caller can still write another item there.
    EXPECT_FALSE(TlvPutValue(m, pos, "x", kTlvText, ','));
    EXPECT_FALSE(TlvPutValue(m, pos, "1", kTlvBytes, ','));
    EXPECT_FALSE(TlvPutValue(m, pos, "1", 9, ','));
    EXPECT_EQ(pos, 0);
}

TEST(TlvCodec, ValuesReadBackAsTextWithTheDecimalCharacter) {
    TlvMessage m{};
    uint16_t pos = 0;
    TlvPutValue(m, pos, "1.5", kTlvFixed, '.');
    TlvPutValue(m, pos, "12.34", kTlvPercent, '.');
    // The three whole numbers lie above the signed range of their widths, so reading them as
    // signed would turn them negative.
    TlvPutByte(m, pos, 200);
    TlvPutWord(m, pos, 40000);
    TlvPutLong(m, pos, 4000000000u);
    TlvPutValue(m, pos, "-7", kTlvFixed, '.');
    const uint16_t end = pos;
    pos = 0;
    // Fixed values come back with four decimals and percent with two, and the comma passed here
    // replaces the point they were written with.
    for (const char* expected : {"1,5000", "12,34", "200", "40000", "4000000000", "-7,0000"})
        EXPECT_EQ(TlvGetValue(m, pos, ','), expected);
    EXPECT_EQ(pos, end);
    // A cleared rest reads as a type-0 head of the wrong width: zero, and no move.
    EXPECT_EQ(TlvGetValue(m, pos, ','), "0,00");
    EXPECT_EQ(pos, end);
}

TEST(TlvCodec, ReadersTakeOnlyTheirTypeAndWidth) {
    TlvMessage m{};
    uint16_t pos = 0;
    TlvPutWord(m, pos, 7);
    TlvPutText(m, pos, "AB", 10);
    // Just the head is written; no value follows it.
    TlvPutHeader(m, pos, kTlvFixed, 4);   // a type-0 item of the wrong width
    pos = 0;
    // The item is a word, so the byte reader returns 0 and stays put, and the right reader can
    // still take it.
    EXPECT_EQ(TlvGetByte(m, pos), 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(TlvGetValue(m, pos, '.'), "7");
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(TlvGetValue(m, pos, '.'), "") << "a text is not a value";
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(TlvGetText(m, pos), "AB");
    // The text item takes 4 + 10 bytes from position 6, and the padding after "AB" is not part of
    // what is read.
    EXPECT_EQ(pos, 20);
    EXPECT_EQ(TlvGetValue(m, pos, ','), "0,00") << "type 0 of the wrong width";
    EXPECT_EQ(pos, 20);
    EXPECT_EQ(TlvPeekType(m, pos), kTlvFixed);
}

TEST(TlvCodec, TextsAndBytesKeepTheirLength) {
    TlvMessage m{};
    uint16_t pos = 0;
    // A text field of length 0 is refused and the position stays at 0, so the next item starts the
    // message.
    EXPECT_FALSE(TlvPutText(m, pos, "x", 0));
    ASSERT_TRUE(TlvPutText(m, pos, "Longer than five", 5));
    // Four bytes of head and the five that fit the field.
    EXPECT_EQ(pos, 9);
    EXPECT_EQ(Bytes(m, 4, 9), (std::vector<uint8_t>{'L', 'o', 'n', 'g', 'e'}));
    EXPECT_FALSE(TlvPutHex(m, pos, "0G", 1));   // written, zero-filled, false
    // The bad digit still uses a full item, 9 + 4 + 1 = 14, so the items after it can be read; its
    // byte comes back as 00 below.
    EXPECT_EQ(pos, 14);
    ASSERT_TRUE(TlvPutHex(m, pos, "a1ff", 2));
    const uint8_t raw[] = {1, 2, 3};
    ASSERT_TRUE(TlvPutBytes(m, pos, raw));
    pos = 0;
    EXPECT_EQ(TlvGetText(m, pos), "Longe");
    EXPECT_EQ(TlvGetHex(m, pos), "00");
    // Lower-case digits are accepted and come back in upper case.
    EXPECT_EQ(TlvGetHex(m, pos), "A1FF");
    uint16_t length = 0;
    const uint8_t* bytes = TlvGetBytes(m, pos, length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(bytes[2], 3);
}

TEST(TlvCodec, NothingIsWrittenOrReadPastTheMessage) {
    // An item fits when position + 4 + length is at most 1500: 1495 + 4 + 1 is exactly 1500, while
    // 1496 + 4 + 1 is one too many.
    struct Fit {
        uint16_t pos;
        uint16_t type;
        uint16_t length;
        bool fits;
    } fits[] = {
        {1490, kTlvLong, 4, true},    // 1490 + 4 + 4 = 1498
        {1493, kTlvLong, 4, false},
        {1492, kTlvByte, 1, true},
        {1495, kTlvByte, 1, true},    // ends exactly at 1500
        {1496, kTlvByte, 1, false},
        {0, kTlvBytes, 1496, true},
        {0, kTlvBytes, 1497, false},
        {1500, kTlvText, 1, false},
    };
    for (const auto& f : fits) {
        TlvMessage m{};
        uint16_t pos = f.pos;
        EXPECT_EQ(TlvPutHeader(m, pos, f.type, f.length), f.fits) << f.pos << "+" << f.length;
        // The head checks room for the value as well but moves the position by its own 4 bytes
        // only; when it does not fit, nothing moves.
        EXPECT_EQ(pos, f.fits ? f.pos + 4 : f.pos);
    }
    // A head near the end whose value would run past it is not read.
    TlvMessage m{};
    uint16_t pos = 1490;
    m[1490] = kTlvText;
    // The value would end at 1490 + 4 + 20 = 1514, so the reader returns an empty text and does
    // not move.
    m[1492] = 20;
    EXPECT_EQ(TlvGetText(m, pos), "");
    EXPECT_EQ(pos, 1490);
    // Here the 4-byte head itself would not fit, as 1498 + 4 is 1502.
    pos = 1498;
    EXPECT_EQ(TlvGetByte(m, pos), 0);
    EXPECT_EQ(TlvPeekType(m, 1499), kTlvNoType);
    // A plain word needs two bytes and one is left, so reading gives 0 and writing is refused.
    pos = 1499;
    EXPECT_EQ(TlvReadWord(m, pos), 0);
    EXPECT_EQ(pos, 1499);
    pos = 1499;
    EXPECT_FALSE(TlvPutRaw16(m, pos, 1));
}
