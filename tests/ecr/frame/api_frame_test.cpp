// The frame every export shares: the exact set of exports, first-call counting, caller
// buffers, null texts and dispatch by the family of the current type row.
#include <array>
#include <cstring>
#include <regex>
#include <cstdio>
#include <set>
#include <string>

#include "api_support.h"

namespace {

using namespace apitest;

// Checks the library from outside, first its symbol table and then the behaviour its exports have
// in common. The list below is compared with what nm finds in the built libecr.so. The fixture
// tests then call the exports directly, with heads, values, settings and the current error kept
// inside the library between calls. Because the current type row decides which family answers,
// changing a setting such as FISCAL can put a stored record out of reach and bring it back.
const std::set<std::string> kExports = {
    "ECR_Abort",          "ECR_Action",        "ECR_AutoDetect",      "ECR_Clear",
    "ECR_Close",          "ECR_ConfigGet",     "ECR_ConfigSet",       "ECR_DataAdd",
    "ECR_DataCount",      "ECR_DataGet",       "ECR_DataHeadSet",     "ECR_DataRemoveAll",
    "ECR_DeleteLog",      "ECR_ErrorCode",     "ECR_ErrorLevel",      "ECR_ErrorText",
    "ECR_ErrorWrite",     "ECR_GetIndex",      "ECR_HeadAdd",         "ECR_HeadCount",
    "ECR_HeadGet",        "ECR_HeadRemoveAll", "ECR_IndexFieldRemoveAll", "ECR_IndexFieldSet",
    "ECR_ModemDialUp",    "ECR_ModemHangUp",   "ECR_ModemStatus",     "ECR_Open",
    "ECR_OpenCorrect",    "ECR_Receive",       "ECR_Send",            "ECR_TypePluCorrect",
    "ECR_TypeCount",      "ECR_TypeGet",       "ECR_Update",          "ECR_ActionCorrect",
    "ECR_GetPluMaxCount", "ECR_SetMsgParams",
};

TEST(EcrExports, LibraryExportsExactlyTheThirtyEightFunctions) {
    // A set drops duplicates, so a name entered twice above would show up here as a count below
    // 38.
    ASSERT_EQ(kExports.size(), 38u);
    // With -D and --defined-only, nm lists the dynamic symbols the library itself defines and
    // leaves out those it imports.
    const std::string command =
        std::string("nm -D --defined-only ") + MORVANE_LIB_DIR + "/libecr.so";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), line.size(), pipe)) {
        std::string text = line.data();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // nm puts the name last on the line, after the address and the type letter, so the text
        // after the last blank is the symbol.
        const size_t blank = text.rfind(' ');
        names.insert(blank == std::string::npos ? text : text.substr(blank + 1));
    }
    // A failed nm must stop the test here; otherwise it would look like a library with missing
    // exports.
    ASSERT_EQ(::pclose(pipe), 0);
    // Set equality works both ways: an extra symbol fails just as a missing one does.
    EXPECT_EQ(names, kExports);
}

class EcrFrame : public ApiTest {};

TEST_F(EcrFrame, TypeCountIsTakenOnceFromTheDefaultTable) {
    // The first call of any export counts; later table switches do not change the count.
    EXPECT_EQ(ECR_ConfigSet("LANGUAGE", "1029"), 1);
    EXPECT_EQ(ECR_ConfigSet("FISCAL", "1"), 1);
    EXPECT_EQ(ECR_TypeCount(), 35);
    // The Czech fiscal table is shorter than the count: rows beyond it are not selectable
    // and are never read out of bounds.
    char name[64] = "untouched";
    // Rows 24 to 34 are within the count of 35 but past the end of this table, and asking for them
    // must not raise an error.
    for (int row = 24; row < 35; ++row) EXPECT_EQ(ECR_TypeGet(row, name, sizeof name), 0) << row;
    EXPECT_EQ(ECR_ErrorCode(), 0);
}

TEST_F(EcrFrame, TypeGetAnswersSelectableRowsOnly) {
    char name[64] = "untouched";
    EXPECT_EQ(ECR_TypeGet(0, name, sizeof name), 1);
    EXPECT_STRNE(name, "");
    // 8, 15, 16, 33 and 34 lie below the count of 35 and are still refused; 35 is the first row
    // beyond it.
    for (int row : {8, 15, 16, 33, 34, 35, -1, 1000000}) {
        std::snprintf(name, sizeof name, "untouched");
        EXPECT_EQ(ECR_TypeGet(row, name, sizeof name), 0) << row;
        EXPECT_EQ(ECR_ErrorCode(), 0) << "an unselectable row leaves the error state alone";
    }
}

// Each output export with a null buffer, a size of 0 and a negative size: error 32800, whose
// text names the export's trace name, and the buffer is never written.
TEST_F(EcrFrame, BadOutputBuffersAreRefusedWithError32800) {
    struct Case {
        const char* trace;
        void (*call)(char* buffer, int32_t size);
    };
    // The trace name is not always the export's name: ECR_DataGet reports itself as
    // ECR_DataHeadGet.
    const Case cases[] = {
        {"[ECR_ConfigGet()]", [](char* b, int32_t s) { ECR_ConfigGet("LANGUAGE", b, s); }},
        {"[ECR_DataHeadGet()]", [](char* b, int32_t s) { ECR_DataGet(0, b, s); }},
        {"[ECR_ErrorText()]", [](char* b, int32_t s) { ECR_ErrorText(b, s, 0); }},
        {"[ECR_GetIndex()]", [](char* b, int32_t s) { ECR_GetIndex(b, s); }},
        {"[ECR_HeadGet()]", [](char* b, int32_t s) { ECR_HeadGet(0, b, s); }},
        {"[ECR_TypeGet()]", [](char* b, int32_t s) { ECR_TypeGet(0, b, s); }},
    };
    // With a head at index 0, ECR_HeadGet has a text to deliver, so the untouched guard is due to
    // the refused size and not to an empty list.
    ECR_HeadAdd("PLU_id;Name");
    for (const Case& c : cases) {
        for (int32_t size : {0, -1, -1000}) {
            ECR_ConfigSet("LANGUAGE", "1051");  // success clears the error
            char guard[8] = "xxxxxxx";
            c.call(guard, size);
            EXPECT_STREQ(guard, "xxxxxxx") << c.trace << " size " << size;
            EXPECT_EQ(ECR_ErrorCode(), 32800) << c.trace << " size " << size;
            const std::string text = ErrorText();
            // rfind with position 0 can match only at the start, which makes it a test for the
            // prefix.
            EXPECT_EQ(text.rfind("32800: ", 0), 0u) << text;
            EXPECT_TRUE(text.ends_with(c.trace)) << text;
        }
        // The loop leaves 32800 behind; without clearing it the null buffer check would pass even
        // if the call raised nothing.
        ECR_ConfigSet("LANGUAGE", "1051");
        c.call(nullptr, 64);
        EXPECT_EQ(ECR_ErrorCode(), 32800) << c.trace << " null buffer";
    }
}

TEST_F(EcrFrame, ExceptionTextNamesWhereItWasThrownAndTheExport) {
    ASSERT_EQ(ECR_ConfigSet("LANGUAGE", "1033"), 1);
    ECR_HeadGet(0, nullptr, 10);
    const std::string text = ErrorText();
    // The number after ECR is matched as any digits, so the test does not depend on its value.
    EXPECT_TRUE(std::regex_match(text, std::regex("32800: An error occurred at call of function >>> "
                                                  "Invalind input parameter \\(4\\) at ECR \\([0-9]+\\) "
                                                  "\\[ECR_HeadGet\\(\\)\\]")))
        << text;
    EXPECT_EQ(ECR_ErrorLevel(), 1);
    // Asking for the current error by its number also gives the stored text, with the place and
    // the export in it.
    EXPECT_EQ(ErrorText(32800), text) << "the stored text stays until the state changes";
}

TEST_F(EcrFrame, LongTextsAreCutToTheBufferAndTerminated) {
    ECR_HeadAdd("ABCDEFGHIJ");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // The size includes the terminator: 5 leaves room for four letters, and a size of 1 below for
    // none. Cutting a text is not an error.
    ECR_HeadGet(0, buffer, 5);
    EXPECT_STREQ(buffer, "ABCD");
    EXPECT_EQ(buffer[5], 'x') << "nothing is written past the given size";
    ECR_HeadGet(0, buffer, 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(ECR_ErrorCode(), 0);
}

TEST_F(EcrFrame, NullTextsCountAsEmptyAndIndexesOutsideGiveEmptyTexts) {
    ECR_HeadAdd(nullptr);
    EXPECT_EQ(ECR_HeadCount(), 0);
    ECR_HeadAdd("PLU_id;Price");
    // A null value still takes a place as an empty text, so 12,50 lands at index 1. A null head,
    // above, adds nothing.
    ECR_DataAdd(nullptr);
    ECR_DataAdd("12,50");
    EXPECT_EQ(ECR_DataCount(), 2);
    EXPECT_EQ(Data(0), "");
    EXPECT_EQ(Data(1), "12,50");
    EXPECT_EQ(Head(1), "PRICE");
    // Two heads and two values make 2 the first index outside. The smallest int is written as a
    // subtraction because 2147483648 does not fit an int.
    for (int32_t index : {-1, 2, -2147483647 - 1, 2147483647}) {
        EXPECT_EQ(Head(index), "") << index;
        EXPECT_EQ(Data(index), "") << index;
    }
    EXPECT_EQ(ECR_ConfigSet(nullptr, nullptr), 0);
    EXPECT_EQ(ECR_ErrorCode(), 34005);
    EXPECT_EQ(ECR_ActionCorrect(nullptr, nullptr), 0);
    EXPECT_EQ(ECR_GetPluMaxCount(nullptr), 2400) << "null is the current type";
}

TEST_F(EcrFrame, DispatchFollowsTheFamilyOfTheCurrentRowAtEveryCall) {
    ECR_HeadAdd("PLU_id;Name");
    ECR_DataAdd("7");
    EXPECT_EQ(ECR_HeadCount(), 2);
    EXPECT_EQ(ECR_DataCount(), 2) << "the larger of value and head counts";
    // With FISCAL set, row 0 is hidden (family 0): the record is out of reach.
    ASSERT_EQ(ECR_ConfigSet("FISCAL", "1"), 1);
    EXPECT_EQ(ECR_HeadCount(), 0);
    EXPECT_EQ(ECR_DataCount(), 0);
    EXPECT_EQ(Head(0), "untouched") << "family 0 leaves the buffer as it is";
    // This head must be dropped, not stored for later: the count is still 2 once row 0 is back.
    ECR_HeadAdd("IGNORED");
    ASSERT_EQ(ECR_ConfigSet("FISCAL", "0"), 1);
    EXPECT_EQ(ECR_HeadCount(), 2);
    EXPECT_EQ(Head(0), "PLU_ID");
    EXPECT_EQ(Data(0), "7");
}

TEST_F(EcrFrame, DataRemoveAllKeepsHeadsAndClearDropsBoth) {
    ECR_HeadAdd("A;B");
    ECR_DataAdd("1");
    ECR_DataRemoveAll();
    EXPECT_EQ(ECR_HeadCount(), 2);
    EXPECT_EQ(Data(0), "");
    ECR_DataAdd("2");
    ECR_HeadRemoveAll();
    EXPECT_EQ(ECR_HeadCount(), 0);
    ECR_HeadAdd("A");
    ECR_Clear();
    EXPECT_EQ(ECR_HeadCount(), 0);
    // The data count is the larger of values and heads, so 0 shows that both are gone.
    EXPECT_EQ(ECR_DataCount(), 0);
}

TEST_F(EcrFrame, QuestionsAboutTypesTouchNothing) {
    struct Plu {
        const char* type;
        const char* plu;
        const char* barcode;
        int32_t expected;
    };
    // The empty type is held to 2400, type 28 to 10. Leading blanks and trailing letters are
    // ignored, so " 7xyz" counts as 7. Type 23 takes an 18-digit number but refuses the barcode
    // 12345, and type 8 refuses even number 1.
    const Plu plus[] = {
        {"", "2400", "", 1},  {"", "2401", "", 0},  {"", "0", "", 0},
        {"", "-3", "", 0},    {"", " 7xyz", "", 1}, {"28", "10", "", 1},
        {"28", "11", "", 0},  {"23", "999999999999999999", "", 1},
        {"23", "5", "12345", 0}, {"8", "1", "", 0}, {"", "99999999999999999999999", "", 0},
    };
    for (const Plu& c : plus)
        EXPECT_EQ(ECR_TypePluCorrect(c.type, c.plu, c.barcode), c.expected) << c.type << " " << c.plu;

    struct Open {
        const char* type;
        const char* kind;
        int32_t expected;
    };
    // The kind is compared without regard to case, and a type may be given by number or by name,
    // as with "terminal 0".
    const Open opens[] = {
        {"", "com", 1}, {"", "Modem", 1}, {"", "TCP/IP", 0}, {"23", "tcp/ip", 1},
        {"0", "LPT", 0}, {"8", "COM", 0}, {"terminal 0", "TCP/IP", 1},
    };
    for (const Open& c : opens)
        EXPECT_EQ(ECR_OpenCorrect(c.type, c.kind), c.expected) << c.type << " " << c.kind;

    EXPECT_EQ(ECR_GetPluMaxCount("1"), 2400);
    // 0 does not mean that no number fits: type 23 accepted a long one above. -1 is the answer for
    // a type that cannot be selected or does not exist.
    EXPECT_EQ(ECR_GetPluMaxCount("23"), 0);
    EXPECT_EQ(ECR_GetPluMaxCount("8"), -1);
    EXPECT_EQ(ECR_GetPluMaxCount("99"), -1);
    EXPECT_EQ(ECR_ActionCorrect("0", "plu"), 1);
    EXPECT_EQ(ECR_ActionCorrect("no such model", "PLU"), 0);
    EXPECT_EQ(ECR_ActionCorrect("0", "NO_SUCH"), 0);
    // Several questions above were answered with 0 or -1, yet none of them may set an error or
    // touch the record.
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(ECR_HeadCount(), 0);
}

}  // namespace

namespace {

TEST(EcrMsgParams, ReservedArgumentAndZerosAreAnswered) {
    // The third argument must be 0. With that met, a 0 in either of the first two is still
    // refused, and no refusal sets an error.
    EXPECT_EQ(ECR_SetMsgParams(7, 0x8001, 1), 0);
    EXPECT_EQ(ECR_SetMsgParams(7, 0x8001, 0), 1);
    EXPECT_EQ(ECR_SetMsgParams(0, 0x8001, 0), 0);
    EXPECT_EQ(ECR_SetMsgParams(7, 0, 0), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0);
}

}  // namespace
