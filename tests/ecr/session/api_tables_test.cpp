// Device tables of the second family through libecr's exports against the emulated register:
// log-in, writes and reads, PLU ranges, refused values, clearing before a send, the PLU link
// cache.
#include <algorithm>

#include "session_fixture.h"

using namespace sessiontest;

namespace {

// Drives libecr as a host would: ECR_Action opens a table, with 0 to read and 1 or 2 to write,
// then records pass through ECR_Send or ECR_Receive, and ECR_Close ends the action. Each result is
// then checked on the register's side as well, in its log of operations and its stored records.
// That log runs on until ClearCalls, so a test that looks at one action alone clears it first. The
// register's tables go by number here: 0 PLUs, 1 departments, 2 add-ons, 3 payments, 4 cashiers,
// 10 PLU links.
int CountOps(const std::vector<emu::session::CallRecord>& calls, uint8_t op) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [op](const auto& c) { return c.op == op; }));
}

}  // namespace

TEST_F(SessionTest, LoginCarriesAddressProtocolAndName) {
    StartRegister();
    Configure({{"ECR_NAME", ""}});
    ASSERT_EQ(ECR_Action("DPT", 0), 1) << ErrorText();
    auto calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].op, quintrel::kOpLogin);
    EXPECT_EQ(calls[0].address, kNumber);
    EXPECT_EQ(calls[0].text, "TZ4180K 4.00 00|ECR0");
    ECR_Close();

    // A register that still holds our session is logged out and in again, once.
    emu::session::SessionFaults faults;
    // The codes listed for an operation are used up one per call, so with one code only the first
    // log-in is refused and the repeated one goes through.
    faults.deviceCodes[quintrel::kOpLogin] = {12301};
    SetFaults(faults);
    Reg().ClearCalls();
    Configure({{"ECR_NAME", "Pokladna 1"}, {"FISCAL", "1"}});
    ASSERT_EQ(ECR_Action("DPT", 0), 1) << ErrorText();
    calls = Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, quintrel::kOpLogin);
    EXPECT_EQ(calls[1].op, quintrel::kOpLogout);
    // The log-in text follows the settings: with FISCAL 1 the version sent is 5.00, where FISCAL 0
    // gave 4.00 above, and the part after the bar is ECR_NAME.
    EXPECT_EQ(calls[2].text, "TZ4180K 5.00 00|Pokladna 1");
}

TEST_F(SessionTest, DeviceCodesReachTheHostAsErrors) {
    StartRegister();
    Configure({{"LANGUAGE", "1033"}});
    emu::session::SessionFaults faults;
    // The first opening of a table meets code 5 and the second meets 12320, which is why the same
    // read is started twice below.
    faults.deviceCodes[quintrel::kOpOpenTable] = {5, 12320};
    SetFaults(faults);
    // Starting the action still succeeds; the refusal reaches the host only with the first
    // ECR_Receive.
    ASSERT_EQ(ECR_Action("DPT", 0), 1);
    EXPECT_EQ(ECR_Receive(), 0);
    // A small device code is moved up by 65536, so 5 becomes 65541 (0x10005), while 12320 further
    // down keeps its own number.
    EXPECT_EQ(ECR_ErrorCode(), 65541);
    EXPECT_EQ(ErrorText(), "65541: HW error - No.  See cash register user manual - Error 0x0005");
    ASSERT_EQ(ECR_Action("DPT", 0), 1);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ErrorText(), "12320: Conditions for record erasing are not met 3");
}

TEST_F(SessionTest, DepartmentWrittenAndReadBackWithItsReport) {
    StartRegister();
    ASSERT_EQ(ECR_Action("DPT", 1), 1) << ErrorText();
    // "Amount" is no field of the department table: neither sent nor filled.
    Record("DPT_id;Name;Amount", {"4", "Pe\xE8ivo", "5"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("DPT_id;Name;Amount", {"7", "Mlieko", "5"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    for (const auto& c : Calls()) {
        if (c.op == quintrel::kOpSetWriteFields) {
            // Three heads were set but only DPT_id and Name belong to the table, so two fields are
            // announced.
            EXPECT_EQ(c.fields.size(), 2u);
        }
    }
    // The host's letter 0xE8 is stored as 0x7F on the register. The read further down must turn it
    // back, so both directions of the conversion are covered.
    EXPECT_EQ(RegisterValue(1, 0, "Name"), "Pe\x7Fivo") << "the register's own letter codes";

    // Without this the requests counted at the end would include those of the write.
    Reg().ClearCalls();
    ASSERT_EQ(ECR_Action("DPT", 0), 1) << ErrorText();
    Record("DPT_id;Name;Amount", {});
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("DPT_id"), "4");
    EXPECT_EQ(Value("Name"), "Pe\xE8ivo");
    // A head the table does not know stays in the host's record with an empty value and causes no
    // error.
    EXPECT_EQ(Value("Amount"), "");
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("DPT_id"), "7");
    // The end of the table is 0 with no error, and the department report is printed.
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    const auto requests = Requests();
    // The report is asked for once, when the read runs off the end of the table, and not once per
    // record.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].job, 2);
    EXPECT_EQ(requests[0].code, 6);
    EXPECT_EQ(requests[0].items, (std::vector<uint8_t>{3, 0, 1, 0, 0, 3, 0, 1, 0, 1, 3, 0, 1, 0, 1, 3, 0, 1, 0, 0,
                                                       5, 0, 4, 0, 0, 0, 0, 0, 5, 0, 4, 0, 0, 0, 0, 0}));
}

TEST_F(SessionTest, PluNumbersAboveTheLimitAreRefusedAndSparseRangesAllRead) {
    StartRegister();
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    // 999999 is the highest number accepted. The other four are spread so that the ranges read
    // later contain gaps and leave some records out.
    for (const char* plu : {"5", "70", "900", "5000", "999999"}) {
        Record("PLU_id;Name;Price", {plu, "Ro\x9Eok", "1.5"});
        ASSERT_EQ(ECR_Send(), 1) << plu << ": " << ErrorText();
    }
    // The five good records have already been put, so the refusal is proved by this count staying
    // the same, not by its being zero.
    const int puts = CountOps(Calls(), quintrel::kOpPutRecord);
    Record("PLU_id;Name;Price", {"1000000", "X", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 391);
    EXPECT_EQ(CountOps(Calls(), quintrel::kOpPutRecord), puts) << "nothing sent";
    ECR_Close();
    EXPECT_EQ(RegisterValue(0, 4, "PLU_id"), "999999");
    EXPECT_EQ(RegisterValue(0, 4, "Price"), "1.5");

    // Three ranges, the numbers in them sparse: every range is asked for in turn.
    Configure({{"PRINT_REPORT", "0"}});
    // Ranges are added after ECR_Action and before the first ECR_Receive. The receive loop then
    // crosses from one range to the next without the host noticing.
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    ECR_IndexFieldSet("1", "10");
    ECR_IndexFieldSet("60", "100");
    ECR_IndexFieldSet("4000", "6000");
    Record("PLU_id;Name", {});
    std::vector<std::string> read;
    while (ECR_Receive() == 1) read.push_back(Value("PLU_id"));
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    // 5 lies in 1 to 10, 70 in 60 to 100 and 5000 in 4000 to 6000; 900 and 999999 lie in no range
    // and are left out.
    EXPECT_EQ(read, (std::vector<std::string>{"5", "70", "5000"}));
    // The log was not cleared after the writes, so a total of three also shows that writing asks
    // for no range.
    EXPECT_EQ(CountOps(Calls(), quintrel::kOpRequestRange), 3);
}

TEST_F(SessionTest, ValuesThatDoNotFitTheirFieldAreRefusedNamingIt) {
    StartRegister();
    // Each case breaks one field: a number out of range, trailing characters, letters in a
    // password, or a spelling that C number parsing would take but the library must not, such as
    // nan, 0x10 and 1e5. 4294967296 is 2^32, one more than 32 bits can hold.
    struct Case {
        const char* table;
        const char* heads;
        std::vector<const char*> values;
        const char* field;
    } cases[] = {
        {"DPT", "DPT_id;Name", {"300", "X"}, "DPT_id"},
        {"DPT", "DPT_id;Name", {"-1", "X"}, "DPT_id"},
        {"PLU", "PLU_id;Price", {"12", "1,2x"}, "Price"},
        {"CASHIER", "Cashier_id;Name;Password", {"2", "Jana", "tajne"}, "Password"},
        {"CLIENT", "Client_id;Credit_Limit", {"4294967296", "1"}, "Client_id"},
        {"PLU", "PLU_id;Price", {"12", "99999999999999999999"}, "Price"},
        {"PLU", "PLU_id;Price", {"12", "nan"}, "Price"},
        {"PLU", "PLU_id;Price", {"12", "0x10"}, "Price"},
        {"PLU", "PLU_id;Stock", {"12", "99999999999999999"}, "Stock"},
        {"DPT", "DPT_id;DNumber", {"1", "1e5"}, "DNumber"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ECR_Action(c.table, 1), 1) << c.table << ": " << ErrorText();
        ECR_HeadRemoveAll();
        ECR_HeadAdd(c.heads);
        for (const char* v : c.values) ECR_DataAdd(v);
        EXPECT_EQ(ECR_Send(), 0) << c.table;
        // All these refusals share error 397, so the field name in the text is what tells the host
        // which value to correct.
        EXPECT_EQ(ECR_ErrorCode(), 397) << c.table;
        const std::string text = ErrorText();
        EXPECT_NE(text.find(c.field), std::string::npos) << text;
        EXPECT_EQ(text.find("tajne"), std::string::npos) << "a password never shows: " << text;
        ECR_Close();
    }
    // Checked once after the loop: in none of the ten cases did a record go out, because values
    // are checked before anything is put.
    EXPECT_EQ(CountOps(Calls(), quintrel::kOpPutRecord), 0);
}

TEST_F(SessionTest, ClearingBeforeASendKeepsWhatTheTableKeepsAndNamesRefusals) {
    StartRegister();
    // The register is filled directly, not through the library, so the log holds no sends before
    // the clearing under test.
    for (int id = 1; id <= 5; ++id) ASSERT_TRUE(Reg().SetRecord(2, {{"Add_on_id", std::to_string(id)}}));
    for (int id = 1; id <= 4; ++id) ASSERT_TRUE(Reg().SetRecord(3, {{"Payment_id", std::to_string(id)}}));
    for (int id = 1; id <= 4; ++id) ASSERT_TRUE(Reg().SetRecord(1, {{"DPT_id", std::to_string(id)}}));
    // This setting stays on for all three actions below, so the departments are cleared too
    // although their action is opened with 1 and not 2.
    Configure({{"CLEAR_BEFORE", "1"}});
    // Lists one field of a table in the register's own record order, to show what is left after
    // clearing and sending.
    auto keys = [this](int table, const char* field) {
        std::vector<std::string> out;
        for (size_t i = 0; i < Reg().Records(table).size(); ++i) out.push_back(RegisterValue(table, i, field));
        return out;
    };
    // Byte 4 of a delete request holds the record's id here, which is enough as the ids used are
    // small. The whole log is read, so it has to be cleared between two tables.
    auto deleted = [this] {
        std::vector<int> out;
        for (const auto& c : Calls())
            if (c.op == quintrel::kOpDeleteRecord) out.push_back(c.bytes[4]);
        return out;
    };

    // Add-ons: all but the last three go, from the last down.
    ASSERT_EQ(ECR_Action("ADDON", 2), 1) << ErrorText();
    Record("Add_on_id;Name", {"9", "Zlava"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    // Of 1 to 5 the last three, 3, 4 and 5, are kept. Deleting from the last down gives 2 and then
    // 1, and the new record 9 is written afterwards.
    EXPECT_EQ(deleted(), (std::vector<int>{2, 1}));
    EXPECT_EQ(keys(2, "Add_on_id"), (std::vector<std::string>{"3", "4", "5", "9"}));

    // Payments: payment 1 stays.
    Reg().ClearCalls();
    ASSERT_EQ(ECR_Action("PAY", 2), 1) << ErrorText();
    Record("Payment_id;Name", {"6", "Karta"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ECR_Close();
    EXPECT_EQ(deleted(), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(keys(3, "Payment_id"), (std::vector<std::string>{"1", "6"}));

    // Departments the register refuses to delete are named, and the record is not written.
    emu::session::SessionFaults faults;
    // The pair is table and id: department 3 cannot be deleted.
    faults.undeletable = {{1, 3}};
    SetFaults(faults);
    ASSERT_EQ(ECR_Action("DPT", 1), 1) << ErrorText();
    Record("DPT_id;Name", {"8", "Ovocie"});
    // The clearing belongs to the send, so its failure is the send's failure and department 8 is
    // not written.
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 12320);
    EXPECT_NE(ErrorText().find("ID = 3"), std::string::npos) << ErrorText();
    ECR_Close();
    // The refusal of 3 does not stop the clearing: 4, 2 and 1 are gone all the same, so a failed
    // send can still leave the table changed.
    EXPECT_EQ(keys(1, "DPT_id"), (std::vector<std::string>{"3"}));
}

TEST_F(SessionTest, PluLinksAreReadWithThePluAndRewrittenAtTheClose) {
    StartRegister();
    // Object 1271 gives the number of places in the link table: four here, two in the next test.
    ASSERT_TRUE(Reg().SetObjectText(1271, "4"));
    ASSERT_TRUE(Reg().SetRecord(0, {{"PLU_id", "17"}, {"Name", "Chlieb"}}));
    ASSERT_TRUE(Reg().SetRecord(0, {{"PLU_id", "20"}, {"Name", "Maslo"}}));
    ASSERT_TRUE(Reg().SetRecord(10, {{"LPLU_ID", "1"}, {"PLU_ID", "17"}, {"LPLU1", "5"}}));
    Configure({{"PRINT_REPORT", "0"}});
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    Record("PLU_id;Name", {});
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("PLU_id"), "17");
    // The host asked only for PLU_id and Name; the link found in table 10 was added to its record
    // as a further head.
    EXPECT_EQ(Value("LPLU1"), "5");
    EXPECT_EQ(Value("LPLU2"), "<no head LPLU2>") << "only links that are set";
    ECR_Close();

    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    // A link of 0 is accepted and stands for no link, so PLU 20 ends with link 5 alone.
    Record("PLU_id;Name;LPLU1;LPLU2", {"20", "Maslo", "5", "0"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("PLU_id;Name;LPLU1", {"17", "Chlieb", "1000000"});
    EXPECT_EQ(ECR_Send(), 0);
    // Linked numbers have the same upper limit as PLU numbers, 999999, but going over it has its
    // own error, 393.
    EXPECT_EQ(ECR_ErrorCode(), 393);
    // A link refused for its value does not spoil the close: the links of PLU 20 are still
    // written, and PLU 17 keeps the one it had.
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    const auto links = Reg().Records(10);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(RegisterValue(10, 0, "PLU_ID"), "17");
    EXPECT_EQ(RegisterValue(10, 0, "LPLU1"), "5");
    EXPECT_EQ(RegisterValue(10, 1, "PLU_ID"), "20");
    EXPECT_EQ(RegisterValue(10, 1, "LPLU1"), "5");
}

TEST_F(SessionTest, LinksThatDoNotFitKeepThePlusOldLinksAndTheCloseSaysSo) {
    StartRegister();
    // A link table of two; both places taken, then two new PLUs fill the staging half.
    ASSERT_TRUE(Reg().SetObjectText(1271, "2"));
    ASSERT_TRUE(Reg().SetRecord(10, {{"LPLU_ID", "1"}, {"PLU_ID", "17"}, {"LPLU1", "5"}}));
    ASSERT_TRUE(Reg().SetRecord(10, {{"LPLU_ID", "2"}, {"PLU_ID", "18"}, {"LPLU1", "6"}}));
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    // New links are staged beside the old ones until the close, so PLUs 20 and 21 are accepted
    // although both places are taken.
    Record("PLU_id;Name;LPLU1", {"20", "A", "9"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("PLU_id;Name;LPLU1", {"21", "B", "10"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("PLU_id;Name;LPLU1", {"17", "C", "7"});
    EXPECT_EQ(ECR_Send(), 0);
    // With the staging half full, the third PLU finds no place, even though it already has links
    // on the register.
    EXPECT_EQ(ECR_ErrorCode(), 394);
    // The close reports 394 again, so a host that ignored the failed send still learns that the
    // links are incomplete.
    EXPECT_EQ(ECR_Close(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 394);
    // PLU 17 keeps link 5 on the register.
    ASSERT_FALSE(Reg().Records(10).empty());
    EXPECT_EQ(RegisterValue(10, 0, "PLU_ID"), "17");
    EXPECT_EQ(RegisterValue(10, 0, "LPLU1"), "5");
}

TEST_F(SessionTest, CashiersComeOnePerMessage) {
    StartRegister();
    ASSERT_TRUE(Reg().SetRecord(4, {{"Cashier_id", "1"}, {"Name", "Jana"}}));
    Configure({{"PRINT_REPORT", "0"}});
    ASSERT_EQ(ECR_Action("CASHIER", 0), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Name"), "Jana");
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0);
    for (const auto& c : Calls()) {
        if (c.op == quintrel::kOpStartTransfer) {
            // The number in the start of a transfer is how many records one message may carry; for
            // cashiers it has to be 1.
            EXPECT_EQ(c.number, 1);
        }
    }
}
