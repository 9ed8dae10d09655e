// Number and text conversions: what drivers and exports read from and write into texts.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>

#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/exceptions.h"

using namespace ecr;

// Reading skips leading blanks, takes an optional sign and stops at the first character that is
// not a digit. Each width clamps at its own limits: 4294967297 is 2^32 + 1, which would wrap to 1
// in 32 bits, so ToInt gives the int32_t maximum while ToBigInt keeps the number whole.
TEST(Conversions, LenientIntegersSaturateInsteadOfWrapping) {
    struct Case { const char* text; int32_t asInt; int64_t asBig; };
    const Case cases[] = {
        {"  42abc", 42, 42},
        {"-17", -17, -17},
        {"+5", 5, 5},
        {"12.9", 12, 12},
        {"abc", 0, 0},
        {"", 0, 0},
        {"4294967297", std::numeric_limits<int32_t>::max(), 4294967297},
        {"-99999999999", std::numeric_limits<int32_t>::min(), -99999999999},
        {"99999999999999999999", std::numeric_limits<int32_t>::max(), std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToInt(c.text), c.asInt) << c.text;
        EXPECT_EQ(ToBigInt(c.text), c.asBig) << c.text;
    }
    // A null text counts as an empty one and reads as 0; the cast gives the bare null its pointer
    // type.
    EXPECT_EQ(ToInt(static_cast<const char*>(nullptr)), 0);
}

// The result is the number scaled by ten to the power of places, with surplus digits cut and not
// rounded: "12.345" at two places gives 1234. A point works even when the decimal mark is a comma,
// and a second mark ends the number, so "1.2.3" reads as 1.2 and gives 120.
TEST(Conversions, FixedPointReadsTruncatingWithEitherMark) {
    struct Case { const char* text; int places; char decimal; int64_t value; };
    const Case cases[] = {
        {"12,5", 2, ',', 1250},
        {"12.345", 2, ',', 1234},
        {"-3", 2, ',', -300},
        {" 7", 2, ',', 700},
        {"12,5", 0, ',', 12},
        {"-0.5", 3, '.', -500},
        {"1.2.3", 2, '.', 120},
        {"", 2, '.', 0},
        {"99999999999999999999", 2, '.', std::numeric_limits<int64_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseFixed64(c.text, c.places, c.decimal), c.value) << c.text << " " << c.places;
    // The 32-bit form clamps to its own maximum, although the scaled value 9999999999900 would fit
    // into 64 bits.
    EXPECT_EQ(ParseFixed("99999999999", 2, '.'), std::numeric_limits<int32_t>::max());
}

// A minus sign is skipped like any other foreign character, so "-3.25" gives 3.25 and "7x5" gives
// 75. The first mark met, point or comma, starts the fraction and a later one is skipped:
// "1.234,56" becomes 1.23456, not 1234.56.
TEST(Conversions, ParseDoubleIsSignlessAndSkipsOtherCharacters) {
    EXPECT_DOUBLE_EQ(ParseDouble("  12,50", ','), 12.5);
    EXPECT_DOUBLE_EQ(ParseDouble("-3.25", ','), 3.25);
    EXPECT_DOUBLE_EQ(ParseDouble("1.234,56", ','), 1.23456);
    EXPECT_DOUBLE_EQ(ParseDouble("7x5", '.'), 75);
    EXPECT_DOUBLE_EQ(ParseDouble("", '.'), 0);
}

// The output is written even when parsing stops early, so callers must look at the result code
// before using it: "25a" leaves 25 behind and an empty text leaves 0.
TEST(Conversions, BoundedParsersReportWhyTheyStopped) {
    uint8_t out = 99;
    EXPECT_EQ(ParseU8("256", out, 255), kParseTooLarge);
    EXPECT_EQ(ParseU8("25a", out, 255), kParseNotDigit);
    EXPECT_EQ(out, 25);
    EXPECT_EQ(ParseU8("", out, 255), kParseEmpty);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(ParseU8("200", out, 255), kParseOk);
    EXPECT_EQ(out, 200);
    uint16_t o16 = 0;
    EXPECT_EQ(ParseU16("65536", o16, 65535), kParseTooLarge);
    uint64_t o64 = 0;
    EXPECT_EQ(ParseU64("18446744073709551615", o64, UINT64_MAX), kParseOk);
    EXPECT_EQ(o64, UINT64_MAX);
    // This is 2^64, one more than the type holds, so the overflow has to be noticed before the sum
    // wraps round to 0.
    EXPECT_EQ(ParseU64("18446744073709551616", o64, UINT64_MAX), kParseTooLarge);
    // The short forms return the value alone and give 0 for any refused text. "12x" is therefore 0
    // here, while the lenient ToInt would keep the digits before the letter.
    EXPECT_EQ(ToU32("12x", 100), 0u);
    EXPECT_EQ(ToU16("300", 255), 0u);
    EXPECT_EQ(ToInt64("77", 100), 77u);
}

TEST(Conversions, ConfigurationParsers) {
    bool b = false;
    EXPECT_EQ(ParseBool("TRUE", b), kConfigParseOk);
    EXPECT_TRUE(b);
    EXPECT_EQ(ParseBool("0", b), kConfigParseOk);
    EXPECT_FALSE(b);
    b = true;
    EXPECT_EQ(ParseBool("yes", b), kConfigParseBad);
    EXPECT_TRUE(b) << "a bad text leaves the value alone";

    int32_t s = 0;
    EXPECT_EQ(ParseSignedInt("-999999", s), kConfigParseOk);
    EXPECT_EQ(s, -999999);
    // Signed values are held to six digits: -999999 is accepted and 1000000 is reported as out of
    // range. A sign without digits, or one after the digits, is a malformed text instead.
    EXPECT_EQ(ParseSignedInt("1000000", s), kConfigParseRange);
    EXPECT_EQ(ParseSignedInt("-", s), kConfigParseBad);
    EXPECT_EQ(ParseSignedInt("", s), kConfigParseBad);
    EXPECT_EQ(ParseSignedInt("1-", s), kConfigParseBad);

    uint32_t u = 0;
    EXPECT_EQ(ParseUInt("999999", u), kConfigParseOk);
    // A number too long for the type still counts as out of range, not as malformed.
    EXPECT_EQ(ParseUInt("99999999999999999999999", u), kConfigParseRange);
    EXPECT_EQ(ParseUInt("-1", u), kConfigParseBad);

    uint8_t r = 0;
    EXPECT_EQ(ParseU8Range("3", r, 0, 3), kConfigParseOk);
    EXPECT_EQ(ParseU8Range("4", r, 0, 3), kConfigParseRange);
    // A value below the lower bound gets the same answer as one above the upper bound.
    EXPECT_EQ(ParseU8Range("1", r, 2, 3), kConfigParseRange);
    EXPECT_EQ(ParseU8Range("x", r, 0, 3), kConfigParseBad);

    char c = 0;
    // More than one character is a range error, whereas no character at all is a bad text.
    EXPECT_EQ(ParseChar(";;", c), kConfigParseRange);
    EXPECT_EQ(ParseChar("", c), kConfigParseBad);
    EXPECT_EQ(ParseChar(",", c), kConfigParseOk);
    EXPECT_EQ(c, ',');
}

// These predicates test only which characters appear and where, so "" and "-" count as integer
// texts without holding a digit. ParseSignedInt refuses both, so a true answer here doesn't
// promise that a number can be read.
TEST(Conversions, TextPredicates) {
    EXPECT_TRUE(IsIntegerText(""));
    EXPECT_TRUE(IsIntegerText("-"));
    EXPECT_TRUE(IsIntegerText("-120"));
    EXPECT_FALSE(IsIntegerText("1-2"));
    EXPECT_FALSE(IsIntegerText(nullptr));
    EXPECT_TRUE(IsDecimalText("-12,5", ','));
    EXPECT_FALSE(IsDecimalText("1,2,3", ','));
    EXPECT_FALSE(IsDecimalText("1.5", ','));
    EXPECT_TRUE(ParseTruth("True"));
    // ParseTruth takes a positive number as true, whereas TextToBool below rejects "2"; the two
    // are not interchangeable.
    EXPECT_TRUE(ParseTruth("3"));
    EXPECT_FALSE(ParseTruth("-1"));
    EXPECT_FALSE(ParseTruth("yes"));
    EXPECT_TRUE(TextToBool("1"));
    EXPECT_FALSE(TextToBool("2"));
}

TEST(Conversions, FormattingIgnoresTheProcessLocale) {
    // The terminal link library switches the C locale; a comma locale must not leak in.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because the next setlocale call may overwrite the storage the returned
    // pointer refers to.
    std::string saved = old ? old : "C";
    // On a system without this locale the call changes nothing, and the expected texts stay the
    // same.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    struct Case { double value; char decimal; const char* plain; };
    // At most eight decimals are kept and trailing zeros are dropped, so 1.999999999 rounds to
    // "2". A negative value that rounds to zero loses its minus sign: -1e-12 gives "0".
    const Case doubles[] = {
        {1.5, '.', "1.5"}, {2.0, '.', "2"}, {-0.25, '.', "-0.25"}, {0.1, ',', "0,1"},
        {1.999999999, '.', "2"}, {-1e-12, '.', "0"}, {123456.000000015, '.', "123456.00000002"},
    };
    for (const auto& c : doubles) EXPECT_EQ(FormatDouble(c.value, c.decimal), c.plain) << c.value;

    struct FixedCase { double value; int places; const char* text; };
    // Places above five are held to five, so asking for nine gives "3.14159". Ties differ with the
    // places: 2.5 at none gives "2", while 0.125 at two gives "0.13". Rounding may carry into a
    // new digit, as 9.9999999 does.
    const FixedCase fixed[] = {
        {1.999, 2, "2.00"}, {2.5, 0, "2"}, {-2.5, 0, "-2"}, {0.125, 2, "0.13"}, {-1.005, 1, "-1.0"},
        {3.14159265, 9, "3.14159"}, {9.9999999, 5, "10.00000"},
    };
    for (const auto& c : fixed) EXPECT_EQ(FormatDoubleFixed(c.value, c.places, '.'), c.text) << c.value;

    // The number of decimals follows the size of the value: 0.5 gets three and 0.05 gets twelve,
    // while zero itself gets three.
    EXPECT_EQ(FormatDoubleAuto(0.5, ','), "0,500");
    EXPECT_EQ(FormatDoubleAuto(0.05, '.'), "0.050000000000");
    EXPECT_EQ(FormatDoubleAuto(0, '.'), "0.000");
    EXPECT_EQ(FormatDoubleN(1.23456, 2, ','), "1,23");
    // Zero places does not mean a whole number here; the output has three decimals, as
    // FormatDoubleAuto gives for 0.5.
    EXPECT_EQ(FormatDoubleN(1.5, 0, '.'), "1.500");

    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Conversions, FixedTextsAndIntegers) {
    // The sign has to be written separately from the whole part, which is 0 here and cannot carry
    // it.
    EXPECT_EQ(FormatFixed(-5, 2, ','), "-0,05");
    EXPECT_EQ(FormatFixed(5, 2, '.'), "0.05");
    EXPECT_EQ(FormatFixed(123456, 3, '.'), "123.456");
    EXPECT_EQ(FormatFixed(42, 0, '.'), "42");
    // The magnitude of this value has no positive int64_t counterpart, so simply negating it
    // before taking the digits would overflow.
    EXPECT_EQ(FormatFixed(std::numeric_limits<int64_t>::min(), 2, '.'), "-92233720368547758.08");
    EXPECT_EQ(FormatInt64(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToText(-7), "-7");
    EXPECT_EQ(BoolToText(true), "1");
    EXPECT_EQ(HexToText(0xAB, 4), "00AB");
    // The width is a minimum: short values are padded with zeros, longer ones are not cut.
    EXPECT_EQ(HexToText(0x12345, 2), "12345");
}

TEST(Conversions, HexBytesBothWays) {
    const uint8_t bytes[] = {0x00, 0x1F, 0xA0};
    EXPECT_EQ(BytesToHex(bytes, 3, false), "001FA0");
    // With separators on, a blank follows every byte, the last one included.
    EXPECT_EQ(BytesToHex(bytes, 3, true), "00 1F A0 ");
    EXPECT_EQ(BytesToHex(bytes, 0, true), "");

    // The buffer starts with nonzero bytes, so the check of buffer[2] shows that the part behind
    // the converted bytes is cleared.
    uint8_t buffer[4] = {9, 9, 9, 9};
    EXPECT_TRUE(HexToBytes(buffer, 4, "0aFf"));
    EXPECT_EQ(buffer[0], 0x0A);
    EXPECT_EQ(buffer[1], 0xFF);
    EXPECT_EQ(buffer[2], 0);
    EXPECT_TRUE(HexToBytes(buffer, 2, "010203")) << "a full buffer ends the conversion";
    EXPECT_EQ(buffer[1], 0x02);
    // An odd digit count, a bad digit and a bad pair after a good one each fail and clear the
    // whole buffer. For "01zz" not even the valid first byte survives.
    for (const char* bad : {"0A1", "0G", "01zz"}) {
        std::memset(buffer, 9, sizeof buffer);
        EXPECT_FALSE(HexToBytes(buffer, 4, bad)) << bad;
        EXPECT_EQ(std::memcmp(buffer, "\0\0\0\0", 4), 0) << bad;
    }
}

TEST(Conversions, TokensAndNameTables) {
    // The doubled separator yields an empty token with a true result, so a loop has to test the
    // return value and not whether the token is empty.
    std::string text = "a;b;;c";
    std::string out;
    std::vector<std::string> tokens;
    while (TakeToken(text, out, ';')) tokens.push_back(out);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_TRUE(out.empty());

    std::string list = "x;y";
    // A zero character as separator still splits at ";", and the item taken is removed from the
    // list.
    EXPECT_EQ(TakeListItem(list, '\0'), "x");
    EXPECT_EQ(list, "y");

    // "B" stands in both columns, which makes the direction visible: true searches the first
    // column and gives "C", false searches the second and gives "A". A name without a match comes
    // back unchanged, and a null table gives an empty text.
    const NameRow names[] = {{"A", "B"}, {"B", "C"}, {"", ""}};
    EXPECT_EQ(MapName("B", names, true), "C");
    EXPECT_EQ(MapName("B", names, false), "A");
    EXPECT_EQ(MapName("Z", names, true), "Z");
    EXPECT_EQ(MapName("a", names, true), "a") << "comparison is case-sensitive";
    EXPECT_EQ(MapName("A", nullptr, true), "");

    // The two failures have separate codes: -2 for a name the table lacks, -1 for no table.
    const CodeRow codes[] = {{"ONE", 1}, {"TWO", 2}, {nullptr, 0}};
    EXPECT_EQ(LookupCode("TWO", codes), 2);
    EXPECT_EQ(LookupCode("two", codes), -2);
    EXPECT_EQ(LookupCode("ONE", nullptr), -1);
}

// The size counts the terminator, so size 4 takes three characters and a zero, and size 1 leaves
// room for the zero alone. A null text is copied as an empty one.
TEST(Conversions, CopyToCallerCutsTerminatesAndRefusesBadBuffers) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    CopyToCaller(buffer, "ABCDEF", 4, "unit", 10);
    EXPECT_STREQ(buffer, "ABC");
    EXPECT_EQ(buffer[4], 'x') << "nothing is written past the size";
    CopyToCaller(buffer, "ABCDEF", 1, "unit", 10);
    EXPECT_STREQ(buffer, "");
    CopyToCaller(buffer, nullptr, 8, "unit", 10);
    EXPECT_STREQ(buffer, "");
    CopyToCaller(buffer, std::string("hello"), 8, "unit", 10);
    EXPECT_STREQ(buffer, "hello");

    // The size must be checked before the first write, since buffer[0] has to keep its filler. The
    // exception carries the source name and line that the caller passed in.
    for (int32_t size : {0, -1, std::numeric_limits<int32_t>::min()}) {
        std::memset(buffer, 'x', sizeof buffer);
        try {
            CopyToCaller(buffer, "ABC", size, "unit", 12);
            ADD_FAILURE() << "size " << size << " accepted";
        } catch (const C_ECR_Except& e) {
            EXPECT_EQ(e.ErrorNumber(), 32801);
            EXPECT_EQ(e.SourceFile(), "unit");
            EXPECT_EQ(e.Line(), 12);
        }
        EXPECT_EQ(buffer[0], 'x');
    }
    EXPECT_THROW(CopyToCaller(nullptr, "A", 5, "unit", 1), C_ECR_Except);
}

// Bits are counted from the lowest bit of the first byte. With 0xB4 and 0x01, six bits from bit 4
// take 1011 from the upper half of the first byte and 01 from the bottom of the second, which
// gives 011011. The last argument swaps the byte order, so sixteen bits read 0xB401 instead of
// 0x01B4.
TEST(Conversions, BitFieldsStayInsideTheBuffer) {
    uint8_t record[4] = {0b10110100, 0x01, 0, 0};
    EXPECT_EQ(GetBitField(record, 4, 2, 3, false, false), 0b101u);
    EXPECT_EQ(GetBitField(record, 4, 2, 3, true, false), 0b101u);
    EXPECT_EQ(GetBitField(record, 4, 4, 6, false, false), 0b011011u);
    EXPECT_EQ(GetBitField(record, 4, 0, 16, false, true), 0xB401u);
    EXPECT_EQ(GetBitField(record, 4, 28, 8, false, false), 0u) << "a field past the buffer reads 0";

    uint8_t out[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The return value is the number of bits written. Clearing bits 4 to 11 must leave the low
    // half of the first byte and the high half of the second as they were.
    EXPECT_EQ(SetBitField(out, 4, 4, 8, 0, false, false), 8u);
    EXPECT_EQ(out[0], 0x0F);
    EXPECT_EQ(out[1], 0xF0);
    // An oversized value is clamped, not masked: 100 becomes 7, the largest in three bits, whereas
    // masking would give 4.
    EXPECT_EQ(SetBitField(out, 4, 0, 3, 100, false, false), 3u) << "the value is held to the width";
    EXPECT_EQ(out[0] & 0x07, 0x07);
    EXPECT_EQ(SetBitField(out, 4, 0, 0, 1), 0u);
    EXPECT_EQ(SetBitField(out, 4, 0, 64, 1), 0u);
    EXPECT_EQ(SetBitField(out, 4, 24, 16, 1), 0u) << "nothing is written past the buffer";
    EXPECT_EQ(out[3], 0xFF);

    uint8_t mirrored[2] = {0, 0};
    // Mirroring reverses the bits within the field's own width, so 0001 in four bits is stored as
    // 1000.
    SetBitField(mirrored, 2, 0, 4, 0b0001, true, false);
    EXPECT_EQ(mirrored[0], 0b1000);
    uint8_t wide[8] = {};
    // Starting at bit 3, only 61 of the 64 bits remain, so the field is shortened and the shorter
    // width returned. Reading it back gives 61 ones.
    EXPECT_EQ(SetBitField(wide, 8, 3, 63, UINT64_MAX), 61u);
    EXPECT_EQ(GetBitField(wide, 8, 3, 63), (uint64_t{1} << 61) - 1);
}

// The distance between small and capital letters varies in this code page: E8 to C8 is 0x20, but
// 9A to 8A is 0x10 and BE to BC is 2. One fixed offset would also turn ÷ at F7 into × at D7.
TEST(Conversions, CaseFoldingCoversSlovakLetters) {
    EXPECT_EQ(UpperCp1250("plu_id"), "PLU_ID");
    EXPECT_EQ(UpperCp1250("\xE8\x9A\xBE\x9E"), "\xC8\x8A\xBC\x8E");  // čšľž
    EXPECT_EQ(LowerCp1250("\xC8\x8A\xBC\x8E"), "\xE8\x9A\xBE\x9E");
    EXPECT_EQ(UpperCp1250("\xF7\xDF"), "\xF7\xDF") << "÷ and ß have no capital";
    EXPECT_TRUE(EqualsNoCase("Name", "NAME"));
    EXPECT_FALSE(EqualsNoCase("Name", "NAMES"));
}

// Negative places are codes resolved through the configuration. With -2, the number 150 prints as
// "1,50" at first and as "0,150" once the second currency has three decimals.
TEST(Conversions, DecimalPlacesFollowTheConfiguration) {
    CEcrConnection connection;
    CEcrConfig config(connection);
    config.SetDecimal(',');
    EXPECT_EQ(ParseFixed64("1,5", -1, config), 150);
    EXPECT_EQ(FormatFixed(int64_t{150}, -2, config), "1,50");
    config.SetSecondCurrDecCount(3);
    EXPECT_EQ(FormatFixed(int64_t{150}, -2, config), "0,150");
    EXPECT_EQ(DecimalPlaces(-4, config), 3);
    EXPECT_EQ(DecimalPlaces(6, config), 6);
    // Six is the highest plain count; a larger one gives 0 and is not clamped to 6.
    EXPECT_EQ(DecimalPlaces(7, config), 0);
    EXPECT_EQ(FormatDoubleFixed(2.345, -3, config), "2,35");
}
