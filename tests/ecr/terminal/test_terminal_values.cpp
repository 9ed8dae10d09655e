// Numbers between host and terminal: the decimal mark both ways and the scaling of rates.
#include <gtest/gtest.h>

#include <string>

#include "ecr/terminal/terminal_values.h"

using namespace ecr;

TEST(TerminalNumbers, DecimalMarkBothWays) {
    struct Case { const char* host; char decimal; const char* terminal; };
    // Host text -> terminal text.
    const Case toTerminal[] = {
        {"12,50", ',', "12.50"}, {"-0,5", ',', "-0.5"}, {"7", ',', "7"},         {"", ',', ""},
        {"1,2,3", ',', "1,2,3"}, {"1.2.3", ',', "1.2.3"}, {"12.50", ',', "12.50"}, {"Rožok", ',', "Rožok"},
        {"12,50", '.', "12,50"}, {"12.50", '.', "12.50"}, {"1,5 kg", ',', "1,5 kg"},
    };
    for (const auto& c : toTerminal) EXPECT_EQ(ToTerminalNumber(c.host, c.decimal), c.terminal) << c.host;
    // Terminal text -> host text.
    const Case toHost[] = {
        {"3,5", ',', "3.5"},   {"-12,25", ',', "-12.25"}, {"1.2.3", ',', "1.2.3"}, {"10", ',', "10"},
        {"3.5", '.', "3.5"},   {"3,5", ',', "3,5"},        {"a.b", ',', "a.b"},
    };
    for (const auto& c : toHost) EXPECT_EQ(FromTerminalNumber(c.terminal, c.decimal), c.host) << c.terminal;
}

TEST(TerminalRates, ScaledToSevenDigitsWithDecimalPlaces) {
    struct Case { const char* value; int exponent; char decimal; const char* scaled; int places; };
    const Case cases[] = {
        {"0,0345", 0, ',', "3,45", 2},             // raised to 1 or more: two places
        {"123456789", 0, '.', "123456789", 0},     // lowered to 1234567.89, then multiplied back
        {"5", -2, '.', "5", 2},                    // the host's exponent becomes places
        {"1,5", 3, ',', "1500", 0},                // a positive exponent is multiplied in
        {"0.5", 0, '.', "5", 1},
        {"9999999", 0, '.', "9999999", 0},         // the largest value kept as it is
        {"9999999.5", 0, '.', "9999999.5", 0},     // lowered one step, then multiplied back
        {"12345678", -3, '.', "1234567.8", 2},     // lowered one step: one place less
        {"12345678901", -6, '.', "1234567.8901", 2},
        {"0.00000001", 0, '.', "0.00000001", 0},   // below 10^-7: left alone
        {"0.0000001", 0, '.', "1", 7},
        {"0", 4, '.', "0", 0},
        {"", -3, '.', "0", 3},
        {"-0,25", 0, ',', "2,5", 1},               // read as a magnitude
        {"1.123456789", 0, '.', "1.12345679", 0},  // eight decimals, rounded half up
        {"0.999999999", 0, '.', "9.99999999", 1},
        {"1", 2147483647, '.', "0", 0},            // beyond any finite number
        {"1", -2147483647 - 1, '.', "1", 2147483647},
    };
    for (const auto& c : cases) {
        const ScaledRate rate = ScaleRate(c.value, c.exponent, c.decimal);
        EXPECT_EQ(rate.value, c.scaled) << c.value << " e" << c.exponent;
        EXPECT_EQ(rate.places, c.places) << c.value << " e" << c.exponent;
    }
}

TEST(TerminalRates, LongValuesKeepTheirDigits) {
    // Shifting the digits instead of multiplying keeps every digit of the host's rate.
    const ScaledRate rate = ScaleRate("98765432109876543210", 0, '.');
    EXPECT_EQ(rate.value, "98765432109876543210");
    EXPECT_EQ(rate.places, 0);
    const ScaledRate small = ScaleRate("0,000123456789", 0, ',');
    EXPECT_EQ(small.value, "1,23456789");
    EXPECT_EQ(small.places, 4);
}
