// The error state's tables and composition rules that the exports cannot reach on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ecr/frame/config.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/family_driver.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/notify.h"
#include "ecr/serial/serial_frame_tables.h"
#include "ecr/session/session_frame_tables.h"
#include "ecr/terminal/terminal_frame_tables.h"
#include "platform/messages.h"
#include "support/temp_dir.h"

namespace {

using namespace ecr;

// Starting from -1 lets code 0 pass the first comparison, and the strict test also rules out
// duplicate codes. The fixed count means that adding a text requires changing the number here.
TEST(ErrorTexts, EveryNumberHasATextInBothLanguagesInAscendingOrder) {
    ASSERT_EQ(BaseTextCount(), 256);
    int32_t previous = -1;
    for (int i = 0; i < BaseTextCount(); ++i) {
        const int32_t code = BaseTextCodeAt(i);
        EXPECT_GT(code, previous) << "the look-up needs ascending codes";
        previous = code;
        const char* slovak = LookupBaseText(code, true);
        const char* english = LookupBaseText(code, false);
        ASSERT_NE(slovak, nullptr) << code;
        ASSERT_NE(english, nullptr) << code;
        EXPECT_STRNE(slovak, "") << code;
        EXPECT_STRNE(english, "") << code;
    }
    // The register's and the session family's own numbers all have texts of ours in Slovak.
    for (int32_t code : {301, 372, 401, 499, 12289, 12325, 20505, 25109})
        EXPECT_STRNE(LookupBaseText(code, true), LookupBaseText(code, false)) << code;
    // A number without a text gives a null pointer, not an empty string, so callers must check
    // before using it.
    EXPECT_EQ(LookupBaseText(325, false), nullptr);
    // Trailing blanks are part of the texts that other texts are appended to.
    EXPECT_STREQ(LookupBaseText(999, false), "Unsupported in ");
    EXPECT_STREQ(LookupBaseText(16385, false), "HW error - No. ");
}

// The level belongs to the family's table and not to the number alone. A number that a table does
// not list falls back to level 1, as the scripted context further down shows with 4711.
TEST(ErrorTexts, LevelTablesPerFamily) {
    EXPECT_EQ(LevelIn(SerialErrorLevels(), 0), 0);
    EXPECT_EQ(LevelIn(SerialErrorLevels(), 50), 4);
    EXPECT_EQ(LevelIn(SerialErrorLevels(), 208), 0);
    EXPECT_EQ(LevelIn(SessionErrorLevels(), 3), 1);
    EXPECT_EQ(LevelIn(SessionErrorLevels(), 12296), 2);
    EXPECT_EQ(LevelIn(TerminalErrorLevels(), 84), 3);
    EXPECT_EQ(LevelIn(IFamilyDriver{}.ErrorLevels(), 3), 1);
    EXPECT_EQ(LevelIn(SerialErrorLevels(), 16), 1);
}

// The configuration and the error state are global to the process, so each test first resets the
// language to English, the type row and the current error. Otherwise the expected texts would
// depend on which test ran before.
class ErrorState : public ::testing::Test {
protected:
    void SetUp() override {
        theConfig.SetLanguage(1033);
        theConfig.SetTypeIndex(0);  // a first-family row
        theError.SetError(0);
    }
    testsupport::TempDir dir_;
    // Declared after dir_ because it needs that directory's path when it is built; members are
    // destroyed in reverse order, so it also goes first.
    testsupport::WorkingDir cwd_{dir_.path()};
};

// With true the detail is put in brackets, with false it is appended bare, and both stay until the
// state changes. Passing -1 asks for the current number, here 391. SetErrorText replaces the whole
// text, and SetError drops that stored text again, so number 5 returns to its table wording.
TEST_F(ErrorState, DetailsAccumulateUntilTheStateChanges) {
    theError.SetErrorDetail(391, "PLU_id", true);
    EXPECT_EQ(theError.GetFullText(-1), "391: PLU index out of allowed range ( PLU_id )");
    theError.SetErrorDetail(391, "7", false);
    EXPECT_EQ(theError.GetFullText(391), "391: PLU index out of allowed range ( PLU_id ) 7");
    theError.SetErrorText(5, "5: stored");
    EXPECT_EQ(theError.GetFullText(5), "5: stored");
    theError.SetError(5);
    EXPECT_EQ(theError.GetFullText(5), "5: Unable to read port settings");
}

// Each line-break character in a detail becomes a blank, so "x", CR, LF and two blanks end up as
// "x" with four blanks after it.
TEST_F(ErrorState, LogLinesCannotBeSplitByTextsFromOutside) {
    theError.SetErrorDetail(226, "x\r\n  1;0;forged", true);
    theError.WriteError(226);
    const std::string log = testsupport::ReadFile(dir_ / theError.GetLogName());
    // The first line break found must be the one that ends the file, which proves that the entry
    // is a single line.
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;
    EXPECT_NE(log.find("x    1;0;forged"), std::string::npos) << log;
}

// An empty name selects Binary.dat, and any directory part of a given name is dropped, so
// "../escaped.bin" lands in the working directory and not in its parent.
TEST_F(ErrorState, RawLogTakesBytesAsTheyAreUnderABareName) {
    const uint8_t bytes[] = {0, 1, 0, 255};
    theError.AppendRawLog(bytes, 4, "");
    theError.AppendRawLog(bytes, 2, "../escaped.bin");
    // The expected text is built with an explicit length because it contains zero bytes, where a
    // plain literal would end early.
    EXPECT_EQ(testsupport::ReadFile(dir_ / "Binary.dat"), std::string("\0\1\0\xff", 4));
    EXPECT_EQ(testsupport::ReadFile(dir_ / "escaped.bin"), std::string("\0\1", 2));
    EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "escaped.bin"));
}

// An error state reads the session it reports for only through its context: what the test's
// context answers is what the texts, levels, log stamp and log switches show, whatever the
// process's current row.
struct ScriptedContext : ErrorContext {
    int32_t language = 1033;
    std::vector<ErrorLevel> levels;
    FamilyTexts kind = FamilyTexts::Exception;
    std::string familyText, typeName, sessionText, index;
    int32_t ecrNumber = 0, appNumber = 0;
    bool deleteLogs = false, modemLog = false;

    int32_t Language() const override { return language; }
    // The span only views the vector, and assigning new levels may move its storage, so a span
    // must not be kept across such a change.
    std::span<const ErrorLevel> ErrorLevels() const override { return levels; }
    FamilyTexts ErrorTextKind() const override { return kind; }
    std::string FamilyErrorText(int32_t) const override { return familyText; }
    std::string TypeName() const override { return typeName; }
    std::string SessionErrorText(int32_t, int32_t) const override { return sessionText; }
    int32_t EcrNumber() const override { return ecrNumber; }
    int32_t AppNumber() const override { return appNumber; }
    std::string IndexText() const override { return index; }
    bool DeleteLogFile() const override { return deleteLogs; }
    bool ModemLog() const override { return modemLog; }
};

// The error state is built once and the context is changed afterwards. Each change shows in the
// next answer, so values from the context must be asked for on every call and not remembered.
TEST_F(ErrorState, AnErrorStateReadsItsSessionThroughItsContext) {
    ScriptedContext session;
    CEcrError error{session};
    error.SetError(4711);
    EXPECT_EQ(error.GetLevel(), 1) << "a number the row does not list";
    // A row holds the level first and the error number second.
    session.levels = {{3, 4711}};
    EXPECT_EQ(error.GetLevel(), 3);

    session.typeName = "Row X";
    // The table text for 999 ends with a blank, and the type name is appended to it.
    EXPECT_EQ(error.GetFullText(kErrUnsupportedInType), "999: Unsupported in Row X");
    session.sessionText = "session words";
    EXPECT_EQ(error.GetFullText(12345), "12345: session words");
    // The kind decides which source is used: the session's words are still set, but Device makes
    // the family's text win.
    session.kind = FamilyTexts::Device;
    session.familyText = "the family's words";
    EXPECT_EQ(error.GetFullText(12345), "12345: the family's words");
    EXPECT_EQ(error.GetBaseText(5), LookupBaseText(5, false));
    session.language = 1051;
    EXPECT_EQ(error.GetBaseText(5), LookupBaseText(5, true));

    session.ecrNumber = 7;
    session.appNumber = 42;
    session.index = "K1";
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the rest of the stamp open. The send flag swaps the two leading numbers,
    // from "7;42" to "42;7".
    EXPECT_EQ(error.GetLogStamp().rfind("7;42;K1;", 0), 0u) << error.GetLogStamp();
    error.SetSendFlag(true);
    EXPECT_EQ(error.GetLogStamp().rfind("42;7;K1;", 0), 0u) << error.GetLogStamp();

    const auto modemLog = dir_ / kModemLogName;
    error.LogModem("ATD");
    EXPECT_FALSE(std::filesystem::exists(modemLog));
    session.modemLog = true;
    error.LogModem("ATD");
    EXPECT_EQ(testsupport::ReadFile(modemLog), "ATD\r\n");
    error.DeleteLogs(false);
    EXPECT_TRUE(std::filesystem::exists(modemLog));
    session.deleteLogs = true;
    // The same call kept the file a moment ago; with false as argument, the context's switch
    // decides whether logs are removed.
    error.DeleteLogs(false);
    EXPECT_FALSE(std::filesystem::exists(modemLog));
}

// Host notification through the platform's message layer.
struct Received {
    int count = 0;
    uint32_t message = 0;
    // The start value differs from the expected event 0, so a match proves that the callback
    // really wrote it.
    uintptr_t event = 99;
    intptr_t value = 0;
};

// The context pointer is the one handed to RegisterWindow, here the test's own Received record.
void OnMessage(void* context, platform::WindowHandle, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    auto* r = static_cast<Received*>(context);
    ++r->count;
    r->message = message;
    r->event = wparam;
    r->value = lparam;
}

TEST(HostNotification, PostsProgressOnlyForEventZeroToAKnownWindow) {
    Received received;
    const platform::WindowHandle window = platform::RegisterWindow(OnMessage, &received);
    ASSERT_NE(window, 0u);
    // The result is 1 when notification is set up, and 0 when the mask or the window is zero.
    EXPECT_EQ(SetNotifyParams(window, 0x8001, 1), 1);
    EXPECT_FALSE(NotifyHost(1, 5));
    EXPECT_FALSE(NotifyHost(-1, 5));
    EXPECT_TRUE(NotifyHost(0, 42));
    // The record is read only after the pump has run, since a posted message reaches the callback
    // from there.
    PumpMessages();
    EXPECT_EQ(received.count, 1);
    EXPECT_EQ(received.message, 0x8001u);
    EXPECT_EQ(received.event, 0u);
    EXPECT_EQ(received.value, 42);

    EXPECT_EQ(SetNotifyParams(window, 0x8001, 0), 0);
    EXPECT_FALSE(NotifyHost(0, 1)) << "mask bit 0 off";
    EXPECT_EQ(SetNotifyParams(0, 0x8001, 1), 0);
    EXPECT_FALSE(NotifyHost(0, 1));
    // An unknown handle is a key that finds nothing; it is never called.
    EXPECT_EQ(SetNotifyParams(window + 1000, 0x8001, 1), 1);
    EXPECT_FALSE(NotifyHost(0, 1));
    PumpMessages();
    // The second pump shows that none of the refused calls had queued a message.
    EXPECT_EQ(received.count, 1);
    // The registration holds a pointer to the local record, so it has to end before the record
    // goes out of scope.
    platform::UnregisterWindow(window);
}

}  // namespace
