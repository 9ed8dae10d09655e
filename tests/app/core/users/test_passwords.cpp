/*
 * Checks how a password becomes the text that is stored, how that text is verified, and how the
 * check value and digits of user rights are worked out. A test hashes a password and hands the
 * stored text back to verification with right and wrong passwords, so everything verification
 * needs travels in that text. Some tests pass 1000 iterations, which costs far less time than the
 * default 600000.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "app/core/users/passwords.h"
#include "app/core/utils/basic.h"

using namespace morvane::users;

TEST(Passwords, SaltedKeyPerPasswordAndVerification) {
    const QString a = HashPassword("tajne heslo");
    const QString b = HashPassword("tajne heslo");
    EXPECT_NE(a, b);                                 // every password gets its own salt
    EXPECT_TRUE(a.startsWith("pbkdf2-sha256$600000$"));
    EXPECT_LE(a.size(), 128);
    EXPECT_TRUE(VerifyPassword("tajne heslo", a));
    EXPECT_TRUE(VerifyPassword("tajne heslo", b));
    EXPECT_FALSE(VerifyPassword("tajne heslO", a));
    EXPECT_FALSE(VerifyPassword("", a));
}

TEST(Passwords, AccentedLettersAreNotFolded) {
    // If letters outside ASCII were folded to "?", as MD5Hex does, all three passwords here would
    // be the same one.
    const QString stored = HashPassword("čšž", 1000);
    EXPECT_TRUE(VerifyPassword("čšž", stored));
    EXPECT_FALSE(VerifyPassword("???", stored));
    EXPECT_FALSE(VerifyPassword("ľťď", stored));
}

TEST(Passwords, NoPasswordIsRecognisableAndOnlyMatchesEmpty) {
    EXPECT_TRUE(IsNoPassword(HashPassword("")));
    EXPECT_TRUE(IsNoPassword(NoPassword()));
    EXPECT_FALSE(IsNoPassword(HashPassword("x", 1000)));
    EXPECT_TRUE(VerifyPassword("", NoPassword()));
    EXPECT_FALSE(VerifyPassword("x", NoPassword()));
}

TEST(Passwords, MalformedStoredValuesMatchNothing) {
    const QString good = HashPassword("abc", 1000);
    // The split gives four parts. The cases built from them keep parts valid except the one under
    // test, such as an iteration count of zero or one too big for 32 bits; the last case adds a
    // fifth part.
    const QStringList parts = good.split('$');
    const QString bad[] = {
        "abc",
        "D41D8CD98F00B204E9800998ECF8427E",          // an old-style digest
        "pbkdf2-sha256$0$" + parts[2] + "$" + parts[3],
        "pbkdf2-sha256$99999999999$" + parts[2] + "$" + parts[3],
        "pbkdf2-sha256$1000$" + parts[2] + "$" + parts[3].left(10),
        "pbkdf2-sha256$1000$!!!$" + parts[3],
        "pbkdf2-sha1$1000$" + parts[2] + "$" + parts[3],
        good + "$x",
    };
    for (const auto& s : bad) EXPECT_FALSE(VerifyPassword("abc", s)) << s.toStdString();
    // The untouched value still verifies, so the refusals above come from the damage and not from
    // a wrong password.
    EXPECT_TRUE(VerifyPassword("abc", good));
}

TEST(Rights, CheckValueAndDigits) {
    EXPECT_EQ(RightsCheck("SALT", "2222222"), morvane::utils::MD5Hex("SALT2222222"));
    // With true as its first argument RightsText yields an empty text, so only the salt is
    // digested.
    EXPECT_EQ(RightsCheck("SALT", RightsText(true, 0)), morvane::utils::MD5Hex("SALT"));
    EXPECT_NE(RightsCheck("SALT", "2222222"), RightsCheck("SALT", "2222223"));
    struct Case { int64_t opr; int n; int digit; };
    // Digits count from the left of a number padded to seven places: 45 is read as 0000045, so
    // digit 6 is 4 and digit 1 is 0. Positions 0 and 8 lie outside and give 0.
    const Case cases[] = {{2222222, 1, 2}, {1234567, 7, 7}, {1234567, 1, 1}, {45, 6, 4}, {45, 1, 0},
                          {45, 0, 0}, {45, 8, 0}};
    for (const auto& c : cases) EXPECT_EQ(RightsDigit(c.opr, c.n), c.digit) << c.opr << " " << c.n;
}
