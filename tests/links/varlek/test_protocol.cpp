/*
 * Checks the frame codec without a port: Encode's output is compared with fixed bytes, then fed to
 * Decoder among noise, in pieces and with bits flipped. Sample builds the frames for the decoder
 * tests, and Reader is tried on a buffer too short for some reads.
 */
#include <gtest/gtest.h>

#include "links/varlek/protocol.h"

using namespace varlek;

namespace {

Frame Sample(uint8_t seq, size_t size) {
    Frame f;
    f.flags = kFromDevice;
    f.seq = seq;
    f.type = kDataReply;
    // The pattern depends only on the index, so a test can rebuild the expected payload from its
    // size.
    for (size_t i = 0; i < size; ++i) f.payload.push_back(static_cast<uint8_t>(i * 7));
    return f;
}

}  // namespace

TEST(VarlekFrame, KnownBytesOnTheWire) {
    Frame f;
    f.seq = 3;
    f.type = kInit;
    f.payload = {0x01, 0x02};
    std::vector<uint8_t> bytes = Encode(f);
    ASSERT_EQ(bytes.size(), kHeaderSize + 2 + kTrailerSize);
    // The length 2 goes low byte first, as 0x02, 0x00, right before the payload.
    const std::vector<uint8_t> head = {0xA5, 0x5A, 0x02, 0x00, 0x03, 0x01, 0x02, 0x00, 0x01, 0x02};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    // The sum skips the two leading marker bytes and covers the other 6 header bytes plus 2 of
    // payload.
    uint16_t crc = Crc16(std::span<const uint8_t>(bytes).subspan(2, 8));
    EXPECT_EQ(bytes[10], crc & 0xFF);
    EXPECT_EQ(bytes[11], crc >> 8);
    // The standard check value of this CRC variant.
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(check), 0x29B1);
}

TEST(VarlekFrame, DecoderFindsFramesInNoiseAndSplitsAnywhere) {
    // The lone 0xA5 looks like a frame start but lacks the 0x5A.
    std::vector<uint8_t> stream = {'A', 'T', 'Z', '\r', 0xA5, 0x00};
    for (uint8_t seq : {1, 2, 3}) {
        auto bytes = Encode(Sample(seq, seq * 300));
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    // 4096 exceeds the 1842-byte stream, so that round feeds everything at once.
    for (size_t piece : {1, 7, 4096}) {
        Decoder d;
        std::vector<uint8_t> seqs;
        for (size_t at = 0; at < stream.size(); at += piece) {
            d.Feed(std::span<const uint8_t>(stream).subspan(at, std::min(piece, stream.size() - at)));
            while (auto f = d.Next()) {
                EXPECT_EQ(f->payload, Sample(f->seq, f->seq * 300).payload);
                seqs.push_back(f->seq);
            }
        }
        EXPECT_EQ(seqs, (std::vector<uint8_t>{1, 2, 3})) << "piece " << piece;
        EXPECT_NE(d.TakeSkippedText().find("ATZ\r"), std::string::npos);
    }
}

TEST(VarlekFrame, DamagedFramesAreDroppedAndTheNextOneStillFound) {
    auto good = Encode(Sample(9, 20));
    std::vector<uint8_t> stream;
    // Offset 6 is the low length byte: 20 becomes 4, so the frame claims to end inside its own
    // payload.
    for (size_t flip : {size_t{2}, size_t{6}, size_t{12}, good.size() - 1}) {
        auto bad = good;
        bad[flip] ^= 0x10;
        stream.insert(stream.end(), bad.begin(), bad.end());
    }
    stream.insert(stream.end(), good.begin(), good.end());
    Decoder d;
    d.Feed(stream);
    auto f = d.Next();
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->seq, 9);
    EXPECT_FALSE(d.Next().has_value());
    EXPECT_GE(d.Damaged(), 4u);
}

TEST(VarlekFrame, ReaderNeverReadsPastTheEnd) {
    const std::vector<uint8_t> bytes = {1, 2, 3};
    Reader r(bytes);
    uint32_t v32 = 0;
    uint16_t v16 = 0;
    std::span<const uint8_t> out;
    // A failed read must consume nothing, or the u16 below would not get bytes 1 and 2.
    EXPECT_FALSE(r.u32(v32));
    EXPECT_TRUE(r.u16(v16));
    EXPECT_EQ(v16, 0x0201);
    EXPECT_FALSE(r.bytes(2, out));
    EXPECT_TRUE(r.bytes(1, out));
    EXPECT_EQ(r.remaining(), 0u);
}
