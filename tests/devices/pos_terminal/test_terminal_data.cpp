// What the emulated terminal keeps and answers as a register: tables by key, reads in the
// PC's HEAD order and index ranges, clearing jobs, and sales that become receipts and a
// signed journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pos/journal_store.h"
#include "support/temp_dir.h"
#include "terminal_fixture.h"

using namespace pos;
using namespace postest;
using Rows = std::vector<std::vector<std::string>>;

namespace {

struct Engine {
    CPosConfig config;
    RecordingLog log;
    Session session{config, log};
};

// Every value of every packet of a receive exchange, packet by packet.
Rows ReceiveAll(Session& session) {
    Rows packets;
    for (int guard = 0; guard < 50; ++guard) {
        if (session.Receive() != 0) break;
        if (session.state == kStateClosed) break;
        std::vector<std::string> values;
        Bytes payload = session.received;
        while (payload.find_first_of(std::string("\x0A\x0C", 2)) != Bytes::npos)
            values.push_back(TakeField(payload, kValueOpen, kValueClose));
        packets.push_back(values);
    }
    return packets;
}

}  // namespace

TEST(TerminalData, ReadsFollowTheHeadOrderAndTheIndexRanges) {
    TcpTerminal t;
    Rows rows;
    for (int i = 1; i <= 12; ++i) rows.push_back({std::to_string(i), "Tovar " + std::to_string(i), "1.00"});
    rows.push_back({"x", "Bez cisla", "0"});
    t.terminal.SetTable(20, {{"PLU_ID", "NAME", "PRICE"}, rows});
    Engine e;
    t.Configure(e.config);
    e.session.job = 20;
    e.session.head = {"NAME", "PLU_ID", "STOCK"};
    e.session.indexList = {"10", "10", "1", "3"};
    EXPECT_EQ(ReceiveAll(e.session), (Rows{{"Tovar 1", "1", ""}, {"Tovar 2", "2", ""}, {"Tovar 3", "3", ""},
                                          {"Tovar 10", "10", ""}}));
    // Without ranges every record comes, the one without a number included.
    e.session.indexList.clear();
    EXPECT_EQ(ReceiveAll(e.session).size(), 13u);
}

// The terminal builds each record of a read from its table as it goes: a table replaced by a
// shorter one during the read ends the data at the new table's last row, never reading past it.
TEST(TerminalData, ATableShortenedDuringAReadEndsItsData) {
    TcpTerminal t;
    auto table = [](int rows, const std::string& tag) {
        posemu::Table made{{"PLU_ID", "NAME"}, {}};
        for (int i = 1; i <= rows; ++i) made.rows.push_back({std::to_string(i), tag + std::to_string(i)});
        return made;
    };
    t.terminal.SetTable(20, table(8, "old "));
    Engine e;
    t.Configure(e.config);
    e.session.job = 20;
    e.session.head = {"PLU_ID", "NAME"};
    Rows packets;
    for (int guard = 0; guard < 20; ++guard) {
        ASSERT_EQ(e.session.Receive(), 0);
        if (e.session.state == kStateClosed) break;
        Bytes payload = e.session.received;
        std::vector<std::string> values;
        while (!payload.empty()) values.push_back(TakeField(payload, kValueOpen, kValueClose));
        packets.push_back(values);
        if (packets.size() == 3) t.terminal.SetTable(20, table(4, "new "));
    }
    // Three old rows, then the fourth (old when it was built before the table changed), and
    // no fifth: the new table has four.
    ASSERT_EQ(packets.size(), 4u);
    for (size_t i = 0; i < packets.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        EXPECT_EQ(packets[i].at(0), number) << i;
        EXPECT_TRUE(packets[i].at(1) == "old " + number || (i == 3 && packets[i].at(1) == "new 4")) << i;
    }
}

TEST(TerminalData, AWriteUpdatesTheRecordWithItsKey) {
    TcpTerminal t;
    t.terminal.SetTable(20, {{"PLU_ID", "NAME", "PRICE"}, {{"1", "Chlieb", "1.20"}, {"2", "Mlieko", "0.80"}}});
    Engine e;
    t.Configure(e.config);
    e.session.job = 20;
    e.session.head = {"PLU_ID", "PRICE"};
    e.session.toSend = Values({"2", "0.85"});
    ASSERT_EQ(e.session.Send(), 0);
    e.session.toSend = Values({"3", "2.10"});
    ASSERT_EQ(e.session.Send(), 0);
    e.session.Close();
    EXPECT_EQ(t.terminal.GetTable(20).rows, (Rows{{"1", "Chlieb", "1.20"}, {"2", "Mlieko", "0.85"}, {"3", "", "2.10"}}));
}

TEST(TerminalData, AJobAloneClearsItsTable) {
    TcpTerminal t;
    t.terminal.SetTable(20, {{"PLU_ID"}, {{"1"}, {"2"}}});
    t.terminal.SetTable(31, {{"P_CASH"}, {{"12.50"}}});
    Engine e;
    t.Configure(e.config);
    e.config.jobOnly = true;
    e.session.job = 20;
    ASSERT_EQ(e.session.Receive(), 0);
    EXPECT_TRUE(t.terminal.GetTable(20).rows.empty());
    EXPECT_EQ(t.terminal.GetTable(31).rows.size(), 1u);
    e.session.Close();
    e.session.job = 31;
    ASSERT_EQ(e.session.Receive(), 0);
    EXPECT_TRUE(t.terminal.GetTable(31).rows.empty());
}

TEST(TerminalData, ASaleBecomesAReceiptAndASignedJournalPacket) {
    testsupport::TempDir dir;
    posemu::TerminalOptions options;
    options.stateDir = dir.path().string();
    options.address.posNumber = "3";
    posemu::Sale sale;
    sale.items = {{"1001", "2", "1.20", "Ro\x9Eok", 1, 2}, {"7", "0.5", "3.99", "Syr", 2, 1}};
    sale.card = true;
    sale.cardNumber = "************1111";
    sale.authorisation = "A1B2C3";
    sale.stamp = "15032024101500";
    {
        posemu::PosTerminal terminal(options);
        EXPECT_EQ(terminal.Sell(sale), 1);
        const Rows receipts = terminal.GetTable(posemu::kJobReceipts).rows;
        ASSERT_EQ(receipts.size(), 1u);
        EXPECT_EQ(receipts[0], (std::vector<std::string>{
                                   "0;15032024101500;3;1",
                                   "10;4.40;0;0.00;0;0.00;0;0.00;0.00",
                                   "21;1001;2.000;1.20;2.40;0;1;2;0.00;Ro\x9Eok",
                                   "21;7;0.500;3.99;2.00;0;2;1;0.00;Syr",
                                   "50;1;20.00;2.40;2.00",
                                   "50;2;10.00;2.00;1.82",
                                   "72;4.40;1;EUR;1;1;************1111;A1B2C3;1",
                               }));
        const Rows journal = terminal.GetTable(posemu::kJobJournal).rows;
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(journal[0], (std::vector<std::string>{"9;15032024101500;3;1", "00000003;1", "Doklad 1",
                                                        "Ro\x9Eok 2.000 x 1.20 2.40", "Syr 0.500 x 3.99 2.00",
                                                        "Spolu 4.40", "Karta ************1111 A1B2C3"}));
        // Both packets open with an identification the terminal link accepts for its files.
        EXPECT_EQ(JournalIdFor61(receipts[0][0], false), "(3)_20240315");
        EXPECT_EQ(JournalIdFor62(journal[0][0], journal[0][1], false), "(3)_00000003_1");
    }
    // The numbering goes on after a restart.
    posemu::PosTerminal reloaded(options);
    sale.card = false;
    EXPECT_EQ(reloaded.Sell(sale), 2);
    EXPECT_EQ(reloaded.GetTable(posemu::kJobReceipts).rows.size(), 2u);
    EXPECT_EQ(reloaded.GetTable(posemu::kJobReceipts).rows[1].back(), "71;4.40;1;EUR;1;1;;;1");
    EXPECT_EQ(testsupport::ReadFile(dir / "counters.txt"), "receipt=2\n");
}

TEST(TerminalData, ReceiptsAndJournalTravelAsOnePacketPerReceipt) {
    TcpTerminal t;
    posemu::Sale sale;
    sale.items = {{"5", "1", "2.00", "Pivo", 1, 1}};
    sale.stamp = "15032024101500";
    t.terminal.Sell(sale);
    t.terminal.Sell(sale);
    Engine e;
    t.Configure(e.config);
    e.session.job = posemu::kJobReceipts;
    const Rows receipts = ReceiveAll(e.session);
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts[1].front(), "0;15032024101500;1;2");
    EXPECT_EQ(receipts[1].back(), "71;2.00;1;EUR;1;1;;;1");
    e.session.job = posemu::kJobJournal;
    const Rows journal = ReceiveAll(e.session);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].size(), 6u);
}
