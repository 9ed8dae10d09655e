/*
 * Checks the Windows-1250 conversions in both directions, first for consistency and then against
 * fixed values. A full pass over the 256 bytes shows that nothing is lost or doubled, but a table
 * with two letters swapped would pass it too, so a list of known letters pins the actual mapping.
 * The last test covers input that has no byte or is not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/codepage.h"

using namespace platform;

TEST(Codepage, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Cp1250ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1250(utf8), all);

    // The table is a bijection: no two bytes share a character.
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = Cp1250ToUnicode(static_cast<unsigned char>(b));
        // insert().second is false when the character was already in the set, which means an
        // earlier byte maps to it as well.
        EXPECT_TRUE(seen.insert(cp).second) << "byte " << b;
        EXPECT_EQ(UnicodeToCp1250(cp), b);
    }
}

TEST(Codepage, KnownLettersMapRight) {
    struct Case { unsigned char byte; char32_t cp; const char* utf8; };
    constexpr Case kCases[] = {
        {0x80, 0x20AC, "€"}, {0x8A, 0x0160, "Š"}, {0x9A, 0x0161, "š"}, {0x8D, 0x0164, "Ť"},
        {0x9D, 0x0165, "ť"}, {0x8E, 0x017D, "Ž"}, {0x9E, 0x017E, "ž"}, {0xA0, 0x00A0, "\u00A0"},
        {0xBC, 0x013D, "Ľ"}, {0xBE, 0x013E, "ľ"}, {0xC8, 0x010C, "Č"}, {0xE8, 0x010D, "č"},
        {0xC1, 0x00C1, "Á"}, {0xE1, 0x00E1, "á"}, {0xC4, 0x00C4, "Ä"}, {0xE4, 0x00E4, "ä"},
        {0xC5, 0x0139, "Ĺ"}, {0xE5, 0x013A, "ĺ"}, {0xCF, 0x010E, "Ď"}, {0xEF, 0x010F, "ď"},
        {0xD2, 0x0147, "Ň"}, {0xF2, 0x0148, "ň"}, {0xD4, 0x00D4, "Ô"}, {0xF4, 0x00F4, "ô"},
        {0xC0, 0x0154, "Ŕ"}, {0xE0, 0x0155, "ŕ"}, {0xD8, 0x0158, "Ř"}, {0xF8, 0x0159, "ř"},
        {0xD9, 0x016E, "Ů"}, {0xF9, 0x016F, "ů"}, {0xDD, 0x00DD, "Ý"}, {0xFD, 0x00FD, "ý"},
        {0xCC, 0x011A, "Ě"}, {0xEC, 0x011B, "ě"}, {0xA3, 0x0141, "Ł"}, {0xB3, 0x0142, "ł"},
        {0x84, 0x201E, "„"}, {0x93, 0x201C, "“"}, {0x96, 0x2013, "–"}, {0x99, 0x2122, "™"},
        {0xA7, 0x00A7, "§"}, {0xFF, 0x02D9, "˙"}, {0x81, 0x0081, "\u0081"}, {0x98, 0x0098, "\u0098"},
    };
    // Each row is checked as byte to code point, byte to UTF-8 and UTF-8 back to byte, so a
    // mistake in one direction cannot be hidden by the same mistake in the other.
    for (const auto& c : kCases) {
        EXPECT_EQ(Cp1250ToUnicode(c.byte), c.cp) << std::hex << int(c.byte);
        EXPECT_EQ(Cp1250ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << std::hex << int(c.byte);
        EXPECT_EQ(Utf8ToCp1250(c.utf8), std::string(1, static_cast<char>(c.byte))) << c.utf8;
    }
    EXPECT_EQ(Cp1250ToUtf8("Pokladni\xe8n\xfd doklad \xe8. 5"), "Pokladničný doklad č. 5");
    // The literal is split after \xfa because a hex escape takes every hex digit that follows, and
    // the b of "bi" is one.
    EXPECT_EQ(Utf8ToCp1250("Žltý kôň ľúbi € 1,50"), "\x8elt\xfd k\xf4\xf2 \xbe\xfa" "bi \x80 1,50");
}

TEST(Codepage, CharactersWithoutAByteAndBrokenUtf8BecomeTheReplacement) {
    struct Case { const char* utf8; const char* expected; };
    // A sequence that is cut short or decodes to a forbidden value costs one replacement as a
    // whole, so E0 80 AF gives one '?'. C0 and FF can never start a character, so there each byte
    // counts alone and C0 AF gives two.
    const Case kCases[] = {
        {"a\u00E5b", "a?b"},            // å has no byte in this code page
        {"\u4E2D", "?"},               // three-byte character
        {"x\U0001F600y", "x?y"},       // four-byte character
        {"\u0080\u0082", "??"},         // C1 controls other than the five undefined bytes
        {"\xC3", "?"},                 // cut short at the end
        {"\xC3x", "?x"},               // cut short before an ASCII byte
        {"\x80x", "?x"},               // stray continuation byte
        {"\xC0\xAF", "??"},            // overlong '/'
        {"\xE0\x80\xAF", "?"},         // overlong, three bytes
        {"\xED\xA0\x80", "?"},         // a surrogate
        {"\xF4\x90\x80\x80", "?"},     // beyond U+10FFFF
        {"\xFF\xFE", "??"},
        {"\xE2\x82", "?"},             // euro sign cut short: one fault, one replacement
    };
    for (const auto& c : kCases) EXPECT_EQ(Utf8ToCp1250(c.utf8), c.expected) << c.utf8;
    EXPECT_EQ(Utf8ToCp1250("\u4E2D", '_'), "_");
    EXPECT_EQ(UnicodeToCp1250(0x4E2D), -1);
    // 0x110000 is one past the last Unicode code point.
    EXPECT_EQ(UnicodeToCp1250(0x110000), -1);
    EXPECT_EQ(Utf8ToCp1250(""), "");
    // The explicit length of 3 keeps the zero byte inside the text; without it the literal would
    // end after "a".
    EXPECT_EQ(Cp1250ToUtf8(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}
