// The component family's tables through libecr's exports: actions and their refusals, records
// written and read in ranges, the journal with its raw store, the conversions of values, the
// logo and the fiscal information.
#include <filesystem>

#include "api_component_fixture.h"
#include "links/component/comm_lib.h"
#include "links/component/statuses.h"

using namespace componenttest;
using namespace kelvox;

TEST_F(ComponentApi, ActionsChooseTheirTableOrSayWhyNot) {
    struct Case {
        const char* table;
        int32_t direction;
        int32_t result;
        const char* text;   // the error text's end
    };
    const Case cases[] = {
        {"NOSUCH", 0, 0, " (Action = NOSUCH)"},
        {"DPT", 1, 0, " (DPT : Z_REPORT)"},
        {"DTIME", 0, 0, " (Action(DTIME, 0))"},
        {"DTIME", 2, 1, nullptr},
        {"PLU_CLR", 0, 0, " (Action(PLU_CLR, 0))"},
        {"PLU_CLR", 2, 1, nullptr},
        {"YEARLY", 0, 0, " (Action(YEARLY))"},
        {"DAILY", 1, 1, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ECR_Action(c.table, c.direction), c.result) << c.table << " " << c.direction;
        if (!c.text) {
            EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
            continue;
        }
        EXPECT_EQ(ECR_ErrorCode(), 999) << c.table;
        const std::string text = ErrorText(), end = c.text;
        EXPECT_EQ(text.rfind(Cp("999: Nepodporované v Component 330"), 0), 0u) << text;
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), end.size())), end) << text;
    }
    // Every field of the table is a head after the action.
    ASSERT_EQ(ECR_Action("PLU", 0), 1);
    EXPECT_EQ(ECR_HeadCount(), 14);
    EXPECT_EQ(Head(2), "Name");
    EXPECT_EQ(Head(14), "") << "beyond the heads";
    // A table without fields of its own starts from an empty record, not the last table's.
    ASSERT_EQ(ECR_Action("REPORTS", 2), 1) << ErrorText();
    EXPECT_EQ(ECR_HeadCount(), 0);
    // A close that the component answers with a warning does not stop the next action.
    ecr.device().PutRecord("PLU", 1, {{"plu_name", "Soľ"}});
    ASSERT_EQ(ECR_Action("PLU", 0), 1);
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    ecr.device().SetFault(wire::kCloseDocument, 0x24070001);
    EXPECT_EQ(ECR_Action("DPT", 0), 1) << ErrorText();
    EXPECT_EQ(ECR_HeadCount(), 6) << "the department table, not the goods";
    // Fiscal memory is offered in fiscal mode only.
    Configure({{"FISCAL", "0"}});
    EXPECT_EQ(ECR_Action("FM_HEADER", 0), 0);
    Configure({{"FISCAL", "1"}});
    EXPECT_EQ(ECR_Action("FM_HEADER", 0), 1) << ErrorText();
}

TEST_F(ComponentApi, PluRecordsAreWrittenByKeyWithTheirDefaults) {
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    Calls();
    Record("PLU_id;Price", {"12", "1.50"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenTable(PLU)", "SelectFields(plu_price)", "SetValue(12|1.50)"}));
    // The fields are chosen by the first record of a transfer: other heads, another action.
    ASSERT_EQ(ECR_Action("PLU", 0), 1);
    Record("PLU_id;Name;Barcode;Price", {"13", "Chlieb", "", "1.20"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(ecr.device().Record("PLU", 13)->at("plu_barcode"), "0000000000000");
    EXPECT_EQ(ecr.device().Record("PLU", 13)->at("plu_name"), "Chlieb");
    Record("PLU_id;Price", {"0", "1"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 221);
    EXPECT_EQ(ErrorText(), Cp("221: Bol zadaný neplatný index (PLU_id = '0')"));
    Record("PLU_id;Name", {"14", "A name longer than the register prints"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 226);

    // With CLEAR_BEFORE the table is emptied before the first record of a write.
    Configure({{"CLEAR_BEFORE", "1"}});
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    Calls();
    Record("PLU_id;Price", {"20", "2"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenTable(PLU)", "DeleteRecords(0|0|1)",
                                                 "SelectFields(plu_price)", "SetValue(20|2)"}));
    EXPECT_FALSE(ecr.device().Record("PLU", 12));
    Record("PLU_id;Price", {"21", "3"});
    ASSERT_EQ(ECR_Send(), 1);
    EXPECT_TRUE(ecr.device().Record("PLU", 20)) << "only the first step clears";
}

TEST_F(ComponentApi, RecordsAreReadRangeByRangeAndAnEmptyTableGivesNone) {
    for (int32_t key : {1, 2, 3, 4, 5, 10, 11, 12})
        ecr.device().PutRecord("PLU", key, {{"plu_name", "Tovar " + std::to_string(key)}, {"plu_price", std::to_string(key) + ".00"}});
    ASSERT_EQ(ECR_Action("PLU", 0), 1) << ErrorText();
    ECR_IndexFieldSet("1", "2");
    ECR_IndexFieldSet("10", "11");
    Record("PLU_id;Name;Price", {});
    Calls();
    const auto records = ReceiveAll(3);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"1", "Tovar 1", "1.00"}));
    EXPECT_EQ(records[3], (std::vector<std::string>{"11", "Tovar 11", "11.00"}));
    EXPECT_TRUE(InOrder(Calls(), {"OpenTable(PLU)", "SelectFields(plu_price\tplu_name)", "AddRange(1|2|0)",
                                  "CommitRanges()", "AddRange(10|11|0)", "CommitRanges()"}));

    // An empty table: no record, no error, and the step after it ends too.
    ASSERT_EQ(ECR_Action("DPT", 0), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 0);

    // A component that runs out of records early ends the read there.
    ASSERT_EQ(ECR_Action("PLU", 0), 1);
    ecr.device().SetFault(wire::kGetNextValue, kStatusNoMoreData);
    EXPECT_EQ(ReceiveAll(1).size(), 1u);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
}

TEST_F(ComponentApi, AFiscalJournalIsReadOnlyWithARawStoreAndNeverLoops) {
    ecr.device().AppendJournal({"RECEIPT 7", "TOTAL 1.00", "=== END"});
    ASSERT_EQ(ECR_Action("JOURNAL", 0), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 109);
    const std::string text = ErrorText();
    EXPECT_EQ(text.substr(text.size() - 10), " (JOURNAL)") << text;
    EXPECT_EQ(ECR_Receive(), 0) << "a refused start does not turn into an empty success";

    ASSERT_EQ(ECR_Action("JOURNAL", 0), 1) << ErrorText();
    ASSERT_EQ(ECR_ConfigSet("STORE_RAW", "journal.raw"), 1);
    const auto lines = ReceiveAll(1);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    EXPECT_EQ(lines, (std::vector<std::vector<std::string>>{{"RECEIPT 7"}, {"TOTAL 1.00"}, {"=== END"}}));
    EXPECT_EQ(testsupport::ReadFile(dir / "journal.raw"), "RECEIPT 7\r\nTOTAL 1.00\r\n=== END\r\n");
    // A link in place of the file is not written through.
    std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "link.raw");
    ASSERT_EQ(ECR_Action("JOURNAL", 0), 1);
    ASSERT_EQ(ECR_ConfigSet("STORE_RAW", "link.raw"), 1);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 109);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.txt"));
    // Nor through a linked folder on the way.
    std::filesystem::create_directory(dir / "elsewhere");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "journals");
    ASSERT_EQ(ECR_Action("JOURNAL", 0), 1);
    ASSERT_EQ(ECR_ConfigSet("STORE_RAW", "journals/journal.raw"), 1);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 109);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
}

TEST_F(ComponentApi, ValuesAreConvertedBetweenTheHostsAndTheRegistersForms) {
    ASSERT_EQ(ECR_Action("TAX", 0), 1) << ErrorText();
    Calls();
    Record("TAX_id;TValue;Type", {"1", "20.00", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_TRUE(InOrder(Calls(), {"SetValue(1|20.00\tTAXFREE)"}));
    ecr.device().PutRecord("TAXGROUP", 2, {{"taxgroup_rate", "10.00"}, {"taxgroup_type", "INVOICE"}});
    ASSERT_EQ(ECR_Action("TAX", 0), 1);
    const auto taxes = ReceiveAll(3);
    ASSERT_GE(taxes.size(), 2u);
    EXPECT_EQ(taxes[0], (std::vector<std::string>{"1", "20.00", "1"}));
    EXPECT_EQ(taxes[1], (std::vector<std::string>{"2", "10.00", "2"}));

    // A device port: its line end as a name, "Use" from whether a port is set.
    ecr.device().PutRecord("DEVICES", 1, {{"dev_type", "1"}, {"dev_port", ""}});
    ASSERT_EQ(ECR_Action("COMSC", 0), 1) << ErrorText();
    const auto device = ReceiveAll(3);
    ASSERT_EQ(device.size(), 1u);
    EXPECT_EQ(device[0], (std::vector<std::string>{"0", "CR", ""}));

    // Currency: the base currency's rate is one; the rounding's place must fit its type.
    ASSERT_EQ(ECR_Action("CURRENCY", 2), 1) << ErrorText();
    Record("Curr_id;Base;Value;Value_2", {"1", "1", "25", "3"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(ecr.device().Record("CURRENCY", 1)->at("currency_rate"), "1.000000");
    Record("Curr_id;Base;Value;Value_2", {"2", "0", "25", "-1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(ecr.device().Record("CURRENCY", 2)->at("currency_rate"), "2.500000");
    Record("Curr_id;Base;Round;Type", {"1", "1", "0", "3"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ErrorText(), Cp("82: Číslo nie je v požadovanom rozsahu (cash_roundplace = 0)"));
    Record("Curr_id;Base", {"3", "2"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 227);
}

TEST_F(ComponentApi, TheRegistersClockTakesRealDatesAndTimesOnly) {
    ASSERT_EQ(ECR_Action("DTIME", 2), 1) << ErrorText();
    struct Case {
        std::vector<const char*> values;   // Day, Month, Year, Hour, Minute
        const char* text;
    };
    const Case refused[] = {
        {{"31", "4", "2024", "10", "30"}, "224: Neplatné dáta. Nie je možné vyslať do pokladnice (Date == 31. 4. 2024)"},
        {{"29", "2", "2023", "10", "30"}, "224: Neplatné dáta. Nie je možné vyslať do pokladnice (Date == 29. 2. 2023)"},
        {{"1", "2", "2024", "24", "0"}, "224: Neplatné dáta. Nie je možné vyslať do pokladnice (Hour = 24)"},
        {{"1", "2", "2024", "23", "60"}, "224: Neplatné dáta. Nie je možné vyslať do pokladnice (Minute = 60)"},
        {{"1", "13", "2024", "1", "1"}, "224: Neplatné dáta. Nie je možné vyslať do pokladnice (Month = 13)"},
    };
    for (const auto& c : refused) {
        Record("Day;Month;Year;Hour;Minute", c.values);
        EXPECT_EQ(ECR_Send(), 0) << c.text;
        EXPECT_EQ(ErrorText(), Cp(c.text));
    }
    Calls();
    Record("Day;Month;Year;Hour;Minute", {"29", "2", "2024", "10", "30"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_TRUE(InOrder(Calls(), {"OpenTable(DATETIME)", "SelectFields(date\ttime)", "SetValue(1|29022024\t1030)",
                                  "CloseDocument()"}));
    // Only the hour: the minute and the date come from the register.
    Record("Hour", {"7"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    const auto calls = Calls();
    std::string written;
    for (const auto& call : calls)
        if (call.rfind("SetValue(1|", 0) == 0 && call.find('\t') == std::string::npos) written = call;
    EXPECT_EQ(written.substr(0, 13), "SetValue(1|07") << Joined(calls);

    ASSERT_EQ(ECR_Action("DTIME", 2), 1);
    const auto clock = ReceiveAll(10);
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_EQ(clock[0][0], "DD-MM-YYYY");
    EXPECT_EQ(clock[0][2], "29") << "the day the register keeps";
    EXPECT_EQ(clock[0][5], "07");
    EXPECT_EQ(clock[0][8], "360") << "the logo's width of the model";
}

TEST_F(ComponentApi, TheLogoAndTheFiscalInformationComeWhole) {
    ASSERT_EQ(ECR_Action("GRLOGO", 0), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "GrLogo.bmp").substr(0, 2), "BM");
    ASSERT_EQ(ECR_Action("GRLOGO", 0), 1);
    ECR_DataHeadSet("Name", "copy.bmp");
    EXPECT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(testsupport::ReadFile(dir / "copy.bmp"), testsupport::ReadFile(dir / "GrLogo.bmp"));
    ASSERT_EQ(ECR_Action("GRLOGO", 0), 1);
    ECR_DataHeadSet("Name", "copy.bmp");
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();

    ecr.device().PutFiscalItem("../../etc/passwd", "x");
    ecr.device().PutFiscalItem("dkp", "1234567890");
    ASSERT_EQ(ECR_Action("FISC_INFO", 0), 1) << ErrorText();
    Calls();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Head(0), "last_z_rep_num");
    EXPECT_EQ(Data(0), "0");
    EXPECT_EQ(Data(1), "1");
    EXPECT_EQ(ECR_Receive(), 0);
    // Item names from the register are used in query paths only when they are plain names.
    for (const auto& call : Calls()) EXPECT_EQ(call.find(".."), std::string::npos) << call;
}
