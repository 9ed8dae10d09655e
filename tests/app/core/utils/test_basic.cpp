/*
 * Fixes the exact results of small helpers for text, digests, language ids and picture bytes, each
 * called with literal input and sharing no state between tests.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "app/core/utils/basic.h"

using namespace morvane::utils;

TEST(TextHelpers, WrapTrimAndSafeNames) {
    // An empty middle text drops the text around it too, so a missing value leaves no lone label
    // or separator.
    EXPECT_EQ(Obal(", ", "", ""), "");
    EXPECT_EQ(Obal("IČO: ", "123", "   "), "IČO: 123   ");
    EXPECT_EQ(AkPlati(true, "x"), "x");
    EXPECT_EQ(AkPlati(false, "x"), "");
    EXPECT_EQ(OrezVpravo("  a b \t  "), "  a b");
    EXPECT_EQ(BezMedzier(" 1 2 3 "), "123");
    // Outer spaces go, inner ones stay, and each character unfit for a file name becomes one "_".
    EXPECT_EQ(BezpecnyNazov(" Doklad 12/2012: A "), "Doklad 12_2012_ A");
    EXPECT_EQ(BezpecnyNazov("<a>|b\\c\"d"), "_a__b_c_d");
    EXPECT_EQ(Vacsie(-3, 2), 2);
}

TEST(MD5Hex, UpperCaseDigestOfAsciiFoldedText) {
    // RFC 1321 test vector.
    EXPECT_EQ(MD5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(MD5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
    // Characters outside 7-bit ASCII each become one "?".
    EXPECT_EQ(MD5Hex("čaj"), MD5Hex("?aj"));
    EXPECT_EQ(MD5Hex("\U0001F600"), MD5Hex("?"));
}

TEST(Locale, LanguageIdsOfKnownAndUnknownLanguages) {
    EXPECT_EQ(LanguageIdOf("sk_SK"), 1051);
    EXPECT_EQ(LanguageIdOf("cs_CZ"), 1029);
    EXPECT_EQ(LanguageIdOf("en_US"), 1033);
    EXPECT_EQ(LanguageIdOf("en_GB"), 2057);
    // An unknown language falls back to the id of en_US.
    EXPECT_EQ(LanguageIdOf("ja_JP"), 1033);
    EXPECT_EQ(SpecialnyPriecinok(0x7777), "");
}

TEST(PictureClass, ToldByTheFirstTwoBytes) {
    struct Case { QByteArray bytes; PictureClass cls; };
    // Lengths are given where the bytes hold zeros, because QByteArray built from a plain literal
    // stops at the first zero: the icon case would become an empty array and be told as None.
    const Case cases[] = {
        {QByteArray("BM\x10\x00", 4), PictureClass::Bitmap},
        {QByteArray("\x89PNG", 4), PictureClass::Png},
        {QByteArray("\xFF\xD8\xFF", 3), PictureClass::Jpeg},
        {QByteArray("GIF89a"), PictureClass::Gif},
        {QByteArray("\x00\x00\x01\x00", 4), PictureClass::Icon},
        {QByteArray("\x01\x00\x00\x00", 4), PictureClass::Metafile},
        {QByteArray("\xD7\xCD\xC6\x9A", 4), PictureClass::Metafile},
        {QByteArray("%PDF"), PictureClass::None},
        {QByteArray("BM"), PictureClass::None},   // too short to hold a picture
        {QByteArray(), PictureClass::None},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureClassOf(c.bytes), c.cls) << c.bytes.toHex().constData();
}
