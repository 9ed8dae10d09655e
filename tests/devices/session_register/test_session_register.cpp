// The emulated second-family register: its session rules, table transfers, journal blocks and
// state folder, driven through its call interface, and its program over a pseudo-terminal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "devices/session_register/session_register.h"
#include "devices/session_register/values.h"
#include "links/quintrel/quintrel.h"
#include "support/temp_dir.h"

using namespace emu::session;
using quintrel::CallResult;
using quintrel::FieldSpec;

namespace {

// Calls the emulated register's methods directly, without a serial line, and checks its answers
// down to single bytes; the last test instead runs the program and reaches it through the link
// library. A table transfer needs its steps in order: log in, open the table, set the field list,
// start the transfer, then put or read records. Each test makes its own register, and kNumber is
// the address that the in-process calls use. The helpers fill the fixed-size arguments and take
// read messages apart.
constexpr uint32_t kNumber = 3;

// Pads with zeros and cuts after 20 bytes, so a text of 20 characters or more leaves no
// terminator.
std::array<uint8_t, 20> Text20(const char* text) {
    std::array<uint8_t, 20> f{};
    std::memcpy(f.data(), text, std::min<size_t>(20, std::strlen(text)));
    return f;
}

CallResult LogIn(SessionRegister& reg, const char* protocol = kPlainProtocol) {
    auto p = Text20(protocol), n = Text20("ECR0");
    return reg.Login(kNumber, p, n);
}

CallResult Open(SessionRegister& reg, uint16_t table) {
    std::array<uint8_t, 20> a{};
    std::array<uint8_t, 10> b{};
    return reg.OpenTable(kNumber, table, a, b);
}

// The result of ReadItem is dereferenced unchecked, so the bytes must start with a complete item.
quintrel::Item ItemOf(const std::vector<uint8_t>& bytes) { return *quintrel::ReadItem(bytes, 0); }

// The records of a read message: end mark and the values of each.
struct ReadBack {
    int32_t count = 0;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> records;
};

// After a 6-byte message header the records follow at equal distances, the record length standing
// at offset 2. A record has 6 bytes of its own before the values, the last two being its mark.
// With one 4-byte field the length is 10, so the records start at 6, 16, 26 and 36, and the third
// one's mark is at 30.
ReadBack Read(SessionRegister& reg, bool first) {
    ReadBack back;
    std::array<uint32_t, 4> block{};
    std::vector<uint8_t> message;
    EXPECT_EQ(reg.ReadRecords(kNumber, first, back.count, block, message).deviceCode, 0);
    uint16_t recordLength = static_cast<uint16_t>(ReadUnsigned(std::span<const uint8_t>(message).subspan(2, 2)));
    for (int32_t i = 0; i < back.count; ++i) {
        size_t at = 6 + size_t(i) * recordLength;
        uint16_t mark = static_cast<uint16_t>(ReadUnsigned(std::span<const uint8_t>(message).subspan(at + 4, 2)));
        back.records.emplace_back(mark, std::vector<uint8_t>(message.begin() + long(at + 6),
                                                            message.begin() + long(at + recordLength)));
    }
    return back;
}

}  // namespace

TEST(SessionRegister, SessionRulesOfLogIn) {
    SessionRegister reg({kNumber, 9600, {}});
    uint32_t progress = 0;
    CallResult r = reg.Poll(kNumber, progress);
    EXPECT_TRUE(r.noSession);                                       // nothing before a log-in
    EXPECT_EQ(r.deviceCode, kCodeNoConnection);
    // The refused protocol leaves no session behind: the later log-in with the right one gets 0,
    // not kCodeAlreadyConnected.
    EXPECT_EQ(LogIn(reg, "OTHER 1.00").deviceCode, kCodeConnectString);
    auto p = Text20(kPlainProtocol), n = Text20("X");
    EXPECT_TRUE(reg.Login(kNumber + 1, p, n).noSession);             // another register's address
    EXPECT_EQ(LogIn(reg).deviceCode, 0);
    EXPECT_EQ(LogIn(reg).deviceCode, kCodeAlreadyConnected);
    EXPECT_EQ(reg.Logout(kNumber).deviceCode, 0);
    EXPECT_EQ(LogIn(reg, kFiscalProtocol).deviceCode, 0);
    auto calls = reg.Calls();
    ASSERT_FALSE(calls.empty());
    // The call list shows protocol and name without their zero padding, joined by a bar.
    EXPECT_EQ(calls.back().text, std::string(kFiscalProtocol) + "|ECR0");
}

TEST(SessionRegister, FaultCodesAndReplyWordsAnswerTheNextCalls) {
    SessionRegister reg({kNumber, 9600, {}});
    SessionFaults faults;
    // The codes are used up one per log-in, in order, so the third log-in succeeds.
    faults.deviceCodes[quintrel::kOpLogin] = {12301, 5};
    faults.replyWord = 101;
    // The reply word lasts for one call. The log-ins above do not use it up: OpenTable gets 101,
    // and CloseTable is answered normally again.
    faults.replyCalls = 1;
    reg.SetFaults(faults);
    EXPECT_EQ(LogIn(reg).deviceCode, 12301);
    EXPECT_EQ(LogIn(reg).deviceCode, 5);
    EXPECT_EQ(LogIn(reg).deviceCode, 0);
    EXPECT_EQ(Open(reg, 1).reply, 101);
    EXPECT_EQ(reg.CloseTable(kNumber).reply, quintrel::kReplyAccepted);
}

TEST(SessionRegister, TableWriteChecksItsFieldListAndReadHonoursRangesWithEndMarks) {
    SessionRegister reg({kNumber, 9600, {}});
    LogIn(reg);
    ASSERT_EQ(Open(reg, 0).deviceCode, 0);
    // An entry is field, type and length. Each of these lists breaks one rule: field 2 is 20 bytes
    // long, not 19; field 0 has type 5, not 4; and field 31 is not in this table. The table stays
    // open, so the correct list is accepted afterwards.
    EXPECT_EQ(reg.SetWriteFields(kNumber, {{0, 5, 4}, {2, 6, 19}}).deviceCode, kCodeInvalidLength);
    EXPECT_EQ(reg.SetWriteFields(kNumber, {{0, 4, 4}}).deviceCode, kCodeInvalidType);
    EXPECT_EQ(reg.SetWriteFields(kNumber, {{31, 0, 8}}).deviceCode, kCodeInvalidId);
    ASSERT_EQ(reg.SetWriteFields(kNumber, {{0, 5, 4}, {2, 6, 20}}).deviceCode, 0);
    int32_t count = 4;
    std::array<uint32_t, 4> block = {1, 2, 3, 4};
    ASSERT_EQ(reg.StartTransfer(kNumber, count, block).deviceCode, 0);
    for (uint32_t plu : {5u, 70u, 900u, 999999u}) {
        std::vector<uint8_t> m;
        // The whole message is 36 bytes: a 6-byte header and one record of 30, made of 4 + 2 bytes
        // before the values, 4 for the number and 20 for the name.
        PutUnsigned(m, 6 + 30, 2);
        PutUnsigned(m, 30, 2);
        PutUnsigned(m, 2, 2);
        PutUnsigned(m, 1, 4);
        PutUnsigned(m, 0, 2);
        PutUnsigned(m, plu, 4);
        std::string name = "P" + std::to_string(plu);
        name.resize(20, '\0');
        m.insert(m.end(), name.begin(), name.end());
        ASSERT_EQ(reg.PutRecord(kNumber, m).deviceCode, 0) << plu;
    }
    // Reading one field makes the values of a record just the 4-byte number.
    ASSERT_EQ(reg.SetReadFields(kNumber, {0}).deviceCode, 0);
    count = 4;
    ASSERT_EQ(reg.StartTransfer(kNumber, count, block).deviceCode, 0);
    std::vector<uint8_t> conditions;
    auto at_least = NumberItem(kTypeLong, 60), at_most = NumberItem(kTypeLong, 1000);
    // Both conditions must hold: of 5, 70, 900 and 999999, only 70 and 900 lie between 60 and
    // 1000.
    std::vector<quintrel::Condition> range = {{0, quintrel::kCondAtLeast, ItemOf(at_least)},
                                              {0, quintrel::kCondAtMost, ItemOf(at_most)}};
    ASSERT_EQ(reg.RequestRange(kNumber, range).deviceCode, 0);
    ReadBack back = Read(reg, true);
    ASSERT_EQ(back.count, 4);   // always full: two records, then end marks
    EXPECT_EQ(back.records[0], std::make_pair(uint16_t{0}, std::vector<uint8_t>{70, 0, 0, 0}));
    // 900 is 3 * 256 + 132, so the low byte is 0x84 and the next one 3.
    EXPECT_EQ(back.records[1], std::make_pair(uint16_t{0}, std::vector<uint8_t>{0x84, 3, 0, 0}));
    EXPECT_EQ(back.records[2].first, 1);
    EXPECT_EQ(back.records[3].first, 1);
    auto records = reg.Records(0);
    ASSERT_EQ(records.size(), 4u);
    // The range limits what is read, not what is stored: all four records are still there.
    EXPECT_EQ(records[3][2], std::make_pair(std::string("Name"), std::string("P999999")));
}

TEST(SessionRegister, JournalBlocksCountWholeRecordsAndNeverMixJournalIds) {
    Journal journal;
    for (int i = 0; i < 100; ++i) journal.lines.push_back("Line " + std::to_string(i));
    StatusRecord status{};
    // The width of a journal line: 100 lines of 32 bytes make 3200, which is three full blocks of
    // 1024 and one of 128.
    status[0] = 32;
    auto blocks = journal.Blocks(kJournalKindText, false, status, 2);
    ASSERT_EQ(blocks.size(), 4u);                 // 3200 bytes in blocks of 1024
    EXPECT_EQ(blocks[0].completeRecords, 32);
    // completeRecords is a running total, not the count in one block: 32 after the first block,
    // 100 after the last.
    EXPECT_EQ(blocks.back().completeRecords, 100);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blocks[0].data.data()) + 32), "Line 1");

    journal.fiscalReceipts = {{"2012053100123", "HEADER\tSALE\tFISCAL\nTRAILER\n"},
                              {"2012053100123", "HEADER\tSALE\tFISCAL\nTRAILER\n"},
                              {"2012060100124", "HEADER\tREFUND\tFISCAL\nTRAILER\n"}};
    blocks = journal.Blocks(kJournalKindReceipts, true, status, 2);
    ASSERT_EQ(blocks.size(), 2u);
    // This block carries kBlockKindLast although another follows, so the mark does not mean the
    // end of the whole list. The 13 characters of the id come right after it.
    EXPECT_EQ(blocks[0].data[0], kBlockKindLast);
    EXPECT_EQ(std::string(blocks[0].data.begin() + 1, blocks[0].data.begin() + 14), "2012053100123");
    EXPECT_EQ(blocks[0].completeRecords, 2);
    EXPECT_EQ(std::string(blocks[1].data.begin() + 1, blocks[1].data.begin() + 14), "2012060100124");
    // The third receipt has another id and so starts a new block, while the count runs on from 2
    // to 3.
    EXPECT_EQ(blocks[1].completeRecords, 3);
}

TEST(SessionRegister, ReceiptFieldsArePresentOnlyWhereTheStatusStoresThem) {
    StatusRecord all{};
    for (int i = 16; i < kStatusValues; ++i) all[i] = 1;
    StatusRecord noPrice = all;
    // Status value 22 decides whether the price is stored; switching it off shortens the record by
    // the 8 bytes of a double.
    noPrice[22] = 0;
    Receipt receipt = {{"sale", {{"plu", "17"}, {"price", "12.5"}, {"quantity", "2"}}}};
    auto full = EncodeReceipt(receipt, all, 2);
    auto cut = EncodeReceipt(receipt, noPrice, 2);
    EXPECT_EQ(full.size(), cut.size() + 8);
    EXPECT_EQ(full[0], kReceiptStartMark);
    // The length stands low byte first after the start mark and counts the whole receipt,
    // including the mark and itself.
    EXPECT_EQ(full[1] | (full[2] << 8), static_cast<int>(full.size()));
    EXPECT_EQ(full[3], 20);                       // the sale record's kind
    EXPECT_EQ(ReadUnsigned(std::span<const uint8_t>(full).subspan(7, 4)), 17u);
    // The bytes follow a fixed layout, not the order of the list above: the quantity is at 15,
    // ahead of the price at 19. 2 pieces become 2000, and 12.5 becomes 12500.
    EXPECT_EQ(ReadUnsigned(std::span<const uint8_t>(full).subspan(15, 4)), 2000u);   // quantity, 3 decimals
    double price = 0;
    std::memcpy(&price, full.data() + 19, 8);
    EXPECT_EQ(price, 12500.0);                    // thousandths
}

TEST(SessionRegister, StateFolderKeepsEverythingReadable) {
    testsupport::TempDir dir;
    {
        SessionRegister reg({kNumber, 9600, dir.path()});
        ASSERT_TRUE(reg.SetRecord(1, {{"DPT_id", "4"}, {"Name", "Pecivo"}, {"DAmount", "12.5"}}));
        ASSERT_TRUE(reg.SetObjectText(251, "Obchod"));
        reg.SetStatus(22, 0);
        reg.SetReport(0, "GT1", "100.5");
        {
            // JournalData is changed with the register's mutex held; the inner scope releases it
            // before Save runs.
            std::lock_guard lock(reg.Mutex());
            reg.JournalData().lines = {"first line", "second"};
            reg.JournalData().receipts = {{{"head", {{"flags", "1"}, {"number", "7"}}}}};
            reg.JournalData().fiscalLines = {{"2012053100123", "TEXT\tLINE\n"}};
        }
        reg.Save();
    }
    EXPECT_NE(testsupport::ReadFile(dir / "tables/1.txt").find("Name=Pecivo"), std::string::npos);
    EXPECT_NE(testsupport::ReadFile(dir / "objects.txt").find("251 Obchod"), std::string::npos);
    SessionRegister again({kNumber, 9600, dir.path()});
    auto records = again.Records(1);
    ASSERT_EQ(records.size(), 1u);
    // Three fields were set, yet DAmount is at index 5, so a record lists unset fields too, each
    // at its place in the table.
    EXPECT_EQ(records[0][5], std::make_pair(std::string("DAmount"), std::string("12.5")));
    EXPECT_EQ(again.ObjectText(251), "Obchod");
    EXPECT_EQ(again.Report(0, "GT1"), "100.5");
    std::lock_guard lock(again.Mutex());
    EXPECT_EQ(again.JournalData().lines, (std::vector<std::string>{"first line", "second"}));
    ASSERT_EQ(again.JournalData().receipts.size(), 1u);
    EXPECT_EQ(again.JournalData().receipts[0][0].values[1], std::make_pair(std::string("number"), std::string("7")));
    ASSERT_EQ(again.JournalData().fiscalLines.size(), 1u);
    // The tab and the line feed are part of the text and must come back unchanged from a state
    // kept in text files.
    EXPECT_EQ(again.JournalData().fiscalLines[0].text, "TEXT\tLINE\n");
}

TEST(SessionRegister, ProgramServesAPseudoTerminalAndKeepsItsState) {
    testsupport::TempDir dir;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        std::string state = dir.path().string();
        execl(MORVANE_BIN_DIR "/emu-session-register", "emu-session-register", "--pty", "--state", state.c_str(),
              "--number", "5", "--baud", "19200", "--fault", "Logout=12320", nullptr);
        // Reached only if execl fails; it keeps the copied process from running on into the tests.
        _exit(127);
    }
    close(out[1]);
    std::string path;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') path.push_back(c);
    ASSERT_FALSE(path.empty());
    setenv("COM6_DEVICE", path.c_str(), 1);
    ASSERT_EQ(QuintrelOpen(6, 19200), 0);
    char proto[20] = "TZ4180K 4.00 00", name[20] = "ECR0";
    // Starts at -1 so that a 0 afterwards shows the call filled it in. The return value tells
    // whether the exchange worked, and code is the register's own answer, as the log-out below
    // shows with 0 and 12320.
    int32_t code = -1;
    ASSERT_EQ(QuintrelLogin(5, proto, name, &code), 0);
    EXPECT_EQ(code, 0);
    std::vector<uint8_t> item(QUINTREL_MESSAGE_SIZE, 0);
    ASSERT_EQ(QuintrelReadObject(5, 852, item.data(), &code), 0);
    // In an item, byte 0 is the type, byte 2 the length, and the value starts at 4. The text item
    // written next is built the same way: type 6, length 32, then "Head" padded with zeros.
    EXPECT_EQ(ValueToText(item[0], std::span<const uint8_t>(item).subspan(4, item[2])), "19200");
    item = {6, 0, 32, 0, 'H', 'e', 'a', 'd'};
    item.resize(QUINTREL_MESSAGE_SIZE);
    ASSERT_EQ(QuintrelWriteObject(5, 251, item.data(), &code), 0);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(QuintrelLogout(5, &code), 0);
    EXPECT_EQ(code, 12320);   // the fault option answered it
    QuintrelClose();
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Read after waitpid, when the program has written its state and ended. The padding of the
    // 32-byte text does not show up between the name and the file's own format.
    EXPECT_NE(testsupport::ReadFile(dir / "objects.txt").find("251 Head"), std::string::npos);
    close(out[0]);
}
