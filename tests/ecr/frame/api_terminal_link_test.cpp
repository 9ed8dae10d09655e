// ECR_ConfigSet and ECR_ConfigGet with the terminal link library behind them: every name and
// value also reaches the terminal link, whatever the family, and its answer decides for names
// the register library does not know.
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

#include "api_support.h"
#include "pos.h"

namespace {

using namespace apitest;

class EcrTerminalLink : public ApiTest {};

TEST_F(EcrTerminalLink, NamesOnlyTheTerminalLinkKnowsAreTakenThere) {
    EXPECT_EQ(ECR_ConfigSet("timeout", "5000"), 1);
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(Config("TIMEOUT"), "") << "a first-family row reads the library's own variables";
    ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "23"), 1);
    EXPECT_EQ(Config("TIMEOUT"), "5000") << "a terminal row asks the terminal link first";
    EXPECT_EQ(Config("APP_NUMBER"), "999");

    EXPECT_EQ(ECR_ConfigSet("NO_SUCH_VARIABLE", "1"), 0);
    EXPECT_EQ(ECR_ErrorCode(), 34003);
    EXPECT_EQ(ErrorText(), Cp("34003: Nepodporovaná/neznáma konfiguračná premenná ( NO_SUCH_VARIABLE )"));
}

// A value a variable cannot hold is refused with 34002, in the register library and in the
// terminal link alike, and the error text names the variable; the variable keeps its value. A
// later setting that is taken leaves no error behind in either library.
TEST_F(EcrTerminalLink, ValuesAVariableCannotHoldAreRefusedByName) {
    ASSERT_EQ(ECR_ConfigSet("LANGUAGE", "1033"), 1);
    for (const char* type : {"0", "23"}) {
        ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", type), 1);
        struct Case { const char* name; const char* value; int32_t error; const char* text; };
        const Case refused[] = {
            {"TIMEOUT", "-1", 34002, "34002: Entered value is out of valid range ( TIMEOUT )"},
            {"TCP_IP_PORT", "99999999", 34002, "34002: Entered value is out of valid range ( TCP_IP_PORT )"},
            {"Protocol", "99999999999", 34002, "34002: Entered value is out of valid range ( PROTOCOL )"},
            {"RETRY", "300", 34002, "34002: Entered value is out of valid range ( RETRY )"},
            {"COM_BAUD", "-9600", 34001, "34001: Invalid configuration variable value has been entered ( COM_BAUD )"},
        };
        for (const Case& c : refused) {
            const std::string before = POS_ConfigGet(c.name);
            EXPECT_EQ(ECR_ConfigSet(c.name, c.value), 0) << c.name << " on row " << type;
            EXPECT_EQ(ECR_ErrorCode(), c.error) << c.name;
            EXPECT_EQ(ErrorText(), c.text);
            EXPECT_EQ(std::string(POS_ConfigGet(c.name)), before) << c.name;
        }
        EXPECT_EQ(ECR_ConfigSet("TIMEOUT", "-1"), 0);
        EXPECT_EQ(ECR_ConfigSet("TIMEOUT", "700"), 1);
        EXPECT_EQ(ECR_ErrorCode(), 0) << "row " << type;
        EXPECT_EQ(POS_ErrorCode(), 0);
    }
}

TEST_F(EcrTerminalLink, KeysTheTerminalLinkKeepsUnderOtherNames) {
    ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "23"), 1);
    EXPECT_EQ(ECR_ConfigSet("sell_report", "1"), 1);
    EXPECT_EQ(Config("SELL_REPORT"), "1");
    EXPECT_EQ(ECR_ConfigSet("CLEAR_BEFORE", "1"), 1);
    EXPECT_EQ(Config("CLEAR_BEFORE"), "1");
    // The PC-side modem stays with the register library.
    EXPECT_EQ(ECR_ConfigSet("MODEM_WAIT", "45"), 1);
    EXPECT_EQ(Config("MODEM_WAIT"), "45");
}

// The terminal link reads its settings file from the folder that is current when it is
// loaded, so this test runs again as a process started in a folder that holds the file.
TEST(EcrTerminalLinkFile, TheTerminalSettingsFileWinsOverACall) {
    if (std::getenv("ECR_API_TEST_IN_CFG_FOLDER")) {
        EXPECT_EQ(ECR_ConfigSet("TIMEOUT", "5000"), 0);
        EXPECT_EQ(ECR_ErrorCode(), 34000);
        ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "23"), 1);
        EXPECT_EQ(Config("TIMEOUT"), "7000");
        return;
    }
    testsupport::TempDir dir;
    std::ofstream(dir / "POSdll.cfg") << "TIMEOUT=7000\n";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
        ::setenv("ECR_API_TEST_IN_CFG_FOLDER", "1", 1);
        ::execl("/proc/self/exe", "ecr_api_tests",
                "--gtest_filter=EcrTerminalLinkFile.TheTerminalSettingsFileWinsOverACall", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(EcrTerminalLink, ClearReachesTheTerminalLinkWhateverTheFamily) {
    ASSERT_EQ(ECR_ConfigSet("JOB_ONLY", "1"), 1);
    ASSERT_STREQ(POS_ConfigGet("JOB_ONLY"), "1");
    ECR_Clear();  // a first-family row
    EXPECT_STREQ(POS_ConfigGet("JOB_ONLY"), "0");
}

TEST_F(EcrTerminalLink, ActionGivesTheTerminalLinkItsJobAndHeadsWithoutReachingTheTerminal) {
    ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "23"), 1);
    EXPECT_EQ(ECR_Action("PLU", 0), 1);
    EXPECT_EQ(ECR_ErrorCode(), 0);
    EXPECT_EQ(POS_GetJob(), 20);
    EXPECT_EQ(ECR_HeadCount(), 23);
    EXPECT_STREQ(POS_HeadGet(0), "PLU_ID");
    EXPECT_EQ(ECR_Close(), 1);
    ECR_Clear();
    EXPECT_EQ(ECR_ErrorCode(), 0);
}

}  // namespace
