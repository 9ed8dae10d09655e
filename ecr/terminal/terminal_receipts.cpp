/*
 * Turns the terminal's text records into lines of the receipt store and recognises the
 * identification line of a journal packet. AddReceiptRecord splits a record at ";", picks the line
 * table from the code in the first item and stores the other items by position, using the constant
 * field lists. Records build on one another: head totals add a line of their own nowhere and go
 * into the current one, so they have to follow their head. The return value tells the caller that
 * a payment has closed the receipt.
 */
#include "ecr/terminal/terminal_receipts.h"

#include <iterator>
#include <span>
#include <vector>

#include "ecr/frame/conversions.h"
#include "ecr/frame/line_store.h"

namespace ecr {
namespace {

// Line tables of the store by record type (type 9 is the seventh table).
constexpr int kHeadTable = 0;
constexpr int kItemTable = 1;
constexpr int kTotalsTable = 2;
constexpr int kPaymentTable = 3;
constexpr int kFinishTable = 6;

// Subtracted from the record code to give the tax type: codes 50 to 69 become types 0 to 19, so
// code 53 is stored as "3".
constexpr int kTaxTypeBase = 50;
// Serves twice: as the payment item that closes the receipt and as the value stored in 9_Finish.
constexpr char kFinishItem[] = "1";

// One positional item of a record. Its place in the array is its place after the code, so
// inserting or moving an entry shifts what the later fields receive.
struct ItemField {
    const char* name;
    bool normalised;  // leading blanks removed, "." as DECIMAL
};

// The items of each record kind in their order after the code.
constexpr ItemField kHeadItems[] = {
    {"0_DateStart", false},  {"0_Cash_num", true},  {"0_Receipt_num", true}, {"0_Cashier", true},
    {"0_Customer_id", true}, {"0_Refer_id", true},  {"0_Sale_count", true},  {"0_TAm_count", true},
    {"0_Pay_count", true},   {"0_Contract_id", true},
};
// Read after the ten head items, at positions 11 to 13 of the record, and only in fiscal mode.
constexpr ItemField kFiscalHeadItems[] = {
    {"0_Doc_Num", false}, {"0_Sale_Day", false}, {"0_Rep_Num", false},
};
constexpr ItemField kHeadTotalItems[] = {
    {"0_Purchase_value", true}, {"0_Voids_num", true}, {"0_Voids_value", true}, {"0_Dis_num", true},
    {"0_Dis_value", true},      {"0_Adds_num", true},  {"0_Adds_value", true},  {"0_Rnd_Diff", true},
};
constexpr ItemField kSaleItems[] = {
    {"1_PLU_id", true}, {"1_Quantity", true}, {"1_Sell_Price", true}, {"1_Price", true}, {"1_Pack", true},
    {"1_TAm_id", true}, {"1_DPT_id", true},   {"1_Discount", true},   {"1_Name", false},
};
constexpr ItemField kTaxItems[] = {
    {"2_TAm_id", true}, {"2_tValue", true}, {"2_Brutto", true}, {"2_Netto", true},
};
constexpr ItemField kPaymentItems[] = {
    {"3_Value", true}, {"3_Currency_id", true}, {"3_Currency_name", true}, {"3_Rate", true},
    {"3_Rate2", true}, {"3_PAN", true},         {"3_Author", true},
};
static_assert(std::size(kHeadItems) == 10 && std::size(kFiscalHeadItems) == 3 && std::size(kHeadTotalItems) == 8);
static_assert(std::size(kSaleItems) == 9 && std::size(kTaxItems) == 4 && std::size(kPaymentItems) == 7);

// Gives at least one item even for an empty text, so callers may read items[0] unchecked. Empty
// items are kept to hold the positions: "5;;7" gives "5", "", "7", and "5;" gives "5" and "".
std::vector<std::string> SplitItems(std::string_view text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(';', start);
        items.emplace_back(text.substr(start, at == std::string_view::npos ? text.npos : at - start));
        if (at == std::string_view::npos) return items;
        start = at + 1;
    }
}

// Stores the items from `next` on under the fields; a missing item gives an empty value.
// Returns the position after the last item used.
size_t StoreItems(CReceiptLines& lines, const std::vector<std::string>& items, size_t next,
                  std::span<const ItemField> fields) {
    for (const auto& field : fields) {
        lines.SetField(field.name, next < items.size() ? items[next] : std::string(), field.normalised);
        // Advances past the end of the items too, so the returned position can exceed items.size()
        // and has to be checked before it is used as an index.
        ++next;
    }
    return next;
}

// Needs at least one digit: "-5" passes when a sign is allowed, while "-" alone and the empty text
// fail.
bool DigitText(std::string_view text, bool signAllowed) {
    if (signAllowed && !text.empty() && text[0] == '-') text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A decimal code, leading blanks allowed; anything else is no code.
bool ReadCode(std::string_view text, int32_t& code) {
    while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    // Tested before the conversion, so that a text such as "2x" is rejected instead of being read
    // as a number. Only leading blanks were removed, so "20 " is no code either.
    if (!DigitText(text, true)) return false;
    code = ToInt(text);
    return true;
}

}  // namespace

bool AddReceiptRecord(CReceiptLines& lines, std::string_view record, const ReceiptContext& context) {
    const std::vector<std::string> items = SplitItems(record);
    int32_t code = 0;
    if (!ReadCode(items[0], code)) return false;
    // In fiscal mode 109 reads as head code 9, while without it 109 matches no branch and the
    // record is skipped. The other branches and PosReceiptType still get the full code; fiscal 120
    // gives 20 here and 120 below, so it matches nothing. A negative code stays negative after %
    // and fails the range test.
    const int32_t headCode = context.fiscal ? code % 100 : code;
    if (headCode >= 0 && headCode <= 9) {
        lines.AddLine(kHeadTable);
        lines.SetField("0_ECRType", std::to_string(context.typeIndex), false);
        lines.SetField("0_ReceiptType", std::to_string(PosReceiptType(code)), false);
        const size_t next = StoreItems(lines, items, 1, kHeadItems);
        if (context.fiscal) StoreItems(lines, items, next, kFiscalHeadItems);
    } else if (code >= 10 && code <= 19) {
        StoreItems(lines, items, 1, kHeadTotalItems);  // completes the current head line
    } else if (code >= 20 && code <= 29) {
        lines.AddLine(kItemTable);
        lines.SetField("1_SaleType", std::to_string(PosSaleType(code)), false);
        StoreItems(lines, items, 1, kSaleItems);
    } else if (code >= kTaxTypeBase && code <= 69) {
        lines.AddLine(kTotalsTable);
        StoreItems(lines, items, 1, kTaxItems);
        lines.SetField("2_TAXType", std::to_string(code - kTaxTypeBase), false);
        lines.CompleteTotals();
    } else if (code >= 70 && code <= 79) {
        lines.AddLine(kPaymentTable);
        lines.SetField("3_PayType", std::to_string(PosPayType(code)), false);
        const size_t next = StoreItems(lines, items, 1, kPaymentItems);
        // The seven payment fields take items 1 to 7, so the mark is item 8. A shorter record, or
        // another text there, stores the payment and leaves the receipt open.
        if (next < items.size() && items[next] == kFinishItem) {
            lines.AddLine(kFinishTable);
            lines.SetField("9_Finish", kFinishItem, false);
            return true;
        }
    }
    return false;
}

bool IsJournalHeadLine(std::string_view line, bool fiscal) {
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    const std::vector<std::string> items = SplitItems(line);
    // A trailing ";" would make a fifth, empty item and so fail here.
    if (items.size() != 4) return false;
    const std::string& code = items[0];
    // Compared as text, so " 9" or "09" is refused, although ReadCode would take both as 9.
    const bool codeOk = code == "9" || (fiscal && (code == "8" || code == "108" || code == "109" || code == "209"));
    // The stamp is checked for length and digits, not for being a real time.
    // "9;00000000000012;17;-250" passes in either mode; with "109" in front it passes only in
    // fiscal mode.
    return codeOk && items[1].size() == 14 && DigitText(items[1], false) && DigitText(items[2], true) &&
           DigitText(items[3], true);
}

}  // namespace ecr
