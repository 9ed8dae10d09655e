/*
 * Turns journal bytes in a stream into receipt lines, from two formats: binary blocks of records
 * and tab-separated keyword lines. DecodePlainReceipt reads a block's mark and end, then passes
 * each record by its kind byte to a decoder that pulls fields through FieldReader.
 * DecodeFiscalReceipt splits text lines and stores their fields by keyword until TRAILER. Both
 * fill the context's line store with one receipt per call and remove its bytes on success, so the
 * next call meets the next receipt. Binary fields carry no tags, so the order of reads is the
 * record layout.
 */
#include "ecr/session/session_journal.h"

#include <algorithm>
#include <vector>

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/register_codepage.h"

namespace ecr {

namespace {

// Line tables of the store by record type (table 6 holds type 9).
constexpr int kHeadLine = 0;
constexpr int kItemLine = 1;
constexpr int kTaxLine = 2;
constexpr int kPaymentLine = 3;
constexpr int kAdjustmentLine = 4;
constexpr int kPromoLine = 5;
// Its fields are named with 9, the record type, and not with the table number as in the other
// tables.
constexpr int kFinishLine = 6;

// Record kinds of the binary journal.
constexpr uint8_t kKindHead = 10;
constexpr uint8_t kKindSale = 20;
constexpr uint8_t kKindPayment = 30;
constexpr uint8_t kKindTax = 40;
constexpr uint8_t kKindCustomer = 50;
constexpr uint8_t kKindTotals = 60;
// Kinds the decoder steps over: two short records and three report records.
constexpr uint8_t kKindShortA = 70;
constexpr uint8_t kKindShortB = 80;
constexpr uint8_t kKindReportA = 90;
constexpr uint8_t kKindReportB = 100;
constexpr uint8_t kKindReportC = 110;

// Payment type byte whose payment number is a byte instead of a long.
constexpr uint8_t kShortPaymentNumber = 14;

// Bytes of the skipped record kinds: 70 and 80 a double and two bytes; 90, 100 and 110 the
// report records (three doubles, three words, two longs, 23 doubles, a long, six (long,
// double), ten (double, long), a double, a long, ten doubles, twelve (long, double), two texts
// of 6, two longs and a double).
constexpr uint32_t kShortSkip = 8 + 2;
constexpr uint32_t kReportSkip = 3 * 8 + 3 * 2 + 2 * 4 + 23 * 8 + 4 + 6 * 12 + 10 * 12 + 8 + 4 + 10 * 8 + 12 * 12 +
                                 2 * 6 + 2 * 4 + 8;
static_assert(kReportSkip == 682);

// Reads fields of a record from the stream. A field that would reach past the stream's end
// is not read; the cursor still moves, so the decoder sees the overrun.
class FieldReader {
public:
    FieldReader(CByteStream& stream, const JournalContext& context) : s_(stream), c_(context) {}

    // Standing exactly at the end is no overrun: the last field may use up the last byte.
    bool Overrun() const { return s_.Cursor() > s_.Size(); }
    uint64_t Number(uint32_t width) {
        if (!Fits(width)) return Skip(width), 0;
        return s_.ReadNumber(width, true);
    }
    double Double() {
        if (!Fits(8)) return Skip(8), 0.0;
        return s_.ReadDouble(true);
    }
    // With `codePage` set, the text is converted from the register's character set; dates and
    // contract numbers are taken as raw characters.
    std::string Text(uint32_t width, bool codePage) {
        if (!Fits(width)) return Skip(width), std::string();
        std::string text = s_.ReadText(width, true);
        return codePage ? FromDeviceCharset(text, c_.config) : text;
    }
    void Skip(uint32_t width) { s_.SetCursor(s_.Cursor() + width); }

    // Output helpers: a field stored only when its status value is set (index 0: always).
    bool Stored(int status) const { return status == 0 || c_.status.IsSet(status); }
    void Set(const char* name, const std::string& value) { c_.lines.SetField(name, value, false); }
    // When the status value is not set, nothing is read and the cursor stays. The field is then
    // absent from the record, so stepping over its width would shift every field after it.
    void SetNumber(int status, const char* name, uint32_t width) {
        if (!Stored(status)) return;
        Set(name, FormatInt64(static_cast<int64_t>(Number(width))));
    }
    // The number is an integer with `places` implied decimals: 1500 with 3 places stands for 1.5.
    void SetFixed(int status, const char* name, uint32_t width, int places) {
        if (!Stored(status)) return;
        Set(name, FormatFixed(static_cast<int64_t>(Number(width)), places, c_.config.Decimal()));
    }
    // Money: an IEEE double in thousandths.
    void SetMoney(int status, const char* name) {
        if (!Stored(status)) return;
        Set(name, FormatDouble(Double() * 0.001, c_.config.Decimal()));
    }
    void SetText(int status, const char* name, uint32_t width, bool codePage) {
        if (!Stored(status)) return;
        Set(name, Text(width, codePage));
    }

private:
    // Added in 64 bits, so that a cursor near the 32-bit limit cannot wrap round and pass the
    // test.
    bool Fits(uint32_t width) const { return uint64_t(s_.Cursor()) + width <= s_.Size(); }

    CByteStream& s_;
    const JournalContext& c_;
};

// The class of a receipt head by its flags: 1 a sale (bit 0 alone among bits 0 and 3-7),
// 2 one of bits 3 and 4, 3 one of bits 5 to 7; 0 none.
int HeadClass(uint8_t flags) {
    // Bits 1 and 2 play no part: 0x01 and 0x07 are both class 1. 0x08 gives 2 and 0x20 gives 3,
    // while 0x18 (two bits of one group) and 0x09 (bit 0 with bit 3) give 0.
    const bool bit0 = flags & 0x01;
    const int b34 = ((flags >> 3) & 1) + ((flags >> 4) & 1);
    const int b567 = ((flags >> 5) & 1) + ((flags >> 6) & 1) + ((flags >> 7) & 1);
    if (bit0 && (flags & 0xF8) == 0) return 1;
    if (b34 == 1 && !bit0 && b567 == 0) return 2;
    if (b567 == 1 && !bit0 && b34 == 0) return 3;
    return 0;
}

// Puts the century into a date stored with a two-digit year: "3112", "24" and "093000" become
// "31122024093000". The three reads are separate statements because their order matters; inside
// one expression it would not be fixed.
std::string DateText(FieldReader& r) {
    std::string first = r.Text(4, false);
    std::string second = r.Text(2, false);
    std::string third = r.Text(6, false);
    return first + "20" + second + third;
}

// The class decides how many bytes follow the flags, so it must be known before anything else is
// read. Flags without a class take over that of the head before, which the caller keeps in
// lastClass from one receipt to the next.
void DecodeHead(FieldReader& r, const JournalContext& context, int& lastClass) {
    context.lines.AddLine(kHeadLine);
    const uint8_t flags = static_cast<uint8_t>(r.Number(1));
    int cls = HeadClass(flags);
    if (cls == 0) cls = lastClass;
    lastClass = cls;
    // Only class 1 hands fields out. The first two come from the configuration and the flags and
    // use up no bytes; from the sale count on, each call reads the next bytes of the record.
    if (cls == 1) {
        r.Set("0_ECRType", IntToText(context.config.TypeIndex()));
        r.Set("0_ReceiptType", IntToText(ReceiptTypeFromFlags(flags)));
        r.SetNumber(0, "0_Sale_count", 1);
        r.SetNumber(0, "0_Action_count", 1);
        r.SetNumber(0, "0_Pay_count", 1);
        r.SetNumber(0, "0_Cash_YN", 1);
        r.SetNumber(0, "0_DiscAdd_Subt_Num", 1);
        r.SetNumber(0, "0_TAX_count", 1);
        r.SetNumber(0, "0_Receipt_num", 4);
        r.SetNumber(0, "0_Fiscal_num", 4);
        r.Set("0_DateStart", DateText(r));
        r.Set("0_DateFinish", DateText(r));
        r.SetText(0, "0_Contract_id", 16, false);
        r.SetNumber(0, "0_Cash_num", 1);
        r.SetNumber(0, "0_Cashier_id", 1);
        r.SetText(0, "0_Cashier", 20, true);
        r.SetNumber(0, "0_Customer_id", 4);
        r.SetNumber(0, "0_Bill_id", 2);
    } else if (cls == 2 || cls == 3) {
        // A number, two texts of 6, two bytes and a text of 20: read, not handed out.
        r.Skip(4 + 6 + 6 + 1 + 1 + 20);
    }
}

// Each field depends on its own status value, 16 to 27, so a sale record has no fixed length. The
// calls must stay in this order, since a field's place is known only from those read before it.
void DecodeSale(FieldReader& r, const JournalContext& context) {
    context.lines.AddLine(kItemLine);
    if (r.Stored(16)) {
        const uint8_t flags = static_cast<uint8_t>(r.Number(1));
        // Bit 1 sets both the void mark and sale type 2, and bit 0 the pack mark: flags 0x03 give
        // Void 1, Pack 1 and SaleType 2.
        r.Set("1_Void", flags & 0x02 ? "1" : "0");
        r.Set("1_Pack", flags & 0x01 ? "1" : "0");
        r.Set("1_SaleType", flags & 0x02 ? "2" : "0");
    }
    r.SetNumber(17, "1_TAX_id", 1);
    r.SetNumber(18, "1_DPT_id", 1);
    r.SetNumber(19, "1_PLU_id", 4);
    // The number of decimals is itself a status value; a negative one is taken as 0.
    r.SetFixed(20, "1_Prg_price", 4, std::max(0, context.status.GetValue55()));
    r.SetFixed(21, "1_Quantity", 4, 3);
    r.SetMoney(22, "1_Price");
    r.SetMoney(23, "1_Total_Price");
    r.SetMoney(24, "1_Discount");
    r.SetMoney(25, "1_Discount_Subtotal");
    r.SetMoney(26, "1_Discount_Action");
    // Two implied decimals: a stored 2100 stands for 21 percent.
    r.SetFixed(27, "1_tValue", 2, 2);
}

// The type byte comes first because it sets the width of the payment number after it: one byte for
// type 14, four for the others.
void DecodePayment(FieldReader& r, const JournalContext& context) {
    context.lines.AddLine(kPaymentLine);
    const uint8_t type = static_cast<uint8_t>(r.Number(1));
    r.Set("3_PayType", IntToText(PayTypeFromSession(type)));
    r.SetNumber(28, "3_Pay_id", type == kShortPaymentNumber ? 1 : 4);
    // The currency byte is always there; it is handed out only when the status says so.
    const uint64_t currency = r.Number(1);
    if (r.Stored(29)) r.Set("3_CurrencyType", FormatInt64(static_cast<int64_t>(currency)));
    r.SetMoney(30, "3_Value");
    r.SetText(31, "3_Desc1", 28, true);
    r.SetText(32, "3_Desc2", 28, true);
}

void DecodeTax(FieldReader& r, const JournalContext& context) {
    context.lines.AddLine(kTaxLine);
    r.SetNumber(0, "2_Tax_id", 1);
    r.SetNumber(33, "2_TAXType", 1);
    r.SetMoney(34, "2_Brutto");
    r.SetMoney(35, "2_Netto");
    r.SetMoney(36, "2_TAX");
    r.SetFixed(37, "2_tValue", 2, 2);
}

// Adds no line: the values belong to the receipt head, hence their 0_ names.
void DecodeCustomer(FieldReader& r) {
    r.SetMoney(38, "0_Credit");
    r.SetMoney(39, "0_Limit");
    r.SetNumber(40, "0_Discount", 1);
    r.SetNumber(41, "0_DiscountType", 1);
}

// Also fills the head line. Only the purchase value is always present.
void DecodeTotals(FieldReader& r) {
    r.SetMoney(0, "0_Purchase_Value");
    r.SetMoney(42, "0_Difference");
    static constexpr const char* kPairs[][2] = {
        {"0_Voids_num", "0_Voids_Value"}, {"0_Refund_num", "0_Refund_Value"}, {"0_Adds_num", "0_Adds_Value"},
        {"0_Dis_num", "0_Dis_Value"},     {"0_Pack_num", "0_Pack_Value"},     {"0_Pack_Ref_num", "0_Pack_Ref_Value"},
    };
    // Counts up through the pairs: voids use 43 and 44, refunds 45 and 46, and so on to 53 and 54
    // for pack refunds. A count and its value depend on separate status values, so one can be
    // there without the other.
    int status = 43;
    for (const auto& pair : kPairs) {
        r.SetNumber(status++, pair[0], 4);
        r.SetMoney(status++, pair[1]);
    }
}

// Decodes the record of `kind`; false for a kind the journal does not have.
bool DecodeRecord(uint8_t kind, FieldReader& r, const JournalContext& context, int& lastClass) {
    switch (kind) {
        case kKindHead: DecodeHead(r, context, lastClass); return true;
        case kKindSale: DecodeSale(r, context); return true;
        case kKindPayment: DecodePayment(r, context); return true;
        case kKindTax: DecodeTax(r, context); return true;
        case kKindCustomer: DecodeCustomer(r); return true;
        case kKindTotals: DecodeTotals(r); return true;
        case kKindShortA:
        case kKindShortB: r.Skip(kShortSkip); return true;
        case kKindReportA:
        case kKindReportB:
        case kKindReportC: r.Skip(kReportSkip); return true;
        default: return false;
    }
}

// ---- fiscal keyword lines --------------------------------------------------------------------

struct CodeName {
    const char* name;
    int code;
};

// The decoder's keywords and their codes.
enum Keyword {
    kHeader = 1, kPlu = 2, kVoid = 3, kAdPlu = 4, kAdSbtl = 5, kPromo = 6, kInvc = 7, kVip = 8,
    kPaym = 9, kVat = 10, kTotals = 11, kRcpIds = 12, kCashIn = 13, kTrailer = 14,
};
// Matching is exact, case included. Codes start at 1, so the -1 of a failed search cannot meet a
// keyword and ends in the default branch of HandleFiscalLine.
constexpr CodeName kKeywords[] = {
    {"HEADER", kHeader}, {"PLU", kPlu},       {"VOID", kVoid},       {"AD_PLU", kAdPlu},   {"AD_SBTL", kAdSbtl},
    {"PROMO", kPromo},   {"VIP", kVip},       {"PAYM", kPaym},       {"INVC", kInvc},      {"VAT", kVat},
    {"TOTALS", kTotals}, {"CASHIN_IT", kCashIn}, {"TRAILER", kTrailer}, {"RCP_IDS", kRcpIds},
};
// The keys are fields 1 and 2 of a HEADER line joined by an underscore: SALE and FISCAL give
// SALE_FISCAL, stored as 0.
constexpr CodeName kReceiptTypes[] = {
    {"SALE_FISCAL", 0},  {"REFUND_FISCAL", 16},  {"CASHIN_FISCAL", 3}, {"SIMPINVOICE_FISCAL", 5},
    {"SALE_TRAIN", 2},   {"REFUND_TRAIN", 17},   {"SIMPINVOICE_TRAIN", 6}, {"CASHIN_TRAIN", 19},
};
constexpr CodeName kPaymentCodes[] = {
    {"CASH", 0}, {"CHECK", 2}, {"CARD", 1}, {"CSTM", 5}, {"RCASH", 3}, {"RCARD", 4}, {"RCSTM", 6}, {"RCHECK", 7},
};

template <size_t N>
int CodeOf(const CodeName (&table)[N], std::string_view name) {
    for (const auto& row : table)
        if (name == row.name) return row.code;
    return -1;
}

// A name looked up in a code table; a text not in it is stored as it is.
template <size_t N>
std::string Coded(const CodeName (&table)[N], const std::string& name) {
    int code = CodeOf(table, name);
    return code >= 0 ? IntToText(code) : name;
}

// Returns at least one field, even for an empty line, which is why Keyword() may use index 0
// unchecked. Empty fields are kept so that positions hold: "A", two tabs and "B" give three
// fields.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    return fields;
}

class FiscalLine {
public:
    FiscalLine(const std::string& line, CReceiptLines& lines) : fields_(SplitTabs(line)), lines_(lines) {}
    const std::string& Keyword() const { return fields_[0]; }
    // Field n after the keyword ("" when the line has fewer).
    std::string Field(size_t n) const { return n < fields_.size() ? fields_[n] : std::string(); }
    void Set(const char* name, const std::string& value) { lines_.SetField(name, value, false); }
    void SetNumber(const char* name, const std::string& value) { lines_.SetField(name, value, true); }

private:
    std::vector<std::string> fields_;
    CReceiptLines& lines_;
};

// Shared by item and subtotal adjustments, and needs the adjustment line added before it. "A" in
// field 1 appends a plus to the type in field 2, "D" a minus, and any other text nothing.
void AdjustmentHead(FiscalLine& f) {
    const std::string sign = f.Field(1) == "A" ? "+" : f.Field(1) == "D" ? "-" : "";
    f.Set("4_adjustment_type", f.Field(2) + sign);
    f.Set("4_percent_modification", f.Field(3));
}

// Handles one keyword line; false for a keyword the decoder does not know.
bool HandleFiscalLine(FiscalLine& f, const JournalContext& context, bool& trailer) {
    CReceiptLines& lines = context.lines;
    const char decimal = context.config.Decimal();
    switch (CodeOf(kKeywords, f.Keyword())) {
        case kHeader:
            lines.AddLine(kHeadLine);
            f.Set("0_ReceiptType", Coded(kReceiptTypes, f.Field(1) + "_" + f.Field(2)));
            f.Set("0_ECRType", IntToText(context.config.TypeIndex()));
            return true;
        case kPlu:
            lines.AddLine(kItemLine);
            f.Set("1_PLU_id", f.Field(1));
            f.Set("1_Name", f.Field(2));
            f.Set("1_TAX_id", f.Field(3));
            f.SetNumber("1_Prg_price", f.Field(7));
            f.Set("1_Total_Price", f.Field(8));
            // Stores the number of characters in field 9, so an empty field gives 0.
            f.Set("1_Pack", IntToText(static_cast<int32_t>(f.Field(9).size())));
            f.Set("1_SaleType", f.Field(10).empty() ? "0" : "2");
            f.SetNumber("1_first_quantity", f.Field(4));
            f.Set("1_quantity_operator", f.Field(6));
            f.SetNumber("1_second_quantity", f.Field(5));
            // Worked out from both quantities and the operator between them, which are also stored
            // one by one above.
            f.Set("1_Quantity", ComputeQuantity(f.Field(4), f.Field(5), f.Field(6), decimal));
            f.Set("1_Void", "0");
            return true;
        case kVoid: f.Set("1_Void", "1"); return true;
        case kAdPlu:
            lines.AddLine(kAdjustmentLine);
            AdjustmentHead(f);
            f.Set("4_modification_value", f.Field(4));
            f.Set("4_adjustment_mode", "0");
            return true;
        case kAdSbtl:
            lines.AddLine(kAdjustmentLine);
            AdjustmentHead(f);
            // Field 4 may hold several amounts separated by semicolons here, so their sum is
            // stored; AD_PLU stores its field as it stands.
            f.Set("4_modification_value", AmountSum(f.Field(4)));
            f.Set("4_adjustment_mode", "1");
            return true;
        case kPromo:
            lines.AddLine(kPromoLine);
            f.Set("5_TAX_id", f.Field(1));
            f.Set("5_PLU_id", f.Field(2));
            f.SetNumber("5_promo_value", f.Field(3));
            return true;
        case kInvc:
            f.Set("0_Contract_id", f.Field(1));
            f.Set("refundFlag", f.Field(4));   // no line type: the store keeps no such field
            f.Set("0_TAX_count", "1");
            f.Set("0_Sale_count", "1");
            return true;
        case kVip:
            f.Set("4_adjustment_type", "VIP");
            f.Set("4_modification_value", f.Field(1));
            f.Set("4_sbtl_value", f.Field(1));
            f.Set("4_percent_modification", "100");
            f.Set("4_adjustment_mode", "1");
            return true;
        case kPaym:
            lines.AddLine(kPaymentLine);
            f.Set("3_Pay_id", f.Field(1));
            f.Set("3_PayType", Coded(kPaymentCodes, f.Field(2)));
            // CURN and CURF become 0 and 1; any other text is kept unchanged.
            f.Set("3_CurrencyType", f.Field(3) == "CURN" ? "0" : f.Field(3) == "CURF" ? "1" : f.Field(3));
            f.SetNumber("3_Value", f.Field(4));
            f.SetNumber("3_NationalValue", f.Field(5));
            f.Set("3_Desc1", f.Field(6));
            f.Set("3_Desc2", f.Field(7));
            return true;
        case kVat:
            lines.AddLine(kTaxLine);
            f.Set("2_TAX_id", f.Field(1));
            f.SetNumber("2_tValue", f.Field(2));
            f.SetNumber("2_Brutto", f.Field(3));
            f.SetNumber("2_Netto", f.Field(4));
            f.SetNumber("2_TAX", f.Field(5));
            return true;
        case kTotals:
            f.SetNumber("0_Purchase_value", f.Field(1));
            f.SetNumber("0_tax_total", f.Field(2));
            f.SetNumber("0_Difference", f.Field(3));
            return true;
        case kRcpIds: {
            f.Set("0_Receipt_num", f.Field(1));
            f.Set("0_Fiscal_num", f.Field(2));
            f.Set("0_Cash_num", f.Field(3));
            f.Set("0_Cashier", f.Field(4));
            // An empty field must not wipe the contract id that an INVC line may have stored.
            if (!f.Field(5).empty()) f.Set("0_Contract_id", f.Field(5));
            f.Set("0_Customer_id", f.Field(6));
            std::string time = f.Field(7), date = f.Field(8);
            // Brings the date to the form DateText gives: "311224" becomes "31122024", and a
            // six-character time such as "093000" is joined directly. If either part has another
            // length, a dash separates them: "31122024-09:30".
            if (date.size() == 6) date.insert(4, "20");
            f.Set("0_DateFinish", date + (date.size() == 8 && time.size() == 6 ? "" : "-") + time);
            return true;
        }
        case kCashIn:
            lines.AddLine(kPaymentLine);
            f.Set("3_PayType", Coded(kPaymentCodes, f.Field(1)));
            f.Set("3_CurrencyType", f.Field(2));
            f.SetNumber("3_Value", f.Field(3));
            return true;
        case kTrailer:
            lines.AddLine(kFinishLine);
            f.Set("9_Finish", "1");
            // Ends the reading loop of DecodeFiscalReceipt; without it the loop runs on until the
            // stream is used up.
            trailer = true;
            return true;
        default: return false;
    }
}

}  // namespace

// Decodes the block at the front of the stream. `complete` means that a whole receipt is in the
// line store; `finished` goes with errors after which the stream is freed. An error without
// `finished` drops only this block, and the next call can go on with the one after it. An empty
// stream returns before the lines are cleared.
DecodeResult DecodePlainReceipt(CByteStream& stream, const JournalContext& context, int& lastClass) {
    DecodeResult result;
    if (stream.Size() == 0) return result;
    context.lines.Clear();
    stream.SetCursor(0);
    FieldReader r(stream, context);
    const uint64_t mark = r.Number(1);
    // An offset from the start of the stream that counts the mark and itself: with 120, the
    // records take up bytes 3 to 119.
    const uint64_t blockEnd = r.Number(2);
    if (r.Overrun() || mark != kReceiptStartMark) {
        // Not the start of a receipt block: nothing after it can be trusted.
        result.error = r.Overrun() ? kErrJournalOverrun : kErrJournalDecode;
        result.finished = true;
        stream.Free();
        return result;
    }
    while (stream.Cursor() < blockEnd && stream.Cursor() < stream.Size()) {
        const uint8_t kind = static_cast<uint8_t>(r.Number(1));
        if (!DecodeRecord(kind, r, context, lastClass)) {
            // An unknown kind in a block that is cut short ends the decoding, since no next block
            // can follow. In a block that is all there, only that block is given up.
            if (stream.Size() < blockEnd) {
                result.error = kErrJournalBlock;
                result.finished = true;
                stream.Free();
                context.lines.Clear();
                return result;
            }
            result.error = kErrUnknownRecord;
            break;
        }
        // Checked after each record, because a field that does not fit reads as zero or empty text
        // and the decoders themselves report nothing.
        if (r.Overrun()) {
            result.error = kErrJournalOverrun;
            result.finished = true;
            stream.Free();
            context.lines.Clear();
            return result;
        }
    }
    // The last record must end exactly at the block's end. With an end of 120, a record that runs
    // on to 124 has taken bytes of the next block, so the receipt is refused although each field
    // could be read.
    if (result.error != 0 || stream.Cursor() != blockEnd) {
        if (result.error == 0) result.error = kErrJournalDecode;
        // The damaged receipt is dropped; the next block starts clean.
        if (!stream.Remove(0, static_cast<uint32_t>(std::min<uint64_t>(blockEnd, stream.Size())))) stream.Free();
        context.lines.Clear();
        return result;
    }
    // Removing the block brings the next one to offset 0, where the following call starts and from
    // where that block's end is counted.
    stream.Remove(0, static_cast<uint32_t>(blockEnd));
    context.lines.AddLine(kFinishLine);
    context.lines.SetField("9_finish", "1", false);
    result.complete = true;
    return result;
}

// Reads lines from the stream's cursor until TRAILER. An unknown keyword clears the lines gathered
// so far and returns the keyword as the error's detail, without setting `finished`.
DecodeResult DecodeFiscalReceipt(CByteStream& stream, const JournalContext& context) {
    DecodeResult result;
    context.lines.Clear();
    bool trailer = false;
    while (!trailer) {
        if (stream.Cursor() >= stream.Size()) {
            // The receipt's lines end before its TRAILER.
            result.error = kErrJournalOverrun;
            result.finished = true;
            stream.Free();
            context.lines.Clear();
            return result;
        }
        FiscalLine line(stream.ReadLine(true), context.lines);
        // Field 1 is tested too, so a line with text after an empty keyword is not passed over but
        // reported as unknown.
        if (line.Keyword().empty() && line.Field(1).empty()) continue;   // a blank line
        if (!HandleFiscalLine(line, context, trailer)) {
            result.error = kErrUnsupportedInType;
            result.detail = line.Keyword();
            context.lines.Clear();
            return result;
        }
    }
    // The removal is capped at the stream's size in case the last read left the cursor beyond it.
    stream.Remove(0, std::min(stream.Cursor(), stream.Size()));
    result.complete = true;
    return result;
}

// Takes one line of fixed width. A shorter rest stays in the stream untouched, and a width of 0 is
// refused because it would yield empty lines without ever moving on.
std::optional<std::string> TakeTextLine(CByteStream& stream, uint32_t width, const CEcrConfig& config) {
    if (width == 0 || stream.Rest().size() < width) return std::nullopt;
    return FromDeviceCharset(stream.ReadText(width, true), config);
}

// The line is handed out without the character set conversion that TakeTextLine does.
std::optional<std::string> TakeFiscalLine(CByteStream& stream) {
    if (stream.Rest().empty()) return std::nullopt;
    return stream.ReadLine(true);
}

// Adds amounts separated by semicolons as whole ten-thousandths, so no binary rounding creeps in.
// The result shows as many decimals as the longest piece, at most four. "1.50;2.25" adds 15000 and
// 22500; 37500 with two places gives "3.75".
std::string AmountSum(std::string_view text) {
    // Wider than the 64-bit pieces, so that their sum cannot overflow.
    __int128 sum = 0;
    size_t places = 0;
    for (;;) {
        size_t semicolon = text.find(';');
        std::string_view piece = text.substr(0, semicolon);
        // Whatever follows a comma in a piece is ignored: "5,2" counts as 5.
        piece = piece.substr(0, piece.find(','));
        size_t dot = piece.find('.');
        if (dot != std::string_view::npos) {
            size_t digits = 0;
            while (dot + 1 + digits < piece.size() && piece[dot + 1 + digits] >= '0' && piece[dot + 1 + digits] <= '9') ++digits;
            places = std::max(places, std::min<size_t>(digits, 4));
        }
        sum += ParseFixed64(piece, 4, '.');
        if (semicolon == std::string_view::npos) break;
        text.remove_prefix(semicolon + 1);
    }
    const bool negative = sum < 0;
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-sum) : static_cast<unsigned __int128>(sum);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    // Five digits leave at least one before the four decimals: for "-0.5" the magnitude 5000
    // becomes "05000", which gives "-0.5".
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - 4);
    std::string fraction = digits.substr(digits.size() - 4, places);
    return (negative ? "-" : "") + whole + (places ? "." + fraction : "");
}

}  // namespace ecr
