// Exceptions carry what the exports need to report a numbered error.
#include <gtest/gtest.h>

#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"

using namespace ecr;

// The detail argument has no part in the number: CNoDataExcept() here and CNoDataExcept(1) in the
// next test both give 32200.
TEST(Exceptions, ErrorNumbersByCategoryAndValue) {
    EXPECT_EQ(CNoDataExcept().ErrorNumber(), 32200);
    EXPECT_EQ(CNoDataExcept(5).Detail(), 5);
    EXPECT_EQ(C_ECR_Except(kCategoryArgument, kArgumentBadBuffer, 0).ErrorNumber(), 32800);
    EXPECT_EQ(C_ECR_Except(kCategoryArgument, kArgumentCopy, 0).ErrorNumber(), 32801);
    EXPECT_EQ(ExceptErrorNumber(9, 199), 33999);

    const C_ECR_Except located(7, 3, "pole.cpp", 120, 9);
    // Handlers that catch by value work on a copy, so the place in the source and the detail must
    // survive copying.
    const C_ECR_Except copy = located;
    EXPECT_EQ(copy.Category(), 7);
    EXPECT_EQ(copy.Value(), 3);
    EXPECT_EQ(copy.SourceFile(), "pole.cpp");
    EXPECT_EQ(copy.Line(), 120);
    EXPECT_EQ(copy.Detail(), 9);

    const C_ECR_Except plain(5, 1, 0);
    EXPECT_EQ(plain.SourceFile(), "");
    EXPECT_EQ(plain.Line(), -1);
    // A null file name reads back as an empty text, the same as when no place was given.
    EXPECT_EQ(C_ECR_Except(5, 1, nullptr, 3, 0).SourceFile(), "");
}

TEST(Exceptions, OneHandlerCatchesEveryKind) {
    // Catching the base by value slices off the derived part, so the number must be held in
    // C_ECR_Except itself. The 0 shows that nothing was thrown.
    auto numberOf = [](auto thrower) {
        try {
            thrower();
        } catch (C_ECR_Except e) {  // by value, as the exports catch
            return e.ErrorNumber();
        }
        return 0;
    };
    EXPECT_EQ(numberOf([] { throw CNoDataExcept(1); }), 32200);
    EXPECT_EQ(numberOf([] { throw CVexaIOExcept(106, 7, 0); }), 32506);
    EXPECT_EQ(numberOf([] { throw CVexaDataExcept(12, 40, 0); }), 32612);
}

TEST(Exceptions, DeviceFailuresRecordTheirCodeWhenThrown) {
    // theError is shared by the whole program, so it is cleared first. The handlers below are
    // empty, which leaves the exception itself as the source of the 7.
    theError.SetError(0);
    try {
        throw CVexaIOExcept(106, 7, 0);
    } catch (const C_ECR_Except&) {
    }
    EXPECT_EQ(theError.GetError(), 7) << "a driver catching it inside its step still sees the device code";
    try {
        throw CVexaDataExcept(1, 41, 0);
    } catch (const C_ECR_Except&) {
    }
    EXPECT_EQ(theError.GetError(), 41);
    try {
        throw CVexaIOExcept(2, 12, "port busy", 0);
    } catch (const C_ECR_Except&) {
    }
    EXPECT_EQ(theError.GetError(), 12);
    // The overload with a text also files that text under its device code, here 12.
    EXPECT_NE(theError.GetFullText(12).find("port busy"), std::string::npos) << theError.GetFullText(12);
}
