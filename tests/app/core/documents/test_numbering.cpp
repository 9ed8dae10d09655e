/*
 * Checks how ProposeNextNumber derives a document number from the last two, with "?" as the answer
 * when it has none to offer. A "?" can be silent, when the two numbers give nothing to count, or
 * come with a text for the user, and the two tests cover these outcomes separately.
 */
#include <gtest/gtest.h>

#include "app/core/documents/numbering.h"

using documents::ProposeNextNumber;

TEST(Numbering, CountsUpTheDigitsWhereTheLastTwoNumbersDiffer) {
    struct Case { const char* last; const char* previous; const char* next; };
    const Case cases[] = {
        {"2012005", "2012004", "2012006"}, {"FA-0099", "FA-0098", "FA-0100"}, {"12/2012", "11/2012", "13/2012"},
        {"10", "9", "11"}, {"FA-9", "FA-8", "FA-10"}, {"2012/07-B", "2012/06-B", "2012/08-B"},
        {"A5", "A5", "?"},      // nothing differs
        {"AB", "AC", "?"},      // no digit where they differ
    };
    for (const auto& c : cases) {
        // The count of 5 is enough to get past the refusal that a count of 1 meets in the next
        // test. A "?" from this table must leave the message empty.
        auto p = ProposeNextNumber(5, QString::fromUtf8(c.last), QString::fromUtf8(c.previous), 15);
        EXPECT_EQ(p.number.toStdString(), c.next) << c.last << " after " << c.previous;
        EXPECT_TRUE(p.message.isEmpty()) << c.last;
    }
}

TEST(Numbering, TellsTheUserWhenItCannotNumber) {
    auto few = ProposeNextNumber(1, "10", "9", 15);
    EXPECT_EQ(few.number, "?");
    EXPECT_EQ(few.message.toStdString(),
              "Očíslujte, prosím, tento doklad ručne. Automatické číslovanie je možné až od tretieho dokladu.");
    const std::string cannot = "Nemôžem vypočítať číslo nového dokladu, zadajte ho prosím ručne.\nPosledný doklad má číslo : ";
    // Both an empty last and an empty previous number are refused, as are 22-digit numbers, which
    // no 64-bit integer holds. "FA-999999999999" already fills the limit of 15 characters.
    for (auto [last, previous] : {std::pair{"100", "9"}, std::pair{"", "9"}, std::pair{"9", ""},
                                  std::pair{"1234567890123456789012", "1234567890123456789011"},
                                  // The next number would be one character longer than a
                                  // stored number: it is not proposed cut short.
                                  std::pair{"FA-999999999999", "FA-999999999998"}}) {
        auto p = ProposeNextNumber(3, last, previous, 15);
        EXPECT_EQ(p.number, "?") << last;
        // The text ends with the last number as it was passed in, so for an empty one it stops
        // after the colon and space.
        EXPECT_EQ(p.message.toStdString(), cannot + last) << last;
    }
}
