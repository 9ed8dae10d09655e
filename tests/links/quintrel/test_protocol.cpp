/*
 * Checks frame coding and item parsing purely on bytes in memory, with no line, thread or session.
 * Encoded frames are first compared with bytes written out by hand, then joined with noise and
 * damage and fed to a Decoder, which is drained with Next after feeding. The sample body depends
 * on the sequence number, so a received frame is enough to work out what it should contain. The
 * item tests build their input from type word, length word and value, low byte first, and check
 * where the walker and the condition parser stop.
 */
#include <gtest/gtest.h>

#include "links/quintrel/protocol.h"

using namespace quintrel;

namespace {

// An answer carries kFromDevice twice, in the flags and as a bit of the operation. The body for
// number 1 starts 1, 14, 27.
Frame Sample(uint8_t seq, size_t size) {
    Frame f;
    f.flags = kFromDevice;
    f.seq = seq;
    f.op = kOpFetch | kFromDevice;
    for (size_t i = 0; i < size; ++i) f.body.push_back(static_cast<uint8_t>(i * 13 + seq));
    return f;
}

// The items are joined without padding, as the walker expects them: the next head starts right
// after the previous value.
std::vector<uint8_t> Items(std::initializer_list<std::vector<uint8_t>> items) {
    std::vector<uint8_t> out;
    for (const auto& i : items) out.insert(out.end(), i.begin(), i.end());
    return out;
}

}  // namespace

TEST(QuintrelFrame, KnownBytesOnTheWire) {
    Frame f;
    f.seq = 9;
    f.op = kOpPoll;
    f.body = {0x07, 0x00, 0x00, 0x00};
    std::vector<uint8_t> bytes = Encode(f);
    // After the sync pair, the sequence number is at offset 4, the operation at 5, the length as a
    // low-first word at 6 and 7, and the body starts at 8.
    const std::vector<uint8_t> head = {0x51, 0xE7, 0x02, 0x00, 0x09, 29, 0x04, 0x00, 0x07, 0x00, 0x00, 0x00};
    ASSERT_EQ(bytes.size(), head.size() + kTrailerSize);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    // The sum covers the 10 bytes from offset 2 to 11, without the sync pair, and follows the body
    // low byte first.
    uint16_t crc = Crc16(std::span<const uint8_t>(bytes).subspan(2, 10));
    EXPECT_EQ(bytes[12], crc & 0xFF);
    EXPECT_EQ(bytes[13], crc >> 8);
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(check), 0x29B1);
}

TEST(QuintrelFrame, DecoderFindsFramesInNoiseSplitAnywhereAndSkipsDamage) {
    // The doubled 0x51 matters: a decoder that drops both bytes after a failed match would miss
    // the pair that begins at the second one.
    std::vector<uint8_t> stream = {0x00, 0x51, 0x51, 0xE7, 0x07};  // noise, a false sync pair
    for (uint8_t seq : {1, 2, 3}) {
        auto bytes = Encode(Sample(seq, seq * 500));
        // Offset 20 is body byte 12, so the head still announces the right length and the check
        // sum has to reveal the damage.
        if (seq == 2) bytes[20] ^= 0xFF;  // the middle frame arrives damaged
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    for (size_t piece : {1, 5, 4096}) {
        Decoder d;
        std::vector<uint8_t> seqs;
        for (size_t at = 0; at < stream.size(); at += piece) {
            d.Feed(std::span<const uint8_t>(stream).subspan(at, std::min(piece, stream.size() - at)));
            while (auto f = d.Next()) {
                EXPECT_EQ(f->body, Sample(f->seq, f->seq * 500).body);
                seqs.push_back(f->seq);
            }
        }
        EXPECT_EQ(seqs, (std::vector<uint8_t>{1, 3})) << "piece " << piece;
        EXPECT_GE(d.Damaged(), 1u);
    }
}

TEST(QuintrelFrame, OversizedLengthIsDamageNotAWait) {
    // A head announcing more than the largest body must not make the decoder wait for it.
    std::vector<uint8_t> bytes = {0x51, 0xE7, 0x02, 0x80, 0x01, 0x84, 0xFF, 0xFF};
    auto good = Encode(Sample(4, 10));
    bytes.insert(bytes.end(), good.begin(), good.end());
    Decoder d;
    d.Feed(bytes);
    auto f = d.Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->seq, 4);
    // The count is exact: what is left of the refused head is passed over as noise and not counted
    // as further damage.
    EXPECT_EQ(d.Damaged(), 1u);
}

TEST(QuintrelItems, RunLengthStopsAtClearedRestUnknownTypeOrOverrun) {
    // Type 3, length 1, value 7: five bytes in all. The next item takes six, so the first case
    // below expects a run of 5 + 6 = 11 bytes and 2 items.
    const std::vector<uint8_t> byte3 = {3, 0, 1, 0, 7};
    const std::vector<uint8_t> word4 = {4, 0, 2, 0, 0x34, 0x12};
    const std::vector<uint8_t> empty6 = {6, 0, 0, 0};   // an empty text is a real item
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t run;
        int32_t count;
    } cases[] = {
        {"two items then zeros", Items({byte3, word4, std::vector<uint8_t>(20, 0)}), 11, 2},
        {"an empty text counts", Items({empty6, byte3}), 9, 2},
        {"unknown type ends", Items({byte3, {9, 0, 1, 0, 1}}), 5, 1},
        {"value past the end ends", Items({byte3, {7, 0, 50, 0, 1, 2}}), 5, 1},
        {"head cut short ends", Items({byte3, {4, 0}}), 5, 1},
        {"a number of the wrong width ends", Items({byte3, {5, 0, 2, 0, 1, 0}}), 5, 1},
        {"nothing", {}, 0, 0},
    };
    // Both functions have to stop at the same place: one gives the bytes before it, the other the
    // items. Neither reports an error; what follows the last whole item simply does not belong to
    // the run.
    for (const auto& c : cases) {
        EXPECT_EQ(ItemRunLength(c.bytes), c.run) << c.what;
        EXPECT_EQ(CountItems(c.bytes), c.count) << c.what;
    }
}

TEST(QuintrelItems, ConditionsParseOnlyWhenEveryOneFits) {
    // A condition is a field word, an operator word and a complete item. The first two take 4 + 4
    // + 4 = 12 bytes, the third 4 + 4 + 8 = 16, together 40. The bytes 3F 42 0F 00 read low first
    // are 0x0F423F = 999999.
    std::vector<uint8_t> buffer = {0, 0, 2, 0, 5, 0, 4, 0, 1, 0, 0, 0,      // field 0 >= 1
                                   0, 0, 1, 0, 5, 0, 4, 0, 0x3F, 0x42, 0x0F, 0,  // field 0 <= 999999
                                   29, 0, 3, 0, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // field 29 != 0
    std::vector<Condition> out;
    size_t length = 0;
    ASSERT_TRUE(ParseConditions(buffer, 3, out, length));
    EXPECT_EQ(length, buffer.size());
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].op, kCondAtMost);
    EXPECT_EQ(out[2].field, 29);
    EXPECT_EQ(out[2].value.type, 1);
    // 30 bytes hold two conditions (24 bytes) and 6 bytes of the third, so the whole parse fails.
    EXPECT_FALSE(ParseConditions(std::span<const uint8_t>(buffer).first(30), 3, out, length));
    // The count comes from the caller and is not to be believed: 200 conditions cannot come out of
    // 40 bytes.
    EXPECT_FALSE(ParseConditions(buffer, 200, out, length));
}
