// Reports and queries of the emulated register: X reports print the counters, Z reports print
// and clear them (a daily financial Z report also writes a record into fiscal memory); queries
// answer the register's fiscal information and the field lists of its tables.
#include <algorithm>
#include <vector>

#include "devices/component_register/amounts.h"
#include "devices/component_register/component_register.h"
#include "links/component/comm_lib.h"
#include "links/component/statuses.h"

namespace emu::component {

using namespace kelvox;

namespace {

constexpr const char* kSerialNumber = "EMU00001";

// Keeps empty parts: "a", tab, tab, "b" gives three parts and an empty text gives one empty part.
// MakeReport depends on this, since it checks the exact number of parts.
std::vector<std::string> SplitTabs(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const auto tab = text.find('\t', start);
        parts.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return parts;
        start = tab + 1;
    }
}

// Resets only the fields a record already has, so a record without a counter does not gain one. It
// works on the map in memory; the caller has to save the table afterwards.
void ClearFields(std::map<int32_t, Fields>& records, std::initializer_list<const char*> fields) {
    for (auto& [key, record] : records)
        for (const char* field : fields)
            if (record.count(field)) record[field] = "0";
}

}  // namespace

// The path has the form table\item and is cut at its first backslash; without one the answer is
// kStatusNoSuchItem. "fiscalinfo" is matched in exact case, while the other tables go through
// FindRegisterTable, which ignores case.
ComponentRegister::Answer ComponentRegister::Query(const std::string& path) {
    const auto slash = path.find('\\');
    if (slash == std::string::npos) return Answer::Of(kStatusNoSuchItem);
    const std::string table = path.substr(0, slash), item = path.substr(slash + 1);
    std::string value;
    if (table == "fiscalinfo") {
        if (item == "gethead") {
            // The three names answered from counters and the constant come first, then the names
            // held in fiscalItems_. A name added to the branches below must be added here too, or
            // the host cannot discover it.
            value = "reportnum\treceiptnum\tserialnum";
            for (const auto& [name, text] : fiscalItems_) value += "\t" + name;
        } else if (item == "reportnum") {
            value = std::to_string(counters_.dailyReports);
        } else if (item == "receiptnum") {
            // One more than the stored counter: with receiptNumber at 41 the answer is 42.
            value = std::to_string(counters_.receiptNumber + 1);
        } else if (item == "serialnum") {
            value = kSerialNumber;
        } else {
            const auto found = std::find_if(fiscalItems_.begin(), fiscalItems_.end(),
                                            [&](const auto& pair) { return pair.first == item; });
            if (found == fiscalItems_.end()) return Answer::Of(kStatusNoSuchItem);
            value = found->second;
        }
    } else if (const TableDef* def = FindRegisterTable(table); def && item == "gethead") {
        // FieldList leaves out names ending in "*", so a table described only by such a name,
        // FM_REPORT for one, gives an empty text here and not kStatusNoSuchItem.
        value = FieldList(*def, '\t');
    } else {
        return Answer::Of(kStatusNoSuchItem);
    }
    Answer answer;
    answer.values.text(value);
    return answer;
}

// The parameters are four tab-separated words in fixed order: period, report type, "Mode_R", and
// print or no_print. The method checks them, builds the text from the live counters, prints it if
// asked, and only then clears. An open receipt blocks every report, X reports included.
ComponentRegister::Answer ComponentRegister::MakeReport(const std::string& name, const std::string& parameters) {
    if (receipt_.IsOpen()) return Answer::Of(kStatusReceiptOpen);
    static const std::vector<std::string> kNames = {"PLU", "FINREPORT", "DRAWER", "OPERATOR", "DPT"};
    const std::vector<std::string> p = SplitTabs(parameters);
    const bool known = std::find(kNames.begin(), kNames.end(), name) != kNames.end();
    // The size is tested before p[0] to p[3] are read, so a short list is refused without reading
    // past its end. A refusal here has changed nothing yet.
    if (!known || p.size() != 4 || (p[0] != "day" && p[0] != "month" && p[0] != "year") ||
        (p[1] != "Z_Report" && p[1] != "X_Report") || p[2] != "Mode_R" || (p[3] != "print" && p[3] != "no_print"))
        return Answer::Of(kStatusBadValue);
    const bool clearing = p[1] == "Z_Report";
    const bool daily = p[0] == "day";
    open_ = OpenState{};

    // This is a reference into counters_, not a copy, so the lines below must be built before a Z
    // report resets those totals.
    const Totals& totals = daily ? counters_.day : counters_.month;
    std::vector<std::string> printed = {std::string(clearing ? "Z" : "X") + " REPORT " + name + " " + p[0]};
    auto money = [this](int64_t v) { return FormatAmount(v, 2, decimal_); };
    if (name == "FINREPORT") {
        printed.push_back("RECEIPTS " + std::to_string(totals.receipts));
        printed.push_back("GROSS " + money(totals.gross));
        // Groups count from 1 and are printed as letters: group 1 is A, group 3 is C. The test is
        // on the gross, so a group that sold goods at a zero rate still gets its line.
        for (int g = 1; g <= kTaxGroups; ++g)
            if (totals.grossByTax[g] != 0)
                printed.push_back(std::string("TAX ") + static_cast<char>('A' + g - 1) + " " + money(totals.taxByTax[g]));
        printed.push_back("INVOICES " + money(totals.invoiceAmount));
        printed.push_back("REFUNDS " + money(totals.refundAmount));
    } else if (name == "DRAWER") {
        // The drawer has a single set of counters, so the period makes no difference to these
        // amounts.
        printed.push_back("CASH " + money(counters_.drawer.cash));
        printed.push_back("CHEQUE " + money(counters_.drawer.check));
        printed.push_back("CARD " + money(counters_.drawer.credit));
    } else {
        for (const auto& [key, record] : tables_[name == "OPERATOR" ? "OPERATOR" : name]) {
            // PLU records have one amount for all periods, while DPT and OPERATOR records keep
            // separate day and month amounts.
            const char* label = name == "PLU" ? "plu_amount" : name == "DPT" ? (daily ? "dpt_damount" : "dpt_mamount")
                                                                             : (daily ? "operator_damount" : "operator_mamount");
            const auto v = record.find(label);
            // The stored text is compared, not a number. ClearFields writes exactly "0", so a
            // record that was just cleared drops out of the next report.
            if (v != record.end() && !v->second.empty() && v->second != "0") printed.push_back(std::to_string(key) + " " + v->second);
        }
    }
    printed.push_back("=== END");
    if (p[3] == "print") Print(printed);

    if (clearing) {
        if (name == "FINREPORT") {
            if (daily) {
                // Counted first because the new number is also the key of the fiscal memory
                // record: with 4 reports made so far, this one is stored under 5.
                ++counters_.dailyReports;
                // The record has to be filled while counters_.day still holds the day's figures.
                // The grand total is copied into it and is not cleared by the report.
                Fields record = {{"fm_rp_date", Now("%d%m%Y")}, {"fm_rp_time", Now("%H%M")},
                                 {"fm_rp_gross", money(counters_.day.gross)}, {"fm_rp_gt", money(counters_.grandTotal)},
                                 {"fm_rp_rcpt_count", std::to_string(counters_.day.receipts)},
                                 {"fm_rp_ref_count", std::to_string(counters_.day.refundCount)},
                                 {"fm_rp_ref_amount", money(counters_.day.refundAmount)}};
                for (int g = 1; g <= 4; ++g) {
                    record["fm_rp_taxable" + std::to_string(g)] = money(counters_.day.grossByTax[g]);
                    record["fm_rp_tax" + std::to_string(g)] = money(counters_.day.taxByTax[g]);
                }
                tables_["FM_REPORT"][counters_.dailyReports] = record;
                SaveTable("FM_REPORT");
                // Only the day totals start again; the month totals run on until their own Z
                // report.
                counters_.day = Totals{};
            } else {
                ++counters_.monthlyReports;
                counters_.month = Totals{};
            }
        } else if (name == "DRAWER") {
            counters_.drawer = Drawer{};
        } else if (name == "PLU") {
            ClearFields(tables_["PLU"], {"plu_quantity", "plu_amount"});
            SaveTable("PLU");
        } else if (name == "DPT") {
            // Only the pair of the reported period is cleared, so a day report leaves the month
            // figures of the departments intact.
            if (daily) ClearFields(tables_["DPT"], {"dpt_dquantity", "dpt_damount"});
            else ClearFields(tables_["DPT"], {"dpt_mquantity", "dpt_mamount"});
            SaveTable("DPT");
        } else {
            if (daily) ClearFields(tables_["OPERATOR"], {"operator_dquantity", "operator_damount"});
            else ClearFields(tables_["OPERATOR"], {"operator_mquantity", "operator_mamount"});
            SaveTable("OPERATOR");
        }
        // Written after the clearing, so that counters.txt holds the new report numbers together
        // with the emptied totals.
        SaveCounters();
    }
    const std::string line = p[1] + " " + name + " " + p[0] + " " + p[3];
    // X and Z reports are both recorded, printed or not. The line goes to memory and to the file,
    // so the list matches what Load would read back.
    reports_.push_back(line);
    AppendLines("reports.txt", {line});
    return {};
}

}  // namespace emu::component
