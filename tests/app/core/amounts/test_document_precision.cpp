/*
 * Checks how the rounding precision of a stored document is recovered by summing its items at the
 * possible precisions and comparing with the stored bases, and how many decimals an amount or a
 * precision index calls for. Precisions are indexes, where 0, 1 and 2 mean two, three and four
 * decimals.
 */
#include <gtest/gtest.h>

#include "app/core/amounts/document_precision.h"

using namespace amounts;

namespace {

Money M(const char* text) {
    auto m = Money::Parse(text);
    EXPECT_TRUE(m.has_value()) << text;
    return m.value_or(Money());
}

// Takes the quantity first, as the cases read, while ItemInputs starts with the price.
ItemInputs Item(const char* mnoz, const char* cena, int dph, int zlava = 0) {
    return {M(cena), M(mnoz), Money::FromUnits(zlava), dph};
}

}  // namespace

// The precision a document's bases were summed at is found again from its items, whatever the
// settings say now; the settings' precision wins where several give the same bases.
TEST(DocumentPrecision, FoundFromTheStoredBasesAndItems) {
    // 7 x 0.999 = 6.993 (6.99 at two places), 2 x 1.001 = 2.002 (2.00).
    const std::vector<ItemInputs> fine = {Item("7", "0.999", 2), Item("2", "1.001", 2)};
    // 3 x 12.5 less 10 % = 33.75 at any precision.
    const std::vector<ItemInputs> whole = {Item("3", "12.5", 1, 10)};
    struct Case {
        const char* what;
        std::array<Money, 3> bases;
        std::vector<ItemInputs> items;
        int current;
        std::optional<int> expected;
    };
    // The items give 6.99 + 2.00 = 8.99 at two places and 6.993 + 2.002 = 8.995 at three or four.
    // So 8.995 yields index 1, unless the current setting is 2, which fits as well. A base of 9
    // matches none and gives no answer.
    const Case cases[] = {
        {"three places, settings now two", {Money(), Money(), M("8.995")}, fine, 0, 1},
        {"three places, settings now four: the same totals", {Money(), Money(), M("8.995")}, fine, 2, 2},
        {"two places, settings now three", {Money(), Money(), M("8.99")}, fine, 1, 0},
        {"all precisions agree: the settings'", {Money(), M("33.75"), Money()}, whole, 2, 2},
        {"bases of another class", {M("8.995"), Money(), Money()}, fine, 0, std::nullopt},
        {"bases typed by hand", {Money(), Money(), M("9")}, fine, 0, std::nullopt},
        {"no items", {Money(), Money(), M("9")}, {}, 1, std::nullopt},
        {"an item of no class counts nowhere", {Money(), Money(), M("8.995")},
         {Item("7", "0.999", 2), Item("2", "1.001", 2), Item("5", "1.111", 7)}, 0, 1},
        {"a damaged setting counts as two places", {Money(), Money(), M("8.99")}, fine, 9, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PrecisionOfBases(c.bases, c.items, c.current), c.expected) << c.what;
}

TEST(DocumentPrecision, DecimalsAStoredAmountNeeds) {
    struct Case { const char* amount; int decimals; };
    // Two decimals are the least, even for whole amounts and zero; the sign plays no part.
    const Case cases[] = {{"1", 2}, {"0.99", 2}, {"0.999", 3}, {"0.9999", 4}, {"-0.005", 3}, {"-12.0001", 4}, {"0", 2}};
    for (const Case& c : cases) EXPECT_EQ(DecimalsNeeded(M(c.amount)), c.decimals) << c.amount;
    const int decimals[] = {2, 3, 4, 2, 2};   // precision indexes 0, 1, 2 and damaged -1, 7
    const int indexes[] = {0, 1, 2, -1, 7};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(DecimalsOfPrecision(indexes[i]), decimals[i]) << indexes[i];
}
