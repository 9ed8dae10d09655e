// Journal decoding of the second family: binary receipt blocks into exact lines, the fields a
// status record leaves out, damaged blocks, fiscal keyword receipts, and the byte stream and
// status record the decoders read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/session_register/journal.h"
#include "ecr/session/session_journal.h"
#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "session_tables_lookup.h"

using namespace ecr;

namespace {

constexpr int kSessionRow = 22;   // the second family's type row

// A receipt read as the host sees it: the store's field definitions from the record's heads,
// the decoders' output lines one by one.
class Receipts : public ::testing::Test {
protected:
    Receipts() {
        config_.SetTypeIndex(kSessionRow);
        config_.SetDecimal(',');
        // Marks these values as stored by the register, so that a test removes a field by clearing
        // a single value.
        for (int i = 16; i < CDeviceStatus::kValueCount; ++i) status_.Set(i, 1);
        status_.SetValue55(2);
        UseHeads(kAllHeads);
    }

    // The heads decide which fields a line holds and in what order; the digit before the
    // underscore is the line's class. Old heads are removed first so that a test can replace the
    // constructor's set, and the definitions must be loaded again after each change.
    void UseHeads(const char* heads) {
        record_.RemoveAllHeads();
        record_.AddHeads(heads);
        lines_.LoadFieldDefs(record_);
    }

    void Feed(const std::vector<uint8_t>& bytes) { stream_.Append(bytes); }
    void Feed(const std::string& text) { stream_.Append({reinterpret_cast<const uint8_t*>(text.data()), text.size()}); }

    // Encodes with the same status values the decoder reads from status_, so both sides agree on
    // which fields are present. A test must change status_ before it calls this, or the bytes and
    // the decoder no longer match.
    std::vector<uint8_t> Block(const emu::session::Receipt& receipt) {
        emu::session::StatusRecord status{};
        for (int i = 0; i < CDeviceStatus::kValueCount; ++i) status[i] = status_.Get(i);
        return emu::session::EncodeReceipt(receipt, status, status_.GetValue55());
    }

    // Empties the store as it reads, so the next call returns just the lines decoded since.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        while (!lines_.IsEmpty()) out.push_back(lines_.TakeLine());
        return out;
    }

    DecodeResult Plain() { return DecodePlainReceipt(stream_, context_, lastClass_); }
    DecodeResult Fiscal() { return DecodeFiscalReceipt(stream_, context_); }

    static constexpr const char* kAllHeads =
        "0_ECRType;0_ReceiptType;0_Receipt_num;0_DateStart;0_Cashier;0_Purchase_Value;0_Difference;"
        "1_PLU_id;1_Quantity;1_Price;1_Total_Price;1_Void;1_Prg_price;1_tValue;"
        "2_Tax_id;2_Brutto;2_Netto;2_TAX;3_PayType;3_Pay_id;3_CurrencyType;3_Value;3_Desc1;9_finish";

    // The order of these members matters: config_ refers to connection_, record_ and lines_ to
    // config_, and context_ to config_, lines_ and status_. Members are built in the order they
    // are declared.
    CEcrConnection connection_;
    CEcrConfig config_{connection_, &SessionTablesOf};
    CEcrRecord record_{config_};
    CReceiptLines lines_{config_};
    CDeviceStatus status_;
    CByteStream stream_;
    JournalContext context_{config_, lines_, status_};
    int lastClass_ = 0;
};

// Values are plain text with a point as decimal sign, and the start is day, month, two-digit year
// and time: 310512093015 comes out as 31052012093015. The cashier's name is split into two
// literals because a hex escape would otherwise take the following "a" as another digit.
const emu::session::Receipt kSale = {
    {"head", {{"flags", "1"}, {"number", "15"}, {"start", "310512093015"}, {"cashier", "Ja\x7F" "a"}}},
    {"sale", {{"flags", "2"}, {"plu", "17"}, {"prg_price", "12.5"}, {"quantity", "2"}, {"price", "12.5"},
              {"total", "25"}, {"rate", "20"}}},
    {"tax", {{"id", "1"}, {"gross", "25"}, {"net", "20.83"}, {"tax", "4.17"}}},
    {"payment", {{"type", "12"}, {"number", "3"}, {"currency", "1"}, {"value", "25"}, {"text1", "Karta"}}},
    {"totals", {{"purchase", "25"}, {"difference", "-0.5"}}},
};

}  // namespace

// The expected lines pin down the number formats too. Quantity has three decimals (2,000),
// Prg_price and tValue two (12,50 and 20,00), while Price and Total_Price drop trailing zeros
// (12,5 and 25). Payment type 12 comes out as PayType 1.
TEST_F(Receipts, BinaryReceiptDecodesIntoExactLines) {
    Feed(Block(kSale));
    DecodeResult r = Plain();
    ASSERT_EQ(r.error, 0);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(stream_.Size(), 0u) << "the block leaves the stream";
    // The head line carries the customer and totals records too; the cashier's name comes from
    // the register's code page (0x7F is "č"); money is thousandths written with DECIMAL.
    const std::vector<std::string> expected = {
        "0;22;0;15;31052012093015;Ja\xE8" "a;25;-0,5;",
        "1;17;2,000;12,5;25;1;12,50;20,00;",
        "2;1;25;20,83;4,17;",
        "3;1;3;1;25;Karta;",
        "9;1;",
    };
    // The totals are the last record of the sale, yet the head line comes first and already holds
    // 25 and -0,5, so it cannot be complete before the whole block is read.
    EXPECT_EQ(Lines(), expected);
}

TEST_F(Receipts, FieldsTheRegisterDoesNotStoreAreNeitherReadNorHandedOut) {
    status_.Set(22, 0);     // no unit price
    status_.Set(29, 0);     // the currency byte is still there, but not handed out
    // Leaves no trace in these lines: apart from the empty price and currency they equal those of
    // the full receipt.
    status_.Set(37, 0);
    // Encoded after the changes above, so the block has no unit price. A decoder that still read
    // one would take the following bytes for it and shift every later field of the sale.
    Feed(Block(kSale));
    ASSERT_TRUE(Plain().complete);
    const std::vector<std::string> expected = {
        "0;22;0;15;31052012093015;Ja\xE8" "a;25;-0,5;",
        "1;17;2,000;;25;1;12,50;20,00;",
        "2;1;25;20,83;4,17;",
        "3;1;3;;25;Karta;",
        "9;1;",
    };
    EXPECT_EQ(Lines(), expected);
}

TEST_F(Receipts, ConsecutiveBlocksAndSkippedRecordsDecodeOneReceiptEach) {
    // Two records without output stand before the head, so the decoder has to step over them by
    // their right lengths to find it.
    emu::session::Receipt report = {{"skip", {{"kind", "90"}}}, {"skip", {{"kind", "70"}}},
                                     {"head", {{"flags", "1"}, {"number", "16"}}}};
    Feed(Block(kSale));
    // Both blocks are in the stream before the first decode, which shows that a decode stops at
    // the end of its own block.
    Feed(Block(report));
    ASSERT_TRUE(Plain().complete);
    // Drops the first receipt's lines, so that front() below is the second receipt's head.
    Lines();
    DecodeResult r = Plain();
    ASSERT_TRUE(r.complete) << r.error;
    // A head without its dates holds the register's zero dates.
    EXPECT_EQ(Lines().front(), "0;22;0;16;00002000000000;;;;");
    EXPECT_FALSE(Plain().complete) << "an empty stream holds no receipt";
    // No receipt and no error together mean that there is nothing to decode, which a caller must
    // keep apart from a damaged block.
    EXPECT_EQ(Plain().error, 0);
}

TEST_F(Receipts, DamagedBlocksGiveTheirErrorsAndNeverReadPastTheStream) {
    using emu::session::Receipt;
    // The bytes 0B00 appear twice on purpose. With a correct block end the decoder can drop that
    // one block and go on, so finished is false; with a stated end of 40 it reports
    // kErrJournalBlock and empties the stream.
    struct Case {
        const char* what;
        Receipt receipt;
        bool followed;   // a good receipt follows in the stream
        int32_t error;
        bool finished;   // the stream was emptied
    } cases[] = {
        {"a sale cut short by the stream", {{"raw", {{"hex", "14010203"}}}}, false, kErrJournalOverrun, true},
        {"an unknown kind inside the block", {{"raw", {{"hex", "0B00"}}}}, true, kErrUnknownRecord, false},
        {"an unknown kind before the block's end", {{"block", {{"end", "40"}}}, {"raw", {{"hex", "0B00"}}}}, false,
         kErrJournalBlock, true},
        {"records running over the block's end", {{"block", {{"end", "4"}}}, {"skip", {{"kind", "70"}}}}, false,
         kErrJournalDecode, false},
        {"a block end inside its own head", {{"block", {{"end", "1"}}}}, false, kErrJournalDecode, false},
    };
    for (const auto& c : cases) {
        // Cases that do not finish the stream may leave bytes behind, which would be decoded in
        // front of the next case's block.
        stream_.Free();
        Feed(Block(c.receipt));
        if (c.followed) Feed(Block(kSale));
        DecodeResult r = Plain();
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_FALSE(r.complete) << c.what;
        EXPECT_EQ(r.finished, c.finished) << c.what;
        EXPECT_TRUE(lines_.IsEmpty()) << c.what << ": no half receipt is handed out";
        if (c.finished) {
            EXPECT_EQ(stream_.Size(), 0u) << c.what;
        }
        if (c.followed) {
            // The damaged block is dropped and the next receipt is whole.
            r = Plain();
            EXPECT_TRUE(r.complete) << c.what << " then " << r.error;
            // Five lines are what the good sale yields: head, sale, tax, payment and finish.
            // Reading them also leaves the store empty for the next case.
            EXPECT_EQ(Lines().size(), 5u) << c.what;
        }
    }
    stream_.Free();
    Feed(std::vector<uint8_t>{0x55, 3, 0});
    DecodeResult r = Plain();
    EXPECT_EQ(r.error, kErrJournalDecode) << "no start mark";
    // The two kErrJournalDecode cases above leave finished false; without a start mark the same
    // error ends the decoding, so callers need both members.
    EXPECT_TRUE(r.finished);
}

TEST_F(Receipts, FiscalKeywordLinesBecomeReceiptLines) {
    // ReceiptType stands before ECRType here, the reverse of the fixture's heads, and the head
    // line below follows with 16 before 22.
    UseHeads("0_ReceiptType;0_ECRType;0_Receipt_num;0_DateFinish;0_Purchase_value;1_PLU_id;1_Name;"
             "1_Quantity;1_Prg_price;1_Void;1_SaleType;2_TAX_id;2_Brutto;2_TAX;3_PayType;3_CurrencyType;3_Value;"
             "4_adjustment_type;4_modification_value;4_adjustment_mode;9_Finish");
    // Fields are separated by tabs. The quantity is computed from two numbers and an operator,
    // 2.000 * 1.500 = 3,000. The discount sums its parts and ignores what follows a comma inside
    // one: 1.5 + 2.25 = 3.75, kept with its point. RCP_IDS gives the time before the date, and the
    // head line turns them round. The last HEADER starts a second receipt that is never ended.
    Feed("HEADER\tREFUND\tFISCAL\n"
         "PLU\t17\tRo\x9Ek\t1\t2.000\t1.500\t*\t  12.50\t37.50\t\tX\n"
         "VOID\n"
         "AD_SBTL\tD\tDISC\t10\t1.5,x;2.25\n"
         "VAT\t1\t20.00\t37.50\t31.25\t6.25\n"
         "PAYM\t1\tCARD\tCURF\t37.50\t37.50\n"
         "TOTALS\t37.50\t6.25\t0.00\n"
         "RCP_IDS\t15\t12\t1\tJana\t\t0\t093015\t310512\n"
         "TRAILER\n"
         "HEADER\tSALE\tFISCAL\n");
    DecodeResult r = Fiscal();
    ASSERT_EQ(r.error, 0) << r.detail;
    ASSERT_TRUE(r.complete);
    // The VOID line adds no line of its own, and the discount stays before the tax because lines
    // follow the order of the input. The name's byte 0x9E is passed through unchanged.
    const std::vector<std::string> expected = {
        "0;16;22;15;31052012093015;37,50;",
        "1;17;Ro\x9Ek;3,000;12,50;1;2;",
        "4;DISC-;3.75;1;",
        "2;1;37,50;6,25;",
        "3;1;1;37,50;",
        "9;1;",
    };
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(stream_.Cursor(), 0u) << "the receipt's lines left the stream";
    r = Fiscal();
    EXPECT_EQ(r.error, kErrJournalOverrun) << "a receipt without its TRAILER";
    EXPECT_TRUE(r.finished);

    // A valid HEADER comes first, so the error can only come from the keyword after it, which
    // detail then names.
    Feed("HEADER\tSALE\tFISCAL\nSIGNATURE\tAB\n");
    r = Fiscal();
    EXPECT_EQ(r.error, kErrUnsupportedInType);
    EXPECT_EQ(r.detail, "SIGNATURE");
}

TEST(SessionJournalText, AmountSumsAndQuantities) {
    // A semicolon separates the parts, and within a part the text from a comma on is ignored:
    // "1.5,7;2" is 1.5 + 2 = 3.5. Four decimals survive exactly, trailing zeros are not added, and
    // an empty text counts as 0.
    struct Sum {
        const char* text;
        const char* sum;
    } sums[] = {
        {"1.5;2.25", "3.75"}, {"10", "10"}, {"-1.5;0.25", "-1.25"}, {"1.5,7;2", "3.5"}, {"0.0001;0.0002", "0.0003"},
        {"", "0"},
    };
    for (const auto& s : sums) EXPECT_EQ(AmountSum(s.text), s.sum) << s.text;
    // Results are rounded to three decimals, so 2 / 3 gives 0,667. A division by zero or an
    // unknown operator computes nothing and returns the inputs as text, such as "1 / 0".
    struct Quantity {
        const char* first;
        const char* second;
        const char* op;
        const char* result;
    } quantities[] = {
        {"2.000", "1.500", "*", "3,000"}, {"1.000", "3.000", "/", "0,333"}, {"2.000", "3.000", "/", "0,667"},
        {"1", "0", "/", "1 / 0"},         {"2", "3", "+", "2 + 3"},
    };
    for (const auto& q : quantities) EXPECT_EQ(ComputeQuantity(q.first, q.second, q.op, ','), q.result) << q.op;
}

TEST(SessionJournalText, TextLinesAreTakenWholeOrNotAtAll) {
    CEcrConnection connection;
    CEcrConfig config{connection, &SessionTablesOf};
    config.SetTypeIndex(kSessionRow);
    CByteStream stream;
    std::string text = "Pe\x7Fivo";
    // Fills the first line with zero bytes from 6 to its full width of 16; they must not appear in
    // the text that is taken.
    text.resize(16, '\0');
    text += "Second";
    stream.Append({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    EXPECT_EQ(TakeTextLine(stream, 16, config), "Pe\xE8ivo");
    EXPECT_EQ(TakeTextLine(stream, 16, config), std::nullopt) << "only 6 of 16 bytes";
    EXPECT_EQ(TakeTextLine(stream, 0, config), std::nullopt);
    CByteStream fiscal;
    // One line ends with a carriage return and line feed, the other with a line feed alone, and
    // neither mark may stay in the text.
    std::string lines = "one\r\ntwo\n";
    fiscal.Append({reinterpret_cast<const uint8_t*>(lines.data()), lines.size()});
    EXPECT_EQ(TakeFiscalLine(fiscal), "one");
    EXPECT_EQ(TakeFiscalLine(fiscal), "two");
    EXPECT_EQ(TakeFiscalLine(fiscal), std::nullopt);
}

TEST(SessionByteStream, ReadsStayInsideTheData) {
    CByteStream s;
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(s.Append(bytes), 10u);
    // The low byte comes first: bytes 1 and 2 give 0x0201.
    EXPECT_EQ(s.ReadNumber(2, true), 0x0201u);
    // A width of 9 is refused before anything moves, so the cursor stays at 2.
    EXPECT_EQ(s.ReadNumber(9, true), 0u);
    EXPECT_EQ(s.LastError(), CByteStream::kBadWidth);
    EXPECT_EQ(s.Cursor(), 2u);
    // From 6, eight bytes would end at 14, past the 10 in the stream. Unlike a bad width this
    // moves the cursor, so a caller can see the overrun by comparing it with the size.
    s.SetCursor(6);
    EXPECT_EQ(s.ReadNumber(8, true), 0u) << "past the end";
    EXPECT_EQ(s.LastError(), CByteStream::kBadRange);
    EXPECT_EQ(s.Cursor(), 14u) << "the cursor shows the overrun";
    s.SetCursor(8);
    // Removing 4 of the 10 bytes from position 2 takes the cursor from 8 to 4.
    EXPECT_TRUE(s.Remove(2, 4));            // a cursor after the removed bytes moves back
    EXPECT_EQ(s.Cursor(), 4u);
    s.SetCursor(3);
    EXPECT_TRUE(s.Remove(2, 2));            // a cursor inside them moves to their start
    EXPECT_EQ(s.Cursor(), 2u);
    // Four bytes are left after the two removals, and 3 + 2 = 5 would reach past them.
    EXPECT_FALSE(s.Remove(3, 2));
    EXPECT_EQ(s.LastError(), CByteStream::kBadRange);
    EXPECT_TRUE(s.Remove(0, s.Size()));
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.Cursor(), 0u);
    EXPECT_FALSE(s.Remove(0, 0)) << "nothing to remove from";
}

TEST(SessionDeviceStatus, DecodesExactlyFiftyFiveValues) {
    TlvMessage m{};
    uint16_t pos = 0;
    for (int i = 0; i < 55; ++i) {
        // Value 1 is the one sent as a word; the others are bytes holding their own index, so a
        // decode that slipped by one item would show in Get(54).
        if (i == 1) TlvPutWord(m, pos, 500);
        else TlvPutByte(m, pos, static_cast<uint8_t>(i));
    }
    CDeviceStatus status;
    // One value short is refused as a whole, and a Count of -1 marks a status that holds no
    // record.
    EXPECT_FALSE(status.Decode(54, m, 0));
    EXPECT_EQ(status.Count(), -1);
    ASSERT_TRUE(status.Decode(55, m, 0));
    EXPECT_EQ(status.Get(0), 0);
    EXPECT_EQ(status.Get(1), 0) << "value 1 is not kept";
    EXPECT_EQ(status.Get(54), 54);
    EXPECT_TRUE(status.IsSet(22));
    // Indexes run from 0 to 54, so 55 is outside and reads as not set.
    EXPECT_FALSE(status.IsSet(55));
    // Items 0, 2, 3 and 4 take 5 bytes each and the word at item 1 takes 6, so item 5 starts at
    // byte 26.
    pos = 4 * 5 + 6;                          // item 5: a text where a byte belongs
    // A text of length 1 is as long as the byte item it replaces, so the items after it keep their
    // places and the type alone is wrong.
    TlvPutText(m, pos, "x", 1);
    CDeviceStatus other;
    EXPECT_FALSE(other.Decode(55, m, 0));
    EXPECT_FALSE(other.IsSet(22)) << "nothing kept from a failed decode";
    EXPECT_TRUE(status.SetValue55(3));
    // A refused value leaves the former one in place, as the 3 below shows.
    EXPECT_FALSE(status.SetValue55(4));
    EXPECT_EQ(status.GetValue55(), 3);
}
