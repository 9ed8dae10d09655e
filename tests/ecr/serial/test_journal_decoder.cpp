// The journal and receipt decoders on their own: text lines of fiscal registers outside Czech
// and the binary receipt stream of the others, into the receipt line store, as the host will
// read the lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "ecr/serial/journal_decoder.h"
#include "serial_tables_lookup.h"

namespace {

using namespace ecr;

// Fixture for the decoder tests. A head list picks the fields, a decoder fills store_, and the
// tests compare the lines taken out of it. Both decoders write into the same store, so a line left
// behind by one step would show up in the next comparison.
class Decoder : public ::testing::Test {
protected:
    // The text tests run with a decimal comma, which shows which numbers are formatted anew: a
    // quantity of 2.000 comes out as 2,000, while an amount such as 5.00 keeps the point it
    // arrived with. The binary tests switch to a point themselves.
    Decoder() { config_.SetDecimal(','); }

    // Sets which fields the store's lines carry and in what order. The number before the
    // underscore is the line type that opens the expected line, so 3_Value belongs to lines
    // starting with "3;". The old heads must go first, or the fields of an earlier call would stay
    // in the list, and the store sees the new list only after LoadFieldDefs.
    void Heads(const char* heads) {
        record_.RemoveAllHeads();
        record_.AddHeads(heads);
        store_.LoadFieldDefs(record_);
    }
    // Drains the store: the loop ends because TakeLine removes what it returns, so a second call
    // without new decoding gives an empty vector.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        while (!store_.IsEmpty()) lines.push_back(store_.TakeLine());
        return lines;
    }
    // Text lines of one receipt into the store, then its lines as the host reads them.
    std::vector<std::string> Text(const std::vector<std::string>& lines) {
        store_.Clear();
        // The 7 is the register type; it comes back as 0_ECRType in the head lines below. The
        // results of the calls are dropped here, so a refused line shows only as a missing output
        // line.
        for (const std::string& line : lines) TakeReceiptTextLine(line, 7, config_, store_);
        return Lines();
    }

    // Members are constructed in the order of their declaration, and each of the next three takes
    // an earlier one: config_ the connection, record_ and store_ the config. Moving one up would
    // hand over an object not yet constructed.
    CEcrConnection connection_;
    CEcrConfig config_{connection_, &SerialTablesOf};
    CEcrRecord record_{config_};
    CReceiptLines store_{config_};
};

TEST_F(Decoder, PaymentsByCurrencyAndSign) {
    Heads("3_CurrencyType;3_PayType;3_Value;3_Rate;3_Rate2");
    struct Case {
        const char* line;
        const char* expected;
    };
    // The sign leaves the value and moves into the pay type: cash is 0 when received and 3 when
    // given back, a card 1 and 4, and a name without a code gets a minus in front. The sign is
    // taken from the fourth field even for CURF, whose value and rate come from the last two:
    // 30.00 with -1.00 gives type 0 and value 1.00, -30.00 with -1.00 gives type 3.
    const Case cases[] = {
        {"TNDR\tCURN\tCASH\t-5.00\t0\t1", "3;0;3;5.00;1;0;"},     // money given back in cash
        {"TNDR\tCURN\tCARD\t-5.00\t0\t1", "3;0;4;5.00;1;0;"},
        {"TNDR\tCURN\tCHECK\t-5.00\t0\t1", "3;0;7;5.00;1;0;"},
        {"TNDR\tCURN\tVOUCHER\t-5.00\t0\t1", "3;0;-VOUCHER;5.00;1;0;"},
        {"LOAN\tCURN\tCARD\t12.00\t0\t1", "3;0;1;12.00;1;0;"},
        {"TNDR\tCURF\tCASH\t30.00\t-1.00\t30.126", "3;1;0;1.00;30.126;0;"},  // the foreign amount
        {"TNDR\tCURF\tCASH\t-30.00\t-1.00\t30", "3;1;3;1.00;30;0;"},
        {"TNDR", "3;;;;;0;"},                                     // a line without its fields
    };
    for (const Case& c : cases) EXPECT_EQ(Text({c.line}), std::vector<std::string>{c.expected}) << c.line;
}

TEST_F(Decoder, ItemsTheirSaleTypesAndQuantities) {
    Heads("1_SaleType;1_item_id;1_PLU_id;1_Name;1_first_quantity;1_quantity_operator;1_second_quantity;"
          "1_Quantity;1_TAX_id;1_Pack;1_linked_item");
    struct Case {
        const char* line;
        const char* expected;
    };
    // The sale type is a sum: the kind gives 0 for SI or PLU and 1 for DPT, a refund R adds 2, a
    // description D 9 and a void V 16, so the second case makes 2 + 9 + 16 = 27. For an unknown
    // kind the same steps are subtracted: -2 - 9 - 16 = -27. Quantity is worked out from both
    // operands, 1.000 / 3.000 giving 0,333, and is two blanks when they are missing. Tax letters
    // A, B and D become 1, 2 and 0; Q passes unchanged. Pack and linked_item hold text lengths.
    const Case cases[] = {
        {"SI\t3\tMlieko\t0.89\t1.78\t 2.000\t*\t1.000\t10.00\tB\tXX\t\tR\t\t",
         "1;2;3;;Mlieko;2,000;*;1,000;2,000;2;2;0;"},  // a refund, two characters of package
        {"SI\t4\tPopis\t0\t0\t1.000\t/\t3.000\t0\tD\t\tD\tR\tabc\tV",
         "1;27;4;;Popis;1,000;/;3,000;0,333;0;0;3;"},   // description, refund, void; three linked
        {"SIEXT\t5\tDPT\t2\tOvocie\t1.00\t1.00\t1.000\t*\t1.000\t20.00\tA\t\t\tR\t\t",
         "1;3;5;2;Ovocie;1,000;*;1,000;1,000;1;0;0;"},  // department refund: 1 + 2
        {"SIEXT\t6\tPLU\t17\tSyr\t2.00\t2.00\t1.000\t*\t1.000\t20.00\tA\t\tD\t\t\t",
         "1;9;6;17;Syr;1,000;*;1,000;1,000;1;0;0;"},
        {"SIEXT\t7\tXYZ\t1\tX\t0\t0\t1\t*\t1\t0\tQ\t\tD\t\t\tV",
         "1;-27;7;1;X;1;*;1;1,000;Q;0;0;"},             // an unknown kind steps away from -2
        {"SI", "1;0;;;;;;;  ;;0;0;"},                    // no fields: nothing to reckon with
    };
    for (const Case& c : cases) EXPECT_EQ(Text({c.line}), std::vector<std::string>{c.expected}) << c.line;
}

TEST_F(Decoder, HeadLinesAdjustmentsAndTaxes) {
    Heads("0_ECRType;0_ReceiptType;0_DateStart;0_Cash_num;0_Receipt_num;0_Cashier;0_Contract_id;"
          "0_Purchase_value;0_tax_total;0_Difference;2_TAX_id;2_tValue;2_Brutto;2_TAX;"
          "4_item_id;4_adjustment_type;4_percent_modification;4_sbtl_value;4_modification_value;4_void_item;"
          "4_adjustment_mode;9_Finish");
    // The head line is gathered from DOCHDR, RCPDT, RCPID, DOCRFN and TTL and still comes out
    // first, although TTL arrives after the adjustments and taxes. The other lines keep their
    // order of arrival. Date and time lose their separators and join into one number. The
    // adjustment mode is 0 for ADJI and 1 for ADJSBTL, and DOCTR produces the closing "9;1;".
    EXPECT_EQ(Text({"DOCHDR\tINVOICET", "RCPDT\t01.02.2027\t08:09:10", "RCPID\t2\t77\tEva", "DOCRFN\tK-15",
                    "ADJI\t1\tDISC\t10\t-0.50\tV", "ADJSBTL\t2\tSURCH\t5\t10.00\t0.50\t", "TAXI\tC\t5.00\t1.05\t0.05",
                    "TAXI\tE\t0\t1\t0", "TTL\t10.55\t0.05\t0.00", "DOCTR"}),
              (std::vector<std::string>{"0;7;6;01022027080910;2;77;Eva;K-15;10.55;0.05;0.00;",
                                        "4;1;DISC;10;;-0.50;1;0;", "4;2;SURCH;5;10.00;0.50;0;1;",
                                        "2;3;5.00;1.05;0.05;", "2;E;0;1;0;", "9;1;"}));
    // A return receipt: the receipt type is remapped; an unknown type passes as it is.
    EXPECT_EQ(Text({"DOCHDR\tSALE", "RCPV"}).front(), "0;7;8;;;;;;;;;");
    // No DOCTR is sent here, so the head line can be read before the receipt has ended.
    EXPECT_EQ(Text({"DOCHDR\tBARTER"}).front(), "0;7;BARTER;;;;;;;;;");
}

TEST_F(Decoder, UnknownKindIsRefusedAndStoresNothing) {
    Heads("0_ReceiptType;9_Finish");
    // The result is what tells the host about a line it can't place; TextLineKind then gives the
    // text before the first tab, for a message that names the kind.
    EXPECT_EQ(TakeReceiptTextLine("XYZ\t1\t2", 0, config_, store_), ReceiptTextResult::UnknownKind);
    EXPECT_TRUE(store_.IsEmpty());
    EXPECT_EQ(TextLineKind("XYZ\t1\t2"), "XYZ");
    // DOCTR is answered with ReceiptEnd, which marks the receipt as complete for the caller
    // feeding the lines.
    EXPECT_EQ(TakeReceiptTextLine("DOCTR", 0, config_, store_), ReceiptTextResult::ReceiptEnd);
}

// ---- the binary receipt stream -----------------------------------------------------------------

struct Stream {
    std::vector<uint8_t> bytes;
    // Position of the length field in the latest head. Head sets it and End fills the field in, so
    // the two must be called in pairs, also when several receipts share one stream.
    size_t lengthAt = 0;

    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { U8(v & 0xFF); U8(v >> 8); }
    void U32(uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
    // Six bytes, low byte first, holding the magnitude with the sign in the top bit, not two's
    // complement: -89 becomes 59 00 00 00 00 80. The magnitude has to stay below bit 47, or it
    // would run into the sign.
    void Amount(int64_t v) {
        uint64_t m = static_cast<uint64_t>(v < 0 ? -v : v);
        if (v < 0) m |= uint64_t{1} << 47;
        for (int i = 0; i < 6; ++i) U8(static_cast<uint8_t>(m >> (8 * i)));
    }
    void Text(const std::string& t, size_t n) {
        for (size_t i = 0; i < n; ++i) U8(i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
    }
    // Builds the head record, whose size depends on the arguments: the fiscal number is there only
    // in fiscal mode, and the contract takes nine bytes in variant 3 and four otherwise. Without
    // the fiscal number and with a short contract it is 36 bytes long.
    void Head(int variant, bool fiscal, uint8_t kind, const std::vector<uint8_t>& contract = {}) {
        U8(25);
        lengthAt = bytes.size();
        U16(0);
        U8(kind);
        // Day, month, year, hour and minute without seconds; the decoder adds "00" for them,
        // giving 01022027080900.
        Text("010220270809", 12);
        Text("Eva", 10);
        U32(77);
        if (fiscal) U32(88000001);
        std::vector<uint8_t> c = contract;
        // Pads a short contract with zeros and cuts a long one, so one contract can serve several
        // variants.
        c.resize(variant == 3 ? 9 : 4, 0);
        for (uint8_t b : c) U8(b);
        U8(2);
        U8(1);
    }
    // Quantity is in thousandths, price and amount in hundredths: 2500, 120 and 300 read back as
    // 2.500, 1.20 and 3.00. The record takes 17 bytes; in variants 2 and 3 the caller must add an
    // article code block after it.
    void Item(uint8_t type, uint16_t plu, int32_t quantity, int32_t price, int64_t amount) {
        U8(type);
        U16(plu);
        U32(static_cast<uint32_t>(quantity));
        U32(static_cast<uint32_t>(price));
        Amount(amount);
    }
    void End() {
        U8(26);
        // Counted after the end byte is written, so the length covers that byte but neither the
        // head's first byte nor the length field itself. A receipt of 55 bytes announces 52.
        const size_t length = bytes.size() - lengthAt - 2;
        bytes[lengthAt] = static_cast<uint8_t>(length & 0xFF);
        bytes[lengthAt + 1] = static_cast<uint8_t>(length >> 8);
    }
};

TEST_F(Decoder, ReceiptRecordsOfTheFirstVariant) {
    config_.SetDecimal('.');
    Heads("0_ECRType;0_ReceiptType;0_DateStart;0_Cashier;0_Receipt_num;0_Fiscal_num;0_Contract_id;0_Cash_num;"
          "0_Sale_count;0_Adds_Value;0_Dis_Value;0_Voids_Value;0_Purchase_Value;0_TAX_count;"
          "1_SaleType;1_PLU_id;1_Quantity;1_Sell_price;1_Price;2_TAX_id;2_Brutto;2_Netto;2_TAX;9_Finish");
    Stream s;
    // The contract is a number with the low byte first: 0x3039 is 12345. Receipt kind 1 comes back
    // as type 10.
    s.Head(1, false, 1, {0x39, 0x30, 0, 0});   // a stock receipt, contract 12345
    s.Item(0, 12, 2500, 120, 300);
    s.Item(2, 13, 1000, 89, -89);              // a refund
    // Record 5 carries four sums that end up in the head line as Adds, Dis, Voids and Purchase,
    // although the items were decoded before it.
    s.U8(5);
    s.Amount(10);
    s.Amount(-20);
    s.Amount(0);
    s.Amount(201);
    // Record 6 gives the number of rates, then for each its id, gross amount and tax. The net
    // amount isn't in the stream but is the difference: 3.00 - 0.50 = 2.50, and -0.89 + 0.08 =
    // -0.81.
    s.U8(6);
    s.U8(2);
    s.U8(1);
    s.Amount(300);
    s.Amount(50);
    s.U8(2);
    s.Amount(-89);
    s.Amount(-8);
    s.End();
    size_t consumed = 0;
    const ReceiptStreamError error = DecodeReceiptStream(s.bytes, 1, false, 3, config_, store_, consumed);
    EXPECT_EQ(error.code, 0) << error.detail;
    EXPECT_EQ(consumed, s.bytes.size());
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "0;3;10;01022027080900;Eva;77;;12345;2;1;0.10;-0.20;0.00;2.01;2;",
                           "1;0;12;2.500;1.20;3.00;", "1;2;13;1.000;0.89;-0.89;",
                           "2;1;3.00;2.50;0.50;", "2;2;-0.89;-0.81;-0.08;", "9;1;"}));
}

TEST_F(Decoder, ArticleCodeBlocksAndTheLongContract) {
    config_.SetDecimal('.');
    Heads("0_Fiscal_num;0_Contract_id;0_ReceiptType;1_PLU_id;1_EAN_type;1_EAN;1_EAN_ext;9_Finish");
    // The first byte is the block type and decides how many bytes follow, so a wrong length would
    // make the decoder look for the next item in the wrong place. The digits are packed two to a
    // byte. Types 4 and 5 hold seven bytes of code, whose leading zero is dropped to leave 13
    // digits, and then an extension of three bytes or one. A three-byte extension loses its
    // leading zero, 01 23 45 giving 12345, while a single byte keeps both digits, as 07.
    const std::vector<std::vector<uint8_t>> blocks = {
        {0},
        {1, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78},
        {2, 0x01, 0x23, 0x45},
        {3, 0x07},
        {4, 0x08, 0x58, 0x00, 0x12, 0x34, 0x56, 0x78, 0x01, 0x23, 0x45},
        {5, 0x08, 0x58, 0x00, 0x12, 0x34, 0x56, 0x78, 0x42},
    };
    for (int variant : {2, 3}) {
        SCOPED_TRACE(variant);
        Stream s;
        // Head cuts this contract to its first four bytes in variant 2; these are zeros, so the
        // field stays empty there.
        s.Head(variant, true, 3, {0, 0, 0, 0, 0, 0, 0xAB, 0xCD, 0xEF});
        uint16_t plu = 1;
        for (const auto& block : blocks) {
            s.Item(0, plu++, 1000, 100, 100);
            for (uint8_t b : block) s.U8(b);
        }
        s.End();
        size_t consumed = 0;
        const ReceiptStreamError error = DecodeReceiptStream(s.bytes, variant, true, 0, config_, store_, consumed);
        EXPECT_EQ(error.code, 0) << error.detail;
        const std::vector<std::string> lines = Lines();
        // One head, six items and one end line. It must be an ASSERT, because the checks below
        // index up to lines[7].
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[0], variant == 3 ? "0;88000001;ABCDEF;12;" : "0;88000001;;12;")
            << "nine bytes of contract as hexadecimal digits; four bytes of a zero contract are none";
        EXPECT_EQ(lines[1], "1;1;0;;;");
        EXPECT_EQ(lines[2], "1;2;1;123456789012345678;;");
        EXPECT_EQ(lines[3], "1;3;2;;12345;");
        EXPECT_EQ(lines[4], "1;4;3;;07;");
        EXPECT_EQ(lines[5], "1;5;4;8580012345678;12345;");
        EXPECT_EQ(lines[6], "1;6;5;8580012345678;42;");
        EXPECT_EQ(lines[7], "9;1;");
    }
}

TEST_F(Decoder, DamagedStreamsEndTheDecodingWithTheirError) {
    config_.SetDecimal('.');
    Heads("0_Receipt_num;1_PLU_id;9_Finish");
    Stream good;
    // The cases below rely on this layout of 55 bytes: head at 0, item at 36, code block at 53,
    // end record at 54.
    good.Head(2, false, 0);
    good.Item(0, 9, 1000, 100, 100);
    good.U8(0);
    good.End();

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int variant;
        int32_t code;
        const char* detail;
    };
    // Keeps the head and 14 of the item's 17 bytes.
    std::vector<uint8_t> cutItem(good.bytes.begin(), good.bytes.begin() + 50);
    std::vector<uint8_t> noEnd(good.bytes.begin(), good.bytes.end() - 1);
    std::vector<uint8_t> shortLength = good.bytes;
    // The true length is 52, so changing the low byte is enough. With 40 the receipt ends at byte
    // 43, inside the item that starts at 36.
    shortLength[1] = 40;   // the head announces fewer bytes than its records take
    std::vector<uint8_t> badBlock = good.bytes;
    badBlock[good.bytes.size() - 2] = 6;
    std::vector<uint8_t> unknown(good.bytes.begin(), good.bytes.end() - 1);
    unknown.push_back(0x30);
    // In the unexpected-form details the first number matches the records read before the refused
    // one, the number in brackets the bytes left from it on, and the last value is its first byte.
    // An empty stream is no error.
    const Case cases[] = {
        {"cut inside an item", cutItem, 2, kErrReceiptCut, "2"},
        {"no end record", noEnd, 2, kErrReceiptCut, "2"},
        {"length too short", shortLength, 2, kErrReceiptCut, "2"},
        {"code block of type 6", badBlock, 2, kErrJournalBlock, "6 / 2"},
        {"variant 4", good.bytes, 4, kErrJournalOverrun, "4"},
        {"unknown record", unknown, 2, kErrUnexpectedForm, "2 [1] / 0x00 / 0x30"},
        {"record before a head", {0x05, 1, 2, 3}, 1, kErrUnexpectedForm, "0 [4] / 0x00 / 0x05"},
        {"nothing at all", {}, 1, 0, ""},
    };
    for (const Case& c : cases) {
        store_.Clear();
        size_t consumed = 0;
        const ReceiptStreamError error = DecodeReceiptStream(c.bytes, c.variant, false, 0, config_, store_, consumed);
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.detail, c.detail) << c.name;
        // A caller steps forward by consumed, as OneReceiptAtATime does, so it must stay within
        // the input after an error too.
        EXPECT_LE(consumed, c.bytes.size()) << c.name;
    }
    // An unknown record ends the receipt with its end line.
    store_.Clear();
    size_t consumed = 0;
    DecodeReceiptStream(unknown, 2, false, 0, config_, store_, consumed);
    // What was decoded before the damage stays in the store, followed by the end line, so the host
    // still sees a closed receipt.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0;77;", "1;9;", "9;1;"}));
}

TEST_F(Decoder, OneReceiptAtATime) {
    config_.SetDecimal('.');
    Heads("0_Receipt_num;1_PLU_id;9_Finish");
    Stream s;
    s.Head(1, false, 0);
    s.Item(0, 1, 1000, 100, 100);
    s.End();
    // Taken before the second receipt is appended, so it marks the border at which the first call
    // has to stop.
    const size_t first = s.bytes.size();
    s.Head(1, false, 0);
    s.Item(0, 2, 1000, 100, 100);
    s.End();
    size_t consumed = 0;
    EXPECT_EQ(DecodeReceiptStream(s.bytes, 1, false, 0, config_, store_, consumed).code, 0);
    EXPECT_EQ(consumed, first);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0;77;", "1;1;", "9;1;"}));
    // The span points into s.bytes, so nothing may be appended to the stream while it is in use.
    const std::span<const uint8_t> rest(s.bytes.data() + consumed, s.bytes.size() - consumed);
    EXPECT_EQ(DecodeReceiptStream(rest, 1, false, 0, config_, store_, consumed).code, 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0;77;", "1;2;", "9;1;"})) << "each receipt keeps its end value";
}

TEST(JournalRecords, TextUpToTheFirstZeroOrTheWholeRecord) {
    CEcrConnection connection;
    CEcrConfig config{connection, &SerialTablesOf};
    // No zero byte at the end: the decoder has to stop at the record's size, and the blanks inside
    // are kept.
    const uint8_t full[] = {'T', 'O', 'T', 'A', 'L', ' ', ' ', '1', '.', '2', '0'};
    const uint8_t padded[] = {'R', 'E', 'C', 0, 'X', 'Y'};
    EXPECT_EQ(DecodeJournalRecord(full, config), "TOTAL  1.20");
    EXPECT_EQ(DecodeJournalRecord(padded, config), "REC");
    EXPECT_EQ(DecodeJournalRecord({}, config), "");
}

TEST(JournalRecords, RecordSizeAndCodeVariantByModel) {
    struct Case {
        int32_t group;
        uint32_t model;
        int size;
    };
    // Group alone doesn't settle the size: group 14 has 18 bytes for model 69 and 24 for model 79.
    // A size of 0 means there is no record for the pair, as for model 50 in group 7.
    const Case sizes[] = {
        {1, 2, 17}, {4, 0, 17}, {3, 9, 29}, {5, 6, 24}, {10, 29, 24}, {15, 28, 24},
        {2, 11, 17}, {7, 13, 24}, {13, 67, 18}, {14, 69, 18}, {14, 79, 24}, {7, 50, 0}, {16, 0, 0},
    };
    for (const Case& c : sizes) EXPECT_EQ(JournalRecordSize(c.group, c.model), c.size) << c.group << "/" << c.model;
    // Indexed by group - 1, so the table must keep one entry for each of the 15 groups in order.
    const int variants[] = {1, 1, 1, 1, 1, 2, 1, 2, 1, 2, 1, 3, 1, 1, 3};  // groups 1..15
    for (int group = 1; group <= 15; ++group) EXPECT_EQ(ReceiptCodeVariant(group), variants[group - 1]) << group;
}

}  // namespace
