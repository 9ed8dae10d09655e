// The terminal family as a host drives it: libecr's exports with the terminal type row (23)
// against the emulated terminal over a pseudo-terminal and over loopback TCP, through the
// terminal link library. Each test runs in a process of its own, in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ecr_calls.h"
#include "ecr.h"
#include "platform/codepage.h"
#include "pos.h"
#include "support/temp_dir.h"
#include "terminal_peer.h"
#include "support/ecr_load_state.h"
#include "support/terminal_link_load_state.h"

using namespace terminaltest;
using Strings = std::vector<std::string>;
using Rows = std::vector<Strings>;

namespace {

// The default -1 asks for the text of the error now in force, with its code in front, as in "63:
// PLU neexistuje ( Chyba )".
std::string Text(int32_t code = -1) { return ecrcalls::ErrorText(code); }
using ecrcalls::Data;
using ecrcalls::Head;

// The record as name -> value after a receive.
std::string ByName(const char* name) {
    for (int i = 0; i < ECR_HeadCount() || i < ECR_DataCount(); ++i)
        if (Head(i) == name) return Data(i);
    return "<none>";
}

// Every line a journal or receipt read hands out, one per receive, until the end.
Strings ReadLines() {
    Strings lines;
    // The guard ends the loop after 100 receives should the end never come. ECR_Receive stops it
    // alike at the end of the data and on an error, so callers look at ECR_ErrorCode afterwards.
    for (int guard = 0; guard < 100 && ECR_Receive() == 1; ++guard) lines.push_back(Data(0));
    return lines;
}

// The amounts are 2 x 1.20 = 2.40 and 0.5 x 3.99 = 1.995, rounded to 2.00, so the receipt comes to
// 4.40. The lines expected by the receipt and journal tests rest on these numbers, so a change
// here has to be carried into them.
posemu::Sale CardSale() {
    posemu::Sale sale;
    sale.items = {{"1001", "2", "1.20", "Ro\x9Eok", 1, 2}, {"7", "0.5", "3.99", "Syr", 2, 1}};
    sale.card = true;
    sale.cardNumber = "4111111111111111";   // what this terminal prints and sends
    sale.authorisation = "A1B2C3";
    sale.stamp = "15032024101500";
    return sale;
}

// The constructor resets both libraries before SetUp writes its keys; a later reset would undo
// them. The parameter picks the link, and an ASSERT that fails in SetUp keeps the test body from
// running.
class TerminalFamily : public ::testing::TestWithParam<Link> {
protected:
    TerminalFamily() {
        ecrcalls::RestoreLoadState();
        terminallink::RestoreTerminalLinkLoadState();
    }
    void SetUp() override {
        ASSERT_EQ(ECR_ConfigSet("ECR_TYPE", "23"), 1);
        // The terminal link keeps signed journals only with a file pattern, and in fiscal
        // mode also demands one before reading; this terminal works without.
        ASSERT_EQ(ECR_ConfigSet("FISCAL", "0"), 1);
        std::filesystem::create_directory(dir_ / "journals");
        ASSERT_EQ(ECR_ConfigSet("STORE_RAW", (dir_ / "journals" / "pos.jrn").c_str()), 1);
        peer_.Configure();
    }

    // The order of the members matters: cwd_ is made from dir_'s path, and on the way out the peer
    // goes first, ending its service while the folder is still there, then cwd_ and last dir_.
    testsupport::TempDir dir_;
    testsupport::WorkingDir cwd_{dir_.path()};
    TerminalPeer peer_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Links, TerminalFamily, ::testing::Values(Link::Pty, Link::Tcp),
                         [](const auto& info) { return std::string(LinkName(info.param)); });

}  // namespace

TEST_P(TerminalFamily, PluTableWrittenAndReadBack) {
    ASSERT_EQ(ECR_ConfigSet("DECIMAL", ","), 1);
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << Text();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("PLU_id;Name;Price;Frac");
    const Rows plus = {{"1", "Chlieb", "1,20", "0"}, {"2", platform::Utf8ToCp1250("Rožok"), "0,10", "1"},
                       {"3", "Mlieko", "0,85", "0"}};
    for (const auto& plu : plus) {
        // The values go in by position and must follow the order of the heads. Nothing is removed
        // between the records: after a send the next four values start a new one.
        for (const auto& value : plu) ECR_DataAdd(value.c_str());
        ASSERT_EQ(ECR_Send(), 1) << Text();
    }
    EXPECT_EQ(ECR_Close(), 1) << Text();
    // The terminal keeps numbers with "." and FRAC in its own sense.
    const posemu::Table stored = peer_.terminal.GetTable(20);
    EXPECT_EQ(stored.names, (Strings{"PLU_ID", "NAME", "PRICE", "FRAC"}));
    EXPECT_EQ(stored.rows, (Rows{{"1", "Chlieb", "1.20", "1"}, {"2", platform::Utf8ToCp1250("Rožok"), "0.10", "0"},
                                 {"3", "Mlieko", "0.85", "1"}}));

    ASSERT_EQ(ECR_Action("PLU", 0), 1) << Text();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("PLU_id;Name;Price;Frac");
    ECR_IndexFieldSet("2", "3");
    Rows back;
    while (ECR_Receive() == 1) back.push_back({Data(0), Data(1), Data(2), Data(3)});
    EXPECT_EQ(ECR_ErrorCode(), 0) << Text();
    // The receive has to undo both changes made on the way out: the stored "0.10" and "0" of the
    // second row come back as "0,10" and "1". The first row lies outside the range 2 to 3.
    EXPECT_EQ(back, (Rows{plus[1], plus[2]}));
    EXPECT_EQ(ECR_Close(), 1);
}

TEST_P(TerminalFamily, OnlineSaleFollowedAsExactReceiptLines) {
    // The terminal family has no online receipt table of its own: the register's online sale
    // table is refused with the model's name, and a sale is rung up at the terminal and read
    // by the PC as an online job.
    EXPECT_EQ(ECR_Action("ONLINE", 2), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    EXPECT_NE(Text().find("Terminal 0"), std::string::npos) << Text();

    EXPECT_EQ(peer_.terminal.Sell(CardSale()), 1);
    ASSERT_EQ(ECR_ConfigSet("DECIMAL", ","), 1);
    ASSERT_EQ(ECR_Action("RECEIPT", 2), 1) << Text();
    EXPECT_EQ(POS_GetJob(), 61);
    const Strings lines = ReadLines();
    EXPECT_EQ(ECR_ErrorCode(), 0) << Text();
    // The lines starting with 1 are the items, 2,000 x 1,20 = 2,40 and 0,500 x 3,99 = 2,00. Those
    // starting with 2 split the same amounts by tax rate: 0,40 + 2,00 = 2,40 at 20 % and 0,18 +
    // 1,82 = 2,00 at 10 %. The payment line carries their sum, 4,40, with the card number and the
    // authorisation.
    const Strings expected = {
        "0;23;0;1;15032024101500;;1;;;;;;;0;0,00;0;0,00;0;0,00;0,00;",
        "1;2;1001;2,000;1,20;2,40;0;;2;" + platform::Utf8ToCp1250("Rožok") + ";0,00;",
        "1;2;7;0,500;3,99;2,00;0;;1;Syr;0,00;",
        "2;;0,40;2,00;2,40;20,00;",
        "2;;0,18;1,82;2,00;10,00;",
        "3;2;4,40;1;EUR;1;1;4111111111111111;A1B2C3;",
        "9;1;",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(ECR_Close(), 1);
    // The terminal link kept the receipt as the terminal signed it.
    int files = 0;
    // The date in the file's name comes from the sale's stamp, 15032024 turned into 20240315. The
    // count after the loop is needed because an empty folder would pass the loop unchecked.
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "journals")) {
        EXPECT_EQ(entry.path().filename().string(), "pos_(1)_20240315_[001].jrn");
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_P(TerminalFamily, JournalReadLineByLine) {
    peer_.terminal.Sell(CardSale());
    posemu::Sale cash = CardSale();
    cash.card = false;
    // The second sale keeps its first item alone, so it totals 2.40. Both documents come out of
    // one action, one after the other with no line between them.
    cash.items.resize(1);
    peer_.terminal.Sell(cash);
    ASSERT_EQ(ECR_Action("JOURNAL", 2), 1) << Text();
    const Strings lines = ReadLines();
    EXPECT_EQ(ECR_ErrorCode(), 0) << Text();
    const std::string rozok = platform::Utf8ToCp1250("Rožok");
    EXPECT_EQ(lines, (Strings{"Doklad 1", rozok + " 2.000 x 1.20 2.40", "Syr 0.500 x 3.99 2.00", "Spolu 4.40",
                              "Karta 4111111111111111 A1B2C3", "Doklad 2", rozok + " 2.000 x 1.20 2.40",
                              "Spolu 2.40", "Hotovost 2.40"}));
    EXPECT_EQ(ECR_Close(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "journals" / "pos_(1)_00000001_1_[001].jrn"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "journals" / "pos_(1)_00000001_2_[001].jrn"));
}

TEST_P(TerminalFamily, SilentTerminalFailsTheSendWithTheTerminalLinksCodeAndText) {
    // The silence covers 50 frames, so that the retries, set to 2 by Configure, meet it as well
    // and the send has to give up.
    peer_.terminal.InjectFault(posemu::Fault(posemu::Fault::Silence, 50));
    ASSERT_EQ(ECR_Action("DPT", 2), 1) << Text();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("DPT_id;Name");
    ECR_DataAdd("1");
    ECR_DataAdd("Potraviny");
    EXPECT_EQ(ECR_Send(), 0);
    const int32_t code = ECR_ErrorCode();
    // The code depends on the link, 6 on the pseudo-terminal and 25 over TCP, and the register
    // library must pass it on unchanged.
    EXPECT_EQ(code, GetParam() == Link::Pty ? 6 : 25);
    EXPECT_EQ(code, POS_ErrorCode());
    const std::string terminalText = POS_ErrorText(code);
    EXPECT_FALSE(terminalText.empty());
    EXPECT_EQ(Text(), std::to_string(code) + ": " + terminalText);
}

TEST_P(TerminalFamily, TerminalAnsweringAnErrorFailsTheSendWithItsCodeAndText) {
    // ENQ, JOB and HEAD are answered; the record is refused.
    peer_.terminal.InjectFault(posemu::Fault(posemu::Fault::Pass, 3));
    // Faults are used up in the order they were injected, so this refusal meets the fourth frame.
    // Its second text is reported first and its first text follows in brackets; where the first is
    // empty, as further down, the brackets are left out.
    peer_.terminal.InjectFault(posemu::Fault(posemu::Fault::Err, 1, 63, "Chyba", "PLU neexistuje"));
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << Text();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("PLU_id;Name");
    ECR_DataAdd("5");
    ECR_DataAdd("Pivo");
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 63);
    EXPECT_EQ(Text(), "63: PLU neexistuje ( Chyba )");
    EXPECT_TRUE(peer_.terminal.GetTable(20).rows.empty());
    ECR_Close();

    // The same on a receive: ECR_Receive ends with the terminal's code.
    peer_.terminal.InjectFault(posemu::Fault(posemu::Fault::Pass, 3));
    peer_.terminal.InjectFault(posemu::Fault(posemu::Fault::Err, 1, 64, "", "Tabulka zamknuta"));
    ASSERT_EQ(ECR_Action("DPT", 0), 1) << Text();
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 64);
    EXPECT_EQ(Text(), "64: Tabulka zamknuta");
}

TEST_P(TerminalFamily, CardNumbersReachTheHostButNoLogOrTrace) {
    ASSERT_EQ(ECR_ConfigSet("LOG_TO_FILE_PACKET", "1"), 1);
    ASSERT_EQ(ECR_ConfigSet("LOG_TO_FILE_BYTE", "1"), 1);
    ASSERT_EQ(ECR_ConfigSet("DELETE_LOG_FILE", "0"), 1);
    ASSERT_EQ(ECR_ConfigSet("INDEX", "1"), 1);
    peer_.terminal.Sell(CardSale());
    ASSERT_EQ(ECR_Action("RECEIPT", 2), 1) << Text();
    bool seen = false;
    for (int guard = 0; guard < 20 && ECR_Receive() == 1; ++guard) {
        seen = seen || Data(0).find("4111111111111111") != std::string::npos;
        ECR_ErrorWrite(5);   // a day-log line with the record's key, after every line
    }
    EXPECT_TRUE(seen) << "the host gets the card number as the terminal sent it";
    ECR_Close();
    // The logs and traces of both libraries lie in the working folder; the signed journals
    // under STORE_RAW keep the receipt as the terminal signed it.
    int logs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        if (!entry.is_regular_file()) continue;
        ++logs;
        const std::string text = testsupport::ReadFile(entry.path());
        EXPECT_EQ(text.find("4111111111111111"), std::string::npos) << entry.path();
        // This looks for the start of the number as 16-bit text: nine bytes, the digits 4, 1, 1, 1
        // with a zero byte before, between and after them. The length is given because the text
        // begins with a zero, and the literal is split because "\04" would be read as one octal
        // escape.
        EXPECT_EQ(text.find(std::string("\0" "4\0" "1\0" "1\0" "1", 9)), std::string::npos) << entry.path();
    }
    EXPECT_GE(logs, 3) << "the register library's day log, the terminal link's log and its raw log";
}

TEST_P(TerminalFamily, ClearingJobOnlyAndReportsUnderTheTerminalsNames) {
    peer_.terminal.SetTable(20, {{"PLU_ID", "NAME"}, {{"1", "Chlieb"}}});
    ASSERT_EQ(ECR_Action("PLU_CLR", 2), 1) << Text();
    // No heads and no values are given: the send alone carries out the job. The row put in
    // beforehand is what makes the empty table afterwards a proof.
    EXPECT_EQ(ECR_Send(), 1) << Text();
    EXPECT_TRUE(peer_.terminal.GetTable(20).rows.empty());
    ECR_Close();

    peer_.terminal.SetTable(31, {{"GT1", "P_CASH", "P_NUM_CASH", "P_BRUTTO"}, {{"1500.00", "12.50", "3", "20.00"}}});
    ASSERT_EQ(ECR_Action("DAILY", 0), 1) << Text();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("GT1;Cash;Num_Cash;Brutto");
    ASSERT_EQ(ECR_Receive(), 1) << Text();
    // The terminal's table calls this column P_CASH; the value must come back under the host's
    // name, in upper case as the record keeps its heads.
    EXPECT_EQ(ByName("CASH"), "12.50");
    EXPECT_EQ(ByName("NUM_CASH"), "3");
    EXPECT_EQ(ByName("BRUTTO"), "20.00");
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << Text();
}

TEST_P(TerminalFamily, CurrencyAndAddonInTheTerminalsForm) {
    ASSERT_EQ(ECR_ConfigSet("DECIMAL", ","), 1);
    ASSERT_EQ(ECR_Action("CURRENCY", 2), 1) << Text();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Curr_id;Name;Value;Value_2;Type");
    for (const char* v : {"2", "CZK", "0,0345", "0", "0"}) ECR_DataAdd(v);
    ASSERT_EQ(ECR_Send(), 1) << Text();
    ECR_Close();
    // 0,0345 is stored as 3.45 with 2 in VALUE_2, that is 3.45 divided by 10 to the power of 2,
    // and Type 0 becomes 2. The receive below turns the sign of VALUE_2 and the type back but
    // leaves the value scaled, so the host reads 3,45 and -2.
    EXPECT_EQ(peer_.terminal.GetTable(26).rows, (Rows{{"2", "CZK", "3.45", "2", "2"}}));
    ASSERT_EQ(ECR_Action("CURRENCY", 2), 1) << Text();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Curr_id;Value;Value_2;Type");
    ASSERT_EQ(ECR_Receive(), 1) << Text();
    EXPECT_EQ(ByName("VALUE"), "3,45");
    EXPECT_EQ(ByName("VALUE_2"), "-2");
    EXPECT_EQ(ByName("TYPE"), "0");
    ECR_Close();

    ASSERT_EQ(ECR_Action("ADDON", 2), 1) << Text();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Add_on_id;Value;Disc_Add_on");
    for (const char* v : {"3", "10", "1"}) ECR_DataAdd(v);
    ASSERT_EQ(ECR_Send(), 1) << Text();
    ECR_Close();
    // The flag is not stored as a column: 10 with flag 1 becomes -10, and the receive splits that
    // into 10 and 1 again.
    EXPECT_EQ(peer_.terminal.GetTable(25).rows, (Rows{{"3", "-10"}}));
    ASSERT_EQ(ECR_Action("ADDON", 0), 1) << Text();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Add_on_id;Value;Disc_Add_on");
    ASSERT_EQ(ECR_Receive(), 1) << Text();
    EXPECT_EQ(ByName("VALUE"), "10");
    EXPECT_EQ(ByName("DISC_ADD_ON"), "1");
}

TEST_P(TerminalFamily, ModemKeysStayButTheDialNumberReachesTheTerminalLink) {
    for (const char* key : {"MODEM_YN", "MODEM_ECR_YN"}) EXPECT_EQ(ECR_ConfigSet(key, "1"), 1) << key;
    EXPECT_EQ(ECR_ConfigSet("MODEM_INIT", "ATZ"), 1);
    EXPECT_EQ(ECR_ConfigSet("MODEM_WAIT", "45"), 1);
    // The register library accepted these keys above but must not hand them on, so the terminal
    // link still shows its own values.
    EXPECT_STREQ(POS_ConfigGet("MODEM_YN"), "0") << "the terminal link's own modem stays off";
    EXPECT_STREQ(POS_ConfigGet("MODEM_INIT"), "ATE0V1");
    EXPECT_STREQ(POS_ConfigGet("MODEM_WAIT"), "30");
    EXPECT_EQ(ECR_ConfigSet("PHONE_NUMBER", "0905123456"), 1);
    EXPECT_STREQ(POS_ConfigGet("PHONE_NUMBER"), "0905123456");
    char buffer[64] = "";
    ECR_ConfigGet("MODEM_WAIT", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "45") << "read from the register library's own variable";
}
