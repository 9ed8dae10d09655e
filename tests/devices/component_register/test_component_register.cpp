// The emulated component-family register: its receipts, reports, counters and state folder,
// called as the line would call it, and the program emu-component-register on a pty.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/component_register/component_register.h"
#include "links/component/comm_lib.h"
#include "links/component/statuses.h"
#include "links/component/wire.h"
#include "platform/serial_port.h"
#include "support/temp_dir.h"

using namespace emu::component;
using namespace kelvox;

namespace {

struct Reply {
    int32_t hresult = 0, status = 0;
    std::string text, text2;
};

// One call as the component makes it; `texts` and `numbers` in the method's request order.
Reply Call(ComponentRegister& ecr, uint8_t method, std::vector<std::string> texts = {}, std::vector<int32_t> numbers = {}) {
    wire::Writer w;
    switch (method) {
        case wire::kConnect: w.i32(0).i32(0).i32(numbers.at(0)).text("SK").text("1.01F").text(texts.empty() ? "." : texts[0]); break;
        case wire::kDeleteRecords:
        case wire::kAddRange: w.text(texts.at(0)).text(texts.at(1)).i32(numbers.empty() ? 0 : numbers[0]); break;
        default:
            for (const auto& t : texts) w.text(t);
    }
    const std::vector<uint8_t> answer = ecr.Handle(method, w.take());
    wire::Reader r(answer);
    Reply reply;
    r.i32(reply.hresult);
    r.i32(reply.status);
    r.text(reply.text);
    r.text(reply.text2);
    return reply;
}

// A receipt of sale commands; closing its document prints it (a paid one) or voids it.
void Sell(ComponentRegister& ecr, const std::vector<std::pair<std::string, std::string>>& commands,
          const char* mode = "registration", bool close = true) {
    ASSERT_EQ(Call(ecr, wire::kOpenReceipt, {mode, "ecrdll"}).status, 0);
    for (const auto& [code, parameters] : commands)
        ASSERT_EQ(Call(ecr, wire::kSendCommand, {code, parameters}).status, 0) << code << " " << parameters;
    if (close) {
        ASSERT_EQ(Call(ecr, wire::kCloseDocument).status, 0);
    }
}

std::string JournalText(const ComponentRegister& ecr) {
    std::string text;
    for (const auto& line : ecr.Journal()) text += line + "\n";
    return text;
}

class ComponentRegisterDevice : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ComponentRegister ecr{ComponentRegisterOptions{dir / "state", 330, 5}};
    void SetUp() override { ASSERT_EQ(Call(ecr, wire::kConnect, {}, {330}).status, 0); }
};

}  // namespace

TEST_F(ComponentRegisterDevice, ASaleWithRefundDiscountAndChangeIsPrintedCountedAndJournalled) {
    ecr.PutRecord("PLU", 12, {{"plu_name", "Rožok"}, {"plu_price", "0.10"}, {"plu_taxrate", "2"}});
    Sell(ecr, {{"DB", "12\t\t10"},                // ten rolls at the PLU's price, 10 %
               {"SI", "Chlieb\t1.20\t1\t2\t*\t1.5"},  // 3 x 1.20 at 20 %
               {"-%", "10"},                      // 10 % off the bread
               {"RI", "Fľaša\t0.15"},             // a returned bottle
               {"PV", "5\tcash"}});
    EXPECT_FALSE(ecr.ReceiptOpen());
    // 1.00 + 3.60 - 0.36 - 0.15 = 4.09; 5.00 paid, 0.91 back.
    const Counters c = ecr.CountersNow();
    EXPECT_EQ(c.day.gross, 409);
    EXPECT_EQ(c.day.receipts, 1);
    EXPECT_EQ(c.day.cashAmount, 409);
    EXPECT_EQ(c.day.discountAmount, -36);
    EXPECT_EQ(c.day.refundAmount, -15);
    EXPECT_EQ(c.drawer.cash, 409);
    EXPECT_EQ(c.grandTotal, 460);
    EXPECT_EQ(c.negativeTotal, -15);
    EXPECT_EQ(c.day.grossByTax[2], 100);
    EXPECT_EQ(c.day.taxByTax[2], 9);   // 1.00 at 10 %
    const std::string journal = JournalText(ecr);
    EXPECT_NE(journal.find("RECEIPT 1\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find("CHANGE"), std::string::npos) << journal;
    EXPECT_NE(journal.find("REGISTER 5"), std::string::npos) << journal;
    const auto translog = ecr.Translog();
    ASSERT_FALSE(translog.empty());
    EXPECT_EQ(translog.front(), "<document document_type=\"sale_registration\">");
    EXPECT_NE(translog[1].find("plu_name=\"Rožok\""), std::string::npos);
    EXPECT_NE(translog[1].find("tax_identifier=\"B\""), std::string::npos);
    EXPECT_EQ(translog.back(), "</document>");
    EXPECT_EQ(ecr.Record("PLU", 12)->at("plu_quantity"), "10.000");
    EXPECT_EQ(ecr.Record("PLU", 12)->at("plu_amount"), "1.00");
}

TEST_F(ComponentRegisterDevice, ReceiptRefusalsLeaveTheReceiptAsItWas) {
    ASSERT_EQ(Call(ecr, wire::kOpenReceipt, {"registration", "ecrdll"}).status, 0);
    struct Case {
        const char* code;
        const char* parameters;
        int32_t status;
    };
    const Case cases[] = {
        {"DB", "99", kStatusNoSuchPlu},
        {"SI", "Chlieb\t-1", kStatusPriceRange},
        {"SI", "Chlieb\t1\t1\t0", kStatusQuantityRange},
        {"SI", "Chlieb\t1\t1\t2\t/\t0", kStatusQuantityRange},
        {"SI", "Chlieb\t1\tX", kStatusBadValue},
        {"PV", "", kStatusPaidRange},   // nothing sold yet
        {"ZZ", "", kStatusUnknownCommand},
        {"INV", "2024001\t0", kStatusPriceRange},
    };
    for (const auto& c : cases) EXPECT_EQ(Call(ecr, wire::kSendCommand, {c.code, c.parameters}).status, c.status) << c.code;
    ASSERT_EQ(Call(ecr, wire::kSendCommand, {"INV", "2024001\t25.50"}).status, 0);
    EXPECT_EQ(Call(ecr, wire::kSendCommand, {"PV", "30\tcredit"}).status, kStatusPaidRange) << "a card gives no change";
    EXPECT_EQ(Call(ecr, wire::kSendCommand, {"PV", "1\tgold"}).status, kStatusPaymentType);
    EXPECT_EQ(Call(ecr, wire::kSendCommand, {"PV", "1\tcash\tmars"}).status, kStatusCurrency);
    EXPECT_EQ(Call(ecr, wire::kOpenTable, {"PLU"}).status, kStatusReceiptOpen) << "one thing at a time";
    EXPECT_EQ(Call(ecr, wire::kSendCommand, {"PV", "20\tcheque"}).status, 0);
    EXPECT_TRUE(ecr.ReceiptOpen()) << "5.50 still due";
    EXPECT_EQ(Call(ecr, wire::kSendCommand, {"PV", ""}).status, 0);
    EXPECT_EQ(Call(ecr, wire::kSendCommand, {"SI", "Late\t1"}).status, kStatusReceiptOpen) << "paid: nothing more is sold";
    EXPECT_EQ(Call(ecr, wire::kSendCommand, {"PV", "1"}).status, kStatusPaidRange);
    EXPECT_TRUE(ecr.ReceiptOpen()) << "printed when its document is closed";
    EXPECT_EQ(Call(ecr, wire::kCloseDocument).status, 0);
    EXPECT_FALSE(ecr.ReceiptOpen());
    EXPECT_EQ(ecr.CountersNow().day.invoiceAmount, 2550);
    EXPECT_EQ(ecr.CountersNow().day.checkAmount, 2000);
    EXPECT_EQ(Call(ecr, wire::kSendCommand, {"PV", ""}).status, kStatusNoReceipt);
}

TEST_F(ComponentRegisterDevice, VoidedAndTrainingReceiptsAreJournalledButNotSold) {
    Sell(ecr, {{"SI", "Káva\t4.50"}, {"PV", ""}}, "training");
    Sell(ecr, {{"SI", "Čaj\t2.10"}, {"DV", ""}, {"SI", "Čaj\t2.00"}}, "registration", false);
    EXPECT_EQ(Call(ecr, wire::kCloseDocument).status, 0) << "an unpaid receipt closed is voided";
    Sell(ecr, {});   // an empty receipt leaves nothing behind
    Sell(ecr, {{"INV", "2024002\t9.99"}, {"VR", ""}});
    const Counters c = ecr.CountersNow();
    EXPECT_EQ(c.day.receipts, 0);
    EXPECT_EQ(c.day.gross, 0);
    EXPECT_EQ(c.day.voidedCount, 2);
    EXPECT_EQ(c.receiptNumber, 3);
    const std::string journal = JournalText(ecr);
    EXPECT_NE(journal.find("TRAINING RECEIPT 1"), std::string::npos);
    EXPECT_NE(journal.find("VOIDED RECEIPT 2"), std::string::npos);
    EXPECT_NE(journal.find("VOID Čaj"), std::string::npos);
    int voids = 0;
    for (const auto& element : ecr.Translog()) voids += element == "<receiptvoid/>";
    EXPECT_EQ(voids, 2);
    // A duplicate of the last receipt, asked for in an empty receipt.
    Sell(ecr, {{"PD", ""}}, "registration", false);
    EXPECT_NE(JournalText(ecr).find("DUPLICATE\nVOIDED RECEIPT 3"), std::string::npos);
}

TEST_F(ComponentRegisterDevice, ZReportsClearWhatTheyReportAndXReportsOnlyPrint) {
    Sell(ecr, {{"INV", "1\t10"}, {"PV", ""}});
    ASSERT_EQ(Call(ecr, wire::kExecuteMakeReport, {"FINREPORT", "day\tX_Report\tMode_R\tprint", "", ""}).status, 0);
    EXPECT_EQ(ecr.CountersNow().day.gross, 1000);
    ASSERT_EQ(Call(ecr, wire::kExecuteMakeReport, {"DRAWER", "day\tZ_Report\tMode_R\tno_print", "", ""}).status, 0);
    EXPECT_EQ(ecr.CountersNow().drawer.cash, 0);
    ASSERT_EQ(Call(ecr, wire::kExecuteMakeReport, {"FINREPORT", "day\tZ_Report\tMode_R\tprint", "", ""}).status, 0);
    const Counters c = ecr.CountersNow();
    EXPECT_EQ(c.day.gross, 0);
    EXPECT_EQ(c.month.gross, 1000);
    EXPECT_EQ(c.dailyReports, 1);
    EXPECT_EQ(c.grandTotal, 1000);
    EXPECT_EQ(ecr.Record("FM_REPORT", 1)->at("fm_rp_gross"), "10.00");
    EXPECT_EQ(ecr.Reports(), (std::vector<std::string>{"X_Report FINREPORT day print", "Z_Report DRAWER day no_print",
                                                       "Z_Report FINREPORT day print"}));
    for (const char* bad : {"week\tZ_Report\tMode_R\tprint", "day\tY_Report\tMode_R\tprint", "day\tZ_Report",
                            "day\tZ_Report\tMode_X\tprint"})
        EXPECT_EQ(Call(ecr, wire::kExecuteMakeReport, {"FINREPORT", bad, "", ""}).status, kStatusBadValue) << bad;
    EXPECT_EQ(Call(ecr, wire::kExecuteMakeReport, {"SHOP", "day\tZ_Report\tMode_R\tprint", "", ""}).status, kStatusBadValue);
    EXPECT_EQ(Call(ecr, wire::kQuery, {"fiscalinfo\\reportnum"}).text, "1");
    EXPECT_EQ(Call(ecr, wire::kQuery, {"fiscalinfo\\gethead"}).text, "reportnum\treceiptnum\tserialnum");
    EXPECT_EQ(Call(ecr, wire::kQuery, {"fiscalinfo\\colour"}).status, kStatusNoSuchItem);
    EXPECT_EQ(Call(ecr, wire::kQuery, {"TAXGROUP\\gethead"}).text, "taxgroup_rate\ttaxgroup_type");
}

TEST_F(ComponentRegisterDevice, ReportTablesAndTheClockAnswerFromTheRegister) {
    Sell(ecr, {{"SI", "Chlieb\t1.20\t1"}, {"RI", "Fľaša\t0.20"}, {"PV", ""}});
    ASSERT_EQ(Call(ecr, wire::kOpenTable, {"FINREPORT_DAY"}).status, kOpenReadOnly);
    ASSERT_EQ(Call(ecr, wire::kSelectFields, {"finrep_totalgross\tfinrep_gt3\tfinrep_vatrate1\tfinrep_unknown"}).status, 0);
    const Reply day = Call(ecr, wire::kGetFirstValue);
    EXPECT_EQ(day.text, "1");
    EXPECT_EQ(day.text2, "1.00\t-0.20\t20.00\t0");
    EXPECT_EQ(Call(ecr, wire::kGetNextValue).status, kStatusNoMoreData);
    EXPECT_EQ(Call(ecr, wire::kSetValue, {"1", "5"}).status, kStatusReadOnly);

    ASSERT_EQ(Call(ecr, wire::kOpenTable, {"DATETIME"}).status, kOpenReadWrite);
    ASSERT_EQ(Call(ecr, wire::kSelectFields, {"date\ttime"}).status, 0);
    ASSERT_EQ(Call(ecr, wire::kSetValue, {"1", "24122030\t1845"}).status, 0);
    EXPECT_EQ(Call(ecr, wire::kGetFirstValue).text2, "24122030\t1845");
    for (const char* bad : {"32122030\t1845", "24122030\t2400", "24122030\t1860", "2412203\t1845"})
        EXPECT_EQ(Call(ecr, wire::kSetValue, {"1", bad}).status, kStatusBadValue) << bad;
}

TEST_F(ComponentRegisterDevice, TablesCheckTheirValuesAndKeepThemAcrossARestart) {
    ASSERT_EQ(Call(ecr, wire::kOpenTable, {"OPERATOR"}).status, kOpenReadWrite);
    ASSERT_EQ(Call(ecr, wire::kSelectFields, {"operator_name\toperator_pswd"}).status, 0);
    ASSERT_EQ(Call(ecr, wire::kSetValue, {"2", "Jana\t4321"}).status, 0);
    EXPECT_EQ(Call(ecr, wire::kSetValue, {"2", "Jana\tsecret"}).status, kStatusBadValue);
    EXPECT_EQ(Call(ecr, wire::kSetValue, {"100", "Eva\t1"}).status, kStatusBadValue);
    for (const auto& call : ecr.Calls()) EXPECT_EQ(call.find("4321"), std::string::npos) << call;
    ASSERT_EQ(Call(ecr, wire::kOpenTable, {"TAXGROUP"}).status, kOpenReadWrite);
    ASSERT_EQ(Call(ecr, wire::kSelectFields, {"taxgroup_type"}).status, 0);
    EXPECT_EQ(Call(ecr, wire::kSetValue, {"1", "SALES"}).status, kStatusBadValue);
    ASSERT_EQ(Call(ecr, wire::kOpenTable, {"PLU"}).status, kOpenReadWrite);
    ASSERT_EQ(Call(ecr, wire::kSelectFields, {"plu_name"}).status, 0);
    EXPECT_EQ(Call(ecr, wire::kSetValue, {"1", std::string(25, 'x')}).status, kStatusBadValue) << "longer than the model prints";
    ASSERT_EQ(Call(ecr, wire::kSetValue, {"1", "Tab\\back\tslash"}).status, kStatusBadValue) << "one value too many";
    ASSERT_EQ(Call(ecr, wire::kSetValue, {"1", "Back\\slash"}).status, 0);
    Sell(ecr, {{"INV", "7\t1"}, {"PV", ""}});

    ComponentRegister again(ComponentRegisterOptions{dir / "state", 330, 5});
    EXPECT_EQ(again.Record("OPERATOR", 2)->at("operator_pswd"), "4321");
    EXPECT_EQ(again.Record("PLU", 1)->at("plu_name"), "Back\\slash");
    EXPECT_EQ(again.CountersNow().day.invoiceAmount, 100);
    EXPECT_EQ(again.Journal(), ecr.Journal());
    EXPECT_EQ(again.Translog(), ecr.Translog());
    EXPECT_EQ(Call(again, wire::kConnect, {}, {362}).status, kStatusOtherModel);
}

TEST(ComponentRegisterProgram, ServesOnThePtyItPrintsAndRefusesBadOptions) {
    const std::string program = MORVANE_BIN_DIR "/emu-component-register";
    for (const char* bad : {" --pty --baud 7", " --pty --answer Nothing:1", " --pty --answer Connect", " --pty --model", ""}) {
        const std::string command = program + bad + " >/dev/null 2>&1";
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2) << bad;
    }
    testsupport::TempDir dir;
    const std::string state = (dir / "state").string();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(program.c_str(), program.c_str(), "--pty", "--state", state.c_str(), "--answer", "Connect:0x42000005:0:1",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::FILE* lines = fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, lines), nullptr);
    std::string path = line;
    while (!path.empty() && path.back() == '\n') path.pop_back();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;

    platform::SerialPort port;
    ASSERT_TRUE(port.Open(path, {}));
    auto ask = [&](uint16_t seq) {
        wire::Frame request;
        request.seq = seq;
        request.method = wire::kConnect;
        request.payload = wire::Writer().i32(0).i32(0).i32(330).text("SK").text("1.01F").text(".").take();
        port.Write(wire::Encode(request), 1000);
        wire::Decoder decoder;
        uint8_t buffer[512];
        for (int i = 0; i < 100; ++i) {
            const int n = port.Read(buffer, 50);
            if (n > 0) decoder.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
            if (auto frame = decoder.Next()) {
                wire::Reader r(frame->payload);
                int32_t hr = 0, status = -1;
                r.i32(hr);
                r.i32(status);
                return status;
            }
        }
        return -1;
    };
    EXPECT_EQ(ask(1), kStatusNoAnswer) << "the chosen answer, once";
    EXPECT_EQ(ask(2), 0);
    port.Close();
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    std::fclose(lines);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a stopped register ends cleanly";
    EXPECT_TRUE(std::filesystem::exists(dir / "state" / "tables" / "TAXGROUP.txt"));
}
