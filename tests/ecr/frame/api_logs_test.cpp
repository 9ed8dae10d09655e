// The log files in the working folder: which calls delete them and which leave them.
#include <filesystem>
#include <fstream>
#include <string>

#include "api_support.h"

namespace {

using namespace apitest;
namespace fs = std::filesystem;

// Drives the day log, Modem.dat and Binary.dat through the exports, then checks which files are
// left and what they hold. The base fixture makes a fresh temporary folder current, so the
// library's relative file names and the paths tested under dir_ meet there. Log lines come from
// ECR_ErrorWrite, while Write plants files directly, so deletion can be tested without a modem or
// a device.
class EcrLogs : public ApiTest {
protected:
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
};

TEST_F(EcrLogs, ClearStartsAFreshDayLogWhenDeletingIsOn) {
    ECR_ErrorWrite(5);
    Write("Modem.dat", "ATDT1\r\n");
    ASSERT_TRUE(Exists(DayLogName()));
    ECR_Clear();
    EXPECT_FALSE(Exists(DayLogName()));
    EXPECT_FALSE(Exists("Modem.dat"));
    ECR_ErrorWrite(6);
    const std::string log = File(DayLogName());
    // With start position 0, rfind can match only at the very beginning, so this is a prefix test.
    // The number is padded to three characters: 6 gives "  6", while 1234 further down takes four.
    EXPECT_EQ(log.rfind("  6;0;", 0), 0u) << log;
    EXPECT_EQ(log.find("  5;"), std::string::npos) << log;
}

TEST_F(EcrLogs, DeleteLogRemovesTodaysLogsEvenWhenClearKeepsThem) {
    ASSERT_EQ(ECR_ConfigSet("DELETE_LOG_FILE", "0"), 1);
    ECR_ErrorWrite(5);
    Write("Modem.dat", "x");
    // The explicit length keeps the leading zero byte; without it the text would end there and the
    // file would be empty.
    Write("Binary.dat", std::string("\0\1", 2));
    Write("Log_ecr000101.dat", "an older day");
    ECR_Clear();
    EXPECT_TRUE(Exists(DayLogName()));
    EXPECT_TRUE(Exists("Modem.dat"));
    ECR_DeleteLog();
    EXPECT_FALSE(Exists(DayLogName()));
    EXPECT_FALSE(Exists("Modem.dat"));
    EXPECT_FALSE(Exists("Binary.dat"));
    EXPECT_TRUE(Exists("Log_ecr000101.dat")) << "only the current date's day log is deleted";
}

TEST_F(EcrLogs, ALinkPlantedUnderTheLogNameIsNotWrittenThrough) {
    Write("elsewhere.txt", "keep");
    fs::create_symlink(dir_ / "elsewhere.txt", dir_ / DayLogName());
    ECR_ErrorWrite(5);
    EXPECT_EQ(ECR_ErrorCode(), 5) << "a log that cannot be opened is skipped";
    EXPECT_EQ(File("elsewhere.txt"), "keep");
}

TEST_F(EcrLogs, DayLogIsWrittenWhateverLogToFileSays) {
    if (!testsupport::InProcessAsLoaded()) return;   // the numbers in the order before any send
    ASSERT_EQ(ECR_ConfigSet("LOG_TO_FILE", "0"), 1);
    ECR_ErrorWrite(1234);
    EXPECT_EQ(File(DayLogName()).rfind("1234;0;1;999;", 0), 0u) << File(DayLogName());
}

// The index field of a log line is the record's key; a cashier's password never lands there.
TEST_F(EcrLogs, KeyTextInTheStampButNeverAPassword) {
    if (!testsupport::InProcessAsLoaded()) return;   // the numbers in the order before any send
    ASSERT_EQ(ECR_ConfigSet("INDEX", "1"), 1);
    ECR_HeadAdd("PLU_id;Name");
    ECR_DataAdd("4711");
    ECR_ErrorWrite(5);
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Password;Name");
    ECR_DataRemoveAll();
    ECR_DataAdd("s3cret");
    ECR_ErrorWrite(6);
    const std::string log = File(DayLogName());
    // INDEX counts from 1, so it picks PLU_id and its value 4711 fills the fifth field of the
    // line.
    EXPECT_EQ(log.rfind("  5;0;1;999;4711;", 0), 0u) << log;
    // Two semicolons after 999 mean the index field is there but empty.
    EXPECT_NE(log.find("  6;0;1;999;;"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    char index[64];
    ECR_GetIndex(index, sizeof index);
    EXPECT_STREQ(index, "");
}

}  // namespace
