// The online sale as the invoicing program runs it, through the exports of libecr over a
// pseudo-terminal to the emulated register, which prints the receipt into its journal.
#include <cstring>

#include "platform/codepage.h"
#include "serial_fixture.h"

namespace {

using namespace serialtest;

// Drops the read jobs and keeps the writes in the order the register saw them, so a test can index
// and count sent lines without caring how many questions the library asked in between.
std::vector<emu::JobRecord> Writes(const std::vector<emu::JobRecord>& jobs) {
    std::vector<emu::JobRecord> writes;
    for (const auto& j : jobs)
        if (j.write) writes.push_back(j);
    return writes;
}

// Adds nothing to the fixture; it only gives these tests their own suite name. Each test still has
// to start a register and configure the library itself before the first action.
class OnlineSale : public SerialRegisterTest {};

// Follows a receipt of two lines, a payment (type 14) and the end (type 3), through three views:
// the bytes of the job, the greeting that came before it and the printed journal. The first send
// succeeds without any write, so its return value says only that the line was accepted, not that
// the register has it.
TEST_F(OnlineSale, FiscalModeSendsThePaymentAndTheEndAsOneReceipt) {
    StartRegister(5, kFiscalModel);
    Configure(kFiscalSettings);
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();

    // The price has a decimal comma and a single decimal digit on purpose: "25,5" must become 2550
    // cents on the wire and 25.50 in the journal.
    Record("Type;PLU_id;Price;Name", {"14", "0", "25,5", "2024001"});
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_TRUE(Writes(Jobs()).empty()) << "in online-receipt mode the payment waits for the end";

    Record("Type", {"3"});
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(ECR_Close(), 1) << ErrorText();

    const auto writes = Writes(Jobs());
    // The job list is read only after the close, so a single entry here also shows that closing
    // sends nothing more once the end line has flushed the receipt.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].code, 81);
    EXPECT_EQ(writes[0].first, 0u);
    EXPECT_EQ(writes[0].count, 2u);
    ASSERT_EQ(writes[0].data.size(), 56u);
    std::vector<uint8_t> payment(28, 0), end(28, 0);
    // Start of the payment line: PLU 0 in one byte, the price in four bytes with the lowest first
    // (0xF6 + 0x09 * 256 = 246 + 2304 = 2550), then the name. The bytes after it stay zero up to
    // the type in byte 27.
    const uint8_t head[] = {0x00, 0xF6, 0x09, 0x00, 0x00, '2', '0', '2', '4', '0', '0', '1'};
    std::memcpy(payment.data(), head, sizeof head);
    payment[27] = 14;
    end[27] = 3;
    // Each line takes 28 bytes, so the 56 bytes split evenly: the payment in the first half and
    // the end, all zeros but its type, in the second.
    EXPECT_EQ(std::vector<uint8_t>(writes[0].data.begin(), writes[0].data.begin() + 28), payment);
    EXPECT_EQ(std::vector<uint8_t>(writes[0].data.begin() + 28, writes[0].data.end()), end);

    // The payment that was held back must not have caused a greeting of its own, so the count is
    // taken over both sends and the close.
    const auto greetings = register_->Greetings();
    ASSERT_EQ(greetings.size(), 1u) << "one greeting before the one job";
    EXPECT_EQ(greetings[0].number, 5u);
    EXPECT_EQ(greetings[0].model, kFiscalModel);
    EXPECT_EQ(greetings[0].variant, 27) << "fiscal, outside Czech";

    const std::string journal = Journal();
    EXPECT_NE(journal.find("=== RECEIPT 1  REGISTER 5"), std::string::npos) << journal;
    EXPECT_NE(journal.find("TO PAY   2024001"), std::string::npos) << journal;
    EXPECT_NE(journal.find("TOTAL"), std::string::npos) << journal;
    // The line break inside the searched text ties the amount to the closing mark: 25.50 has to be
    // the last thing printed before the receipt ends, not just appear somewhere.
    EXPECT_NE(journal.find("25.50\n=== END"), std::string::npos) << journal;
}

// The counterpart of the fiscal test: the same two line types, but each send must produce its own
// job at once, under code 18 and with a count of 1.
TEST_F(OnlineSale, PlainModeSendsEveryLineAtOnce) {
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();

    Record("Type;PLU_id;Price;Name", {"14", "1", "12.50", "A1"});
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    auto writes = Writes(Jobs());
    ASSERT_EQ(writes.size(), 1u) << "the line went out by itself";
    EXPECT_EQ(writes[0].code, 18);
    EXPECT_EQ(writes[0].count, 1u);
    ASSERT_EQ(writes[0].data.size(), 28u);
    EXPECT_EQ(writes[0].data[0], 1);
    // 12.50 is sent as 1250, which is 0x04E2, low byte first. The name follows the four price
    // bytes and so begins at byte 5.
    EXPECT_EQ(writes[0].data[1], 0xE2);   // 1250
    EXPECT_EQ(writes[0].data[2], 0x04);
    EXPECT_EQ(writes[0].data[5], 'A');
    EXPECT_EQ(writes[0].data[27], 14);

    Record("Type", {"3"});
    EXPECT_EQ(ECR_Send(), 1) << ErrorText();
    EXPECT_EQ(ECR_Close(), 1) << ErrorText();
    // The job list was not cleared, so it still holds the payment; the end line is the second
    // entry, at index 1.
    writes = Writes(Jobs());
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].code, 18);
    for (const auto& g : register_->Greetings()) EXPECT_EQ(g.variant, 1) << "plain, outside Czech";
    EXPECT_EQ(writes[1].data[27], 3);

    const std::string journal = Journal();
    EXPECT_NE(journal.find("RETURNED A1"), std::string::npos) << journal;
    // The amount went out as a positive 1250; the minus sign appears only in what the register
    // prints.
    EXPECT_NE(journal.find("-12.50\n=== END"), std::string::npos) << journal;
}

// Sells 2 x 1.20 at tax 1 and 1 x 0.80 at tax 2, then reads the receipt back while it is still
// open. No end line is sent: the close finishes only the library's action, and the next action
// finds the same receipt at the register.
TEST_F(OnlineSale, TotalsAndTaxesOfTheOpenReceiptReadBack) {
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", {"1", "5", "Chlieb", "0", "1", "1", "1.20", "2"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", {"1", "6", "Mlieko", "0", "1", "2", "0.80", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1);

    ASSERT_EQ(ECR_Action("ONLINE_INFO", 2), 1) << ErrorText();
    // The record describes the last line sold along with the state of the whole receipt: Count is
    // 2 for the two lines, Amount is the 0.80 of the last one, and TotalAmount is 2.40 + 0.80 =
    // 3.20.
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Count"), "2");
    EXPECT_EQ(Value("Type"), "1");
    EXPECT_EQ(Value("Name"), "Mlieko");
    EXPECT_EQ(Value("PLU_id"), "6");
    EXPECT_EQ(Value("DPT_id"), "1");
    EXPECT_EQ(Value("TAX_id"), "2");
    EXPECT_EQ(Value("Price"), "0.80");
    EXPECT_EQ(Value("Amount"), "0.80");
    EXPECT_EQ(Value("Receipt_id"), "1");
    EXPECT_EQ(Value("TotalAmount"), "3.20");
    // The end of the data: no record, no error.
    EXPECT_EQ(ECR_Receive(), 0);
    // A receive that returns 0 can mean the end of the data or a failure; only the error code
    // tells them apart, so both are checked.
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1);

    ASSERT_EQ(ECR_Action("ONLINE_TAX", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Total"), "3.20");
    EXPECT_EQ(Value("Netto1"), "2.00");   // 2.40 at 20 %
    EXPECT_EQ(Value("TAX1"), "0.40");
    EXPECT_EQ(Value("Netto2"), "0.73");   // 0.80 at 10 %, in whole cents
    EXPECT_EQ(Value("TAX2"), "0.07");
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 0);
}

// These lines have to fail inside the library: the send returns 0 with a specific error, and at
// the end the register must have seen no write from any of the cases.
TEST_F(OnlineSale, LinesTheRegisterCannotTakeAreStoppedBeforeAnyJob) {
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    struct Case {
        std::vector<const char*> values;   // Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number
        int32_t error;
        const char* text;
    };
    // Types 10 and 15 are refused as such with 221, a zero quantity with 307 and a negative price
    // or quantity with 308. The expected fragments are plain ASCII, so they match whatever code
    // page the rest of the message uses.
    const Case cases[] = {
        {{"10", "1", "X", "0", "1", "0", "1", "1"}, 221, "221: Bol zadan"},
        {{"15", "1", "X", "0", "1", "0", "1", "1"}, 221, "221: Bol zadan"},
        {{"1", "1", "X", "0", "1", "0", "1.00", "0"}, 307, "( Number = 0 )"},
        {{"1", "1", "X", "0", "1", "0", "-1", "1"}, 308, "( Price = -1 )"},
        {{"7", "1", "X", "0", "1", "0", "100", "-2"}, 308, "( Number = -2 )"},
    };
    for (const Case& c : cases) {
        // Each case opens its own action and closes it after the refusal, so a failed line is not
        // carried into the next case.
        ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
        Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", c.values);
        EXPECT_EQ(ECR_Send(), 0) << c.values[0];
        EXPECT_EQ(ECR_ErrorCode(), c.error) << c.values[0];
        EXPECT_NE(ErrorText().find(c.text), std::string::npos) << ErrorText();
        ECR_Close();
    }
    EXPECT_TRUE(Writes(Jobs()).empty()) << "no line reached the register";
}

// Two sales in one action must give three writes with types 9, 1, 1. The blank line therefore
// belongs to the first line of the action and is not repeated before the second.
TEST_F(OnlineSale, ClearOnlineSendsOneBlankLineBeforeTheNextLineOnly) {
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    ASSERT_EQ(ECR_ConfigSet("CLEAR_ONLINE", "1"), 1);
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", {"1", "5", "Chlieb", "0", "1", "1", "1.20", "2"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", {"1", "5", "Chlieb", "0", "1", "1", "1.20", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    const auto writes = Writes(Jobs());
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].code, 18);
    // Only the first 27 bytes are compared with zeros, because the last byte carries the type and
    // is checked separately.
    EXPECT_EQ(std::vector<uint8_t>(writes[0].data.begin(), writes[0].data.begin() + 27), std::vector<uint8_t>(27, 0));
    EXPECT_EQ(writes[0].data[27], 9) << "the blank line";
    EXPECT_EQ(writes[1].data[27], 1);
    EXPECT_EQ(writes[2].data[27], 1);
}

// A negative price on a type 5 line is not stopped by the library, unlike on a type 1 line, so the
// refusal comes from the register. The error must then point at the line within the collected
// receipt, not just at the job.
TEST_F(OnlineSale, RefusedLineOfAReceiptIsNamedWithItsPlace) {
    StartRegister(5, kFiscalModel);
    Configure(kFiscalSettings);
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", {"1", "5", "Chlieb", "0", "1", "1", "1,20", "2"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    // A department line with a price the register refuses flushes the receipt.
    Record("Type;DPT_id;TAX_id;Price;Name", {"5", "1", "1", "-1", "Zlava"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 240);
    EXPECT_NE(ErrorText().find(platform::Utf8ToCp1250("( riadok = 2, príkaz {Type} = 5 [ Počet úspešne prenesených = 1 ] )")),
              std::string::npos)
        << ErrorText();
    const auto writes = Writes(Jobs());
    ASSERT_EQ(writes.size(), 1u);
    // Both lines travelled in the one job, including the refused one; the count is what was sent,
    // not what was accepted.
    EXPECT_EQ(writes[0].count, 2u);
}

// FISCAL is 0 here, yet the two sales and the end arrive as a single job, so on this model
// collecting does not depend on that setting. The sales match those of the plain model's totals
// test, and the fields must read the same by name whatever order the answer has on the wire.
TEST_F(OnlineSale, TaxesOfModelGroupsElevenToFifteenComeInTheirOwnOrder) {
    StartRegister(5, 65, 1);
    Configure({{"LANGUAGE", "1051"}, {"FISCAL", "0"}, {"ECR_TYPE", "30"}, {"ECR_NUMBER", "5"}, {"COM_Port", "COM3"},
               {"COM_Baud", "9600"}, {"Decimal", "."}});
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", {"1", "5", "Chlieb", "0", "1", "1", "1.20", "2"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", {"1", "6", "Mlieko", "0", "1", "2", "0.80", "1"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    Record("Type", {"3"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    ASSERT_EQ(ECR_Close(), 1);
    ASSERT_EQ(Writes(Jobs()).size(), 1u) << "these models always collect the receipt";

    // Unlike in the plain model's test, the receipt has already been ended by a type 3 line, and
    // its totals must still be readable.
    ASSERT_EQ(ECR_Action("ONLINE_TAX", 2), 1) << ErrorText();
    ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
    EXPECT_EQ(Value("Total"), "3.20");
    EXPECT_EQ(Value("Netto1"), "2.00");
    EXPECT_EQ(Value("TAX1"), "0.40");
    EXPECT_EQ(Value("Netto2"), "0.73");
    EXPECT_EQ(Value("TAX2"), "0.07");
    // No line was sold under tax index 0, so a value here would mean that an amount had been read
    // from the wrong place.
    EXPECT_EQ(Value("Netto0"), "0.00");
}

// The four extra bytes match the difference in name length, 18 against 14. The receive must fail
// with error 242, which sets it apart from the plain end of data, where the code is 0.
TEST_F(OnlineSale, AnswerLargerThanTheRecordIsRefusedNotCopied) {
    // A register that has sent no line yet answers the info record for a name length of 18:
    // 59 bytes, where this model's record has 55.
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    ASSERT_EQ(ECR_Action("ONLINE_INFO", 2), 1) << ErrorText();
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 242);
    EXPECT_EQ(Value("Count"), "") << "nothing of the answer reached the record";
}

// A cancel must not join the collected lines. The two sales go out first as one job under code 81,
// then the cancel follows in a second job under code 18, the code plain mode uses for single
// lines.
TEST_F(OnlineSale, CancelInReceiptModeFlushesTheLinesThenGoesAloneUnderTheSingleLineCode) {
    StartRegister(5, kFiscalModel);
    Configure(kFiscalSettings);
    ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
    for (const char* name : {"Chlieb", "Mlieko"}) {
        Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", {"1", "5", name, "0", "1", "0", "1,20", "2"});
        ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    }
    Record("Type", {"4"});
    ASSERT_EQ(ECR_Send(), 1) << ErrorText();
    const auto writes = Writes(Jobs());
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].code, 81);
    EXPECT_EQ(writes[0].count, 2u);
    // Sale line layout: name, unit, department, the default tax index 4 for a fiscal register
    // outside Czech, price 120, quantity 2000, PLU 5.
    const std::vector<uint8_t> sale = {'C', 'h', 'l', 'i', 'e', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4,
                                       0x78, 0, 0, 0, 0xD0, 0x07, 0, 0, 5, 0, 1};
    // Only the first sale is compared byte by byte. Its TAX_id was given as 0, so the 4 in byte 16
    // is the default put in by the library, and the quantity 2 is sent in thousandths: 2000 =
    // 0x07D0.
    EXPECT_EQ(std::vector<uint8_t>(writes[0].data.begin(), writes[0].data.begin() + 28), sale);
    EXPECT_EQ(writes[1].code, 18);
    EXPECT_EQ(writes[1].first, 2u);
    EXPECT_EQ(writes[1].count, 1u);
    EXPECT_EQ(writes[1].data[27], 4);
    EXPECT_FALSE(register_->ReceiptOpen()) << "the register cancelled the receipt";
}

// Type 0 is an instruction to the library and never becomes a line: two sales and a zero give one
// job of 2 lines, not 3, and a zero alone gives no job at all.
TEST_F(OnlineSale, TypeZeroOnlySendsWhatWasCollected) {
    StartRegister(5, kFiscalModel);
    Configure(kFiscalSettings);
    struct Case {
        const char* fast;
        std::vector<const char*> types;      // lines sent in this order
        std::vector<uint32_t> jobCounts;     // lines of each job the register saw
    };
    const Case cases[] = {
        {"0", {"1", "1", "0"}, {2}},
        {"0", {"0"}, {}},                    // nothing collected, nothing sent
        {"1", {"1", "0", "3"}, {2}},         // no repeat of the sale line
    };
    for (const Case& c : cases) {
        // Clearing the jobs first makes the counts below belong to this case alone.
        register_->ClearJobs();
        ASSERT_EQ(ECR_ConfigSet("ENABLE_FAST_ONLINE", c.fast), 1);
        ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
        for (const char* type : c.types) {
            Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", {type, "5", "Chlieb", "0", "1", "0", "1,20", "1"});
            ASSERT_EQ(ECR_Send(), 1) << ErrorText();
        }
        std::vector<uint32_t> counts;
        for (const auto& job : Writes(Jobs())) counts.push_back(job.count);
        // Comparing the whole list checks the number of jobs and the size of each one together: a
        // sale sent twice would show up as an extra entry or a larger count.
        EXPECT_EQ(counts, c.jobCounts) << "fast " << c.fast << ", " << c.types.size() << " lines";
        ASSERT_EQ(ECR_Close(), 1) << ErrorText();
    }
}

// Every line type as it goes out (plain mode: each line its own job under code 18) and as the
// register's info record gives it back: the layouts of the name length 14 model, byte by byte.
TEST_F(OnlineSale, EveryLineTypeGoesOutInItsLayoutAndReadsBack) {
    StartRegister(5, kPlainModel);
    Configure(kPlainSettings);
    using Bytes = std::vector<uint8_t>;
    // The line: these bytes from the start, zeros up to the type in the last byte.
    auto line = [](int type, Bytes lead) {
        // The lead bytes come in by value, so padding them to 28 does not change the caller's
        // copy. The type is written last, into the byte that every layout keeps for it.
        lead.resize(28, 0);
        lead[27] = static_cast<uint8_t>(type);
        return lead;
    };
    const Bytes chlieb = {'C', 'h', 'l', 'i', 'e', 'b', 0, 0, 0, 0, 0, 0, 0, 0};
    // An item line is 14 bytes of name, then unit 2, department 3, the tax index, price 120 and
    // quantity 2000 in four bytes each, and PLU 5 in two. That makes 27 bytes, and line() adds the
    // type as the 28th.
    auto item = [&](int type, uint8_t tax) {
        Bytes b = chlieb;
        b.insert(b.end(), {2, 3, tax, 0x78, 0, 0, 0, 0xD0, 0x07, 0, 0, 5, 0});
        return line(type, b);
    };
    struct Case {
        std::vector<const char*> values;   // Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number
        Bytes sent;
        std::vector<std::pair<const char*, const char*>> info;   // none: not read back
    };
    const std::vector<std::pair<const char*, const char*>> itemInfo = {
        {"Name", "Chlieb"}, {"Unit_id", "2"}, {"DPT_id", "3"}, {"TAX_id", "1"}, {"Price", "1.20"}, {"PLU_id", "5"}};
    // The order matters because all cases run against the same register. A sale stands before the
    // type 9 line and again before the type 3 line, so the closing line has a receipt to end,
    // which the journal check after the loop relies on.
    const Case cases[] = {
        {{"1", "5", "Chlieb", "2", "3", "1", "1.20", "2"}, item(1, 1), itemInfo},
        // TAX_id 0 goes out as the model's default index and reads back as 0.
        {{"2", "5", "Chlieb", "2", "3", "0", "1.20", "2"}, item(2, 7), {{"Type", "2"}, {"TAX_id", "0"}}},
        {{"6", "5", "Chlieb", "2", "3", "1", "1.20", "2"}, item(6, 1), itemInfo},
        {{"5", "0", "Zlava", "0", "3", "0", "3.50", ""}, line(5, {0x5E, 0x01, 0, 0, 3, 0, 'Z', 'l', 'a', 'v', 'a'}),
         {{"Price", "3.50"}, {"DPT_id", "3"}, {"TAX_id", "0"}, {"Name", "Zlava"}}},
        {{"7", "9", "", "2", "3", "1", "150", "1.5"}, line(7, {9, 2, 3, 0x96, 0, 0x96, 0, 0, 0, 1}),
         {{"PLU_id", "9"}, {"Unit_id", "2"}, {"DPT_id", "3"}, {"Price", "150"}}},
        {{"11", "0", "Dakujeme", "0", "0", "0", "", ""}, line(11, {'D', 'a', 'k', 'u', 'j', 'e', 'm', 'e'}),
         {{"Type", "11"}, {"Name", "Dakujeme"}}},
        {{"12", "0", "Dovidenia", "0", "0", "0", "", ""}, line(12, {'D', 'o', 'v', 'i', 'd', 'e', 'n', 'i', 'a'}),
         {{"Type", "12"}, {"Name", "Dovidenia"}}},
        {{"13", "9", "X", "2", "3", "1", "1", "1"}, line(13, {9}), {{"Type", "13"}, {"PLU_id", "9"}}},
        {{"14", "0", "A1", "0", "0", "0", "12.50", ""}, line(14, {0, 0xE2, 0x04, 0, 0, 'A', '1'}),
         {{"PLU_id", "0"}, {"Price", "12.50"}, {"Name", "A1"}}},
        // The types that are their type alone: whatever else the record holds stays off the line.
        {{"8", "9", "X", "2", "3", "1", "1", "1"}, line(8, {}), {}},
        {{"4", "9", "X", "2", "3", "1", "1", "1"}, line(4, {}), {}},
        {{"1", "5", "Chlieb", "2", "3", "1", "1.20", "2"}, item(1, 1), {}},
        {{"9", "9", "X", "2", "3", "1", "1", "1"}, line(9, {}), {}},
        {{"1", "5", "Chlieb", "2", "3", "1", "1.20", "2"}, item(1, 1), {}},
        {{"3", "9", "X", "2", "3", "1", "1", "1"}, line(3, {}), {}},
    };
    // Jobs are not cleared between cases, so this keeps the number of writes expected so far. It
    // rises by exactly one per case; the reads for ONLINE_INFO do not disturb it because Writes()
    // leaves them out.
    size_t sent = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(ECR_Action("Online", 2), 1) << ErrorText();
        Record("Type;PLU_id;Name;Unit_id;DPT_id;TAX_id;Price;Number", c.values);
        ASSERT_EQ(ECR_Send(), 1) << "type " << c.values[0] << ": " << ErrorText();
        ASSERT_EQ(ECR_Close(), 1) << ErrorText();
        const auto writes = Writes(Jobs());
        ASSERT_EQ(writes.size(), ++sent) << "type " << c.values[0] << " went out by itself";
        EXPECT_EQ(writes.back().code, 18);
        EXPECT_EQ(writes.back().data, c.sent) << "type " << c.values[0];
        // Cases without expected fields stop here, before an ONLINE_INFO action is opened; their
        // sending action is already closed, so the next case can start directly.
        if (c.info.empty()) continue;
        ASSERT_EQ(ECR_Action("ONLINE_INFO", 2), 1) << ErrorText();
        ASSERT_EQ(ECR_Receive(), 1) << ErrorText();
        // Only the listed fields are compared, since each line type carries its own subset of
        // them.
        for (const auto& [head, value] : c.info) EXPECT_EQ(Value(head), value) << "type " << c.values[0] << " " << head;
        ASSERT_EQ(ECR_Close(), 1);
    }
    EXPECT_NE(Journal().find("=== END"), std::string::npos) << "the last receipt was ended";
}

}  // namespace
