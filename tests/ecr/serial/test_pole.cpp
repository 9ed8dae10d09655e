// The driver's record buffers and the job engine's code maps: byte layouts a register relies
// on, bounds that keep a damaged record inside its buffer, and the composition tables.
#include <gtest/gtest.h>

#include <vector>

#include "ecr/frame/exceptions.h"
#include "ecr/serial/pole.h"
#include "ecr/serial/serial_driver.h"

namespace {

using ecr::Pole;
using ecr::Wide;

// Both ends are inclusive, as in Pole's own ranges, hence the + 1. The bytes are read through
// Data(), so the range isn't checked here.
std::vector<uint8_t> Bytes(const Pole& p, int from, int to) {
    return std::vector<uint8_t>(p.Data() + from, p.Data() + to + 1);
}

TEST(Pole, IntegersAreLittleEndianWithTheSignFromTheLastByte) {
    Pole p;
    struct Case {
        std::vector<uint8_t> bytes;
        int64_t value;
    };
    const Case cases[] = {
        {{0xFF, 0x7F}, 32767},
        {{0xFF, 0xFF}, -1},
        {{0x00, 0x80}, -32768},
        {{0x78, 0x56, 0x34, 0x12}, 0x12345678},
    };
    for (const Case& c : cases) {
        p.Clear();
        std::copy(c.bytes.begin(), c.bytes.end(), p.Data());
        EXPECT_EQ(p.GetInt(0, static_cast<int>(c.bytes.size()) - 1), c.value);
        // Clears what the read half copied in; otherwise the old bytes would satisfy the
        // comparison even if PutInt wrote nothing.
        p.Clear();
        p.PutInt(0, static_cast<int>(c.bytes.size()) - 1, c.value);
        EXPECT_EQ(Bytes(p, 0, static_cast<int>(c.bytes.size()) - 1), c.bytes);
    }
    // Beyond eight bytes only the sign is written.
    p.PutInt(10, 18, -2);
    EXPECT_EQ(Bytes(p, 10, 18), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(Pole, SignMagnitudeBcdAndBitFields) {
    Pole p;
    // The top bit of the last byte is the sign and the rest the magnitude, so this is -1, where
    // two's complement would need FF in all six bytes. Clearing that byte leaves plain 1.
    const uint8_t minusOne[] = {0x01, 0, 0, 0, 0, 0x80};
    std::copy(std::begin(minusOne), std::end(minusOne), p.Data());
    EXPECT_EQ(p.GetSignMagnitude(0, 5), -1);
    p.Data()[5] = 0x00;
    EXPECT_EQ(p.GetSignMagnitude(0, 5), 1);

    p.Clear();
    // Seven characters for three bytes, which hold six digits: leading zeros don't count against
    // the range, so 12345 still fits and is padded on the left.
    p.PutBcd(0, 2, "0012345");
    EXPECT_EQ(Bytes(p, 0, 2), (std::vector<uint8_t>{0x01, 0x23, 0x45}));
    // The range still holds 01 23 45 from the call before, so the zeros prove that a refused text
    // wipes the old value and doesn't leave it standing.
    p.PutBcd(0, 2, "12a45");
    EXPECT_EQ(Bytes(p, 0, 2), (std::vector<uint8_t>{0, 0, 0})) << "a letter leaves the range zero";
    p.PutBcd(0, 0, "123");
    EXPECT_EQ(p.Data()[0], 0) << "too many digits for the range";

    p.Clear();
    p.SetBits(4, 7, 10, 9, 0);   // 9 = 1001b: bit 7 of byte 4, bits 0-2 of byte 5
    EXPECT_EQ(p.Data()[4], 0x80);
    EXPECT_EQ(p.Data()[5], 0x04);
    p.SetBits(8, 0, 1, 7, 2);    // 7 does not fit two bits: the default
    EXPECT_EQ(p.GetBits(8, 0, 1), 2);
    p.SetBitsFromText(9, 0, 3, "300", 0, 5);   // not an 8-bit value: the default, never wrapped
    EXPECT_EQ(p.GetBits(9, 0, 3), 5);
}

TEST(Pole, TextsAreCutOrPaddedAndRangesOutsideTheBufferAreRefused) {
    Pole p;
    p.PutTextRange(0, 3, "ABCDEF");
    EXPECT_EQ(p.GetText(0, 3), "ABCD");
    // The range held ABCD, so the zeros after AB also show that a shorter text leaves no rest of
    // the longer one.
    p.PutTextRange(0, 5, "AB");
    EXPECT_EQ(Bytes(p, 0, 5), (std::vector<uint8_t>{'A', 'B', 0, 0, 0, 0}));
    EXPECT_EQ(p.PutText(Pole::kSize - 2, "XYZ", 3), 2) << "cut at the buffer end";
    EXPECT_EQ(p.GetText(Pole::kSize - 2, Pole::kSize - 1), "XY");
    // Texts answer a bad range with an empty string, whereas the number methods below throw.
    EXPECT_EQ(p.GetText(Pole::kSize - 2, Pole::kSize + 5), "") << "a range past the buffer";
    EXPECT_EQ(p.GetText(-1, 3), "");

    // Six bytes lie well inside the buffer, so it is the width that is refused here, as with the
    // ten bytes of the next line. The two checks after that fail on the buffer's bounds.
    EXPECT_THROW(p.GetInt(0, 5), ecr::C_ECR_Except);
    EXPECT_THROW(p.PutInt(0, 9, 1), ecr::C_ECR_Except);
    EXPECT_THROW(p.GetInt(Pole::kSize - 1, Pole::kSize), ecr::C_ECR_Except);
    EXPECT_THROW(p.GetDouble(-1, 6), ecr::C_ECR_Except);
    // EXPECT_THROW can't look into the exception, so it is caught by hand; FAIL covers the case
    // that nothing is thrown. The expected number works out to 33206, and the detail equals the
    // last index of the refused range.
    try {
        p.GetSignMagnitude(0, 7);
        FAIL();
    } catch (const ecr::C_ECR_Except& e) {
        EXPECT_EQ(e.ErrorNumber(), 32000 + 200 * 6 + 6);
        EXPECT_EQ(e.Detail(), 7);
    }
}

TEST(Wide, TransfersAreCutToTheBlock) {
    Wide w;
    const uint8_t record[4] = {1, 2, 3, 4};
    EXPECT_EQ(w.Append(record, 4), 0u) << "no block yet";
    // Ten bytes take records of four as 4 + 4 + 2. GetCount then gives 3: the record taken in part
    // counts, the one refused outright doesn't.
    w.SetSize(10);
    EXPECT_EQ(w.Append(record, 4), 4u);
    EXPECT_EQ(w.Append(record, 4), 4u);
    EXPECT_EQ(w.Append(record, 4), 2u) << "a record that does not fit is taken in part";
    EXPECT_EQ(w.Append(record, 4), 0u);
    EXPECT_EQ(w.GetCount(), 3);
    EXPECT_EQ(w.WriteAt(record, 6, 4), 4u) << "the last slot of a full block";
    EXPECT_EQ(w.WriteAt(record, 10, 4), 0u) << "an offset at the capacity";
    uint8_t out[16] = {};
    // Two bytes remain from position 8, so a read of 16 returns 2, and PeekByte then answers -1,
    // which can't be mistaken for a byte value.
    w.SetPosition(8);
    EXPECT_EQ(w.Read(out, 16), 2u);
    EXPECT_TRUE(w.IsAtEnd());
    EXPECT_EQ(w.PeekByte(), -1);

    Pole p;
    p.GetWide().SetSize(3);
    p.GetWide().Append(record, 3);
    p.GetWide().SetPosition(0);
    // The smallest of three limits decides: 8 bytes are asked for, the block has 3, and 2 fit
    // before the end of the buffer. The last byte of the buffer is therefore the record's second,
    // 2.
    EXPECT_EQ(p.CopyFromWide(8, Pole::kSize - 2), 2);
    EXPECT_EQ(p.Data()[Pole::kSize - 1], 2);
}

TEST(CodeMaps, LinkErrorsStatusesAndFinalStatuses) {
    using ecr::CodeMap;
    struct Case {
        CodeMap map;
        int32_t code;
        bool addCode;
        int32_t driver;
        bool notFound;
    };
    // A result of 0 is ambiguous: poll status 8 maps to 0, and an unknown code without addCode
    // also gives 0, so a caller has to check notFound. With addCode an unknown link error keeps
    // its number, 1500000 + 301 = 1500301. The device statuses found here are the code plus 300,
    // except 0, and the codes have gaps, such as 17 and 52.
    const Case cases[] = {
        {CodeMap::LinkError, 0, true, 0, false},     {CodeMap::LinkError, 2, true, 10, false},
        {CodeMap::LinkError, 7, true, 240, false},   {CodeMap::LinkError, 101, true, 241, false},
        {CodeMap::LinkError, 200, true, 16, false},  {CodeMap::LinkError, 300, true, 242, false},
        {CodeMap::LinkError, 301, true, 1500301, true},
        {CodeMap::DeviceStatus, 0, false, 0, false}, {CodeMap::DeviceStatus, 2, false, 302, false},
        {CodeMap::DeviceStatus, 16, false, 316, false}, {CodeMap::DeviceStatus, 17, false, 0, true},
        {CodeMap::DeviceStatus, 25, false, 0, true}, {CodeMap::DeviceStatus, 51, false, 351, false},
        {CodeMap::DeviceStatus, 52, false, 0, true}, {CodeMap::DeviceStatus, 199, false, 499, false},
        {CodeMap::DeviceStatus, 102, false, 0, true},
        {CodeMap::PollStatus, 2, false, 16, false},  {CodeMap::PollStatus, 5, false, 205, false},
        {CodeMap::PollStatus, 6, false, 207, false}, {CodeMap::PollStatus, 8, false, 0, false},
        {CodeMap::PollStatus, 1, false, 0, true},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a flag set by an earlier code can't pass for the answer to
        // this one.
        bool notFound = false;
        EXPECT_EQ(ecr::MapDeviceCode(c.map, c.code, notFound, c.addCode), c.driver) << c.code;
        EXPECT_EQ(notFound, c.notFound) << c.code;
    }
}

}  // namespace
