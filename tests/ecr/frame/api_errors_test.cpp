// Error numbers, their texts in both languages, their levels per family and the day log line
// that ECR_ErrorWrite and ECR_Abort append.
#include <regex>
#include <string>

#include "api_support.h"
#include "pos.h"

namespace {

using namespace apitest;

// Checks how an error number becomes a text, a level and a log line. The text depends on the
// LANGUAGE and ECR_TYPE settings, the level on ECR_TYPE, so the tests set these first and then ask
// by number or raise the error with ECR_ErrorWrite. The current error is state shared by the
// exports: a failed call replaces it, while ECR_Clear or a successful ECR_ConfigSet resets it to
// 0.
class EcrErrors : public ApiTest {};

TEST_F(EcrErrors, TextsFollowLanguageAndFamily) {
    struct Case {
        const char* language;
        const char* type;
        int32_t code;
        const char* text;  // UTF-8
    };
    // The same number can read differently per type: 402 has a text under type 0 and is unknown
    // under 22. 65562 is 0x1001A, and its text shows only the low 16 bits, 0x001A. In the
    // exception rows, 32506 is shown as category 2 with number 106, and 32801 as category 4 with
    // number 1.
    const Case cases[] = {
        {"1051", "0", 4, "4: Nie je možné otvoriť príslušný port"},
        {"1029", "0", 4, "4: Nie je možné otvoriť príslušný port"},
        {"1033", "0", 4, "4: Unable to open designated port"},
        {"1031", "0", 7, "7: Invalid ECR numver"},
        // 250..253 read as 254, 255..258 as 259.
        {"1033", "0", 252, "252: Error while decoding binary journal (incogruous data/wrong format)"},
        {"1033", "0", 257, "257: Error while decoding data (incogruous data)"},
        // First family: sale answers without a text of their own name the ACK.
        {"1033", "0", 402, "402: special error codes - see User manual ( ACK = 102)"},
        {"1033", "0", 311, "311: PLU index out of range"},
        {"1051", "0", 311, "311: Index PLU je mimo rozsah"},
        // Second family: device statuses by hexadecimal number.
        {"1033", "22", 65562, "65562: HW error - No.  See cash register user manual - Error 0x001A"},
        {"1033", "22", 12292, "12292: Invalid data value"},
        {"1033", "22", 402, "402: Unknow error"},
        // Exceptions by category and value.
        {"1033", "0", 32000, "32000: An error occurred at call of function >>> Unknow error"},
        {"1033", "0", 32801,
         "32801: An error occurred at call of function >>> Invalind input parameter (4), error number: 1"},
        {"1033", "0", 32506,
         "32506: An error occurred at call of function >>> communication error (2), error number: 106"},
        {"1033", "0", 33999, "33999: Unknown exception thrown during function call"},
        {"1033", "0", 34003, "34003: Unsupported/unknown configuration variable"},
        {"1033", "0", 123456, "123456: Unknow error"},
        {"1033", "0", -7, "-7: Unknow error"},
    };
    for (const Case& c : cases) {
        // Both settings are set again for each case, so no row depends on the one before it.
        ASSERT_EQ(ECR_ConfigSet("LANGUAGE", c.language), 1);
        ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", c.type), 1);
        EXPECT_EQ(ErrorText(c.code), Cp(c.text)) << c.code << " in " << c.language;
    }
}

TEST_F(EcrErrors, TerminalRowsTakeTheTerminalLinksTexts) {
    ASSERT_EQ(ECR_ConfigSet("LANGUAGE", "1033"), 1);  // reaches the terminal link too
    ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "23"), 1);
    for (int32_t code : {62, 700, 4}) {
        // The terminal link gives the bare text; the number and colon in front are added by
        // ECR_ErrorText. An empty text would make the comparison below prove little, hence the
        // assertion.
        const std::string terminal = POS_ErrorText(code);
        ASSERT_FALSE(terminal.empty()) << code;
        EXPECT_EQ(ErrorText(code), std::to_string(code) + ": " + terminal);
    }
    // The library's own fixed texts stay its own.
    EXPECT_EQ(ErrorText(16), "16: User communication abort");
    // A third-family row without its driver knows no device texts.
    ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "31"), 1);
    EXPECT_EQ(ErrorText(5), "5: Unknow error");
    EXPECT_EQ(ErrorText(4), "4: Unknow error");
}

TEST_F(EcrErrors, UnsupportedNamesTheCurrentModel) {
    ASSERT_EQ(ECR_ConfigSet("LANGUAGE", "1033"), 1);
    char name[64];
    ASSERT_EQ(ECR_TypeGet(0, name, sizeof name), 1);
    // The model name is taken from ECR_TypeGet rather than written here, so the test holds
    // whatever row 0 is called.
    EXPECT_EQ(ErrorText(999), std::string("999: Unsupported in ") + name);
    ASSERT_EQ(ECR_ConfigSet("LANGUAGE", "1051"), 1);
    EXPECT_EQ(ErrorText(999), Cp("999: Nepodporované v ") + name);
}

TEST_F(EcrErrors, ErrorTextMinusOneIsTheCurrentError) {
    ASSERT_EQ(ECR_ConfigSet("LANGUAGE", "1033"), 1);
    EXPECT_EQ(ErrorText(), "0: Operation performed");
    // A separator of two characters is refused, and the error text then carries the name of the
    // variable in parentheses.
    EXPECT_EQ(ECR_ConfigSet("SEPARATOR", ";;"), 0);
    EXPECT_EQ(ECR_ErrorCode(), 34002);
    EXPECT_EQ(ErrorText(), "34002: Entered value is out of valid range ( SEPARATOR )");
    EXPECT_EQ(ECR_ErrorLevel(), 1);
}

TEST_F(EcrErrors, LevelsComeFromTheFamilyOfTheCurrentRow) {
    struct Case {
        const char* type;
        int32_t code;
        int32_t level;
    };
    // Pairs to compare: code 3 has level 2 under type 0 but 1 under 22, and code 62 has level 1
    // under type 0 but 3 under 23. Code 16 keeps level 1 under both 0 and 23.
    const Case cases[] = {
        {"0", 0, 0},    {"0", 3, 2},    {"0", 50, 4},    {"0", 208, 0},   {"0", 62, 1},
        {"0", 16, 1},   {"22", 3, 1},   {"22", 12292, 2}, {"22", 108, 0}, {"23", 62, 3},
        {"23", 4, 2},   {"23", 16, 1},  {"23", 250, 1},
    };
    for (const Case& c : cases) {
        // The type has to be set before the error is written, since a successful ECR_ConfigSet
        // would clear it.
        ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", c.type), 1);
        ECR_ErrorWrite(c.code);
        EXPECT_EQ(ECR_ErrorCode(), c.code);
        EXPECT_EQ(ECR_ErrorLevel(), c.level) << c.code << " type " << c.type;
    }
}

TEST_F(EcrErrors, ErrorWriteAppendsOneDayLogLine) {
    ASSERT_EQ(ECR_ConfigSet("LANGUAGE", "1033"), 1);
    ASSERT_EQ(ECR_ConfigSet("APP_NUMBER", "42"), 1);
    ECR_ErrorWrite(5);
    ECR_ErrorWrite(12345);
    EXPECT_EQ(ECR_ErrorCode(), 12345);
    const std::string log = File(DayLogName());
    // Short codes are padded on the left to three places, so 5 takes two blanks and 12345 none.
    // Date and time are matched by shape only, and each line ends in CR LF.
    const std::regex line(
        "  5;0;1;42;;\\d\\d/\\d\\d/\\d\\d;\\d\\d:\\d\\d:\\d\\d;\"\";\"5: Unable to read port settings\"\r\n"
        "12345;0;1;42;;\\d\\d/\\d\\d/\\d\\d;\\d\\d:\\d\\d:\\d\\d;\"\";\"12345: Unknow error\"\r\n");
    // regex_match must cover the whole log, so a third line or a missing one fails here.
    EXPECT_TRUE(std::regex_match(log, line)) << log;
}

TEST_F(EcrErrors, AbortIsLoggedAndStaysVisible) {
    if (!testsupport::InProcessAsLoaded()) return;   // no ECR_Close before it
    ECR_Abort();
    EXPECT_EQ(ECR_ErrorCode(), 16);
    EXPECT_EQ(ECR_ErrorLevel(), 1);
    // No language is set in this test, so the logged text is the Slovak one.
    EXPECT_NE(File(DayLogName()).find(Cp("\"16: Komunikácia ukončená užívateľom\"")), std::string::npos);
    // The refused send replaces the abort's 16 with its own 999.
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999) << "no table was selected";
    ECR_Clear();
    EXPECT_EQ(ECR_ErrorCode(), 0);
}

TEST_F(EcrErrors, ASuccessfulConfigSetClearsTheError) {
    ECR_ErrorWrite(221);
    EXPECT_EQ(ECR_ConfigSet("RETRY", "5"), 1);
    EXPECT_EQ(ECR_ErrorCode(), 0);
}

}  // namespace
