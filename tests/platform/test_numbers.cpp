/*
 * Checks number formatting and parsing against tables of exact results, for doubles with a fixed
 * or shortest number of decimals and for 64-bit integers. The decimal mark is an argument of the
 * double functions and is '.' when left out. Parsers answer with an optional that stays empty
 * unless the entire text is a number that fits. The last test repeats a sample of these calls
 * under a C locale with a decimal comma; as that locale belongs to the whole process, the test
 * ends by going back to "C".
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/numbers.h"
#include "support/temp_dir.h"

using namespace platform;

TEST(Numbers, FormatFixedAndShortest) {
    struct Case { double value; int decimals; char mark; const char* text; };
    // The result follows the exact binary value: -0.125 is a true tie and goes to the even digit,
    // -0.12, while 2.675 is stored slightly below its text and gives 2.67. Decimals are held to
    // 0..17, so -4 acts as 0 and 40 as 17.
    const Case kCases[] = {
        {1.5, 2, '.', "1.50"},       {1.5, 2, ',', "1,50"},        {-0.125, 2, '.', "-0.12"},
        {2.675, 2, '.', "2.67"},     {1234567.891, 0, '.', "1234568"}, {0.0, 3, ',', "0,000"},
        {1e20, 1, '.', "100000000000000000000.0"}, {0.1, 17, '.', "0.10000000000000001"},
        {3.0, -4, '.', "3"},         {3.0, 40, '.', "3.00000000000000000"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals, c.mark), c.text) << c.value << " " << c.decimals;
    // The longest case: a sign, 309 integer digits, the mark and 2 decimals make 313 characters,
    // so a short fixed buffer would cut it.
    EXPECT_EQ(FormatFixed(-1.7976931348623157e308, 2).size(), 313u);

    EXPECT_EQ(FormatShortest(0.1), "0.1");
    EXPECT_EQ(FormatShortest(0.1, ','), "0,1");
    EXPECT_EQ(FormatShortest(-12.25), "-12.25");
    EXPECT_EQ(FormatShortest(100.0), "100");
    // Shortest text must still read back to the identical double, hence EXPECT_EQ with no
    // tolerance, from the smallest subnormal to the largest finite value.
    for (double v : {0.1, 1.0 / 3, 123456.789e-10, 5e-324, 1.7976931348623157e308})
        EXPECT_EQ(ParseDouble(FormatShortest(v, ',') , ','), v) << v;

    EXPECT_EQ(FormatInt(0), "0");
    EXPECT_EQ(FormatInt(-42), "-42");
    // The minimum has no positive counterpart in int64_t, so negating it before printing would
    // overflow.
    EXPECT_EQ(FormatInt(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

TEST(Numbers, ParseDoubleTakesWholeNumbersOnly) {
    struct Good { const char* text; char mark; double value; };
    // With ',' as the mark a '.' is accepted too, but not the reverse. A value too small for a
    // double counts as 0 and is no failure.
    const Good kGood[] = {
        {"12.5", '.', 12.5},   {"12,5", ',', 12.5},   {"12.5", ',', 12.5},  {" -3 ", '.', -3},
        {"+4.", '.', 4},       {".5", '.', 0.5},      {"1e3", '.', 1000},   {"2,5E-1", ',', 0.25},
        {"\t7\r\n", '.', 7},   {"0", '.', 0},          {"1e-400", '.', 0},  {"-0.0000001e-320", '.', 0},
        {"4.9e-324", '.', 5e-324},
    };
    for (const auto& c : kGood) {
        auto v = ParseDouble(c.text, c.mark);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
    struct Bad { const char* text; char mark; };
    // Overflow is refused, unlike underflow, and it is judged on the whole value: 0.001e312 is
    // 1e309, above the largest double of about 1.8e308.
    const Bad kBad[] = {
        {"", '.'},     {"  ", '.'},   {"12,5", '.'}, {"1.2.3", '.'}, {"1,2.3", ','}, {"abc", '.'},
        {"1e", '.'},   {"1e+", '.'},  {"--1", '.'},  {"+-1", '.'},   {"inf", '.'},   {"nan", '.'},
        {"0x10", '.'}, {"1 2", '.'},  {".", '.'},    {"-", '.'},     {"1e999", '.'}, {"5%", '.'},
        {"-1000000000000000000000e300", '.'}, {"0.001e312", '.'},
    };
    for (const auto& c : kBad) EXPECT_FALSE(ParseDouble(c.text, c.mark).has_value()) << c.text;
}

TEST(Numbers, ParseIntTakesWholeIntegersThatFit) {
    EXPECT_EQ(ParseInt("42"), 42);
    EXPECT_EQ(ParseInt(" -17 "), -17);
    EXPECT_EQ(ParseInt("+8"), 8);
    EXPECT_EQ(ParseInt("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ParseInt("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    for (const char* bad : {"", "+", "-", "+-1", "1.0", "12a", "9223372036854775808", "0x1F", "1 2"})
        EXPECT_FALSE(ParseInt(bad).has_value()) << bad;
}

// The terminal link library switches the C locale at load; a comma locale must not leak into
// what we write or read.
TEST(Numbers, ACommaLocaleChangesNothing) {
    testsupport::TempDir dir;
    const std::string command = "localedef -i sk_SK -f UTF-8 '" + (dir / "sk_SK.UTF-8").string() + "' >/dev/null 2>&1";
    // LOCPATH has to be set before setlocale runs, since that is when the C library looks for the
    // freshly built locale.
    if (std::system(command.c_str()) == 0) setenv("LOCPATH", dir.path().c_str(), 1);
    const char* name = nullptr;
    for (const char* candidate : {"sk_SK.UTF-8", "de_DE.UTF-8", "cs_CZ.UTF-8"}) {
        if (std::setlocale(LC_ALL, candidate)) {
            name = candidate;
            break;
        }
    }
    if (!name) GTEST_SKIP() << "no locale with a decimal comma on this machine";
    char check[16];
    // snprintf follows the locale, so "1,5" proves that the comma is in force; without this the
    // checks below could pass under a plain locale.
    std::snprintf(check, sizeof check, "%.1f", 1.5);
    ASSERT_STREQ(check, "1,5") << name << " is in force";

    EXPECT_EQ(FormatFixed(1234.5, 2), "1234.50");
    EXPECT_EQ(FormatFixed(1234.5, 2, ','), "1234,50");
    EXPECT_EQ(FormatShortest(0.25), "0.25");
    EXPECT_EQ(FormatInt(-1234567), "-1234567");
    EXPECT_EQ(ParseDouble("1.5"), 1.5);
    EXPECT_EQ(ParseDouble("1,5", ','), 1.5);
    EXPECT_FALSE(ParseDouble("1,5").has_value());
    EXPECT_EQ(ParseInt("1234"), 1234);
    std::setlocale(LC_ALL, "C");
}
