// The error text table: every row has its three texts; unknown codes fall to the last row.
#include <gtest/gtest.h>

#include <set>

#include "pos/logs.h"

TEST(ErrorTexts, EveryRowHasThreeTextsAndUnknownCodesFallToTheLastRow) {
    EXPECT_EQ(pos::ErrorTableRows(), 92);
    std::set<int> codes;
    for (int row = 0; row < pos::ErrorTableRows(); ++row) {
        const int code = pos::ErrorTableCode(row);
        EXPECT_TRUE(codes.insert(code).second) << code;
        for (int language : {0, pos::kLanguageSlovak, pos::kLanguageSlovenian})
            EXPECT_FALSE(pos::ErrorTableText(code, language).empty()) << code << "/" << language;
    }
    EXPECT_EQ(pos::ErrorTableCode(pos::ErrorTableRows() - 1), -1);
    // Codes the library raises itself all have a row of their own.
    for (int code : {0, 1, 2, 4, 6, 7, 8, 9, 10, 13, 14, 16, 17, 19, 21, 24, 25, 26, 28, 30, 31, 33, 35, 36,
                     51, 52, 54, 55, 72, 76, 151, 700, 701, 702, 703, 710, 711, 712, 721, 722, 723, 34002})
        EXPECT_TRUE(codes.count(code)) << code;
    EXPECT_EQ(pos::ErrorTableText(4000, 0), "Unknown communication error");
    EXPECT_EQ(pos::ErrorTableText(18, 1047), "Napa\xC0na Dravon77 ID \xDCtevilka");
}

