#include <gtest/gtest.h>

#include "app/core/iban/iban.h"

using namespace morvane::iban;

TEST(Iban, ValidAndInvalidNumbers) {
    struct Case {
        const char* iban;
        bool valid;
    };
    const Case cases[] = {
        {"", true},                                          // nothing typed
        {"SK31 1200 0000 1987 4263 7541", true},             // as printed, in groups
        {"SK3112000000198742637541", true},                  // without blanks
        {"IBAN SK31 1200 0000 1987 4263 7541", true},        // with its leading word
        {"sk31 1200 0000 1987 4263 7541", true},             // lower case
        {"iban sk31 1200 0000 1987 4263 7541", true},
        {"DE89 3704 0044 0532 0130 00", true},               // foreign countries
        {"GB82 WEST 1234 5698 7654 32", true},               // letters inside the account
        {"CZ65 0800 0000 1920 0014 5399", true},
        {"SK31 1200 0000 1987 4263 7542", false},            // last digit changed
        {"SK32 1200 0000 1987 4263 7541", false},            // wrong check digits
        {"SK13 1200 0000 1987 4263 7541", false},            // check digits swapped
        {"SK31 1200 0000 1987 4263 754", false},             // a digit short
        {"SK31-1200-0000-1987-4263-7541", false},            // a character that is no digit nor letter
        {"SK31 1200 0000 1987 4263 7541.", false},
        {"GB82 WEST 1234 5698 7654 33", false},
        {"   ", false},                                      // blanks are not an empty IBAN
    };
    for (const auto& c : cases) EXPECT_EQ(SpravnyIBAN(QString::fromUtf8(c.iban)), c.valid) << c.iban;
}

TEST(Iban, LettersBecomeNumbersAndTheRemainderIsTakenInPieces) {
    EXPECT_EQ(IBANNaCisla("SK31"), "282031");
    EXPECT_EQ(IBANNaCisla("AZ09-"), "103509-");
    // Numbers far longer than any integer: the remainder from pieces equals the remainder of
    // the whole number, computed digit by digit.
    const QString numbers[] = {"1", "96", "97", "98", "123456789", "1234567890", "120000001987426375412820" "31",
                               "99999999999999999999999999999999999999999999999999",
                               "3214282912345698765432161182"};
    for (const QString& n : numbers) {
        int expected = 0;
        for (QChar c : n) expected = (expected * 10 + (c.unicode() - '0')) % 97;
        EXPECT_EQ(IBANModulo(n), expected) << n.toStdString();
    }
    EXPECT_EQ(IBANModulo("12A4"), 0);
    EXPECT_EQ(IBANModulo(""), 0);
}
