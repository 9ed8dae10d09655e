// The frame's dispatch to family drivers, through the exports, with recording drivers bound in
// place of the library's own. The binding happens at the first export call; each test starts
// from fresh recording drivers, bound again, and the library's settings at load, so the tests
// also pass all in one process.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ecr.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/type_tables.h"
#include "support/ecr_load_state.h"
#include "support/temp_dir.h"

namespace {

using namespace ecr;

// Checks which family driver the frame calls, in what order and with what arguments, by binding
// drivers that write their steps as text into this shared list. A test chooses a row of the type
// table, calls exports, and compares what Take returns with the expected steps; a prefix of 1, 2,
// 3 or 4 names the family and S the component family's open session. Answers such as beginResult
// or errorCode are set on the global driver objects, which the fixture resets before each test.
// Since setup calls are logged too, the tests empty the list with Take before the call they
// examine.
std::vector<std::string> gCalls;

void Log(const std::string& call) { gCalls.push_back(call); }

// Calls logged since the last Take, then forgotten.
std::vector<std::string> Take() {
    std::vector<std::string> calls;
    calls.swap(gCalls);
    return calls;
}

// A family driver that logs every step as "<family>:<step>" and answers what the test sets.
class RecordingFamily : public IFamilyDriver {
public:
    // Family 1 logs with the prefix "1:". The terminal family alone claims to keep its own
    // settings, which is why ECR_ConfigSet shows up in the lists as a step of driver 4.
    explicit RecordingFamily(int family)
        : tag_(std::to_string(family) + ":"), keepsOwnSettings_(family == kFamilyTerminal) {}

    bool linkOpen = false;
    bool beginResult = true;
    bool finished = false;
    // 0 means found and ends the search, 1 lets the next family try, and -1 stops the search as a
    // failure.
    int autoDetect = 1;
    int32_t errorCode = 0;
    // While this is empty, ECR_ConfigGet returns the library's own value; any text set here
    // replaces it.
    std::string configValue;

    bool OpenLink(uint8_t port, uint32_t baud) override {
        Log(tag_ + "OpenLink(" + std::to_string(port) + "," + std::to_string(baud) + ")");
        linkOpen = true;
        return true;
    }
    void CloseLink() override {
        Log(tag_ + "CloseLink");
        linkOpen = false;
    }
    // Questions like this one, IsFinished and HeadCount are answered without a log entry, so the
    // expected lists hold steps only.
    bool IsLinkOpen() const override { return linkOpen; }
    // As the terminal family's driver: offered every ECR_ConfigSet.
    bool KeepsOwnSettings() const override { return keepsOwnSettings_; }
    void LinkOption(const std::string& option) override { Log(tag_ + "LinkOption(" + option + ")"); }
    void Abort() override { Log(tag_ + "Abort"); }
    bool BeginAction(int32_t tableId, int32_t type) override {
        Log(tag_ + "BeginAction(" + std::to_string(tableId) + "," + std::to_string(type) + ")");
        return beginResult;
    }
    void EndExchange(bool aborted) override { Log(tag_ + (aborted ? "EndExchange(aborted)" : "EndExchange")); }
    void Send() override { Log(tag_ + "Send"); }
    // The LPLU test relies on this number: its ECR_Send must arrive as Update.
    bool SendRunsAsUpdate(int32_t tableId) const override { return tableId == 109; }
    void Update() override { Log(tag_ + "Update"); }
    void StartReceive() override { Log(tag_ + "StartReceive"); }
    // Stays false until a test sets it, so ECR_Receive goes on fetching records.
    bool IsFinished() override { return finished; }
    void ReceiveRecord() override { Log(tag_ + "ReceiveRecord"); }
    void FinishReceive() override { Log(tag_ + "FinishReceive"); }
    int AutoDetect() override {
        Log(tag_ + "AutoDetect");
        return autoDetect;
    }
    void HeadAdd(const std::string& heads) override { Log(tag_ + "HeadAdd(" + heads + ")"); }
    int32_t HeadCount() override { return 7; }
    std::optional<std::string> HeadGet(int32_t index) override { return "HEAD" + std::to_string(index); }
    void DataRemoveAll() override { Log(tag_ + "DataRemoveAll"); }
    void Clear() override { Log(tag_ + "Clear"); }
    void DeleteLogs() override { Log(tag_ + "DeleteLogs"); }
    std::string ConfigGet(const std::string& name) override {
        Log(tag_ + "ConfigGet(" + name + ")");
        return configValue;
    }
    // The 0 does not make the setting fail: ECR_ConfigSet still returns 1 for names the library
    // accepts itself.
    int ConfigSet(const std::string& name, const std::string& value) override {
        Log(tag_ + "ConfigSet(" + name + "," + value + ")");
        return 0;
    }
    int32_t ErrorCode() override { return errorCode; }

private:
    std::string tag_;
    bool keepsOwnSettings_;
};

// How the component family's driver answers ECR_Open.
enum class Creation { Session, Null, ComponentMissing, OtherValue, Foreign };

// The component family's driver: outside a session it logs as "3:<step>", its open session as
// "S:<step>".
class RecordingComponentFamily : public RecordingFamily {
public:
    RecordingComponentFamily() : RecordingFamily(kFamilyComponent) {}

    Creation creation = Creation::Session;
    // When true, SessionClose leaves the session open, and later exports still go to it.
    bool keepAfterClose = false;
    std::vector<std::pair<int32_t, int32_t>> supported;  // {table id, model group}

    bool OpensSession() const override { return true; }
    bool AnswersTableSupport() const override { return true; }
    bool OpenSession(int32_t typeRow) override {
        Log("3:OpenSession(" + std::to_string(typeRow) + ")");
        // Session alone sets session_. Null reports failure by its result and the other three
        // throw, so the frame's handling of a false result, its own exception and a foreign one
        // can be told apart by error code.
        switch (creation) {
            case Creation::Session: session_ = true; return true;
            case Creation::Null: return false;
            case Creation::ComponentMissing: throw C_ECR_Except(kCategoryComponentLoad, kErrDriverLoad, 0);
            case Creation::OtherValue: throw C_ECR_Except(kCategoryComponentLoad, 321, 0);
            case Creation::Foreign: throw std::runtime_error("no component");
        }
        // Reached by none of the enumerators, since they all return or throw inside the switch; it
        // gives the function a result for any other value.
        return false;
    }
    bool HasSession() const override { return session_; }
    int32_t SessionOpen() override { return Logged("S:Open"); }
    int32_t SessionAction(const std::string& table, int32_t type) override {
        return Logged("S:Action(" + table + "," + std::to_string(type) + ")");
    }
    int32_t SessionReceive() override { return Logged("S:Receive"); }
    int32_t SessionSend() override { return Logged("S:Send"); }
    int32_t SessionUpdate() override { return Logged("S:Update"); }
    int32_t SessionClose() override {
        Log("S:Close");
        // The second entry, S:ended, is written only when the session really goes away, so a list
        // shows whether a close ended it or was merely asked for.
        if (!keepAfterClose) {
            session_ = false;
            Log("S:ended");
        }
        return 1;
    }
    int SessionConfigSet(const std::string& name, const std::string&) override {
        Log("S:ConfigSet(" + name + ")");
        return 0;
    }
    std::string SessionConfigGet(const std::string&) override {
        Log("S:ConfigGet");
        return "";
    }

    void HeadAdd(const std::string& heads) override {
        // Without a session the step is logged as 3:HeadAdd by the base class. With one it is
        // logged as S:HeadAdd only, never both.
        if (!session_) return RecordingFamily::HeadAdd(heads);
        Log("S:HeadAdd(" + heads + ")");
    }
    int32_t DataCount() override { return session_ ? 5 : RecordingFamily::DataCount(); }
    void DataRemoveAll() override {
        // Unlike HeadAdd, this logs the family's step first and then the session's, so an open
        // session gives 3:DataRemoveAll followed by S:DataRemoveAll.
        RecordingFamily::DataRemoveAll();
        if (session_) Log("S:DataRemoveAll");
    }

    bool SupportsTable(int32_t tableId, int32_t modelGroup) override {
        for (const auto& [table, group] : supported)
            if (table == tableId && group == modelGroup) return true;
        return false;
    }

private:
    // Logs a session step and answers 1, which the exports hand on to the host as success.
    static int32_t Logged(const std::string& call) {
        Log(call);
        return 1;
    }
    bool session_ = false;
};

// Tests change these objects after they are bound and expect the frame to see the change, so the
// fixture assigns new values to the same objects instead of binding others.
RecordingFamily gSerial{kFamilySerial};
RecordingFamily gSession{kFamilySession};
RecordingFamily gTerminal{kFamilyTerminal};
RecordingComponentFamily gComponent;
// Read by the binder below; false leaves the component family without a driver.
bool gBindComponent = true;

// The order of these calls is the order in which steps for all families arrive, so the expected
// lists run 4, 1, 2, 3. Reordering them here breaks those lists.
void BindRecordingFamilies() {
    BindFamilyDriver(kFamilyTerminal, gTerminal);
    BindFamilyDriver(kFamilySerial, gSerial);
    BindFamilyDriver(kFamilySession, gSession);
    if (gBindComponent) BindFamilyDriver(kFamilyComponent, gComponent);
}

// The comma expression installs the binder while the program's globals are initialised, before a
// test can make the first export call. The variable exists only to carry that call, hence
// maybe_unused.
[[maybe_unused]] const bool kInstalled = (InstallFamilyBinder(&BindRecordingFamilies), true);

// Rows of the default type table by family.
constexpr const char* kSerialRow = "0";
constexpr const char* kSessionRow = "22";
constexpr const char* kTerminalRow = "23";
constexpr const char* kComponentRow = "32";  // model group 16

class DriverBinding : public ::testing::Test {
protected:
    // The drivers' answers back to their defaults, all four bound again, and the frame's
    // settings, record and link as at load.
    DriverBinding() {
        // Assigning a new object restores the default answers; for the component driver it also
        // drops a session the previous test left open.
        gSerial = RecordingFamily{kFamilySerial};
        gSession = RecordingFamily{kFamilySession};
        gTerminal = RecordingFamily{kFamilyTerminal};
        gComponent = RecordingComponentFamily{};
        BindAgain(true);
        ecrcalls::RestoreLoadState();
        // Discards whatever the restoring logged, so a test starts with an empty list.
        Take();
    }

    // Binds the recording drivers again, the component family's only when `withComponent`.
    static void BindAgain(bool withComponent) {
        BindFamilyDrivers();   // the installed binder's one run, when no export has run it yet
        // Clears all bindings first, so that with withComponent false the component family is left
        // with no driver from an earlier test.
        UnbindFamilyDrivers();
        gBindComponent = withComponent;
        BindRecordingFamilies();
    }

    // Members are built before the constructor's body runs, so the load state is already restored
    // inside the temporary folder. dir_ has to come before cwd_, which takes its path.
    testsupport::TempDir dir_;
    testsupport::WorkingDir cwd_{dir_.path()};

    // The setting is itself offered to the terminal driver, so Take removes that entry before the
    // test's own calls.
    static void UseRow(const char* row) {
        ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", row), 1);
        Take();
    }
};

TEST_F(DriverBinding, EachCallReachesTheDriverOfTheCurrentRowsFamily) {
    struct Case {
        const char* row;
        const char* fiscal;
        const char* expected;  // "" when no driver is asked
    };
    // Row 0 of the fiscal table is hidden: the record alone answers, and nothing is asked.
    const Case cases[] = {
        {kSerialRow, "0", "1:HeadAdd(A;B)"},
        {kSessionRow, "0", "2:HeadAdd(A;B)"},
        {kTerminalRow, "0", "4:HeadAdd(A;B)"},
        {kComponentRow, "0", "3:HeadAdd(A;B)"},
        {kSerialRow, "1", ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ECR_ConfigSet("FISCAL", "0"), 1);
        UseRow(c.row);
        // FISCAL decides which type table the row number refers to, so the row is chosen with
        // FISCAL at 0 and the switch comes last. For the final case this moves row 0 to the hidden
        // row of the fiscal table.
        ASSERT_EQ(ECR_ConfigSet("FISCAL", c.fiscal), 1);
        Take();
        ECR_HeadAdd("A;B");
        const std::vector<std::string> calls = Take();
        if (*c.expected) EXPECT_EQ(calls, std::vector<std::string>{c.expected}) << c.row;
        else EXPECT_TRUE(calls.empty()) << c.row;
    }

    // A driver's answer goes back to the host; a hidden row leaves the caller's buffer alone.
    ASSERT_EQ(ECR_ConfigSet("FISCAL", "0"), 1);
    UseRow(kTerminalRow);
    char buffer[16] = "untouched";
    ECR_HeadGet(2, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "HEAD2");
    EXPECT_EQ(ECR_HeadCount(), 7);
    UseRow(kSerialRow);
    ASSERT_EQ(ECR_ConfigSet("FISCAL", "1"), 1);
    // The buffer still holds HEAD2 from the terminal row, so it is refilled to show that the
    // hidden row writes nothing.
    std::strcpy(buffer, "untouched");
    ECR_HeadGet(2, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(ECR_HeadCount(), 0);
}

TEST_F(DriverBinding, EveryFamilyStepsReachEveryDriverInBindingOrder) {
    UseRow(kSerialRow);
    ECR_Clear();
    // All drivers empty their data before the first one gets Clear; the two rounds are not mixed
    // per driver.
    EXPECT_EQ(Take(), (std::vector<std::string>{"4:DataRemoveAll", "1:DataRemoveAll", "2:DataRemoveAll",
                                                "3:DataRemoveAll", "4:Clear", "1:Clear", "2:Clear", "3:Clear"}));
    ECR_DeleteLog();
    EXPECT_EQ(Take(), (std::vector<std::string>{"4:DeleteLogs", "1:DeleteLogs", "2:DeleteLogs", "3:DeleteLogs"}));

    // Every variable is offered to the terminal family, whatever the current family; a read
    // asks the current family only.
    ASSERT_EQ(ECR_ConfigSet("DECIMAL", ","), 1);
    // The value is a comma itself: the first comma in the entry separates name and value, the
    // second is the value.
    EXPECT_EQ(Take(), (std::vector<std::string>{"4:ConfigSet(DECIMAL,,)"}));
    char buffer[16] = "";
    ECR_ConfigGet("DECIMAL", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, ",");
    EXPECT_EQ(Take(), (std::vector<std::string>{"1:ConfigGet(DECIMAL)"}));
    gSerial.configValue = "own";
    ECR_ConfigGet("DECIMAL", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "own") << "the family's answer stands in for the library's value";
}

TEST_F(DriverBinding, AnExchangeRunsTheFamilysStepsInOrder) {
    UseRow(kSessionRow);
    ASSERT_EQ(ECR_ConfigSet("COM_PORT", "3"), 1);
    ASSERT_EQ(ECR_ConfigSet("COM_BAUD", "9600"), 1);
    Take();
    // The lower-case name finds the PLU table, which is table 0, hence BeginAction(0,1) at the
    // end. Port 3 and 9600 in OpenLink show that these settings outlive the ECR_Clear inside the
    // action.
    ASSERT_EQ(ECR_Action("plu", 1), 1);
    const std::vector<std::string> action = Take();
    const std::vector<std::string> expectedAction = {
        "2:EndExchange", "2:CloseLink",                                     // ECR_Close
        "4:DataRemoveAll", "1:DataRemoveAll", "2:DataRemoveAll", "3:DataRemoveAll",
        "4:Clear", "1:Clear", "2:Clear", "3:Clear",                         // ECR_Clear
        "2:OpenLink(3,9600)",                                               // ECR_Open
        "4:LinkOption(modem+)", "1:LinkOption(modem+)", "2:LinkOption(modem+)", "3:LinkOption(modem+)",
        "2:BeginAction(0,1)"};
    EXPECT_EQ(action, expectedAction);

    // Receive: one record per call until the family says it is finished.
    EXPECT_EQ(ECR_Receive(), 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"4:DataRemoveAll", "1:DataRemoveAll", "2:DataRemoveAll",
                                                "3:DataRemoveAll", "2:StartReceive", "2:ReceiveRecord"}));
    gSession.finished = true;
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << "the end of the data is no error";
    const std::vector<std::string> end = Take();
    EXPECT_EQ(end.back(), "2:FinishReceive");
    // FinishReceive directly after StartReceive means no record was read in the call that found
    // the end.
    EXPECT_EQ(end[end.size() - 2], "2:StartReceive");

    EXPECT_EQ(ECR_Send(), 1);
    // Only the first entry is compared, so steps that follow the send are left open here.
    EXPECT_EQ(Take().front(), "2:Send");
    EXPECT_EQ(ECR_Update(), 1);
    EXPECT_EQ(Take().front(), "2:Update");

    // A family's own pending error reaches the host through ECR_ErrorCode.
    gSession.errorCode = 710;
    EXPECT_EQ(ECR_ErrorCode(), 710);
    // Put back to 0, or the pending error would still be reported after the calls below.
    gSession.errorCode = 0;

    ECR_Abort();
    EXPECT_EQ(Take(), (std::vector<std::string>{"2:Abort"}));
    // After ECR_Abort the close returns 16 and tells the driver that the exchange was aborted,
    // whereas the close inside ECR_Action above logged a plain EndExchange.
    EXPECT_EQ(ECR_Close(), 16);
    EXPECT_EQ(Take(), (std::vector<std::string>{"2:EndExchange(aborted)", "2:CloseLink"}));
}

TEST_F(DriverBinding, ARefusedBeginEndsTheActionWithTheFamilysError) {
    UseRow(kSessionRow);
    ASSERT_EQ(ECR_ConfigSet("COM_PORT", "3"), 1);
    ASSERT_EQ(ECR_ConfigSet("COM_BAUD", "9600"), 1);
    // The driver's errorCode is still 0, so the refused action returns 0 and yet reports no error.
    gSession.beginResult = false;
    EXPECT_EQ(ECR_Action("PLU", 0), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << "no 999: the capability was never asked";
}

TEST_F(DriverBinding, AFamilyCanTurnASendIntoAnUpdate) {
    UseRow(kSerialRow);
    gSerial.linkOpen = true;
    ASSERT_EQ(ECR_Action("LPLU", 2), 1) << ECR_ErrorCode();
    Take();
    EXPECT_EQ(ECR_Send(), 1);
    // A list with one entry also proves that no DataRemoveAll followed, so the record can be used
    // again.
    EXPECT_EQ(Take(), (std::vector<std::string>{"1:Update"})) << "no send, and the values stay";
}

TEST_F(DriverBinding, AutoDetectAsksTheSerialThenTheSessionFamily) {
    struct Case {
        int serial;
        int session;
        int32_t result;
        int32_t error;
        std::vector<std::string> asked;
    };
    // With 1 and 0 the serial family finds nothing and the session family does, so both are asked
    // and the result is 1. With -1 and 0 the session family would succeed but is not asked, and
    // error 8 results.
    const Case cases[] = {
        {0, 0, 1, 0, {"1:AutoDetect"}},
        {1, 0, 1, 0, {"1:AutoDetect", "2:AutoDetect"}},
        {1, 1, 0, 8, {"1:AutoDetect", "2:AutoDetect"}},
        {-1, 0, 0, 8, {"1:AutoDetect"}},
    };
    for (const Case& c : cases) {
        gSerial.autoDetect = c.serial;
        gSession.autoDetect = c.session;
        Take();
        EXPECT_EQ(ECR_AutoDetect(), c.result) << c.serial << "/" << c.session;
        EXPECT_EQ(ECR_ErrorCode(), c.error) << c.serial << "/" << c.session;
        EXPECT_EQ(Take(), c.asked) << c.serial << "/" << c.session;
    }
}

TEST_F(DriverBinding, TheComponentSessionServesEveryExportUntilClose) {
    UseRow(kComponentRow);
    ASSERT_EQ(ECR_Open(), 1);
    // Opening takes two steps: the family creates the session for row 32, then the session itself
    // is opened.
    EXPECT_EQ(Take(), (std::vector<std::string>{"3:OpenSession(32)", "S:Open"}));

    ECR_HeadAdd("A;B");
    EXPECT_EQ(ECR_DataCount(), 5);
    EXPECT_EQ(ECR_Send(), 1);
    EXPECT_EQ(ECR_Action("PLU", 0), 1);
    // Four exports leave three entries because the data count is not logged. The action goes to
    // the session as a table name, without the close, clear and open steps that surround it for
    // other families.
    EXPECT_EQ(Take(), (std::vector<std::string>{"S:HeadAdd(A;B)", "S:Send", "S:Action(PLU,0)"}));

    // Steps of every family still reach every family driver; the session's part comes with its
    // family's.
    ECR_DataRemoveAll();
    EXPECT_EQ(Take(), (std::vector<std::string>{"4:DataRemoveAll", "1:DataRemoveAll", "2:DataRemoveAll",
                                                "3:DataRemoveAll", "S:DataRemoveAll"}));

    // A session that is open is asked whatever the current row.
    UseRow(kSerialRow);
    ECR_HeadAdd("B");
    EXPECT_EQ(Take(), (std::vector<std::string>{"S:HeadAdd(B)"}));
    UseRow(kComponentRow);

    EXPECT_EQ(ECR_Close(), 1);
    // The session takes the whole close; the family driver gets no EndExchange or CloseLink.
    EXPECT_EQ(Take(), (std::vector<std::string>{"S:Close", "S:ended"}));

    // Without a session the family driver of the row is asked again.
    ECR_HeadAdd("C");
    EXPECT_EQ(Take(), (std::vector<std::string>{"3:HeadAdd(C)"}));
}

TEST_F(DriverBinding, ASessionItsFamilyKeepsOutlivesTheClose) {
    gComponent.keepAfterClose = true;
    UseRow(kComponentRow);
    ASSERT_EQ(ECR_Open(), 1);
    EXPECT_EQ(ECR_Close(), 1);
    Take();
    ECR_HeadAdd("D");
    // Still prefixed S although ECR_Close returned 1, because the driver kept session_ set.
    EXPECT_EQ(Take(), (std::vector<std::string>{"S:HeadAdd(D)"}));
}

TEST_F(DriverBinding, AFailedOpeningOfTheSessionSetsItsError) {
    struct Case {
        Creation creation;
        int32_t error;
    };
    // A C_ECR_Except passes its own number on, as 321 shows. A foreign exception becomes 8, and a
    // plain false gives 36000, the same as a component that cannot be loaded.
    const Case cases[] = {
        {Creation::ComponentMissing, 36000},
        {Creation::OtherValue, 321},
        {Creation::Foreign, 8},
        {Creation::Null, 36000},
    };
    UseRow(kComponentRow);
    for (const Case& c : cases) {
        gComponent.creation = c.creation;
        EXPECT_EQ(ECR_Open(), 0);
        EXPECT_EQ(ECR_ErrorCode(), c.error) << static_cast<int>(c.creation);
    }
    // No session is open: the row's family driver answers.
    Take();
    ECR_HeadAdd("E");
    EXPECT_EQ(Take(), (std::vector<std::string>{"3:HeadAdd(E)"}));
}

TEST_F(DriverBinding, WithoutAComponentFamilyDriverItsRowsFailToOpenWith36000) {
    // Has to follow the fixture's constructor, which bound all four drivers.
    BindAgain(false);
    UseRow(kComponentRow);
    EXPECT_EQ(ECR_Open(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 36000);
    // With no driver to ask, the capability question is answered with 0.
    EXPECT_EQ(ECR_ActionCorrect("", "PLU"), 0);
}

TEST_F(DriverBinding, TheComponentFamilyAnswersItsRowsCapabilityOutsideASession) {
    // Row 32 has model group 16; PLU is table 0, DPT table 1.
    gComponent.supported = {{0, 16}, {1, 17}};
    UseRow(kComponentRow);
    // An empty type text stands for the current row; the next call names row 32 itself and writes
    // the table in lower case, with the same answer.
    EXPECT_EQ(ECR_ActionCorrect("", "PLU"), 1);
    EXPECT_EQ(ECR_ActionCorrect("32", "plu"), 1);
    // DPT is table 1, listed for group 17 only, while row 32 belongs to group 16.
    EXPECT_EQ(ECR_ActionCorrect("", "DPT"), 0) << "the group must match";
    // Other families keep the capability letters.
    EXPECT_EQ(ECR_ActionCorrect(kSerialRow, "PLU"), 1);
    EXPECT_TRUE(Take().empty()) << "no device step for a question";
}

}  // namespace
