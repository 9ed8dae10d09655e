// The component's line protocol: frames as they appear on the line, the decoder against noise,
// damage and splitting, the payload readers against short data, and the text conversion.
#include <gtest/gtest.h>

#include <algorithm>

#include "links/component/wire.h"

using namespace kelvox::wire;

namespace {

// Byte i of the payload is i * 13 + seq, cut to eight bits, so seq 7 starts 7, 20, 33. The
// receiving side of a test can therefore rebuild the expected payload from nothing but the
// sequence number and the size.
Frame Sample(uint16_t seq, size_t size) {
    Frame f;
    f.flags = kFromRegister;
    f.seq = seq;
    f.method = kGetNextValue;
    for (size_t i = 0; i < size; ++i) f.payload.push_back(static_cast<uint8_t>(i * 13 + seq));
    return f;
}

}  // namespace

TEST(ComponentWire, KnownBytesOnTheLine) {
    Frame f;
    f.seq = 0x0102;
    f.method = kOpenTable;
    f.payload = {0xAA, 0xBB};
    const std::vector<uint8_t> bytes = Encode(f);
    // Offsets that the damage cases below rely on: two sync bytes, the version at 2, the sequence
    // number low byte first at 4 and 5 (0x0102 gives 02 01), the method at 6, a four-byte length
    // at 7 to 10, and the payload from 11.
    const std::vector<uint8_t> head = {0xC7, 0x7C, 0x02, 0x00, 0x02, 0x01, 20, 0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB};
    ASSERT_EQ(bytes.size(), head.size() + kTrailerSize);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    // The sum leaves out the two sync bytes and covers offsets 2 to 12, which is 11 bytes here. It
    // is stored low byte first from offset 13; the top byte is widened to unsigned before its
    // shift so that it cannot land in the sign bit of an int.
    const uint32_t crc = Crc32(std::span<const uint8_t>(bytes).subspan(2, head.size() - 2));
    EXPECT_EQ(bytes[13] | (bytes[14] << 8) | (bytes[15] << 16) | (uint32_t(bytes[16]) << 24), crc);
    // The standard check value of CRC-32.
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32(check), 0xCBF43926u);
    // A payload over the limit is never put on the line.
    Frame huge;
    huge.payload.resize(kMaxPayload + 1);
    EXPECT_TRUE(Encode(huge).empty());
}

TEST(ComponentWire, DecoderFindsEveryFrameWhateverTheLineCutsAndSkipsNoise) {
    // A lone 0xC7 comes first, then a full sync pair. The first good frame follows the bad version
    // byte directly, so a decoder that threw away too much after the false start would lose frame
    // 1.
    std::vector<uint8_t> stream = {'n', 'o', 0xC7, 'i', 0xC7, 0x7C, 0x09};   // a false start with a bad version
    for (uint16_t seq : {1, 2, 300}) {
        // The sizes come out as 100, 200 and 30000 % 7000 = 2000. Number 300 does not fit one
        // byte, so both bytes of the sequence field are put to use.
        const auto bytes = Encode(Sample(seq, seq * 100u % 7000u));
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    for (size_t piece : {size_t{1}, size_t{5}, size_t{4096}, stream.size()}) {
        Decoder d;
        std::vector<uint16_t> seqs;
        for (size_t at = 0; at < stream.size(); at += piece) {
            d.Feed(std::span<const uint8_t>(stream).subspan(at, std::min(piece, stream.size() - at)));
            // One Feed may complete no frame or several, so the decoder is drained until it has
            // nothing more to give.
            while (auto f = d.Next()) {
                EXPECT_EQ(f->payload, Sample(f->seq, f->seq * 100u % 7000u).payload);
                EXPECT_TRUE(f->fromRegister());
                seqs.push_back(f->seq);
            }
        }
        EXPECT_EQ(seqs, (std::vector<uint16_t>{1, 2, 300})) << "piece " << piece;
    }
}

TEST(ComponentWire, DamagedOrOversizedFramesAreDroppedAndTheNextOneIsFound) {
    const auto good = Encode(Sample(7, 40));
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"payload byte", 20, 0xFF},
        {"check sum", good.size() - 1, 0x00},
        {"version", 2, 0x02},
        {"length beyond the limit", 10, 0x10},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        // The value is a mask, not the new byte. A mask of 0 would leave the byte as it was, so it
        // becomes 0x01. The mask 0x10 on the top length byte turns 40 into 0x10000028, which must
        // not make the decoder wait for that many bytes.
        bad[c.at] ^= c.value == 0 ? 0x01 : c.value;
        std::vector<uint8_t> stream = bad;
        // The intact copy has the same number as the damaged one, so the proof lies in the count:
        // exactly one frame may come out.
        stream.insert(stream.end(), good.begin(), good.end());
        Decoder d;
        d.Feed(stream);
        auto f = d.Next();
        ASSERT_TRUE(f) << c.what;
        EXPECT_EQ(f->seq, 7) << c.what;
        EXPECT_FALSE(d.Next()) << c.what;
        EXPECT_GE(d.Damaged(), 1u) << c.what;
    }
}

TEST(ComponentWire, PayloadItemsRoundTripAndShortDataIsRefused) {
    const std::vector<uint8_t> blob = {0, 1, 2, 255};
    std::vector<uint8_t> bytes = Writer().i32(-5).text("Čaj \t a").blob(blob).take();
    Reader r(bytes);
    int32_t n = 0;
    std::string text;
    std::vector<uint8_t> back;
    ASSERT_TRUE(r.i32(n) && r.text(text) && r.blob(back));
    EXPECT_EQ(n, -5);
    EXPECT_EQ(text, "Čaj \t a");
    EXPECT_EQ(back, blob);
    EXPECT_EQ(r.remaining(), 0u);
    // With nothing left, a read has to report failure instead of handing out a number.
    EXPECT_FALSE(r.i32(n));
    // A length that claims more than is there reads nothing.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        // Each cut removes at least the last byte of the blob, so one of the three reads must
        // fail: below 4 bytes the number already does, later the text or the blob.
        Reader shortReader(std::span<const uint8_t>(bytes).first(cut));
        int32_t m = 0;
        std::string t;
        std::vector<uint8_t> b;
        EXPECT_FALSE(shortReader.i32(m) && shortReader.text(t) && shortReader.blob(b)) << cut;
    }
}

TEST(ComponentWire, TextsCrossAsUtf8AndBrokenInputBecomesReplacementCharacters) {
    // The last character lies outside the 16-bit range. It is a surrogate pair in UTF-16 and one
    // four-byte sequence in UTF-8, so the pair has to be joined and split again.
    const std::u16string slovak = u"Žltý kôň ďaleko € \U0001F600";
    EXPECT_EQ(FromUtf8(ToUtf8(slovak)), slovak);
    struct Case {
        std::string utf8;
        std::u16string expected;
    };
    // The expected strings fix how many replacements appear: one for a sequence cut short, but one
    // for each byte of an overlong, surrogate or out-of-range form.
    const Case cases[] = {
        {"a\xC3", u"a\uFFFD"},                  // cut sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate written as UTF-8
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond Unicode
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.expected) << c.utf8;
    // A high surrogate without its partner has no UTF-8 form; EF BF BD is U+FFFD.
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(ComponentWire, MethodNamesAndNumbersAgree) {
    // An empty name marks a number without a method. Where there is a name, both the name and the
    // decimal text must lead back to the number.
    for (int n = 0; n < 256; ++n) {
        const std::string name = MethodName(static_cast<uint8_t>(n));
        if (name.empty()) continue;
        EXPECT_EQ(MethodByName(name), n) << name;
        EXPECT_EQ(MethodByName(std::to_string(n)), n);
    }
    // Letter case does not matter in a lookup, and a decimal text is accepted only if a method has
    // that number, which is why "17" gives -1 like an unknown name.
    EXPECT_EQ(MethodByName("sendcommand"), kSendCommand);
    EXPECT_EQ(MethodByName("Nothing"), -1);
    EXPECT_EQ(MethodByName("17"), -1);
}
