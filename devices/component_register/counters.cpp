/*
 * Names the register's counters as text in two separate ways. ForEachCounter pairs each stored
 * counter with its saved name, and both Counters::Save and Counters::Load walk that one list, so a
 * name written by the first is found by the second. ReportValue answers a report field by its own,
 * different name: first from the kNamed table, then from the families that end in a tax group
 * digit, and otherwise with "0". Amounts remain integers in hundredths until they are formatted
 * for a report, and the saved form keeps them as plain integers.
 */
#include "devices/component_register/counters.h"

#include <charconv>
#include <functional>

#include "devices/component_register/amounts.h"

namespace emu::component {

namespace {

// Every counter by the name it is kept under in counters.txt.
template <class Visit>
void ForEachCounter(Counters& c, Visit&& visit) {
    // Both periods hold the same set, so the prefix alone keeps them apart: group 3 of the day's
    // gross is kept as "day_gross3", the month's as "month_gross3".
    auto totals = [&](const std::string& prefix, Totals& t) {
        visit(prefix + "receipts", t.receipts);
        visit(prefix + "gross", t.gross);
        // Starts at 0, unlike the report fields: slot 0 holds amounts without a tax group and has
        // to survive a save and load too.
        for (int g = 0; g <= kTaxGroups; ++g) {
            visit(prefix + "gross" + std::to_string(g), t.grossByTax[g]);
            visit(prefix + "tax" + std::to_string(g), t.taxByTax[g]);
        }
        visit(prefix + "refund_count", t.refundCount);
        visit(prefix + "refund_amount", t.refundAmount);
        visit(prefix + "voided_count", t.voidedCount);
        visit(prefix + "voided_amount", t.voidedAmount);
        visit(prefix + "itemvoid_count", t.itemVoidCount);
        visit(prefix + "itemvoid_amount", t.itemVoidAmount);
        visit(prefix + "discount_count", t.discountCount);
        visit(prefix + "discount_amount", t.discountAmount);
        visit(prefix + "surcharge_count", t.surchargeCount);
        visit(prefix + "surcharge_amount", t.surchargeAmount);
        visit(prefix + "cash_count", t.cashCount);
        visit(prefix + "cash_amount", t.cashAmount);
        visit(prefix + "check_count", t.checkCount);
        visit(prefix + "check_amount", t.checkAmount);
        visit(prefix + "credit_count", t.creditCount);
        visit(prefix + "credit_amount", t.creditAmount);
        visit(prefix + "invoice_count", t.invoiceCount);
        visit(prefix + "invoice_amount", t.invoiceAmount);
    };
    // The prefixes and names are the stored format. After a rename, Load no longer finds the old
    // entry and leaves that counter as it was.
    totals("day_", c.day);
    totals("month_", c.month);
    visit("drawer_cash", c.drawer.cash);
    visit("drawer_check", c.drawer.check);
    visit("drawer_credit", c.drawer.credit);
    visit("drawer_cashpayment_count", c.drawer.cashPaymentCount);
    visit("drawer_cashpayment_amount", c.drawer.cashPaymentAmount);
    visit("drawer_cashrefund_count", c.drawer.cashRefundCount);
    visit("drawer_cashrefund_amount", c.drawer.cashRefundAmount);
    visit("grand_total", c.grandTotal);
    visit("negative_total", c.negativeTotal);
    // These three are int32_t while the visitor takes an int64_t reference, so they pass through
    // locals. The copy back after the visits is what makes a value set by Load reach the struct;
    // with Save it merely writes the same number again.
    int64_t daily = c.dailyReports, monthly = c.monthlyReports, receipt = c.receiptNumber;
    visit("daily_reports", daily);
    visit("monthly_reports", monthly);
    visit("receipt_number", receipt);
    c.dailyReports = static_cast<int32_t>(daily);
    c.monthlyReports = static_cast<int32_t>(monthly);
    c.receiptNumber = static_cast<int32_t>(receipt);
}

using Getter = std::function<int64_t(const Totals&, const Counters&)>;

// One row of the report table. The getter receives both the period's totals and the whole
// register's counters, so a row can read from either without the lookup knowing which.
struct NamedValue {
    const char* field;
    bool amount;   // hundredths (written with two decimals) or a count
    Getter get;
};

// Tax is contained in the gross, so net is what remains after the tax of all slots, 0 included:
// gross 12000 with taxes of 2000 and 500 gives 9500.
int64_t NetTotal(const Totals& t) {
    int64_t tax = 0;
    for (int g = 0; g <= kTaxGroups; ++g) tax += t.taxByTax[g];
    return t.gross - tax;
}

// Sums the same slots as NetTotal, so the reported net and tax add up to the reported gross.
int64_t TaxTotal(const Totals& t) {
    int64_t tax = 0;
    for (int g = 0; g <= kTaxGroups; ++g) tax += t.taxByTax[g];
    return tax;
}

// Rows that read Counters ignore the totals passed in, so grand totals, report counts and drawer
// values come out the same for a day and a month report. The negative total is kept below zero,
// which is why finrep_gt2 adds it: 50000 and -2000 give 48000.
const NamedValue kNamed[] = {
    {"finrep_gt", true, [](const Totals&, const Counters& c) { return c.grandTotal; }},
    {"finrep_gt1", true, [](const Totals&, const Counters& c) { return c.grandTotal; }},
    {"finrep_gt2", true, [](const Totals&, const Counters& c) { return c.grandTotal + c.negativeTotal; }},
    {"finrep_gt3", true, [](const Totals&, const Counters& c) { return c.negativeTotal; }},
    {"finrep_dailycount", false, [](const Totals&, const Counters& c) { return int64_t{c.dailyReports}; }},
    {"finrep_monthlycount", false, [](const Totals&, const Counters& c) { return int64_t{c.monthlyReports}; }},
    {"finrep_totalquantity", false, [](const Totals& t, const Counters&) { return t.receipts; }},
    {"finrep_totalgross", true, [](const Totals& t, const Counters&) { return t.gross; }},
    {"finrep_totalnetto", true, [](const Totals& t, const Counters&) { return NetTotal(t); }},
    {"finrep_totaltax", true, [](const Totals& t, const Counters&) { return TaxTotal(t); }},
    {"finrep_itemvoid_count", false, [](const Totals& t, const Counters&) { return t.itemVoidCount; }},
    {"finrep_itemvoid_amount", true, [](const Totals& t, const Counters&) { return t.itemVoidAmount; }},
    {"finrep_voidedreceipt_count", false, [](const Totals& t, const Counters&) { return t.voidedCount; }},
    {"finrep_voidedreceipt_amount", true, [](const Totals& t, const Counters&) { return t.voidedAmount; }},
    {"finrep_discount_count", false, [](const Totals& t, const Counters&) { return t.discountCount; }},
    {"finrep_discount_amount", true, [](const Totals& t, const Counters&) { return t.discountAmount; }},
    {"finrep_surcharge_count", false, [](const Totals& t, const Counters&) { return t.surchargeCount; }},
    {"finrep_surcharge_amount", true, [](const Totals& t, const Counters&) { return t.surchargeAmount; }},
    {"finrep_refund_count", false, [](const Totals& t, const Counters&) { return t.refundCount; }},
    {"finrep_refund_amount", true, [](const Totals& t, const Counters&) { return t.refundAmount; }},
    {"finrep_cash_count", false, [](const Totals& t, const Counters&) { return t.cashCount; }},
    {"finrep_cash_amount", true, [](const Totals& t, const Counters&) { return t.cashAmount; }},
    {"finrep_check_count", false, [](const Totals& t, const Counters&) { return t.checkCount; }},
    {"finrep_check_amount", true, [](const Totals& t, const Counters&) { return t.checkAmount; }},
    {"finrep_credit_count", false, [](const Totals& t, const Counters&) { return t.creditCount; }},
    {"finrep_credit_amount", true, [](const Totals& t, const Counters&) { return t.creditAmount; }},
    {"finrep_invrcpt_count", false, [](const Totals& t, const Counters&) { return t.invoiceCount; }},
    {"finrep_invrcpt_amount", true, [](const Totals& t, const Counters&) { return t.invoiceAmount; }},
    {"drwrep_natcashpayment_count", false, [](const Totals&, const Counters& c) { return c.drawer.cashPaymentCount; }},
    {"drwrep_natcashpayment_amount", true, [](const Totals&, const Counters& c) { return c.drawer.cashPaymentAmount; }},
    {"drwrep_natcashdisburs_count", false, [](const Totals&, const Counters& c) { return c.drawer.cashRefundCount; }},
    {"drwrep_natcashdisburs_amount", true, [](const Totals&, const Counters& c) { return c.drawer.cashRefundAmount; }},
    {"drwrep_natcashindrawer_amount", true, [](const Totals&, const Counters& c) { return c.drawer.cash; }},
    {"drwrep_natcheckindrawer_amount", true, [](const Totals&, const Counters& c) { return c.drawer.check; }},
    {"drwrep_natcreditindrawer_amount", true, [](const Totals&, const Counters& c) { return c.drawer.credit; }},
};

// "finrep_gross3" -> 3; -1 when `field` is not `prefix` followed by one digit 1..7.
int GroupOf(const std::string& field, const std::string& prefix) {
    // The exact length leaves room for one character after the prefix, so both "finrep_gross" and
    // "finrep_gross12" are refused.
    if (field.size() != prefix.size() + 1 || field.compare(0, prefix.size(), prefix) != 0) return -1;
    const char d = field.back();
    // The upper bound follows kTaxGroups and is '7' here. Refusing 0 and 8 keeps the result a
    // valid index into the arrays of eight.
    return d >= '1' && d <= '0' + kTaxGroups ? d - '0' : -1;
}

}  // namespace

// Works on a copy because ForEachCounter needs a Counters it can write to, and its write-back of
// the 32-bit numbers must not touch a const object.
std::map<std::string, std::string> Counters::Save() const {
    std::map<std::string, std::string> out;
    Counters copy = *this;
    ForEachCounter(copy, [&](const std::string& name, int64_t& value) { out[name] = std::to_string(value); });
    return out;
}

// Overwrites counter by counter and resets nothing first: a name missing from `values` keeps its
// present number. For a state made up of the saved values alone, start from a fresh Counters.
void Counters::Load(const std::map<std::string, std::string>& values) {
    ForEachCounter(*this, [&](const std::string& name, int64_t& value) {
        const auto found = values.find(name);
        if (found == values.end()) return;
        int64_t v = 0;
        const auto& text = found->second;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be one number in range. "12x" stops before the end, while an empty
        // or too large text sets an error; in each case the counter keeps its earlier value.
        if (ec == std::errc() && end == text.data() + text.size()) value = v;
    });
}

// The caller picks the period by passing the day's or the month's totals. `rates` is indexed by
// tax group like the totals, in hundredths, and its slot 0 is not read.
std::string ReportValue(const std::string& field, const Totals& totals, const Counters& counters,
                        const int64_t rates[kTaxGroups + 1], char decimal) {
    for (const auto& named : kNamed)
        if (field == named.field) {
            // The flag decides how the same integer reads: 1250 is 12.50 as an amount but 1250 as
            // a count.
            const int64_t value = named.get(totals, counters);
            return named.amount ? FormatAmount(value, 2, decimal) : std::to_string(value);
        }
    // The order of these four tests is free, since the prefixes differ and GroupOf wants an exact
    // length. Both -1 and a skipped group fail the g > 0 test, so no array is read with a bad
    // index.
    if (const int g = GroupOf(field, "finrep_vatrate"); g > 0) return FormatAmount(rates[g], 2, decimal);
    if (const int g = GroupOf(field, "finrep_gross"); g > 0) return FormatAmount(totals.grossByTax[g], 2, decimal);
    if (const int g = GroupOf(field, "finrep_tax"); g > 0) return FormatAmount(totals.taxByTax[g], 2, decimal);
    // Net per group is derived, not stored: gross 12000 with tax 2000 in group 1 makes
    // "finrep_netto1" 10000 hundredths.
    if (const int g = GroupOf(field, "finrep_netto"); g > 0)
        return FormatAmount(totals.grossByTax[g] - totals.taxByTax[g], 2, decimal);
    // Also reached by a group digit out of range, such as "finrep_tax8". The caller gets no sign
    // that a name was unknown, so a misspelled field looks like a counter at zero.
    return "0";
}

}  // namespace emu::component
