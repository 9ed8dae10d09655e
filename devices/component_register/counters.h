#pragma once
// The emulated register's counters: the financial totals of the day and of the month, the
// drawer, the grand totals and the report and receipt numbers. The report tables answer from
// here, and the Z reports clear the part they report.
#include <cstdint>
#include <map>
#include <string>

namespace emu::component {

inline constexpr int kTaxGroups = 7;

struct Totals {
    int64_t receipts = 0;           // finished receipts (training ones are not counted)
    int64_t gross = 0;              // hundredths
    int64_t grossByTax[kTaxGroups + 1] = {};   // [1..7]; [0] = no tax group (invoice payments)
    int64_t taxByTax[kTaxGroups + 1] = {};
    int64_t refundCount = 0, refundAmount = 0;
    int64_t voidedCount = 0, voidedAmount = 0;     // voided receipts
    int64_t itemVoidCount = 0, itemVoidAmount = 0;
    int64_t discountCount = 0, discountAmount = 0;
    int64_t surchargeCount = 0, surchargeAmount = 0;
    int64_t cashCount = 0, cashAmount = 0;
    int64_t checkCount = 0, checkAmount = 0;
    int64_t creditCount = 0, creditAmount = 0;
    int64_t invoiceCount = 0, invoiceAmount = 0;
};

struct Drawer {
    int64_t cash = 0, check = 0, credit = 0;
    int64_t cashPaymentCount = 0, cashPaymentAmount = 0;
    int64_t cashRefundCount = 0, cashRefundAmount = 0;
};

struct Counters {
    Totals day, month;
    Drawer drawer;
    int64_t grandTotal = 0;         // every sale since the register was made
    int64_t negativeTotal = 0;      // every refund since then (negative)
    int32_t dailyReports = 0;       // daily Z reports made
    int32_t monthlyReports = 0;
    int32_t receiptNumber = 0;      // the last receipt finished

    // As "name=value" lines, and back; unknown names are ignored.
    std::map<std::string, std::string> Save() const;
    void Load(const std::map<std::string, std::string>& values);
};

// The value of a field of the report tables (finrep_..., drwrep_...) for the totals given;
// every field the register does not count reads "0". Amounts are written with `decimal`.
std::string ReportValue(const std::string& field, const Totals& totals, const Counters& counters,
                        const int64_t rates[kTaxGroups + 1], char decimal);

}  // namespace emu::component
