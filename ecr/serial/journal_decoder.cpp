/*
 * Turns the receipts and journal records of a fiscal register into numbered lines and named fields
 * in a CReceiptLines store, from tab-separated text or from binary records. The text side takes
 * one line per call and keeps nothing between calls: the caller feeds lines until ReceiptEnd, and
 * the receipt builds up in the store. The binary side decodes one receipt per call and reports the
 * bytes it used, so the caller can resume behind it. On both sides AddLine opens a line before its
 * own fields are set, while later totals and numbers go back into the 0_ fields of the head.
 */
#include "ecr/serial/journal_decoder.h"

#include <array>
#include <iterator>
#include <cstdio>
#include <vector>

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/quantity.h"
#include "ecr/frame/register_codepage.h"

namespace ecr {

namespace {

// ---- text lines --------------------------------------------------------------------------------

enum TextKind : int32_t {
    kHead = 1, kItem = 2, kItemExt = 3, kItemAdjustment = 4, kRemap = 5, kSubtotalAdjustment = 6,
    kTender = 7, kTotals = 8, kTax = 9, kContract = 10, kDate = 11, kIds = 12, kLoan = 13, kEnd = 14,
};
// A new keyword needs a row here and a case in TakeReceiptTextLine; without the case it ends in
// UnknownKind, which stops the read.
constexpr CodeRow kTextKinds[] = {
    {"DOCHDR", kHead}, {"SI", kItem},         {"SIEXT", kItemExt},   {"ADJI", kItemAdjustment},
    {"RCPV", kRemap},  {"ADJSBTL", kSubtotalAdjustment},           {"TNDR", kTender},
    {"TTL", kTotals},  {"TAXI", kTax},        {"DOCRFN", kContract}, {"RCPDT", kDate},
    {"RCPID", kIds},   {"LOAN", kLoan},       {"DOCTR", kEnd},       {nullptr, 0},
};

// The numbers are text because they go straight into 0_ReceiptType. Binary receipts do not use
// this table: their type byte goes through ReceiptTypeFromSerial.
constexpr NameRow kReceiptTypes[] = {
    {"SALE", "0"},      {"LOAN", "3"},      {"INVOICE", "5"},    {"STOCKIN", "11"},     {"STOCKOUT", "10"},
    {"ORDER", "12"},    {"INVENTORY", "13"}, {"SALET", "2"},      {"INVOICET", "6"},     {"LOANT", "19"},
    {"STOCKINT", "31"}, {"STOCKOUTT", "30"}, {"ORDERT", "32"},    {"INVENTORYT", "33"},  {nullptr, nullptr},
};
// D is 0, not 4. Item lines and tax lines share this table, so 1_TAX_id and 2_TAX_id agree within
// a receipt.
constexpr NameRow kTaxLetters[] = {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "0"}, {nullptr, nullptr}};
// TakePayment compares with the "0" of CURN to choose which amount column it stores.
constexpr NameRow kCurrencies[] = {{"CURN", "0"}, {"CURF", "1"}, {nullptr, nullptr}};
// These results are the keys of kReturnedPayTypes, so the two tables must change together: CHECK
// gives 2, and a returned cheque then gives 7.
constexpr NameRow kPayTypes[] = {{"CASH", "0"}, {"CHECK", "2"}, {"CARD", "1"}, {nullptr, nullptr}};
// Item kinds of an extended item line; a kind outside them counts as -2.
constexpr CodeRow kItemKinds[] = {{"PLU", 0}, {"DPT", 1}, {nullptr, 0}};
// Must stay negative: the extended item case tests the sign to decide whether flags add or
// subtract.
constexpr int32_t kUnknownItemKind = -2;
// Pay types of a payment given back (a negative amount): cash, card, cheque.
constexpr NameRow kReturnedPayTypes[] = {{"0", "3"}, {"1", "4"}, {"2", "7"}, {nullptr, nullptr}};

// Sale-type steps of the flag fields: a description, a refund, a void.
constexpr int32_t kSaleDescription = 9;
// The steps are chosen so that sums stay distinct: with 9, 2 and 16, every combination of flags on
// item kind 0 or 1 has its own number, for example description and void give 25, all three give
// 27.
constexpr int32_t kSaleRefund = 2;
constexpr int32_t kSaleVoid = 16;

// Empty fields are kept so that column numbers stay fixed: "SI", tab, "5", tab, tab gives four
// fields, the last two empty. An empty line gives one empty field. The results are views into the
// caller's text and die with it.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

class TextFields {
public:
    // Keeps views, not copies, so the line must outlive this object.
    explicit TextFields(std::string_view line) : fields_(SplitTabs(line)) {}
    // Field i after the kind (1 = the first); "" when the line is shorter.
    std::string operator[](size_t i) const { return i < fields_.size() ? std::string(fields_[i]) : std::string(); }
    // For columns whose length is the value: a field of two characters gives "2", an empty or
    // absent one gives "0".
    std::string LengthOf(size_t i) const { return std::to_string((*this)[i].size()); }

private:
    std::vector<std::string_view> fields_;
};

std::string WithoutChars(std::string text, char removed) {
    std::erase(text, removed);
    return text;
}

// Drops one sign only and leaves the digits as they are.
std::string WithoutLeadingMinus(std::string text) {
    if (!text.empty() && text[0] == '-') text.erase(0, 1);
    return text;
}

// Shared by both item kinds, whose quantity columns lie at different places. The line has the
// operator between the two quantities, while ComputeQuantity takes it after them.
void SetQuantities(CReceiptLines& store, const std::string& first, const std::string& op, const std::string& second,
                   const CEcrConfig& config) {
    store.SetField("1_first_quantity", first, true);
    store.SetField("1_quantity_operator", op, false);
    store.SetField("1_second_quantity", second, true);
    store.SetField("1_Quantity", ComputeQuantity(first, second, op, config.Decimal()), false);
}

// Columns are currency, pay type, national amount, foreign amount and rate. A cash payment of
// -10.00 in CURN is stored as pay type 3 with value 10.00: the direction moves from the sign into
// the type.
void TakePayment(CReceiptLines& store, const TextFields& f) {
    store.AddLine(3);
    const std::string currency = MapName(f[1], kCurrencies, true);
    std::string payType = MapName(f[2], kPayTypes, true);
    std::string national = f[3];
    if (!national.empty() && national[0] == '-') {
        // Money given back: the pay type says so.
        national.erase(0, 1);
        // Runs on the already mapped type, so the national amount alone decides whether money was
        // given back; a minus in the foreign column is only stripped.
        const std::string returned = MapName(payType, kReturnedPayTypes, true);
        // A type without a row for returned money gets a minus in front, so it still differs from
        // an ordinary payment.
        payType = returned != payType ? returned : "-" + payType;
    }
    store.SetField("3_CurrencyType", currency, false);
    store.SetField("3_PayType", payType, false);
    store.SetField("3_Value", currency != "0" ? WithoutLeadingMinus(f[4]) : national, false);
    store.SetField("3_Rate", f[5], false);
    store.SetField("3_Rate2", "0", false);
}

// ---- binary records ----------------------------------------------------------------------------

constexpr uint8_t kRecordHead = 25;
constexpr uint8_t kRecordTotals = 5;
constexpr uint8_t kRecordTaxes = 6;
constexpr uint8_t kRecordContract = 7;
constexpr uint8_t kRecordEnd = 26;
// Types 4, 8 to 24 and everything above 26 fit no branch of DecodeReceiptStream and end the
// decoding as an unexpected form.
constexpr uint8_t kLastItemRecord = 3;   // item records are types 0 to 3 (their sale type)

// Type 1, length 2, receipt type 1, date and time 12, cashier 10, receipt number 4. The optional
// parts and the two tail bytes follow at this offset.
constexpr size_t kHeadSize = 30;
constexpr size_t kFiscalNumberSize = 4;
constexpr size_t kShortContractSize = 4;
constexpr size_t kLongContractSize = 9;
constexpr size_t kHeadTailSize = 2;
// Type 1, article number 2, quantity 4, price 4, amount 6.
constexpr size_t kItemSize = 17;
// The type byte and four amounts of six bytes.
constexpr size_t kTotalsSize = 25;
// One tax entry: its id byte and two amounts. The record type and the entry count come once,
// before all entries.
constexpr size_t kTaxSize = 13;
constexpr size_t kContractSize = 10;
constexpr size_t kAmountSize = 6;
constexpr size_t kCashierSize = 10;
constexpr size_t kDateTimeSize = 12;

// Article code blocks: their type, their size and where the code and its extension lie
// (offsets in the block, 0 when absent) with the digits kept and the side that is cut.
struct CodeBlock {
    uint8_t type;
    // Includes the type byte at offset 0; since no code can start there, 0 is free to mean absent.
    size_t size;
    // Both ends are inclusive and each byte gives two digits: bytes 1 to 7 give 14 digits, of
    // which types 4 and 5 keep the last 13.
    size_t codeFrom, codeTo, codeDigits;
    bool codeCutLeft;
    size_t extFrom, extTo, extDigits;
};
// A row's position must equal its type, because DecodeReceiptStream indexes the table with the
// type byte.
constexpr CodeBlock kCodeBlocks[] = {
    {0, 1, 0, 0, 0, false, 0, 0, 0},
    {1, 10, 1, 9, 18, false, 0, 0, 0},
    {2, 4, 0, 0, 0, false, 1, 3, 5},
    {3, 2, 0, 0, 0, false, 1, 1, 2},
    {4, 11, 1, 7, 13, true, 8, 10, 5},
    {5, 9, 1, 7, 13, true, 8, 8, 2},
};

// A cursor over the stream that never reads past its end.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t Left() const { return bytes_.size() - at_; }
    bool AtEnd() const { return at_ >= bytes_.size(); }
    // Does not check the end; callers test AtEnd first.
    uint8_t Peek() const { return bytes_[at_]; }
    // The next n bytes, or an empty span (the cursor stays) when fewer are left.
    std::span<const uint8_t> Take(size_t n) {
        // An empty span is the failure signal, so n must be above zero. Comparing with Left avoids
        // a sum that could overflow.
        if (n > Left()) return {};
        const auto taken = bytes_.subspan(at_, n);
        at_ += n;
        return taken;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// Little-endian, with both ends inclusive: bytes 34 12 give 0x1234. At most eight bytes fit.
uint64_t Unsigned(std::span<const uint8_t> b, size_t from, size_t to) {
    uint64_t v = 0;
    // Counts down from one past the end and decrements before the body, so from = 0 works without
    // the unsigned index wrapping.
    for (size_t i = to + 1; i-- > from;) v = (v << 8) | b[i];
    return v;
}

// Two's complement, unlike the amounts: four bytes of FF give -1.
int64_t Signed32(std::span<const uint8_t> b, size_t from) {
    return static_cast<int32_t>(static_cast<uint32_t>(Unsigned(b, from, from + 3)));
}

// Six bytes: bits 0-46 the magnitude, bit 47 the sign.
int64_t SignMagnitude(std::span<const uint8_t> b, size_t from) {
    // Bytes 64 00 00 00 00 80 give magnitude 100 with bit 47 set, so -100.
    const uint64_t raw = Unsigned(b, from, from + kAmountSize - 1);
    const int64_t magnitude = static_cast<int64_t>(raw & ((uint64_t{1} << 47) - 1));
    return (raw >> 47) & 1 ? -magnitude : magnitude;
}

// Keeps stream order, high half first, so bytes 12 34 read "1234"; Unsigned would reverse them.
std::string Hex(std::span<const uint8_t> b, size_t from, size_t to) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = from; i <= to; ++i) {
        s.push_back(kDigits[b[i] >> 4]);
        s.push_back(kDigits[b[i] & 15]);
    }
    return s;
}

// With width 4, "01234" becomes "1234" when cut from the left and "0123" otherwise. Shorter text
// is not padded.
std::string CutTo(std::string text, size_t width, bool fromLeft) {
    if (text.size() <= width) return text;
    return fromLeft ? text.substr(text.size() - width) : text.substr(0, width);
}

// All zeros give an empty string, which the contract fields use for no contract.
std::string WithoutLeadingZeros(std::string text) {
    const size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Stops at the first zero byte or after length bytes; the caller must have taken enough bytes to
// cover the range.
std::string TextOf(std::span<const uint8_t> b, size_t from, size_t length) {
    std::string s;
    for (size_t i = from; i < from + length && b[i] != 0; ++i) s.push_back(static_cast<char>(b[i]));
    return s;
}

std::string Hex2(uint8_t v) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", v);
    return text;
}

}  // namespace

// Without a tab the whole line is the kind. The view points into the caller's line.
std::string_view TextLineKind(std::string_view line) { return line.substr(0, line.find('\t')); }

// Columns missing at the end of a line read as empty and are no error. The order of lines is not
// checked here; totals, contract, date and ids open no line because their fields belong to the
// head.
ReceiptTextResult TakeReceiptTextLine(std::string_view line, int typeIndex, const CEcrConfig& config,
                                      CReceiptLines& store) {
    const TextFields f(line);
    const int32_t kind = LookupCode(f[0], kTextKinds);
    switch (kind) {
        case kHead:
            store.AddLine(0);
            store.SetField("0_ECRType", std::to_string(typeIndex), false);
            store.SetField("0_ReceiptType", MapName(f[1], kReceiptTypes, true), false);
            return ReceiptTextResult::Taken;
        case kItem: {
            store.AddLine(1);
            store.SetField("1_item_id", f[1], false);
            store.SetField("1_Name", f[2], false);
            store.SetField("1_Prg_price", f[3], false);
            store.SetField("1_Total_Price", f[4], false);
            SetQuantities(store, f[5], f[6], f[7], config);
            store.SetField("1_tax_rate", f[8], false);
            store.SetField("1_TAX_id", MapName(f[9], kTaxLetters, true), false);
            store.SetField("1_Pack", f.LengthOf(10), false);
            store.SetField("1_linked_item", f.LengthOf(13), false);
            int32_t sale = 0;
            // Only whether the column is filled counts, not its text.
            if (!f[11].empty()) sale += kSaleDescription;
            if (!f[12].empty()) sale += kSaleRefund;
            if (!f[14].empty()) sale += kSaleVoid;
            store.SetField("1_SaleType", std::to_string(sale), false);
            return ReceiptTextResult::Taken;
        }
        case kItemExt: {
            // After the item id the columns are those of an SI line moved two to the right, to
            // make room for the kind and 1_PLU_id. A change to one layout usually concerns the
            // other.
            store.AddLine(1);
            store.SetField("1_item_id", f[1], false);
            int32_t itemKind = LookupCode(f[2], kItemKinds);
            if (itemKind < 0) itemKind = kUnknownItemKind;
            store.SetField("1_PLU_id", f[3], false);
            store.SetField("1_Name", f[4], false);
            store.SetField("1_Prg_price", f[5], false);
            store.SetField("1_Total_Price", f[6], false);
            SetQuantities(store, f[7], f[8], f[9], config);
            store.SetField("1_tax_rate", f[10], false);
            store.SetField("1_TAX_id", MapName(f[11], kTaxLetters, true), false);
            store.SetField("1_Pack", f.LengthOf(12), false);
            store.SetField("1_linked_item", f.LengthOf(15), false);
            // The flags step away from the kind: an unknown kind gives negative steps.
            const int32_t sign = itemKind < 0 ? -1 : 1;
            // A DPT item with a refund gives 1 + 2 = 3; an unknown kind with a void gives -2 - 16
            // = -18, so the unknown ones stay below zero.
            int32_t sale = itemKind;
            if (!f[13].empty()) sale += sign * kSaleDescription;
            if (!f[14].empty()) sale += sign * kSaleRefund;
            if (!f[16].empty()) sale += sign * kSaleVoid;
            store.SetField("1_SaleType", std::to_string(sale), false);
            return ReceiptTextResult::Taken;
        }
        case kItemAdjustment:
        case kSubtotalAdjustment: {
            // A subtotal line has one more column, 4_sbtl_value, which pushes the modification
            // value and the void mark one place on. Both kinds share line type 4 and are told
            // apart by 4_adjustment_mode.
            const bool subtotal = kind == kSubtotalAdjustment;
            store.AddLine(4);
            store.SetField("4_item_id", f[1], false);
            store.SetField("4_adjustment_type", f[2], false);
            store.SetField("4_percent_modification", f[3], false);
            if (subtotal) store.SetField("4_sbtl_value", f[4], false);
            store.SetField("4_modification_value", f[subtotal ? 5 : 4], false);
            store.SetField("4_void_item", f.LengthOf(subtotal ? 6 : 5), false);
            store.SetField("4_adjustment_mode", subtotal ? "1" : "0", false);
            return ReceiptTextResult::Taken;
        }
        case kRemap:
            // Uses none of the line's columns; it works on what the store already holds.
            store.RemapReceiptType();
            return ReceiptTextResult::Taken;
        case kTender:
        case kLoan:
            TakePayment(store, f);
            return ReceiptTextResult::Taken;
        case kTotals:
            store.SetField("0_Purchase_value", f[1], false);
            store.SetField("0_tax_total", f[2], false);
            store.SetField("0_Difference", f[3], false);
            return ReceiptTextResult::Taken;
        case kTax:
            store.AddLine(2);
            store.SetField("2_TAX_id", MapName(f[1], kTaxLetters, true), false);
            store.SetField("2_tValue", f[2], false);
            store.SetField("2_Brutto", f[3], false);
            store.SetField("2_TAX", f[4], false);
            return ReceiptTextResult::Taken;
        case kContract:
            store.SetField("0_Contract_id", f[1], false);
            return ReceiptTextResult::Taken;
        case kDate:
            // "01.02.2024" and "10:11:12" become "01022024101112".
            store.SetField("0_DateStart", WithoutChars(f[1], '.') + WithoutChars(f[2], ':'), false);
            return ReceiptTextResult::Taken;
        case kIds:
            store.SetField("0_Cash_num", f[1], false);
            store.SetField("0_Receipt_num", f[2], false);
            store.SetField("0_Cashier", f[3], false);
            return ReceiptTextResult::Taken;
        case kEnd:
            // The binary decoder closes a receipt with the same line and field, so readers of the
            // store see one end mark for both sources.
            store.AddLine(6);
            store.SetField("9_Finish", "1", false);
            return ReceiptTextResult::ReceiptEnd;
        default:
            return ReceiptTextResult::UnknownKind;
    }
}

// Returns after the first end record, leaving later receipts for the next call. The variant sets
// the contract size in the head and whether items carry a code block. Lines stored before an error
// remain in the store. Empty input gives no lines and no error.
ReceiptStreamError DecodeReceiptStream(std::span<const uint8_t> bytes, int variant, bool fiscal, int typeIndex,
                                       const CEcrConfig& config, CReceiptLines& store, size_t& consumed) {
    consumed = 0;
    if (variant < 1 || variant > 3) return {kErrJournalOverrun, std::to_string(variant)};
    const std::string cut = std::to_string(variant);
    const auto amount = [&](std::span<const uint8_t> b, size_t from) {
        return FormatFixed(SignMagnitude(b, from), kPlacesOfDecimalCount, config);
    };
    Cursor in(bytes);
    // Whatever way the decoding ends, the caller learns how far it got.
    struct Consumed {
        const Cursor& in;
        size_t total;
        size_t& out;
        // Runs on every return. The object is declared after the cursor, so it is destroyed first
        // and can still read it.
        ~Consumed() { out = total - in.Left(); }
    } report{in, bytes.size(), consumed};
    // Completed records and the type of the last one; both serve only the error text.
    int records = 0;
    int previous = 0;
    bool inReceipt = false;
    // Bytes of the current receipt still to come, as its head announced them.
    int64_t left = 0;
    // Charges each read to the length the head announced. With 16 bytes left an item of 17 is
    // refused even if the stream has more, so a receipt cannot run into the next one.
    const auto take = [&](size_t n) -> std::span<const uint8_t> {
        if (inReceipt) {
            if (static_cast<int64_t>(n) > left) return {};
            left -= static_cast<int64_t>(n);
        }
        return in.Take(n);
    };
    while (!in.AtEnd()) {
        // Taken before the record is read, so an error reports where it began.
        const size_t bytesLeft = in.Left();
        const uint8_t type = in.Peek();
        if (type == kRecordHead) {
            // From 36 bytes (no fiscal number, short contract) to 45 (fiscal number and long
            // contract).
            const size_t size = kHeadSize + (fiscal ? kFiscalNumberSize : 0) +
                                (variant == 3 ? kLongContractSize : kShortContractSize) + kHeadTailSize;
            inReceipt = false;
            // Read past the length check, because the length is only known once these bytes are
            // here.
            const auto r = in.Take(size);
            if (r.empty()) return {kErrReceiptCut, cut};
            inReceipt = true;
            // The announced length does not count the type byte and the length itself. A 36-byte
            // head announcing 51 leaves 51 - 33 = 18 bytes: one item of 17 and the end record.
            left = static_cast<int64_t>(Unsigned(r, 1, 2)) - static_cast<int64_t>(size - 3);
            if (left < 0) return {kErrReceiptCut, cut};
            store.AddLine(0);
            store.SetField("0_ReceiptType", std::to_string(ReceiptTypeFromSerial(r[3], variant)), false);
            // Two zeros bring the 12 characters to the 14 of the text receipts' date and time.
            store.SetField("0_DateStart", TextOf(r, 4, kDateTimeSize) + "00", false);
            store.SetField("0_Cashier", FromDeviceCharset(TextOf(r, 16, kCashierSize), config), false);
            store.SetField("0_Receipt_num", std::to_string(Signed32(r, 26)), false);
            store.SetField("0_ECRType", std::to_string(typeIndex), false);
            size_t at = kHeadSize;
            if (fiscal) {
                store.SetField("0_Fiscal_num", std::to_string(Signed32(r, at)), false);
                at += kFiscalNumberSize;
            }
            if (variant == 3) {
                // Nine bytes read as 18 digits, where the short form below is a binary number;
                // both give empty text for zero.
                store.SetField("0_Contract_id", WithoutLeadingZeros(Hex(r, at, at + kLongContractSize - 1)), false);
                at += kLongContractSize;
            } else {
                const uint64_t contract = Unsigned(r, at, at + kShortContractSize - 1);
                store.SetField("0_Contract_id", contract ? std::to_string(contract) : std::string(), false);
                at += kShortContractSize;
            }
            store.SetField("0_Cash_num", std::to_string(r[at]), false);
            store.SetField("0_Sale_count", std::to_string(r[at + 1]), false);
        } else if (!inReceipt) {
            // Only a head may start a receipt.
            store.AddLine(6);
            // Gives the caller a line to hand out even though no receipt was opened.
            store.SetField("9_Finish", "1", false);
            // Reads as records done, bytes left, previous type and this type, for example "0 [120]
            // / 0x00 / 0x2A".
            return {kErrUnexpectedForm, std::to_string(records) + " [" + std::to_string(bytesLeft) + "] / 0x" +
                                           Hex2(static_cast<uint8_t>(previous)) + " / 0x" + Hex2(type)};
        } else if (type <= kLastItemRecord) {
            const auto r = take(kItemSize);
            if (r.empty()) return {kErrReceiptCut, cut};
            store.AddLine(1);
            store.SetField("1_SaleType", std::to_string(type), false);
            store.SetField("1_PLU_id", std::to_string(Unsigned(r, 1, 2)), false);
            // Three implied decimals: 1500 stands for 1.5.
            store.SetField("1_Quantity", FormatFixed(Signed32(r, 3), 3, config.Decimal()), false);
            store.SetField("1_Sell_price", FormatFixed(Signed32(r, 7), kPlacesOfDecimalCount, config), false);
            store.SetField("1_Price", amount(r, 11), false);
            if (variant >= 2) {
                // Peek needs a byte in the stream, and that byte must still belong to this
                // receipt.
                if (in.AtEnd() || left < 1) return {kErrReceiptCut, cut};
                const uint8_t codeType = in.Peek();
                const CodeBlock* block = codeType < std::size(kCodeBlocks) ? &kCodeBlocks[codeType] : nullptr;
                // The size of an unknown block is unknown too, so nothing behind it can be placed.
                if (!block) return {kErrJournalBlock, std::to_string(codeType) + " / " + std::to_string(in.Left())};
                const auto c = take(block->size);
                if (c.empty()) return {kErrReceiptCut, cut};
                store.SetField("1_EAN_type", std::to_string(codeType), false);
                if (block->codeTo)
                    store.SetField("1_EAN", CutTo(Hex(c, block->codeFrom, block->codeTo), block->codeDigits, block->codeCutLeft),
                                   false);
                if (block->extTo)
                    store.SetField("1_EAN_ext", CutTo(Hex(c, block->extFrom, block->extTo), block->extDigits, true), false);
            }
        } else if (type == kRecordTotals) {
            const auto r = take(kTotalsSize);
            if (r.empty()) return {kErrReceiptCut, cut};
            // Totals open no line: they complete the head fields.
            store.SetField("0_Adds_Value", amount(r, 1), false);
            store.SetField("0_Dis_Value", amount(r, 7), false);
            store.SetField("0_Voids_Value", amount(r, 13), false);
            store.SetField("0_Purchase_Value", amount(r, 19), false);
        } else if (type == kRecordTaxes) {
            const auto head = take(2);
            if (head.empty()) return {kErrReceiptCut, cut};
            store.SetField("0_TAX_count", std::to_string(head[1]), false);
            // A count of zero is valid and adds no tax line.
            for (int i = 0; i < head[1]; ++i) {
                const auto r = take(kTaxSize);
                if (r.empty()) return {kErrReceiptCut, cut};
                store.AddLine(2);
                store.SetField("2_TAX_id", std::to_string(r[0]), false);
                store.SetField("2_Brutto", amount(r, 1), false);
                store.SetField("2_TAX", amount(r, 7), false);
                // Called after every tax entry, once its fields are set, not once at the end.
                store.CompleteTotals();
            }
        } else if (type == kRecordContract) {
            const auto r = take(kContractSize);
            if (r.empty()) return {kErrReceiptCut, cut};
            // Writes the field the head already filled, so this record's number comes last.
            store.SetField("0_Contract_id", WithoutLeadingZeros(Hex(r, 1, kContractSize - 1)), false);
        } else if (type == kRecordEnd) {
            if (take(1).empty()) return {kErrReceiptCut, cut};
            store.AddLine(6);
            store.SetField("9_Finish", "1", false);
            return {};
        } else {
            store.AddLine(6);
            store.SetField("9_Finish", "1", false);
            return {kErrUnexpectedForm, std::to_string(records) + " [" + std::to_string(bytesLeft) + "] / 0x" +
                                           Hex2(static_cast<uint8_t>(previous)) + " / 0x" + Hex2(type)};
        }
        ++records;
        previous = type;
    }
    // The stream ended inside a receipt (an empty stream has none).
    if (inReceipt) return {kErrReceiptCut, cut};
    return {};
}

// Text ends at the first zero byte, or at the end of a record without one. The charset conversion
// follows the cut, on the whole text at once.
std::string DecodeJournalRecord(std::span<const uint8_t> record, const CEcrConfig& config) {
    std::string text;
    for (uint8_t b : record) {
        if (b == 0) break;
        text.push_back(static_cast<char>(b));
    }
    return FromDeviceCharset(text, config);
}

// 1 has no code blocks, 2 adds them after each item, 3 also has the long contract number. Groups
// not named count as 1.
int ReceiptCodeVariant(int32_t group) {
    if (group == 6 || group == 8 || group == 10) return 2;
    if (group == 12 || group == 15) return 3;
    return 1;
}

namespace {

struct RecordSizeRow {
    int32_t group;
    int32_t model;   // -1: every model of the group
    int size;
};
// Journal record widths: by model group, and for the groups that leave it to the model, by
// model code.
constexpr RecordSizeRow kJournalRecordSizes[] = {
    {1, -1, 17}, {4, -1, 17}, {3, -1, 29},
    {5, -1, 24}, {6, -1, 24}, {8, -1, 24}, {9, -1, 24}, {10, -1, 24}, {11, -1, 24}, {12, -1, 24}, {15, -1, 24},
    {2, 10, 17}, {2, 11, 17}, {2, 77, 17}, {2, 13, 24}, {2, 14, 24}, {2, 79, 24},
    {2, 26, 18}, {2, 27, 18}, {2, 30, 18}, {2, 67, 18}, {2, 69, 18}, {2, 71, 18},
};
// Groups whose width the model code decides, by the rows of group 2.
constexpr int32_t kGroupsByModel[] = {2, 7, 13, 14};

}  // namespace

// Groups 7, 13 and 14 borrow the rows of group 2: group 7 with model 13 gives 24. No match gives
// 0, which GetJournalRecordSize turns into an unsupported error.
int JournalRecordSize(int32_t group, uint32_t modelCode) {
    for (int32_t byModel : kGroupsByModel)
        if (group == byModel) group = 2;
    // The negative test comes first, so -1 matches any model and is never compared as an unsigned
    // code.
    for (const RecordSizeRow& row : kJournalRecordSizes)
        if (row.group == group && (row.model < 0 || static_cast<uint32_t>(row.model) == modelCode)) return row.size;
    return 0;
}

}  // namespace ecr
