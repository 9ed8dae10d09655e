// Configuration variables: what a host can set and read by name, and what ECR_ConfigSet
// makes of the answers of the library, the component driver and the terminal link.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <variant>

#include "ecr/frame/config.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/connection.h"

using namespace ecr;

namespace {

// The connection is declared before the config because members are constructed in that order and
// the config's constructor takes the connection. Each test gets a fresh pair, so settings do not
// carry over from one test to the next, though they do between the cases inside a test.
struct ConfigFixture : ::testing::Test {
    CEcrConnection connection;
    CEcrConfig config{connection, &FamilyDriverOf};
};

// The export's view: result and error, without a component driver or terminal link.
ConfigSetOutcome Export(CEcrConfig& config, const char* name, const char* value) {
    // With neither a driver nor a terminal to ask, the outcome rests on the library's own answer
    // alone.
    return ConfigSetChain(config, name, value, nullptr, nullptr);
}

}  // namespace

using ConfigVariables = ConfigFixture;

TEST_F(ConfigVariables, DefaultsReadBack) {
    struct Case { const char* name; const char* value; };
    const Case cases[] = {
        {"ECR_TYPE", "0"}, {"APP_NUMBER", "999"}, {"ECR_NUMBER", "1"}, {"POS_NUMBER", "1"},
        {"ECR_NAME", ""}, {"DECIMAL_COUNT", "2"}, {"ONLINE_QUANT_DEC_CNT", "3"},
        {"SECOND_CURR_DEC_CNT", "2"}, {"UNIT_PRICE_DEC_CNT", "2"}, {"COM_YN", "1"},
        {"RETRY", "3"}, {"CLEAR_ONLINE", "0"}, {"DELETE_LOG_FILE", "1"}, {"LOG_TO_FILE", "1"},
        {"LOG_TO_FILE_BYTE", "0"}, {"LOG_TO_FILE_PACKET", "0"}, {"SEPARATOR", ";"},
        {"DECIMAL", "."}, {"UNKNOWN_CHARACTER", " "}, {"PRINT_REPORT", "1"},
        {"PRINT_REPORT_JOURNAL", "1"}, {"SELL_REPORT", "0"}, {"AHEAD_TEST", "0"},
        {"LANGUAGE", "1051"}, {"FISCAL", "0"}, {"INDEX", "-1"}, {"SORT_INDEX", "1"},
        {"AUTO_CUT_LONG_NAME", "0"}, {"POS_CLEAR_BEFORE", "0"}, {"CLEAR_BEFORE", "0"},
        {"VEXA_REPEAT_COUNT", "1"}, {"ENABLE_FAST_ONLINE", "0"}, {"COM_PORT", ""},
        {"COM_BAUD", ""}, {"MODEM_YN", "0"}, {"MODEM_ECR_YN", "0"}, {"MODEM_INIT", "ATX0V0F1E0&A0"},
        {"PHONE_NUMBER", ""}, {"MODEM_WAIT", "30"}, {"TCP_IP_YN", "0"}, {"STORE_RAW", ""},
        {"JOB", ""}, {"NO_SUCH_NAME", ""},
    };
    // An unknown name reads as an empty text, just like a variable that is empty, so Get alone
    // cannot tell the two apart.
    for (const auto& c : cases) EXPECT_EQ(config.Get(c.name), c.value) << c.name;
    EXPECT_EQ(config.TableId(), -1);
    EXPECT_EQ(config.ModemReplyTimeout(), 1000);
}

// The variables are rows of one table: each name once, in upper case, with what its kind
// needs; and every variable takes back the text it reads (a row whose kind does not fit its
// target, or whose read-back differs from what it stores, fails here).
TEST_F(ConfigVariables, TableRowsAreWholeAndTakeBackWhatTheyRead) {
    // Insertion into the set fails on a repeated name, which is how the loop below notices a
    // second row for one variable.
    std::set<std::string> names;
    for (const ConfigVarRow& row : CEcrConfig::Variables()) {
        const std::string name = row.name;
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        for (char c : name) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') << name;
        const bool connection = row.kind == ConfigKind::Connection;
        // Comparing two booleans checks both directions: a connection row must have its setter and
        // getter, and a row of another kind must not have the pair.
        EXPECT_EQ(connection, row.connectionSet != nullptr && row.connectionGet != nullptr) << name;
        const bool targetless = connection || row.kind == ConfigKind::Refused;
        // Rows without a member to write to must hold the empty alternative of the variant. The
        // next check in turn ties the string member pointer to the two text kinds, so a kind and
        // its target cannot drift apart unnoticed.
        EXPECT_EQ(targetless, std::holds_alternative<std::monostate>(row.target)) << name;
        const bool text = row.kind == ConfigKind::Text || row.kind == ConfigKind::PathTemplate;
        EXPECT_EQ(text, std::holds_alternative<std::string CEcrConfig::*>(row.target)) << name;
        if (row.kind == ConfigKind::SmallNumber) {
            // The limit must fit one byte and leave room for more than zero; 255 is the highest
            // that passes.
            EXPECT_TRUE(row.maximum > 0 && row.maximum <= 255) << name;
        }
        if (row.kind == ConfigKind::DecimalCount) {
            // For this kind the maximum is negative, within the same -4 to -1 that DecimalPlaces
            // resolves to a configured count.
            EXPECT_TRUE(row.maximum >= -4 && row.maximum <= -1) << name;
        }
    }

    // Both variables are empty by default, so they get real values first and the round trip below
    // has a port and a rate to take back.
    ASSERT_EQ(config.Set("COM_PORT", "COM3"), kSetStored);
    ASSERT_EQ(config.Set("COM_BAUD", "9600"), kSetStored);
    for (const ConfigVarRow& row : CEcrConfig::Variables()) {
        // These two kinds cannot make the round trip: a refused row takes no value, and a path
        // template is stored without being readable by name.
        if (row.kind == ConfigKind::Refused || row.kind == ConfigKind::PathTemplate) continue;
        const std::string before = config.Get(row.name);
        std::string lower = row.name;
        // Setting by the lower-case name and reading by the upper-case one also proves that the
        // lookup ignores case. The cast matters because tolower is undefined for negative char
        // values.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(config.Set(lower, before), kSetStored) << row.name << " = " << before;
        EXPECT_EQ(config.Get(row.name), before) << row.name;
    }
}

TEST_F(ConfigVariables, ExportResultsForEveryKindOfValue) {
    struct Case { const char* name; const char* value; int result; int error; const char* readBack; };
    // The cases run in order on one config, and a refused value must leave the earlier one in
    // place. ECR_TYPE, for example, becomes "22", then "2" through "serial 2", and still reads "2"
    // after "Serial 75" is refused. Inserting, removing or moving a case can therefore change what
    // later ones read back.
    const Case cases[] = {
        {"com_baud", "9600", 1, 0, "9600"},
        {"SEPARATOR", ";;", 0, 34002, ";"},
        {"SEPARATOR", "", 0, 34005, ";"},
        {"SEPARATOR", "|", 1, 0, "|"},
        {"DECIMAL_COUNT", "4", 0, 34002, "2"},
        {"DECIMAL_COUNT", "x", 0, 34005, "2"},
        {"DECIMAL_COUNT", "-1", 0, 34002, "2"},
        {"DECIMAL_COUNT", "0", 1, 0, "0"},
        {"FISCAL", "TRUE", 1, 0, "1"},
        {"FISCAL", "yes", 0, 34005, "1"},
        {"FISCAL", "0", 1, 0, "0"},
        {"MODEM_YN", "yes", 0, 34000, "0"},
        {"MODEM_ECR_YN", "1", 1, 0, "1"},
        {"ECR_TYPE", "", 0, 34005, "0"},
        {"ECR_TYPE", "99", 0, 34002, "0"},
        {"ECR_TYPE", "8", 0, 34001, "0"},          // a hidden row
        {"ECR_TYPE", "abc", 0, 34001, "0"},
        {"ECR_TYPE", "22", 1, 0, "22"},
        {"ECR_TYPE", "serial 2", 1, 0, "2"},       // display names without regard to case
        {"FISCAL", "1", 1, 0, "1"},
        // In the fiscal table the first row of this name is hidden, and the first name decides.
        {"ECR_TYPE", "Serial 75", 0, 34001, "2"},
        {"FISCAL", "0", 1, 0, "0"},
        {"JOB", "1", 0, 34005, ""},
        {"", "1", 0, 34005, ""},
        {"NO_SUCH_NAME", "1", 0, 34003, ""},
        {"APP_NUMBER", "1000000", 0, 34002, "999"},
        {"APP_NUMBER", "12a", 0, 34005, "999"},
        {"APP_NUMBER", "", 0, 34005, "999"},
        {"POS_NUMBER", "7", 1, 0, "7"},
        {"ECR_NUMBER", "7", 1, 0, "7"},
        {"RETRY", "256", 0, 34002, "3"},
        {"RETRY", "255", 1, 0, "255"},
        {"VEXA_REPEAT_COUNT", "4", 0, 34002, "1"},
        {"INDEX", "-5", 1, 0, "-5"},
        {"INDEX", "1000000", 0, 34002, "-5"},
        {"SECOND_CURR_DEC_CNT", "3", 1, 0, "3"},
        {"COM_PORT", "COM", 0, 34001, ""},
        {"COM_PORT", "com3", 1, 0, "COM3"},
        {"COM_PORT", "0", 0, 34002, "COM3"},
        {"COM_PORT", "256", 0, 34002, "COM3"},
        {"COM_PORT", "Cam3", 0, 34001, "COM3"},
        {"COM_PORT", "4", 1, 0, "COM4"},
        {"COM_BAUD", "96a0", 0, 34001, "9600"},
        {"COM_BAUD", "256001", 0, 34002, "9600"},
        {"MODEM_WAIT", "45", 1, 0, "45"},
        {"MODEM_WAIT", "10000", 0, 34002, "45"},
        {"ECR_NAME", "Pokladna 1", 1, 0, "Pokladna 1"},
        {"STORE_RAW", "/tmp/raw_%d", 1, 0, ""},
        {"CLEAR_BEFORE", "1", 1, 0, "1"},
        {"POS_CLEAR_BEFORE", "0", 1, 0, "0"},       // two names of one switch
        {"UNKNOWN_CHARACTER", "?", 1, 0, "?"},
    };
    for (const auto& c : cases) {
        const ConfigSetOutcome out = Export(config, c.name, c.value);
        EXPECT_EQ(out.result, c.result) << c.name << "=" << c.value;
        EXPECT_EQ(out.error, c.error) << c.name << "=" << c.value;
        // Only a driver's answer can ask for the error to be left alone, and no driver takes part
        // here.
        EXPECT_FALSE(out.leaveError);
        EXPECT_EQ(config.Get(c.name), c.readBack) << c.name << "=" << c.value;
    }
    EXPECT_EQ(config.StoreRaw(), "/tmp/raw_%d") << "kept for the drivers, never read back";
}

TEST_F(ConfigVariables, BaudRatesDependOnTheFamilyAtSettingTime) {
    // Row 10 is a serial-family model in every table, row 22 a session-family one, row 23 a
    // terminal.
    struct Case { const char* type; const char* fiscal; const char* language; const char* baud; int error; };
    // The same rate can change its answer with the table in force: row 10 refuses 57600 in the
    // plain table, takes it with fiscal on and language 1051, and refuses it again with 1029. Row
    // 22 takes 19200 but not 57600, while row 23 takes 57600 and 115200 but not 14400.
    const Case cases[] = {
        {"10", "0", "1051", "19200", 34002},
        {"22", "0", "1051", "19200", 0},
        {"10", "0", "1051", "57600", 34002},
        {"10", "1", "1051", "57600", 0},
        {"10", "1", "1029", "57600", 34002},
        {"22", "0", "1051", "57600", 34002},
        {"23", "0", "1051", "57600", 0},
        {"23", "0", "1051", "115200", 0},
        {"22", "0", "1051", "115200", 34002},
        {"10", "0", "1051", "38400", 0},
        {"23", "0", "1051", "14400", 34002},
    };
    for (const auto& c : cases) {
        // The case before may have left another table in force, and ECR_TYPE refuses a row hidden
        // in the current one. Going back to the plain table first lets the type be accepted;
        // fiscal and language then follow, and the rate comes last because it is judged by the
        // state at that moment.
        config.SetFiscal(false);
        config.SetLanguage(1051);
        ASSERT_EQ(Export(config, "ECR_TYPE", c.type).error, 0) << c.type;
        ASSERT_EQ(Export(config, "FISCAL", c.fiscal).error, 0);
        ASSERT_EQ(Export(config, "LANGUAGE", c.language).error, 0);
        EXPECT_EQ(Export(config, "COM_BAUD", c.baud).error, c.error)
            << "type " << c.type << " fiscal " << c.fiscal << " language " << c.language << " baud " << c.baud;
    }
}

TEST_F(ConfigVariables, ModemTextsTakeDialCharactersOnly) {
    EXPECT_EQ(Export(config, "PHONE_NUMBER", "0905 123 456").error, 0);
    EXPECT_EQ(Export(config, "PHONE_NUMBER", "T0,421(2)555-01#*").error, 0);
    // A CR or ";" would let a number carry further commands to the modem.
    for (const char* bad : {"123\rATS0=1&W", "123;ATZ", "12\n3", "12a"}) {
        EXPECT_EQ(Export(config, "PHONE_NUMBER", bad).error, 34001) << bad;
        // A refused text leaves the last accepted number whole; no permitted part of the new one
        // is kept.
        EXPECT_EQ(config.Get("PHONE_NUMBER"), "T0,421(2)555-01#*");
    }
    // The init text takes letters and "&", which its commands need, but a CR or ";" is refused
    // here as well.
    EXPECT_EQ(Export(config, "MODEM_INIT", "AT&F E0 V0").error, 0);
    EXPECT_EQ(Export(config, "MODEM_INIT", "ATZ\rATS0=1").error, 34001);
    EXPECT_EQ(Export(config, "MODEM_INIT", "ATZ;S0=1").error, 34001);
    EXPECT_EQ(config.Get("MODEM_INIT"), "AT&F E0 V0");
}

TEST_F(ConfigVariables, DecimalCountSelectors) {
    // Negative arguments from -1 to -4 select a configured count, here still the defaults 2, 2, 2
    // and 3. Zero or more would be a literal count, as 5 shows, and -5 selects nothing and gives
    // 0.
    EXPECT_EQ(config.DecimalPlaces(-1), 2);
    EXPECT_EQ(config.DecimalPlaces(-2), 2);
    EXPECT_EQ(config.DecimalPlaces(-3), 2);
    EXPECT_EQ(config.DecimalPlaces(-4), 3);
    EXPECT_EQ(config.DecimalPlaces(5), 5);
    EXPECT_EQ(config.DecimalPlaces(-5), 0);
    Export(config, "DECIMAL_COUNT", "1");
    Export(config, "UNIT_PRICE_DEC_CNT", "3");
    EXPECT_EQ(config.Get("SECOND_CURR_DEC_CNT"), "1") << "follows the decimal count while not set";
    // A count that was set itself keeps its own value, 3, beside the general count of 1.
    EXPECT_EQ(config.Get("UNIT_PRICE_DEC_CNT"), "3");
}

TEST_F(ConfigVariables, LogSwitchesByLevel) {
    EXPECT_TRUE(config.IsLogLevelOn(0));
    for (int level : {1, 2, 3, 4, 7}) EXPECT_FALSE(config.IsLogLevelOn(level)) << level;
    // The packet switch turns on levels 1 and 3 together, while level 2 waits for the byte switch.
    // Level 4 stays off even with both on.
    Export(config, "LOG_TO_FILE_PACKET", "1");
    EXPECT_TRUE(config.IsLogLevelOn(1));
    EXPECT_TRUE(config.IsLogLevelOn(3));
    EXPECT_FALSE(config.IsLogLevelOn(2));
    Export(config, "LOG_TO_FILE_BYTE", "1");
    EXPECT_TRUE(config.IsLogLevelOn(2));
    EXPECT_FALSE(config.IsLogLevelOn(4));
    // This switch stands over the others: the packet and byte switches are still "1", yet their
    // levels go quiet with level 0.
    Export(config, "LOG_TO_FILE", "0");
    for (int level : {0, 1, 2, 3}) EXPECT_FALSE(config.IsLogLevelOn(level)) << level;
}

TEST_F(ConfigVariables, PortSettingsTextForTheComponentFamily) {
    Export(config, "COM_PORT", "2");
    Export(config, "COM_BAUD", "9600");
    // The bare "2" was stored as COM2, and the text adds the fixed part n,8,1, the usual notation
    // for no parity, eight data bits and one stop bit.
    EXPECT_EQ(config.PortSettingsText(), "COM2:9600,n,8,1");
    Export(config, "COM_YN", "0");
    // The port and rate are still set; turning COM_YN off is enough to empty the text.
    EXPECT_EQ(config.PortSettingsText(), "");
}

TEST_F(ConfigVariables, CurrentRowFollowsLanguageAndFiscalAtEveryCall) {
    ASSERT_EQ(Export(config, "ECR_TYPE", "30").error, 0);
    EXPECT_NE(config.CurrentTypeRow(), nullptr);
    // The setters do not check the chosen type again, so index 30 stays selected while the table
    // under it changes.
    config.SetLanguage(1029);
    config.SetFiscal(true);
    // The Czech fiscal table is shorter than the row count counted at the first call.
    EXPECT_EQ(config.CurrentTypeRow(), nullptr);
    // Without a row the family reads as 0 and the group as -1, so callers must expect these values
    // after a change of language or fiscal mode.
    EXPECT_EQ(config.CurrentFamily(), 0);
    EXPECT_EQ(config.CurrentGroup(), -1);
}

TEST(ConfigSetChain, TerminalLinkAndComponentDriverAnswers) {
    CEcrConnection connection;
    CEcrConfig config(connection);
    auto terminal = [](int answer) {
        // The answer is captured by copy because the inner lambda outlives the call that made it.
        return [answer](std::string_view, std::string_view) { return answer; };
    };
    struct Case { const char* name; int terminalAnswer; int result; int error; };
    // The terminal's answer decides only for a name the library does not know. For SEPARATOR the
    // library has stored the value, and the result stays 1 even when the terminal declines it.
    const Case viaTerminal[] = {
        {"NO_SUCH_NAME", kTerminalAccepted, 1, 0},
        {"NO_SUCH_NAME", kTerminalReadBackDiffers, 0, 34000},
        {"NO_SUCH_NAME", kTerminalNotAccepted, 0, 34003},
        {"NO_SUCH_NAME", kTerminalOutOfRange, 0, 34002},
        {"SEPARATOR", kTerminalNotAccepted, 1, 0},
        {"SEPARATOR", kTerminalOutOfRange, 1, 0},
        {"SEPARATOR", kTerminalReadBackDiffers, 1, 0},
    };
    for (const auto& c : viaTerminal) {
        const auto out = ConfigSetChain(config, c.name, ",", nullptr, terminal(c.terminalAnswer));
        EXPECT_EQ(out.result, c.result) << c.name << " " << c.terminalAnswer;
        EXPECT_EQ(out.error, c.error) << c.name << " " << c.terminalAnswer;
    }

    int terminalCalls = 0;
    auto counting = [&](std::string_view, std::string_view) {
        ++terminalCalls;
        return kTerminalAccepted;
    };
    struct DriverCase { int driverAnswer; int result; int error; bool leave; bool librarySet; bool terminalAsked; };
    // Answers 0, 34000, 34001 and 34003 let the request go on to the library and the terminal. The
    // others end it at the driver: 2 counts as success although the library stores nothing, 3
    // fails with leaveError set, and an unknown number such as 77 becomes 34006.
    const DriverCase drivers[] = {
        {0, 1, 0, false, true, true},
        {34000, 1, 0, false, true, true},
        {34001, 1, 0, false, true, true},
        {34003, 1, 0, false, true, true},
        {1, 0, 34000, false, false, false},
        {2, 1, 0, false, false, false},
        {34002, 0, 34002, false, false, false},
        {34005, 0, 34005, false, false, false},
        {3, 0, 0, true, false, false},
        {77, 0, 34006, false, false, false},
    };
    for (const auto& d : drivers) {
        // Resetting the separator and the counter before each case shows who was reached: a "|"
        // afterwards can only come from this call.
        config.SetSeparator(';');
        terminalCalls = 0;
        auto driver = [&](std::string_view, std::string_view) { return d.driverAnswer; };
        const auto out = ConfigSetChain(config, "SEPARATOR", "|", driver, counting);
        EXPECT_EQ(out.result, d.result) << d.driverAnswer;
        EXPECT_EQ(out.error, d.error) << d.driverAnswer;
        EXPECT_EQ(out.leaveError, d.leave) << d.driverAnswer;
        EXPECT_EQ(config.Separator() == '|', d.librarySet) << d.driverAnswer;
        EXPECT_EQ(terminalCalls > 0, d.terminalAsked) << d.driverAnswer;
    }
}

TEST(ConfigSetChain, ResultMapping) {
    struct Case { int r; int p; int result; int error; };
    // The second number matters only for some first ones. With 0, it turns the outcome into
    // success (34000), error 34000 (1) or error 34003 (0); with 34003, a second number of 34000
    // gives success and 0 gives error 34004. An answer of 34002 stands even beside 34000. The
    // error reported need not equal the number passed in: 34004 comes out as 34001.
    const Case cases[] = {
        {2, 0, 1, 0}, {34000, 0, 1, 0}, {34001, 34000, 1, 0}, {0, 1, 0, 34000}, {0, 0, 0, 34003},
        {0, 34000, 1, 0}, {1, 0, 0, 34000}, {34002, 34000, 0, 34002}, {34003, 0, 0, 34004},
        {34003, 34000, 1, 0}, {34004, 0, 0, 34001}, {34005, 0, 0, 34005}, {12, 0, 0, 34006},
    };
    for (const auto& c : cases) {
        const auto out = MapConfigSetResult(c.r, c.p);
        EXPECT_EQ(out.result, c.result) << c.r << "/" << c.p;
        EXPECT_EQ(out.error, c.error) << c.r << "/" << c.p;
    }
}
