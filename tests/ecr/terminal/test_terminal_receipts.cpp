// The terminal's receipt records as lines under the terminal family's RECEIPT heads, and the
// identification line of a signed journal packet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecr/terminal/terminal_receipts.h"
#include "ecr/terminal/terminal_frame_tables.h"
#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/default_heads.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"

using namespace ecr;

namespace {

struct ReceiptFixture : ::testing::Test {
    CEcrConnection connection;
    CEcrConfig config{connection};
    CEcrRecord record{config};
    CReceiptLines lines{config};

    ReceiptFixture() {
        config.Set("DECIMAL", ",");
        record.AddHeads(DefaultHeadList(203, kTerminalCatalogueHeads));
        lines.LoadFieldDefs(record);
    }

    std::vector<std::string> TakeAll() {
        std::vector<std::string> out;
        while (!lines.IsEmpty()) out.push_back(lines.TakeLine());
        return out;
    }
};

}  // namespace

using TerminalReceipt = ReceiptFixture;

TEST_F(TerminalReceipt, RecordsBecomeLinesInTheOrderTheyCame) {
    const ReceiptContext context{false, 23};
    const char* records[] = {
        "0;15032024101500;2;17;5;0;0;3;1;2;1",
        "12; 12.50;1;0.20;0;0;1;0;0.01",
        "21;1001;2.000;1.20;2.40;0;1;3;0;Ro\x9Eok 1.5",
        "50;1;20.00;12.00;10.00",
    };
    for (const char* r : records) EXPECT_FALSE(AddReceiptRecord(lines, r, context)) << r;
    EXPECT_TRUE(AddReceiptRecord(lines, "72;12.50;1;EUR;1;1;************1111;A1B2;1", context));
    const std::vector<std::string> expected = {
        // type, ECR type, receipt type, number, start, contract, cash, cashier, customer,
        // reference, sales, (taxes), payments, voids, void value, add-ons, value, discounts,
        // value, rounding
        "0;23;0;17;15032024101500;1;2;5;0;0;3;;2;1;0,20;1;0;0;0;0,01;",
        // sale type, PLU, quantity, unit price, price, pack, (tax), department, name, discount
        "1;2;1001;2,000;1,20;2,40;0;;3;Ro\x9Eok 1.5;0;",
        // (tax id), tax completed from brutto and netto, netto, brutto, rate
        "2;;2,00;10,00;12,00;20,00;",
        // pay type, value, currency, its name, rates, card number as sent, authorisation
        "3;2;12,50;1;EUR;1;1;************1111;A1B2;",
        "9;1;",
    };
    EXPECT_EQ(TakeAll(), expected);
}

TEST_F(TerminalReceipt, CodesByRangeFiscalHeadsAndMissingItems) {
    struct Case { const char* record; bool fiscal; const char* line; };
    const Case cases[] = {
        // With FISCAL the head test takes the code modulo 100; the receipt type keeps it whole.
        {"105;15032024101500;2;17;;;;;;;;D1;S2;R3", true, "0;23;126;17;15032024101500;;2;;;;;;;;;;;;;;"},
        {"105;15032024101500;2;17", false, nullptr},
        {"205;15032024101500;2;17", true, "0;23;27;17;15032024101500;;2;;;;;;;;;;;;;;"},
        {"7;x", false, "0;23;1007;;x;;;;;;;;;;;;;;;;"},
        {"150;1;2;3;4", true, nullptr},   // neither a head (50) nor a tax line (150)
        {"21;5", false, "1;2;5;;;;;;;;;"},
        {"20;5", false, "1;0;5;;;;;;;;;"},
        {"22;5", false, "1;9;5;;;;;;;;;"},
        {"71;3.00", false, "3;1;3,00;;;;;;;"},
        {"70;3.00;1;EUR;1;1;;;0", false, "3;0;3,00;1;EUR;1;1;;;"},
        {"40;a;b", false, nullptr},
        {"x21;5", false, nullptr},
        {"", false, nullptr},
        {" 21;6", false, "1;2;6;;;;;;;;;"},
    };
    for (const auto& c : cases) {
        lines.Clear();
        const ReceiptContext context{c.fiscal, 23};
        EXPECT_FALSE(AddReceiptRecord(lines, c.record, context)) << c.record;
        const std::vector<std::string> got = TakeAll();
        if (!c.line) {
            EXPECT_TRUE(got.empty()) << c.record;
        } else {
            EXPECT_EQ(got, std::vector<std::string>{c.line}) << c.record;
        }
    }
}

TEST_F(TerminalReceipt, HeadTotalsCompleteTheCurrentHeadOnly) {
    const ReceiptContext context{false, 23};
    // Without a head line the totals have nowhere to go.
    EXPECT_FALSE(AddReceiptRecord(lines, "15;9.99", context));
    EXPECT_TRUE(TakeAll().empty());
    AddReceiptRecord(lines, "0;15032024101500;1;2", context);
    AddReceiptRecord(lines, "21;1", context);
    AddReceiptRecord(lines, "19;9.99;4", context);
    const auto got = TakeAll();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "0;23;0;2;15032024101500;;1;;;;;;;4;;;;;;;");
}

TEST(TerminalJournal, HeadLineOfASignedPacket) {
    struct Case { const char* line; bool fiscal; bool head; };
    const Case cases[] = {
        {"9;15032024101500;12;7", false, true},
        {"9;15032024101500;12;7   ", false, true},
        {"9;15032024101500;-12;-7", false, true},
        {"108;15032024101500;1;2", true, true},
        {"8;15032024101500;1;2", true, true},
        {"209;15032024101500;1;2", true, true},
        {"108;15032024101500;1;2", false, false},
        {"8;15032024101500;1;2", false, false},
        {"09;15032024101500;1;2", true, false},
        {" 9;15032024101500;1;2", false, false},
        {"9;1503202410150;1;2", false, false},
        {"9;15032024101500;1", false, false},
        {"9;15032024101500;1;2;3", false, false},
        {"9;15032024101500;;2", false, false},
        {"9;15032024101500;1;-", false, false},
        {"9;150320241015x0;1;2", false, false},
        {"Chlieb 1.20", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsJournalHeadLine(c.line, c.fiscal), c.head) << c.line << " " << c.fiscal;
}
