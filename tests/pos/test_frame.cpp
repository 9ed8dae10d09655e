// The frame codec against frames worked out by hand from the wire rules (default address
// "999" / "1"), and the decoder against damaged frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pos/frame.h"

using namespace pos;

namespace {

Bytes H(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out += char(b);
    return out;
}

// The lambda hands out one number for each build pass, so a frame that needs padding uses up more
// than one.
Bytes Frame(uint8_t type, const Bytes& payload, bool withSequence = false, uint8_t firstSeq = 1) {
    Bytes frame;
    uint8_t seq = firstSeq;
    EXPECT_EQ(BuildFrame(type, payload, FrameAddress{}, withSequence, [&] { return seq++; }, frame), 0);
    return frame;
}

// Callers pass temporaries and read the result afterwards, so ParsedFrame has to own its payload,
// unlike what ViewFrame returns.
ParsedFrame Parse(const Bytes& frame) {
    return ParseFrame(std::span(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
}

// Each value becomes 0A, its bytes, 0B: {"1", "10"} gives 0A 31 0B 0A 31 30 0B. A C string stops
// at its first zero byte, so a value containing one needs AppendValue directly.
Bytes Values(std::initializer_list<const char*> values) {
    Bytes out;
    for (const char* v : values) AppendValue(out, v);
    return out;
}

}  // namespace

// The length, high byte first, counts the whole frame, and the light check after it is the XOR of
// the four bytes before. For ENQ, 0x11 is 17 bytes and 02 ^ 05 ^ 00 ^ 11 = 16 (hex). The last two
// bytes are the XOR of the even offsets and that of the odd offsets before them.
TEST(Frame, KnownFramesByteForByte) {
    struct Case { const char* what; uint8_t type; Bytes payload; bool seq; Bytes expected; };
    const Case cases[] = {
        {"ENQ", kEnq, "", false,
         H({0x02, 0x05, 0x00, 0x11, 0x16, 0x0A, 0x39, 0x39, 0x39, 0x0B, 0x0A, 0x31, 0x0B, 0x14, 0x03, 0x16, 0x09})},
        {"ACK 0", kAck, Values({"0"}), false,
         H({0x02, 0x06, 0x00, 0x14, 0x10, 0x0A, 0x39, 0x39, 0x39, 0x0B, 0x0A, 0x31, 0x0B, 0x14, 0x0A, 0x30, 0x0B,
            0x03, 0x12, 0x3C})},
        {"EOT", kEot, "", false,
         H({0x02, 0x04, 0x00, 0x11, 0x17, 0x0A, 0x39, 0x39, 0x39, 0x0B, 0x0A, 0x31, 0x0B, 0x14, 0x03, 0x17, 0x08})},
        {"ENQ with sequence byte", kEnq, "", true,
         H({0x02, 0x05, 0x00, 0x12, 0x15, 0x01, 0x0A, 0x39, 0x39, 0x39, 0x0B, 0x0A, 0x31, 0x0B, 0x14, 0x03, 0x0A,
            0x14})},
        {"JOB 1,10,0,1,5", kJob, Values({"1", "10", "0", "1", "5"}), false,
         H({0x02, 0x0F, 0x00, 0x21, 0x2C, 0x0A, 0x39, 0x39, 0x39, 0x0B, 0x0A, 0x31, 0x0B, 0x14, 0x0A, 0x31, 0x0B,
            0x0A, 0x31, 0x30, 0x0B, 0x0A, 0x30, 0x0B, 0x0A, 0x31, 0x0B, 0x0A, 0x35, 0x0B, 0x03, 0x13, 0x09})},
        // Unpadded, the check pair would be (0A, 09): one "0" goes before the application number.
        {"VAR padded", kVar, Values({"aapm"}), false,
         H({0x02, 0x19, 0x00, 0x18, 0x03, 0x0A, 0x30, 0x39, 0x39, 0x39, 0x0B, 0x0A, 0x31, 0x0B, 0x14, 0x0A, 0x61,
            0x61, 0x70, 0x6D, 0x0B, 0x03, 0x3C, 0x0F})},
    };
    for (const auto& c : cases) EXPECT_EQ(Frame(c.type, c.payload, c.seq), c.expected) << c.what;
}

TEST(Frame, PaddingNeverLeavesADelimiterPairAndEachPassTakesASequenceNumber) {
    // Every short payload: the frame's check pair never reads as field delimiters, and the
    // frame still parses back to the same payload.
    int padded = 0;
    for (int a = 0; a < 0x100; ++a) {
        for (int b = 0; b < 0x100; ++b) {
            // A value holding its own closing byte is not a well-formed field. That leaves 255 *
            // 255 = 65,025 pairs, each built with and without a sequence byte.
            if (a == kValueClose || b == kValueClose) continue;
            Bytes payload;
            // The braces make a three-byte string, so a zero in a or b stays in the value, where a
            // C string would be cut short.
            AppendValue(payload, std::string{'a', char(a), char(b)});
            for (bool seq : {false, true}) {
                int calls = 0;
                Bytes frame;
                ASSERT_EQ(BuildFrame(kVar, payload, FrameAddress{}, seq, [&] { return uint8_t(++calls); }, frame), 0);
                const uint8_t even = uint8_t(frame[frame.size() - 2]), odd = uint8_t(frame.back());
                EXPECT_FALSE(even == 0x0C && odd == 0x0D);
                // Mixed pairs are ruled out like matching ones: 0A with 09 just as 0A with 0B.
                EXPECT_FALSE((even == 0x08 || even == 0x0A) && (odd == 0x09 || odd == 0x0B));
                // Unpadded, "999" starts at offset 6 (five head bytes and 0A), or at 7 after a
                // sequence byte; anything beyond that is added zeros. In the padded "aapm" frame
                // above it starts at 7, which gives 1.
                const size_t zeros = frame.find("999") - (seq ? 7 : 6);
                if (seq) {
                    // The first try takes one number and each added zero means another pass with a
                    // new one, so two zeros make three calls.
                    EXPECT_EQ(size_t(calls), zeros + 1);
                }
                padded += zeros > 0;
                const ParsedFrame parsed = Parse(frame);
                EXPECT_EQ(parsed.error, 0);
                EXPECT_EQ(parsed.payload, payload);
            }
        }
    }
    EXPECT_GT(padded, 0);
}

TEST(Frame, TooLongFrameIsRefused) {
    // The old content lets the last check show that a refusal empties the buffer, so a caller
    // cannot send a leftover frame.
    Bytes frame = "x";
    const Bytes payload(kMaxFrame - 17, 'a');   // 17 bytes of frame around it: 2048 exactly
    EXPECT_EQ(BuildFrame(kVar, payload, FrameAddress{}, false, {}, frame), 0);
    EXPECT_EQ(frame.size(), kMaxFrame);
    EXPECT_EQ(BuildFrame(kVar, payload + "a", FrameAddress{}, false, {}, frame), kErrFrameTooLong);
    EXPECT_TRUE(frame.empty());
}

TEST(Frame, DecoderReportsEachDamage) {
    const Bytes good = Frame(kAck, Values({"0"}));
    struct Case { const char* what; Bytes frame; int error; const char* detail; };
    Bytes badLight = good;
    // This upsets the even check byte as well, so getting kErrBadLight shows that the light check
    // is judged before the check pair.
    badLight[4] = char(badLight[4] ^ 1);
    Bytes shortLength = good;
    // Length 7 is one below the limit. The light check is recomputed to match, so that the length
    // itself is what fails; the 2049 case below does the same.
    shortLength[3] = 7;
    shortLength[4] = char(0x02 ^ 0x06 ^ 0x00 ^ 0x07);
    Bytes longLength = good;
    longLength[2] = 0x08;
    longLength[3] = 0x01;
    longLength[4] = char(0x02 ^ 0x06 ^ 0x08 ^ 0x01);
    Bytes badEtx = good;
    // ETX is third from the end. Its error shares kErrBadSize with the length errors; the detail
    // text, which names the byte found, tells them apart.
    badEtx[good.size() - 3] = 0x05;
    {   // checks computed over the frame as sent
        uint8_t even = 0, odd = 0;
        for (size_t i = 0; i < badEtx.size() - 2; ++i) (i % 2 ? odd : even) ^= uint8_t(badEtx[i]);
        badEtx[badEtx.size() - 2] = char(even);
        badEtx[badEtx.size() - 1] = char(odd);
    }
    Bytes badCheck = good;
    // The true pair is 12 3C, decimal 18 and 60. The detail lists received then computed for each
    // byte, hence 19 / 18 and 60 / 60.
    badCheck[good.size() - 2] = 0x13;
    const Case cases[] = {
        {"light", badLight, kErrBadLight, ""},
        {"length below 8", shortLength, kErrBadSize, ""},
        {"length above 2048", longLength, kErrBadSize, ""},
        {"no ETX", badEtx, kErrBadSize, " [ t_ETX == 5 ]"},
        {"check pair", badCheck, kErrBadCrc, " [ 19 / 18 ] [ 60 / 60 ]"},
        {"truncated", good.substr(0, 12), kErrBadSize, ""},
    };
    for (const auto& c : cases) {
        const ParsedFrame parsed = Parse(c.frame);
        EXPECT_EQ(parsed.error, c.error) << c.what;
        EXPECT_EQ(parsed.detail, c.detail) << c.what;
    }
}

TEST(Frame, DecoderFindsPayloadWithAndWithoutSequenceByte) {
    const Bytes payload = Values({"1", "Chlieb"});
    const ParsedFrame plain = Parse(Frame(kVar, payload));
    EXPECT_EQ(plain.payload, payload);
    EXPECT_EQ(plain.byte5, 0x0A);
    EXPECT_EQ(plain.type, kVar);
    const ParsedFrame numbered = Parse(Frame(kVar, payload, true, 0x37));
    EXPECT_EQ(numbered.payload, payload);
    // Offset 5 holds the sequence byte here, but the 0A that opens the address in a frame without
    // one.
    EXPECT_EQ(numbered.byte5, 0x37);
    // A sequence byte of 0A must not upset the address skip.
    EXPECT_EQ(Parse(Frame(kVar, payload, true, 0x0A)).payload, payload);
}

// The check pair is computed a word at a time and frames are built into the caller's buffer:
// for every length of payload the pair must equal the byte-by-byte XOR of the even and odd
// offsets, whatever the buffer held before and also when the payload lives in that buffer.
TEST(Frame, CheckPairAndReusedBufferForEveryPayloadLength) {
    // The fixed seed gives the same payloads on every run, so a failing length can be reproduced.
    uint32_t random = 12345;
    auto next = [&] { return random = random * 1103515245u + 12345u; };
    Bytes reused(kMaxFrame, '\x5A');   // a longer frame's bytes left in the buffer
    for (size_t length = 0; length <= 300; ++length) {
        Bytes payload;
        // The low bits of such a generator repeat quickly (the lowest just alternates), so the
        // byte is taken from bits 16 to 23.
        for (size_t i = 0; i < length; ++i) payload += char(next() >> 16);
        for (bool seq : {false, true}) {
            Bytes fresh;
            // A constant sequence byte keeps the three builds comparable; a counter shared between
            // them would give each one different numbers.
            ASSERT_EQ(BuildFrame(kVar, payload, FrameAddress{}, seq, [] { return uint8_t(7); }, fresh), 0);
            uint8_t even = 0, odd = 0;
            for (size_t i = 0; i + 2 < fresh.size(); ++i) (i % 2 ? odd : even) ^= uint8_t(fresh[i]);
            ASSERT_EQ(uint8_t(fresh[fresh.size() - 2]), even) << length;
            ASSERT_EQ(uint8_t(fresh.back()), odd) << length;
            ASSERT_EQ(BuildFrame(kVar, payload, FrameAddress{}, seq, [] { return uint8_t(7); }, reused), 0);
            ASSERT_EQ(reused, fresh) << length;
            // The payload read in place (the frame is its own buffer) and copied agree.
            const auto bytes = std::span(reinterpret_cast<const uint8_t*>(fresh.data()), fresh.size());
            const FrameView view = ViewFrame(bytes);
            ASSERT_EQ(view.error, 0) << length;
            ASSERT_EQ(view.payload, payload) << length;
            ASSERT_EQ(ParseFrame(bytes).payload, payload) << length;
            // A payload that is a view into the very buffer being built into.
            Bytes self = fresh;
            // Counting back over the check pair, ETX and payload finds the start whatever padding
            // the address got: 10 bytes in an unpadded 27-byte frame begin at 14. The build writes
            // over this same area, so BuildFrame must not lose the payload on the way.
            const std::string_view inside = std::string_view(self).substr(fresh.size() - 3 - length, length);
            ASSERT_EQ(BuildFrame(kVar, inside, FrameAddress{}, seq, [] { return uint8_t(7); }, self), 0);
            ASSERT_EQ(self, fresh) << length;
        }
    }
}

TEST(Fields, HighByteFoundAtEveryPosition) {
    EXPECT_FALSE(HasHighByte(""));
    const std::string low(40, '\x7F');
    EXPECT_FALSE(HasHighByte(low));
    for (size_t length = 1; length <= 40; ++length)
        for (size_t at = 0; at < length; ++at) {
            std::string text = low.substr(0, length);
            text[at] = char(0x80 | at);
            EXPECT_TRUE(HasHighByte(text)) << length << "/" << at;
            // The high byte stands right behind the shortened view, so a scan that counts even one
            // byte past the end fails here.
            EXPECT_FALSE(HasHighByte(std::string_view(text).substr(0, at))) << length << "/" << at;
        }
}

// Light check, length, ETX and check pair are all valid. The skip over the address must stop at
// the frame's end and give an empty payload, not an error.
TEST(Frame, AddressBlockWithoutDelimitersYieldsNoBytesBeyondTheFrame) {
    // 02 type N light, then bytes without 0A/0B/14, ETX and checks.
    Bytes frame = H({0x02, 0x19, 0x00, 0x0C, 0x02 ^ 0x19 ^ 0x00 ^ 0x0C, 0x41, 0x42, 0x43, 0x44, 0x03});
    // The length 0C is 12: the ten bytes so far and the pair appended below.
    uint8_t even = 0, odd = 0;
    for (size_t i = 0; i < frame.size(); ++i) (i % 2 ? odd : even) ^= uint8_t(frame[i]);
    frame += char(even);
    frame += char(odd);
    const ParsedFrame parsed = Parse(frame);
    EXPECT_EQ(parsed.error, 0);
    EXPECT_TRUE(parsed.payload.empty());
}

// A 16-bit field opens with 0C and closes with the pair 00 0D. The last argument asks for 16-bit
// big-endian output from either form, so a plain 41 is widened to 00 41; without it the result is
// Windows-1250.
TEST(Fields, TakeFieldReadsEachFormAndConsumesThePayload) {
    Bytes utf16 = H({0x0C, 0x00, 0x41, 0x00, 0xE1, 0x00, 0x0D});
    Bytes copy = utf16;
    EXPECT_EQ(TakeField(copy, kValueOpen, kValueClose), H({0x41, 0xE1}));   // á in Windows-1250
    EXPECT_TRUE(copy.empty());
    copy = utf16;
    EXPECT_EQ(TakeField(copy, kValueOpen, kValueClose, true), H({0x00, 0x41, 0x00, 0xE1}));
    Bytes plain = Values({"AB"});
    EXPECT_EQ(TakeField(plain, kValueOpen, kValueClose, true), H({0x00, 0x41, 0x00, 0x42}));
    // A character without a Windows-1250 byte becomes the default character.
    Bytes han = H({0x0C, 0x4E, 0x2D, 0x00, 0x0D});
    EXPECT_EQ(TakeField(han, kValueOpen, kValueClose), "?");

    Bytes three = Values({"a", "", "c"});
    EXPECT_EQ(TakeField(three, kValueOpen, kValueClose), "a");
    EXPECT_EQ(TakeField(three, kValueOpen, kValueClose), "");
    EXPECT_EQ(TakeField(three, kValueOpen, kValueClose), "c");
    EXPECT_TRUE(three.empty());
    // An empty value and an exhausted payload both give "", so a caller who must tell them apart
    // has to look at the payload before taking.
    EXPECT_EQ(TakeField(three, kValueOpen, kValueClose), "");

    // Looking for a name skips a value field up to the name's opening byte.
    Bytes mixed = Values({"v"});
    AppendName(mixed, "NAME");
    AppendValue(mixed, "x");
    // The skipped "v" is consumed along with the name and cannot be taken afterwards.
    EXPECT_EQ(TakeField(mixed, kNameOpen, kNameClose), "NAME");
    EXPECT_EQ(TakeField(mixed, kValueOpen, kValueClose), "x");

    // Unterminated fields end at the end of the payload.
    Bytes open = H({0x0A, 0x41, 0x42});
    EXPECT_EQ(TakeField(open, kValueOpen, kValueClose), "AB");
    // The last 00 is half a character: it is dropped from the result but still consumed.
    Bytes oddUtf16 = H({0x0C, 0x00, 0x41, 0x00});
    EXPECT_EQ(TakeField(oddUtf16, kValueOpen, kValueClose), "A");
    EXPECT_TRUE(oddUtf16.empty());
}

// Taking fields into one kept string: each field replaces what the string held, whether it
// is longer, shorter, empty, 16-bit or widened.
TEST(Fields, TakeFieldIntoAKeptStringLeavesNothingOfTheFieldBefore) {
    struct Case { const char* what; Bytes payload; uint8_t open, close; bool raw; };
    Bytes names;
    AppendName(names, "A_RATHER_LONG_NAME");
    AppendName(names, "N");
    const Case cases[] = {
        {"long then short values", Values({"a long first value", "x", "", "yz"}), kValueOpen, kValueClose, false},
        {"16-bit then plain", H({0x0C, 0x00, 0x41, 0x00, 0xE1, 0x00, 0x41, 0x00, 0x0D}) + Values({"b"}), kValueOpen,
         kValueClose, false},
        {"widened", Values({"abcdefghijklmnopq", "c"}), kValueOpen, kValueClose, true},
        {"names", names, kNameOpen, kNameClose, false},
    };
    for (const auto& c : cases) {
        Bytes expectedFrom = c.payload, from = c.payload;
        Bytes kept = "stale bytes of an earlier field";
        // No case holds more than four fields, so the last rounds take from an exhausted payload,
        // where both forms must still agree.
        for (int field = 0; field < 6; ++field) {
            const Bytes expected = TakeField(expectedFrom, c.open, c.close, c.raw);
            TakeField(from, c.open, c.close, kept, c.raw);
            EXPECT_EQ(kept, expected) << c.what << " #" << field;
            EXPECT_EQ(from, expectedFrom) << c.what << " #" << field;
        }
    }
}

TEST(Fields, Utf16EncodingOfWindows1250Text) {
    EXPECT_EQ(Cp1250ToUtf16Be(H({0xE8, 0x61, 0x6A})), H({0x01, 0x0D, 0x00, 0x61, 0x00, 0x6A}));   // čaj
    Bytes out;
    // The letter is 01 0D in UTF-16, so its second byte equals the closing 0D. Only the whole pair
    // 00 0D ends the field; a search for a bare 0D would cut the character in half.
    AppendUtf16Value(out, Cp1250ToUtf16Be(H({0xE8})));
    EXPECT_EQ(out, H({0x0C, 0x01, 0x0D, 0x00, 0x0D}));
    EXPECT_EQ(TakeField(out, kValueOpen, kValueClose), H({0xE8}));
}

TEST(Frame, PasswordIsMaskedInBothForms) {
    Bytes plain;
    AppendValue(plain, "secret");
    const Bytes masked = MaskPassword(Frame(kEnq, plain));
    EXPECT_EQ(masked.find("secret"), Bytes::npos);
    // The mask is as long as the password and leaves the delimiters in place, so the frame keeps
    // its size.
    EXPECT_NE(masked.find(H({0x0A, '*', '*', '*', '*', '*', '*', 0x0B})), Bytes::npos);

    Bytes wide;
    AppendUtf16Value(wide, Cp1250ToUtf16Be("pw"));
    // 14 is also the byte that ends the address block, so a search for that end must not stop at
    // the sequence byte.
    const Bytes maskedWide = MaskPassword(Frame(kEnq, wide, true, 0x14));
    EXPECT_EQ(maskedWide.find(Cp1250ToUtf16Be("pw")), Bytes::npos);
    EXPECT_NE(maskedWide.find(H({0x0C, '*', '*', '*', '*', 0x00, 0x0D})), Bytes::npos);

    const Bytes noisy = MaskPassword("UU" + Frame(kEnq, plain));
    EXPECT_EQ(noisy.find("secret"), Bytes::npos);
    EXPECT_TRUE(noisy.starts_with("UU\x02"));

    const Bytes var = Frame(kVar, Values({"secret"}));
    EXPECT_EQ(MaskPassword(var), var);   // only ENQ frames carry a password
    // 02 05 looks like the start of an ENQ, but here it lies inside an intact VAR frame, whose
    // data must stay as it is.
    const Bytes stxEnqInData = Frame(kVar, Values({"\x02\x05secret"}));
    EXPECT_EQ(MaskPassword(stxEnqInData), stxEnqInData);
}

// When the frame cannot be decoded, the password's place is not certain, so everything behind the
// head is starred, delimiters and check bytes included.
TEST(Frame, PasswordOfADamagedOrCutEnqIsMaskedAfterItsHead) {
    Bytes plain;
    AppendValue(plain, "secret");
    const Bytes whole = Frame(kEnq, plain);
    struct Case { const char* name; Bytes bytes; };
    Bytes light = whole, length = whole;
    light[4] ^= 0x40;
    length[3] = char(0xFF);   // light check wrong too
    // The whole frame is 25 bytes with its payload at offset 14, so the cut at 16 leaves just 0A
    // and the "s".
    const Case cases[] = {
        {"light check", light},
        {"length", length},
        {"cut before its end", whole.substr(0, whole.size() - 4)},
        {"only the password's start", whole.substr(0, 16)},
        {"noise, then light check", "\x02UU" + light},
    };
    for (const auto& c : cases) {
        const Bytes masked = MaskPassword(c.bytes);
        ASSERT_EQ(masked.size(), c.bytes.size()) << c.name;
        const size_t head = c.bytes.find("\x02\x05") + kHeadSize;
        EXPECT_EQ(masked.substr(0, head), c.bytes.substr(0, head)) << c.name;   // the head stays readable
        EXPECT_EQ(masked.find_first_not_of('*', head), Bytes::npos) << c.name;
    }
}

TEST(Frame, EveryPacketTypeHasItsTraceName) {
    EXPECT_STREQ(TraceName(kEot), "EOT_");
    EXPECT_STREQ(TraceName(kRack), "RACK");
    EXPECT_STREQ(TraceName(kBrk), "BRK_");
    EXPECT_STREQ(TraceName(kBrk2), "BRK_");
    EXPECT_STREQ(TraceName(kComp), "COMP");
    EXPECT_STREQ(TraceName(20), "????");
    EXPECT_STREQ(TraceName(0), "????");
}
