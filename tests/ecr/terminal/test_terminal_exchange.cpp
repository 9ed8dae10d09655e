// The terminal family's steps against a recording port: what reaches the terminal link, in
// which order and form, and what the host's record holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecr/terminal/terminal_exchange.h"
#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "recording_port.h"
#include "support/temp_dir.h"

using namespace ecr;
using terminaltest::RecordingPort;
using Strings = std::vector<std::string>;

namespace {

// The day log is named after the local date with a two-digit year, so 15 March 2024 gives
// Log_ecr240315.dat.
std::string DayLogName() {
    char name[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(name, sizeof name, "Log_ecr%y%m%d.dat", &local);
    return name;
}

// Wires a real exchange, record and configuration to the recording port, so a test can compare
// both sides: what the port was handed and what the record holds. The working folder is a
// temporary one because the day log is written there and read back by a test.
struct ExchangeFixture : ::testing::Test {
    testsupport::TempDir dir;
    testsupport::WorkingDir cwd{dir.path()};
    RecordingPort port;
    CEcrConnection connection;
    CEcrConfig config{connection};
    CEcrRecord record{config};
    CReceiptLines lines{config};
    CEcrError error;
    // The exchange is built from the five objects above it and has to stay declared after them.
    // The record, the receipt lines and the exchange share one configuration, so a key such as
    // DECIMAL set by a test applies to all three.
    CTerminalExchange exchange{port, record, lines, config, error};

    ExchangeFixture() { EXPECT_EQ(config.Set("ECR_TYPE", "23"), kSetStored); }

    // As ECR_Action leaves it: the table chosen, its job set and its default heads in place.
    void Select(int32_t table, int32_t type = 1) {
        // The table is chosen first because the default heads depend on it. A test that wants
        // heads of its own calls UseHeads after this, since ResetHeads would replace them.
        config.SetTableId(table);
        exchange.SetJob(table, type);
        exchange.ResetHeads();
    }
    void UseHeads(const char* heads) {
        exchange.HeadRemoveAll();
        exchange.HeadAdd(heads);
    }
    void Values(const Strings& values) {
        // The old values go first, and the heads must already be in place: a value beyond the
        // number of heads is refused.
        exchange.DataRemoveAll();
        for (const auto& v : values) exchange.DataAdd(v);
    }
    std::string ByName(const char* name) const { return record.GetValueByName(name, false); }
};

}  // namespace

using TerminalExchange = ExchangeFixture;

TEST_F(TerminalExchange, ConfigurationKeysAndTheirReadBack) {
    // The key is matched without regard to case and renamed on its way: the host's sell_report is
    // REPORT_TYPE at the terminal link. ConfigGet takes the same path back, so the host never
    // meets the other name.
    EXPECT_EQ(exchange.ConfigSet("sell_report", "1"), kTerminalAccepted);
    EXPECT_EQ(port.config["REPORT_TYPE"], "1");
    EXPECT_EQ(exchange.ConfigGet("SELL_REPORT"), "1");
    EXPECT_EQ(exchange.ConfigSet("Clear_Before", "true"), kTerminalAccepted);
    EXPECT_EQ(port.config["POS_CLEAR_BEFORE"], "true");
    // Read back without regard to case; another value means the terminal's settings file holds
    // the key; nothing back means the terminal link does not keep it.
    port.readBackOverride["TIMEOUT"] = "7000";
    EXPECT_EQ(exchange.ConfigSet("TIMEOUT", "5000"), kTerminalReadBackDiffers);
    port.readBackOverride["NO_SUCH_KEY"] = "";
    EXPECT_EQ(exchange.ConfigSet("no_such_key", "1"), kTerminalNotAccepted);
    // The PC-side modem stays with the register library; the dial number passes.
    for (const char* key : {"MODEM_YN", "modem_ecr_yn", "MODEM_INIT", "MODEM_TIMEOUT", "MODEM_WAIT"}) {
        // The port is given a value beforehand so that both leaks would show: a set that went
        // through would overwrite "kept", and a get that went through would return it instead of
        // an empty text.
        port.config[UpperCp1250(key)] = "kept";
        EXPECT_EQ(exchange.ConfigSet(key, "1"), kTerminalNotAccepted) << key;
        EXPECT_EQ(exchange.ConfigGet(key), "") << key;
        EXPECT_EQ(port.config[UpperCp1250(key)], "kept") << key;
    }
    EXPECT_EQ(exchange.ConfigSet("PHONE_NUMBER", "0905123456"), kTerminalAccepted);
    EXPECT_EQ(port.config["PHONE_NUMBER"], "0905123456");
}

TEST_F(TerminalExchange, JobsOfTablesAndTheDayLogForATableWithout) {
    struct Case { int32_t table; int32_t type; std::pair<int, int> job; };
    // Each row gives the table, the type and the expected job with its submode. In these rows type
    // 1 gives submode 1 while types 0 and 2 give 0, and tables 0 and 20 both lead to job 20.
    const Case cases[] = {{0, 2, {20, 0}}, {0, 1, {20, 1}}, {0, 0, {20, 0}}, {20, 2, {20, 0}},
                          {203, 2, {61, 0}}, {202, 1, {62, 1}}, {12, 0, {31, 0}}};
    for (const auto& c : cases) {
        port.jobs.clear();
        exchange.SetJob(c.table, c.type);
        EXPECT_EQ(port.jobs, (std::vector<std::pair<int, int>>{c.job})) << c.table << " type " << c.type;
    }
    port.jobs.clear();
    // A table without a job is not an error for the host: nothing is set at the port, a line goes
    // to the day log and the error stays 0.
    exchange.SetJob(106, 0);
    EXPECT_TRUE(port.jobs.empty()) << "the previous job stays in force";
    EXPECT_NE(testsupport::ReadFile(dir / DayLogName()).find("106 unattainable job fo POS 1.xx"), std::string::npos);
    EXPECT_EQ(error.GetError(), 0);
}

TEST_F(TerminalExchange, HeadsGoToRecordAndTerminalAlike) {
    Select(0);
    EXPECT_EQ(port.heads.size(), 23u) << "the terminal family's PLU heads";
    EXPECT_EQ(port.heads, record.Heads());
    UseHeads("name;Price");
    EXPECT_EQ(record.Heads(), (Strings{"NAME", "PRICE"}));
    EXPECT_EQ(port.heads, (Strings{"NAME", "PRICE"}));
    EXPECT_EQ(exchange.HeadGet(1), "PRICE");
    EXPECT_EQ(exchange.HeadCount(), 2);
    // An empty piece ends the splitting: the rest is one name, its separator included.
    UseHeads("A;;B;C");
    EXPECT_EQ(record.Heads(), (Strings{"A", ";B;C"}));
    EXPECT_EQ(port.heads, record.Heads());
}

TEST_F(TerminalExchange, ValuesCrossWithTheTerminalsDecimalMark) {
    ASSERT_EQ(config.Set("DECIMAL", ","), kSetStored);
    Select(1);
    UseHeads("DPT_id;Name;Price;Code");
    Values({"3", "Pe\x9Aiva 0,5", "12,50", "1.2.3"});
    // A value is converted when the whole of it is a number: "12,50" becomes "12.50", while the
    // comma inside the name and the text "1.2.3" stay as they are. The record keeps the host's
    // form.
    EXPECT_EQ(port.data, (Strings{"3", "Pe\x9Aiva 0,5", "12.50", "1.2.3"}));
    EXPECT_EQ(record.Values(), (Strings{"3", "Pe\x9Aiva 0,5", "12,50", "1.2.3"}));
    // A value beyond the heads is refused and never reaches the terminal.
    exchange.DataAdd("extra");
    EXPECT_EQ(port.data.size(), 4u);

    // NEW is not among the heads. The receive lets the record add unknown names for its own
    // duration, and the switch must be off again afterwards, or later calls on the same record
    // would add heads too.
    port.AddPacket({"3", "3.5", "1.2.3", "-0.25"}, {"DPT_ID", "PRICE", "CODE", "NEW"});
    exchange.Receive();
    EXPECT_EQ(ByName("PRICE"), "3,5");
    EXPECT_EQ(ByName("CODE"), "1.2.3");
    EXPECT_EQ(ByName("NEW"), "-0,25") << "an unknown name joins the record's heads";
    EXPECT_FALSE(record.AutoAdd()) << "the shared record's switch is put back";
}

TEST_F(TerminalExchange, NameCutByTheRecordIsWhatTheTerminalGets) {
    ASSERT_EQ(config.Set("AUTO_CUT_LONG_NAME", "1"), kSetStored);
    Select(0);
    UseHeads("PLU_id;Name");
    Values({"7", "A name far longer than eighteen"});
    // The cut comes before the hand-over, so both sides hold the same name. Its 18 characters
    // include the space after "longer", which is not trimmed.
    EXPECT_EQ(port.data, (Strings{"7", "A name far longer "}));
}

TEST_F(TerminalExchange, RangesAreHandedOverAtTheReceiveAndUsedUp) {
    Select(0, 0);
    exchange.Ranges().AddRangeText("1", "5");
    exchange.Ranges().AddRangeText("10", "10");
    // This stands for a list left over from an earlier job. It has to be cleared before the new
    // ranges go in, or the terminal would be asked for 99 as well.
    port.index = {{"99", "99"}};
    exchange.Receive();
    EXPECT_EQ(port.indexClears, 1);
    EXPECT_EQ(port.index, (std::vector<std::pair<std::string, std::string>>{{"1", "5"}, {"10", "10"}}));
    EXPECT_EQ(exchange.Ranges().GetCount(), 0);
    exchange.Receive();
    EXPECT_EQ(port.indexClears, 1) << "no ranges left: the terminal link's list stays";
    // Unlike the collected ranges, this call reaches the port at once, without a receive. An empty
    // upper end means a single number, so "7" and "" become the range 7 to 7.
    exchange.IndexFieldSet("7", "");
    EXPECT_EQ(port.index.back(), (std::pair<std::string, std::string>{"7", "7"}));
}

TEST_F(TerminalExchange, PluFracIsInvertedBothWaysAndBarcodeBecomesThePluNumber) {
    Select(0);
    UseHeads("PLU_id;Name;Frac;Barcode");
    Values({"1", "Chlieb", "0", "8580001000017"});
    exchange.Send();
    ASSERT_EQ(port.sends.size(), 1u);
    EXPECT_EQ(port.sends[0].values, (Strings{"8580001000017", "Chlieb", "1", "8580001000017"}));
    struct Case { const char* frac; const char* sent; };
    // In these cases a number above zero counts as set and goes out as "0"; an empty text, a
    // negative number and a text that is no number go out as "1".
    for (const Case c : {Case{"", "1"}, Case{"1", "0"}, Case{"5", "0"}, Case{"-1", "1"}, Case{"x", "1"}}) {
        UseHeads("PLU_id;Frac");
        Values({"2", c.frac});
        exchange.Send();
        EXPECT_EQ(port.sends.back().values, (Strings{"2", c.sent})) << c.frac;
    }
    // Received from the terminal: back to the host's sense.
    UseHeads("PLU_id;Frac");
    port.AddPacket({"2", "1"}, {"PLU_ID", "FRAC"});
    exchange.Receive();
    EXPECT_EQ(ByName("FRAC"), "0");
}

TEST_F(TerminalExchange, AddonDiscountTravelsAsTheSignOfItsValue) {
    Select(2);
    UseHeads("Add_on_id;Value;Disc_Add_On");
    Values({"4", "10", "1"});
    exchange.Send();
    ASSERT_EQ(port.sends.size(), 1u);
    EXPECT_EQ(port.sends[0].heads, (Strings{"ADD_ON_ID", "VALUE"}));
    EXPECT_EQ(port.sends[0].values, (Strings{"4", "-10"}));
    // The heads are not given again. The flag was taken out of what the port got, but the record
    // still has its three heads, so three values fit and the second send works like the first.
    // Flag 0 leaves the value positive.
    Values({"5", "10", "0"});
    exchange.Send();
    EXPECT_EQ(port.sends[1].values, (Strings{"5", "10"}));

    exchange.DataRemoveAll();
    port.AddPacket({"4", "-5"}, {"ADD_ON_ID", "VALUE"});
    exchange.Receive();
    EXPECT_EQ(port.headsAtReceive.back(), (Strings{"ADD_ON_ID", "VALUE"}));
    EXPECT_EQ(ByName("VALUE"), "5");
    EXPECT_EQ(ByName("DISC_ADD_ON"), "1");
    // With the terminal family's default heads, which lack the flag, the sign is not lost.
    Select(2, 0);
    // The packet brings no flag either: it is made from the minus sign and joins the record as a
    // new head, with 7 as the value and 1 as the flag.
    port.AddPacket({"6", "Zlava", "-7"}, {"ADD_ON_ID", "NAME", "VALUE"});
    exchange.Receive();
    EXPECT_EQ(ByName("VALUE"), "7");
    EXPECT_EQ(ByName("DISC_ADD_ON"), "1");
}

TEST_F(TerminalExchange, CurrencyRatesAndTypesInTheTerminalsForm) {
    ASSERT_EQ(config.Set("DECIMAL", ","), kSetStored);
    Select(100);
    struct Case { const char* heads; Strings values; Strings sentHeads; Strings sent; };
    // 0,0345 goes out as 3.45 with 2 places, and 0,5 as 5 with 1, for which the missing VALUE_2
    // head is added. A value that needs no scaling stays, and a given -2 just loses its sign.
    // Types 0 and 2 change places and 1 stays, wherever the head stands.
    const Case cases[] = {
        {"Curr_id;Value;Value_2;Type", {"1", "0,0345", "0", "0"}, {"CURR_ID", "VALUE", "VALUE_2", "TYPE"}, {"1", "3.45", "2", "2"}},
        {"Curr_id;Value", {"2", "123456789"}, {"CURR_ID", "VALUE"}, {"2", "123456789"}},
        {"Curr_id;Value;Value_2", {"3", "5", "-2"}, {"CURR_ID", "VALUE", "VALUE_2"}, {"3", "5", "2"}},
        {"Curr_id;Value", {"4", "0,5"}, {"CURR_ID", "VALUE", "VALUE_2"}, {"4", "5", "1"}},
        {"Curr_id;Type", {"5", "2"}, {"CURR_ID", "TYPE"}, {"5", "0"}},
        {"Curr_id;Type;Value", {"6", "1", "7"}, {"CURR_ID", "TYPE", "VALUE"}, {"6", "1", "7"}},
    };
    for (const auto& c : cases) {
        UseHeads(c.heads);
        Values(c.values);
        exchange.Send();
        EXPECT_EQ(port.sends.back().heads, c.sentHeads) << c.heads;
        EXPECT_EQ(port.sends.back().values, c.sent) << c.heads;
    }
    // The record shows the terminal's forms after the send.
    UseHeads("Curr_id;Value;Value_2;Type");
    Values({"1", "0,0345", "0", "0"});
    exchange.Send();
    EXPECT_EQ(ByName("VALUE_2"), "2");
    EXPECT_EQ(ByName("TYPE"), "2");
    // A value set by name does not undo the scaling.
    Values({"1", "0,0345", "0", "0"});
    // Setting one value by name marks the record as changed. The send must then take the new "9"
    // and still give the other three in the terminal's form, not as the host entered them.
    exchange.DataHeadSet("Curr_id", "9");
    exchange.Send();
    EXPECT_EQ(port.sends.back().values, (Strings{"9", "3.45", "2", "2"}));

    exchange.DataRemoveAll();
    port.AddPacket({"1", "3.45", "2", "0"}, {"CURR_ID", "VALUE", "VALUE_2", "TYPE"});
    exchange.Receive();
    EXPECT_EQ(ByName("VALUE"), "3,45");
    EXPECT_EQ(ByName("VALUE_2"), "-2");
    EXPECT_EQ(ByName("TYPE"), "2");
}

TEST_F(TerminalExchange, ReportCountersAreAskedForUnderTheTerminalsNames) {
    Select(10, 0);
    UseHeads("GT1;Cash;num_cash;Brutto");
    port.AddPacket({"100", "12.5", "3", "20"}, {"GT1", "P_CASH", "P_NUM_CASH", "P_BRUTTO"});
    // The heads are renamed for the request and put back after the answer, so the port sees P_CASH
    // while the record shows CASH. The values are matched to the host's heads on the way.
    exchange.Receive();
    EXPECT_EQ(port.headsAtReceive.back(), (Strings{"GT1", "P_CASH", "P_NUM_CASH", "P_BRUTTO"}));
    EXPECT_EQ(record.Heads(), (Strings{"GT1", "CASH", "NUM_CASH", "BRUTTO"}));
    EXPECT_EQ(record.Values(), (Strings{"100", "12.5", "3", "20"}));

    // The renaming depends on the table: here CASH keeps its name, while BRUTTO0 and
    // NEG_ITEMS_COUNT, spelt differently at the terminal, are the ones exchanged.
    Select(11, 0);
    UseHeads("Brutto0;Neg_Items_Count;Cash");
    port.AddPacket({"1", "2", "3"}, {"BRUTTO_0", "NEGATIVE_ITEM_COUNT", "CASH"});
    exchange.Receive();
    EXPECT_EQ(port.headsAtReceive.back(), (Strings{"BRUTTO_0", "NEGATIVE_ITEM_COUNT", "CASH"}));
    EXPECT_EQ(record.Heads(), (Strings{"BRUTTO0", "NEG_ITEMS_COUNT", "CASH"}));
}

TEST_F(TerminalExchange, FailedSendLeavesTheTerminalsError) {
    Select(1);
    UseHeads("DPT_id;Name");
    Values({"1", "Potraviny"});
    port.sendResult = 25;
    exchange.Send();
    EXPECT_EQ(error.GetError(), 25);
    port.sendResult = 0;
    // The error is cleared by hand, so this part shows that a good send raises none. The receive
    // below starts from 7 and has to clear it itself.
    error.SetError(0);
    exchange.Send();
    EXPECT_EQ(error.GetError(), 0);
    // A receive's result is the error, and a successful one clears it.
    error.SetError(7);
    port.AddPacket({"1"}, {"DPT_ID"});
    exchange.Receive();
    EXPECT_EQ(error.GetError(), 0);
    port.AddPacket({}, {}, 63);
    exchange.Receive();
    EXPECT_EQ(error.GetError(), 63);
}

// A record send after which the terminal link has ended the exchange without an error was
// never confirmed (the terminal kept asking to wait): no answer, not a success. A logo and a
// job alone end their exchange when they are done.
TEST_F(TerminalExchange, ASendTheTerminalNeverConfirmedIsNoAnswer) {
    struct Case {
        const char* what;
        int32_t table;
        const char* jobOnly;
        int32_t error;
    };
    const Case cases[] = {
        {"a department", 1, "0", 6},
        {"the graphic logo", 103, "0", 0},
        {"a job alone", 1, "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.table);
        port.config["JOB_ONLY"] = c.jobOnly;
        error.SetError(0);
        // The port now reports the exchange as finished with result 0, which is how an unconfirmed
        // record looks. For table 1 with JOB_ONLY "0" this must become error 6; for the logo and
        // for JOB_ONLY "1" the same state is a normal end. The second send leaves the exchange
        // open and must succeed in all three cases.
        port.sendFinishes = true;
        exchange.Send();
        EXPECT_EQ(error.GetError(), c.error);
        port.sendFinishes = false;
        error.SetError(0);
        exchange.Send();
        EXPECT_EQ(error.GetError(), 0) << "confirmed";
    }
}

TEST_F(TerminalExchange, JournalLinesOneAtATimeWithoutTheSignedHead) {
    Select(202, 2);
    // The first two of the five values are the signed head and are dropped, which leaves three
    // lines for three receives. The next packet has no such head and its line is handed out as it
    // is.
    port.AddPacket({"9;15032024101500;12;7", "00000001;7", "Chlieb   1.20", "Spolu    1.20", "Hotovost 1.20"});
    port.AddPacket({"Dakujeme"});
    Strings got;
    for (int i = 0; i < 3; ++i) {
        exchange.Receive();
        EXPECT_EQ(exchange.DataCount(), 1);
        EXPECT_EQ(exchange.DataGet(1), "") << "only the first line is handed out";
        got.push_back(exchange.DataGet(0));
    }
    EXPECT_EQ(port.receives, 1) << "one packet serves three receives";
    exchange.Receive();
    EXPECT_EQ(port.receives, 2) << "the fourth asks for the next packet";
    got.push_back(exchange.DataGet(0));
    EXPECT_EQ(got, (Strings{"Chlieb   1.20", "Spolu    1.20", "Hotovost 1.20", "Dakujeme"}));
    // No packet is left, so the port ends the exchange. The last line must not stay behind in the
    // record, or the host would read it twice.
    exchange.Receive();
    EXPECT_TRUE(exchange.IsFinish());
    EXPECT_EQ(exchange.DataCount(), 0);
}

TEST_F(TerminalExchange, ReceiptLinesAndCardNumbersNeverBecomeTheKey) {
    ASSERT_EQ(config.Set("INDEX", "1"), kSetStored);
    // A key set beforehand shows whether a receipt line replaces it. With INDEX on, an ordinary
    // record may change the key, but these lines can carry card numbers.
    record.SetKeyText("before");
    Select(203, 2);
    // Two receipts in one packet: the second is not lost behind the first one's end.
    port.AddPacket({"0;15032024101500;1;1", "21;5;1;2.00;2.00", "72;2.00;1;EUR;1;1;****4444;X9;1",
                    "0;15032024101600;1;2", "71;3.00;1;EUR;1;1;;;1"});
    Strings got;
    // The first receipt gives four lines, head, item, payment and end, and the second gives three
    // as it has no item. The end line "9;1;" has no record of its own: it follows from the closing
    // 1 in the last field of the payment record.
    for (int i = 0; i < 7; ++i) {
        exchange.Receive();
        EXPECT_EQ(exchange.DataCount(), 1);
        got.push_back(exchange.DataGet(0));
    }
    EXPECT_EQ(port.receives, 1);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0].substr(0, 10), "0;23;0;1;1");
    EXPECT_EQ(got[1].substr(0, 6), "1;2;5;");
    EXPECT_EQ(got[2], "3;2;2.00;1;EUR;1;1;****4444;X9;");
    EXPECT_EQ(got[3], "9;1;");
    EXPECT_EQ(got[4].substr(0, 10), "0;23;0;2;1");
    EXPECT_EQ(got[5], "3;1;3.00;1;EUR;1;1;;;");
    EXPECT_EQ(got[6], "9;1;");
    EXPECT_EQ(record.Heads(), (Strings{"LINE", "LINE"}));
    EXPECT_EQ(record.KeyText(), "before");
    exchange.Receive();
    EXPECT_EQ(port.receives, 2);
    EXPECT_TRUE(exchange.IsFinish());
    EXPECT_EQ(exchange.DataCount(), 0);
}

TEST_F(TerminalExchange, ReceiptSpreadOverPacketsAndATerminalError) {
    Select(203, 2);
    // Nothing here closes the receipt, so the first receive must fetch the second packet before it
    // hands out a line. The empty record at the start of that packet is passed over.
    port.AddPacket({"0;15032024101500;1;1", "21;5"});
    port.AddPacket({"", "70;2.00;;;;;;;1"});
    exchange.Receive();
    EXPECT_EQ(port.receives, 2) << "decoding goes on until the receipt is closed";
    EXPECT_EQ(exchange.DataGet(0).substr(0, 2), "0;");
    port.AddPacket({"0;15032024101500;1;2"}, {}, 63);
    // The closed receipt has four lines and one is already taken, so three of these receives empty
    // the store. The fourth fetches the packet that carries error 63.
    for (int i = 0; i < 4; ++i) exchange.Receive();
    EXPECT_EQ(error.GetError(), 63);
    EXPECT_EQ(exchange.DataGet(0).substr(0, 8), "0;23;0;2") << "what arrived with the error is kept";
    EXPECT_TRUE(exchange.IsFinish());
}

TEST_F(TerminalExchange, ClearForgetsTheMarkAndReachesTheTerminalLink) {
    Select(1);
    exchange.DataHeadSet("Name", "X");
    EXPECT_TRUE(exchange.ValuesChanged());
    exchange.Clear();
    EXPECT_FALSE(exchange.ValuesChanged());
    EXPECT_EQ(port.clears, 1);
    // Emptying the values drops the mark as well, because a mark left over would make the next
    // record look as if it had been changed by name.
    exchange.DataHeadSet("Name", "X");
    exchange.DataRemoveAll();
    EXPECT_FALSE(exchange.ValuesChanged());
}
