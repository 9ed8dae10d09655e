// The component family's sales journal and reports through libecr's exports: receipts read as
// lines from the register's XML, refusals of broken records, report jobs, and Z reports that
// run only when the action asked for clearing.
#include "api_component_fixture.h"
#include "links/component/comm_lib.h"
#include "links/component/statuses.h"

using namespace componenttest;
using namespace kelvox;

namespace {

const std::vector<std::string> kReceipt = {
    "<document document_type=\"sale_registration\">",
    "<sale_item item_id=\"7\" plu_name=\"Chlieb\" unit_price=\"1.20\" price=\"2.40\" first_quantity=\"2.000\" "
    "quantity_operator=\"*\" second_quantity=\"1.000\" tax_rate=\"20.00\" tax_identifier=\"B\"/>",
    "<payment currency_type=\"national\" payment_type=\"CASH\" national_currency_value=\"2.40\" "
    "foreign_currency_value=\"0.00\" exchange_rate=\"1\"/>",
    "<total_sum gross=\"2.40\" tax=\"0.40\" rounding=\"0.00\"/>",
    "<receipt_id ecr_number=\"1\" receipt_number=\"15\" operator_name=\"Jana\"/>",
    "<end_date_time date=\"01.02.2024\" time=\"12:30\"/>",
    "</document>",
};

std::vector<std::string> ReadLines(int most = 50) {
    std::vector<std::string> lines;
    for (int i = 0; i < most && ECR_Receive() == 1; ++i) {
        char buffer[512] = "";
        ECR_DataGet(0, buffer, sizeof buffer);
        lines.push_back(buffer);
    }
    return lines;
}

}  // namespace

TEST_F(ComponentApi, ReceiptsOfTheSalesJournalComeAsExactLines) {
    ecr.device().AppendTranslog(kReceipt);
    ASSERT_EQ(ECR_Action("RECEIPT", 0), 1) << ErrorText();
    ASSERT_EQ(ECR_ConfigSet("STORE_RAW", "translog.raw"), 1);
    Calls();
    EXPECT_EQ(ReadLines(), (std::vector<std::string>{
                               "0;32;0;15;;Jana;;2.40;0.40;0.00;01.02.202412:30;",
                               "1;0;7;Chlieb;2.000;*;1.000;2.000;1.20;2.40;20.00;2;;;",
                               "3;0;0;2.40;2.40;1;0;",
                           }));
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    EXPECT_TRUE(InOrder(Calls(), {"OpenTable(TRANSLOG:xml)", "SelectFields(translog_line)"}));

    // A receipt the register made itself reads back the same way.
    ASSERT_EQ(ECR_Action("Online", 2), 1);
    Record("Type;PLU_id;Price;Name", {"14", "0", "25.5", "2024001"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("Type", {"3"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Action("RECEIPT", 0), 1);
    ASSERT_EQ(ECR_ConfigSet("STORE_RAW", "translog.raw"), 1);
    const auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 6u) << "two receipts of a header, an item and a payment (an invoice carries no tax)";
    EXPECT_EQ(lines[3].substr(0, 7), "0;32;5;") << "an invoice receipt";
    EXPECT_EQ(lines[4], "1;0;0;2024001;1.000;*;1.000;1.000;25.50;25.50;0.00;;0;0;");
    EXPECT_EQ(lines[5].substr(0, 6), "3;0;0;");
}

TEST_F(ComponentApi, ABrokenRecordIsRefusedAndTheReceiptAfterItStillComes) {
    std::vector<std::string> journal = {"<document document_type=\"sale_registration\">", "<Sale_item item_id=\"1\"/>",
                                        "</document>"};
    journal.insert(journal.end(), kReceipt.begin(), kReceipt.end());
    journal.push_back("<document document_type=\"bogus\">");
    ecr.device().AppendTranslog(journal);
    ASSERT_EQ(ECR_Action("RECEIPT", 0), 1) << ErrorText();
    ASSERT_EQ(ECR_ConfigSet("STORE_RAW", "translog.raw"), 1);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 250);
    EXPECT_EQ(ErrorText(), Cp("250: Chyba pri dekódovaní binárneho žurnálu. (poškodené dáta / nesprávny formát) "
                              "(<Sale_item item_id=\"1\"/>)"));
    // Nothing of the broken receipt is handed out; the next one comes whole.
    const auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 7), "0;32;0;");
    EXPECT_EQ(ECR_ErrorCode(), 254);
    EXPECT_EQ(ErrorText(), Cp("254: Chyba pri dekódovaní binárneho žurnálu. (poškodené dáta / nesprávny formát) "
                              "(document_type=\"bogus\" [<document document_type=\"bogus\">])"));
}

TEST_F(ComponentApi, ReportJobsRunTheirReportsAndJournalsAreCleared) {
    struct Case {
        const char* table;
        const char* heads;
        std::vector<const char*> values;
        const char* call;
    };
    const std::vector<Case> cases = {
        {"REPORTS", "Report;Type;Monthly;Print", {"CASHIER", "x", "0", "1"},
         "ExecuteMakeReport(OPERATOR|day\tX_Report\tMode_R\tprint||)"},
        {"REPORTS", "Report;Type;Monthly;Print", {"PLU", "Z", "1", "0"},
         "ExecuteMakeReport(PLU|month\tZ_Report\tMode_R\tno_print||)"},
        {"PLU_CLR", "Print", {"1"}, "ExecuteMakeReport(PLU|day\tZ_Report\tMode_R\tprint||)"},
        {"MONTHLY_CLR", "Print", {"1"}, "ExecuteMakeReport(FINREPORT|month\tZ_Report\tMode_R\tprint||)"},
        {"JOURNAL_CLR", "", {}, "ClearTable(JOURNAL)"},
        {"RECEIPT_CLR", "", {}, "ClearTable(TRANSLOG)"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ECR_Action(c.table, 2), 1) << c.table << ": " << ErrorText();
        if (*c.heads) Record(c.heads, c.values);
        Calls();
        EXPECT_EQ(ECR_Send(), 1) << c.table << ": " << ErrorText();
        EXPECT_EQ(Calls(), std::vector<std::string>{c.call}) << c.table;
    }
    ASSERT_EQ(ECR_Action("REPORTS", 2), 1);
    Record("Report;Type", {"SHOP", "x"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ErrorText(), Cp("999: Nepodporované v Component 330 (MakeReport('SHOP'))"));
    // The daily clearing job runs the drawer's report first.
    ASSERT_EQ(ECR_Action("DAILY_CLR", 2), 1);
    Calls();
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ExecuteMakeReport(DRAWER|day\tZ_Report\tMode_R\tprint||)",
                                                 "ExecuteMakeReport(FINREPORT|day\tZ_Report\tMode_R\tprint||)"}));
}

TEST_F(ComponentApi, ZReportsFollowAReadOnlyWhenTheActionAskedForClearing) {
    // Direction 2: the day's counters are read, nothing is cleared.
    ASSERT_EQ(ECR_Action("Online", 2), 1);
    Record("Type;PLU_id;Price;Name", {"14", "0", "10", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("Type", {"3"});
    ASSERT_EQ(ECR_Send(), 1);
    ASSERT_EQ(ECR_Action("DAILY", 2), 1) << ErrorText();
    Record("Brutto;Num_Bill", {});
    Calls();
    const auto day = ReceiveAll(2);
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0], (std::vector<std::string>{"10.00", "1"}));
    for (const auto& call : Calls()) EXPECT_EQ(call.rfind("ExecuteMakeReport", 0), std::string::npos) << call;
    EXPECT_TRUE(ecr.device().Reports().empty());

    // Direction 1: after the last record, and not before, the drawer's and the day's Z reports.
    ASSERT_EQ(ECR_Action("DAILY", 1), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_TRUE(ecr.device().Reports().empty());
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    EXPECT_EQ(ecr.device().Reports(), (std::vector<std::string>{"Z_Report DRAWER day print", "Z_Report FINREPORT day print"}));
    EXPECT_EQ(ecr.device().CountersNow().day.gross, 0);

    // A failing drawer report stops the chain: the day's report does not hide its error.
    ASSERT_EQ(ECR_Action("DAILY", 1), 1);
    ecr.device().SetFault(wire::kExecuteMakeReport, kStatusJournalFull);
    ASSERT_EQ(ECR_Receive(), 1);
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 319);
    EXPECT_EQ(ecr.device().Reports().size(), 2u);

    // A keyed table read with clearing: the PLU report after its last record.
    ecr.device().PutRecord("PLU", 1, {{"plu_name", "Soľ"}, {"plu_price", "0.40"}});
    ASSERT_EQ(ECR_Action("PLU", 1), 1) << ErrorText();
    EXPECT_EQ(ReceiveAll(1).size(), 1u);
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    EXPECT_EQ(ecr.device().Reports().back(), "Z_Report PLU day print");
}
