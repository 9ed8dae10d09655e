// The component family's online sale through libecr's exports: the invoicing program's payment
// of an invoice, the command each record type becomes, the refusals of the register and the
// records that must not be sold.
#include <algorithm>
#include <filesystem>

#include "api_component_fixture.h"
#include "links/component/comm_lib.h"
#include "links/component/statuses.h"

using namespace componenttest;
using namespace kelvox;

namespace {

// The program's calls for a payment: amount to pay (0) or returned (1), then the receipt's end.
void PayInvoice(const char* returned, const char* amount, const char* number) {
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Type;PLU_id;Price;Name");
    for (const char* value : {"14", returned, amount, number}) ECR_DataAdd(value);
}

void EndReceipt() {
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Type");
    ECR_DataAdd("3");
}

}  // namespace

TEST_F(ComponentApi, TheInvoiceIsSoldOnceAndTheReturnedAmountGoesBack) {
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    PayInvoice("0", "25.5", "2024001");
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EndReceipt();
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Connect(0|0|330|SK|1.01F|.)", "OpenReceipt(registration|ecrdll)",
                                                 "SendCommand(INV|2024001\t25.5)", "SendCommand(PV|)", "CloseDocument()",
                                                 "Disconnect()"}));
    const std::string journal = JournalText();
    EXPECT_NE(journal.find("INVOICE 2024001"), std::string::npos) << journal;
    EXPECT_NE(journal.find("25.50"), std::string::npos) << journal;
    EXPECT_EQ(ecr.device().CountersNow().day.invoiceAmount, 2550);

    // A credit note: the amount goes back to the customer.
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    PayInvoice("1", "20", "2024002");
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EndReceipt();
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    EXPECT_TRUE(InOrder(Calls(), {"SendCommand(RIN|2024002\t20)", "SendCommand(PV|)", "CloseDocument()"}));
    EXPECT_EQ(ecr.device().CountersNow().day.invoiceAmount, 550);
}

TEST_F(ComponentApi, EachRecordTypeBecomesItsSaleCommand) {
    ecr.device().PutRecord("PLU", 12, {{"plu_name", "Rožok"}, {"plu_price", "0.10"}});
    struct Case {
        const char* heads;
        std::vector<const char*> values;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {"Type;PLU_id;Price;Number", {"1", "12", "1.50", "2"}, {"SendCommand(DB|12\t1.50\t2)"}},
        {"Type;PLU_id;Ret_pack;Name;Price", {"1", "0", "0", "Chlieb", "1.20"}, {"SendCommand(SI|Chlieb\t1.20)"}},
        {"Type;PLU_id;Ret_pack;Name;Price", {"2", "0", "1", "F\xBE" "a\x9A" "a", "0.15"}, {"SendCommand(RC|Fľaša\t0.15)"}},
        {"Type;PLU_id;TAX_id;Price", {"7", "1", "0", "10"}, {"SendCommand(-%|10)"}},
        {"Type;PLU_id;TAX_id;Number;Unit_id", {"7", "0", "1", "0.05", "1"}, {"SendCommand(ST|)", "SendCommand(+V|0.05)"}},
        {"Type;Name", {"11", "OBJ-7"}, {"SendCommand(RN|OBJ-7)"}},
        {"Type;PLU_id", {"6", "0"}, {"SendCommand(DV|)"}},
        {"Type;Price;DPT_id;TAX_id", {"5", "2", "1", "0"}, {"SendCommand(PV|2\tcheque\tnational)"}},
        {"Type;Price;DPT_id", {"5", "20", "0"}, {"SendCommand(PV|20\tcash)"}},
    };
    ASSERT_EQ(ECR_Action("ONLINE", 2), 1) << ErrorText();
    Calls();
    for (const auto& c : cases) {
        Record(c.heads, c.values);
        EXPECT_EQ(ECR_Send(), 1) << c.commands.back() << ": " << ErrorText();
        std::vector<std::string> calls = Calls();
        calls.erase(std::remove(calls.begin(), calls.end(), "OpenReceipt(registration|ecrdll)"), calls.end());
        EXPECT_EQ(calls, c.commands);
    }

    // Training switches for the next receipt: the open one is closed (and printed, paid), the
    // next opens in training.
    Record("Type;PLU_id", {"13", "1"});
    EXPECT_EQ(ECR_Send(), 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"CloseDocument()"});
    EXPECT_NE(JournalText().find("REFERENCE OBJ-7"), std::string::npos) << JournalText();
    Record("Type", {"3"});   // a payment with nothing sold is refused by the register
    ECR_Send();
    EXPECT_EQ(Calls().front(), "OpenReceipt(training|ecrdll)");

    // A type the sale does not know.
    Record("Type", {"4"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 999);
    EXPECT_EQ(ErrorText(), Cp("999: Nepodporované v Component 330 (Online == 4)"));
}

TEST_F(ComponentApi, RegisterRefusalsOfASaleLineBecomeTheirErrorNumbers) {
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    struct Case {
        int32_t status;
        int32_t result;
        int32_t error;
        const char* text;
    };
    const Case cases[] = {
        {kStatusNoSuchPlu, 0, 403, "403: PLU neexistuje"},
        {kStatusQuantityRange, 0, 307, "307: Množstvo mimo rozsah"},
        {0x50000000, 0, 0x50000000, nullptr},
        {0x24070003, 1, 0, nullptr},   // a warning the register gives with a sold line
    };
    for (const auto& c : cases) {
        ecr.device().SetFault(wire::kSendCommand, c.status);
        PayInvoice("0", "1", "7");
        EXPECT_EQ(ECR_Send(), c.result) << std::hex << c.status;
        EXPECT_EQ(ECR_ErrorCode(), c.error) << std::hex << c.status;
        if (c.text) {
            EXPECT_EQ(ErrorText(), Cp(c.text));
        }
    }
    // The register sells nothing it cannot find.
    Record("Type;PLU_id", {"1", "99"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 403);
}

// The component and its register hold prices and quantities to their own fields: a number they
// cannot hold, or no number at all, is refused and nothing is sold or printed.
TEST_F(ComponentApi, NumbersTheRegisterCannotHoldAreNotSold) {
    ecr.device().PutRecord("PLU", 12, {{"plu_name", "Rozok"}, {"plu_price", "0.10"}});
    struct Case {
        const char* heads;
        std::vector<const char*> values;
    };
    const Case cases[] = {
        {"Type;PLU_id;Ret_pack;Name;Price", {"1", "0", "0", "Chlieb", "99999999999999999999"}},
        {"Type;PLU_id;Ret_pack;Name;Price", {"1", "0", "0", "Chlieb", "nan"}},
        {"Type;PLU_id;Ret_pack;Name;Price", {"1", "0", "0", "Chlieb", "0x10"}},
        {"Type;PLU_id;Ret_pack;Name;Price;TAX_id;Number", {"1", "0", "0", "Chlieb", "1.20", "", "99999999999999"}},
        {"Type;PLU_id;Price;Number", {"1", "12", "", "nan"}},
        {"Type;PLU_id;Price;Name", {"14", "0", "99999999999999999999", "2024001"}},
    };
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    for (const auto& c : cases) {
        Record(c.heads, c.values);
        EXPECT_EQ(ECR_Send(), 0) << c.values.back();
        EXPECT_NE(ECR_ErrorCode(), 0) << c.values.back();
    }
    Record("Type", {"3"});
    ECR_Send();
    ECR_Close();
    const std::string journal = JournalText();
    for (const char* sold : {"Chlieb", "Rozok", "INVOICE"}) EXPECT_EQ(journal.find(sold), std::string::npos) << journal;
}

TEST_F(ComponentApi, ASaleLineWithoutAnOpenReceiptIsNotReportedSold) {
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    // The register refuses the receipt with a status that is no error of its own.
    ecr.device().SetFault(wire::kOpenReceipt, 0x30000005);
    PayInvoice("0", "25.5", "2024001");
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 222);
    for (const auto& call : Calls()) EXPECT_EQ(call.rfind("SendCommand", 0), std::string::npos) << call;
    // With a refusal that is an error, that error stands.
    ecr.device().SetFault(wire::kOpenReceipt, kStatusNoAnswer);
    PayInvoice("0", "25.5", "2024001");
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 10);
    EXPECT_EQ(ecr.device().CountersNow().day.invoiceAmount, 0);
}

TEST_F(ComponentApi, ARecordWithARefusedValueCannotBeSent) {
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    ECR_HeadRemoveAll();
    ECR_HeadAdd("Type;PLU_id;Price;Name");
    ECR_DataAdd("14");
    ECR_DataAdd("0");
    ECR_DataAdd("25.5\t1");   // a tab would add a parameter of its own
    EXPECT_EQ(ECR_ErrorCode(), 397);
    EXPECT_EQ(ErrorText(), Cp("397: Chybné (neplatné) vstupné údaje (25.5\t1)"));
    ECR_DataAdd("2024001");
    EXPECT_EQ(ECR_Send(), 0) << "the number would stand in the price";
    EXPECT_EQ(ECR_ErrorCode(), 397);
    for (const auto& call : Calls()) EXPECT_EQ(call.rfind("SendCommand", 0), std::string::npos) << call;
    // A record made anew goes.
    PayInvoice("0", "25.5", "2024001");
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();

    // Slovak letters are no control characters.
    Record("Type;PLU_id;Ret_pack;Name;Price", {"1", "0", "0", Cp("Šošovica").c_str(), "2"});
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_TRUE(InOrder(Calls(), {"SendCommand(SI|Šošovica\t2)"}));
}

TEST_F(ComponentApi, ACashiersPasswordNeverReachesAnErrorTextOrTheLogs) {
    ASSERT_EQ(ECR_Action("CASHIER", 0), 1) << ErrorText();
    Record("Cashier_id;Name;Password", {"2", "Jana"});
    ECR_DataAdd("12\n34");
    EXPECT_EQ(ECR_ErrorCode(), 397);
    EXPECT_EQ(ErrorText(), Cp("397: Chybné (neplatné) vstupné údaje (Password)"));
    ECR_DataHeadSet("password", "98\t76");
    EXPECT_EQ(ErrorText(), Cp("397: Chybné (neplatné) vstupné údaje (Password)"));
    ECR_ErrorWrite(397);
    Record("Cashier_id;Name;Password", {"2", "Jana", "4321"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(ecr.device().Record("OPERATOR", 2)->at("operator_pswd"), "4321");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string text = testsupport::ReadFile(entry.path());
        for (const char* secret : {"12\n34", "98\t76", "4321"})
            EXPECT_EQ(text.find(secret), std::string::npos) << entry.path() << " holds " << secret;
    }
    for (const auto& call : ecr.device().Calls()) EXPECT_EQ(call.find("4321"), std::string::npos) << call;
}
