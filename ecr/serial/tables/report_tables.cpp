// The daily and period counters with the grand totals and the tax totals they join, the report
// commands, and the fiscal information record.
#include <string>
#include <vector>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/records/entry_records.h"
#include "ecr/serial/records/report_records.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/frame/table_ids.h"
#include "ecr/serial/tables/record_tables.h"
#include "ecr/serial/serial_driver.h"

namespace ecr {

// Up to three reads of one record each fill a single host record: the grand totals, then the tax
// totals, then the counters. The first two go through other tables, so the table of the job is
// kept in a local and set again before the counter read.
void RecordTables::ReceiveReport() {
    const int32_t table = driver_.Table();
    if (table == kTableMonthly && driver_.config_.Fiscal()) throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
    driver_.ClearRangesIfAny();
    const RecordContext ctx = Context();
    const int slots = TaxSlotCount(ctx);
    // The counter job may be joined by the grand totals and the tax totals, when the host's
    // heads ask for them; each is its own read of one record.
    struct TableBack {
        CSerialDriver& driver;
        int32_t table;
        // Runs on each way out of the method, so a read that throws in the middle cannot leave the
        // driver on the grand total or tax table.
        ~TableBack() { driver.SetTable(table); }
    } back{driver_, table};
    if (WantsGrandTotals(ctx)) {
        driver_.SetTable(kTableGt);
        driver_.SetSingleRange(1, 1);
        driver_.ReadRecords(1, kGrandTotalSize);
        DecodeGrandTotals(ctx, driver_.pole_);
    }
    if (WantsVatTotals(ctx, slots)) {
        driver_.SetTable(kTableTax);
        driver_.SetSingleRange(1, 1);
        // The length follows the slot count, so the decoder must be given the same count.
        driver_.ReadRecords(1, slots * kTaxReadSlot);
        DecodeVatTotals(ctx, driver_.pole_, slots, table == kTableMonthly);
    }
    // The guard acts only when the method ends, so the counter read needs the table set by hand
    // here.
    driver_.SetTable(table);
    driver_.SetSingleRange(1, 1);
    driver_.ReadRecords(1, kCounterRecordSize);
    DecodeReportCounters(ctx, driver_.pole_);
}

void RecordTables::ReceiveGt() {
    driver_.ClearRangesIfAny();
    driver_.ReadRecords(1, kGrandTotalSize);
    DecodeGrandTotals(Context(), driver_.pole_);
}

void RecordTables::ReceiveFiscalInfo() {
    driver_.ClearRangesIfAny();
    driver_.ReadRecords(1, kFiscalInfoSize);
    DecodeFiscalInfo(Context(), driver_.pole_);
}

// Turns the host's record into a report command. Report, type and monthly flag are checked in that
// order, and the first failure returns before RunJob. Only type Z passes, in either letter case.
void RecordTables::SendReports() {
    const RecordContext ctx = Context();
    // Refusals are set without an exception and send nothing.
    driver_.writePending_ = false;
    const std::string report = ctx.Value("Report");
    const ReportRow* row = FindReport(report);
    if (!row) {
        error_.SetErrorDetail(kErrUnsupportedInType, "Report = '" + report + "'", true);
        return;
    }
    const std::string type = ctx.Value("Type");
    if (EqualsNoCase(type, "X")) {
        error_.SetErrorDetail(kErrBadParameter, "Type = '" + type + "'", true);
        return;
    }
    if (!EqualsNoCase(type, "Z")) {
        error_.SetErrorDetail(kErrBadParameter, "Type = '" + type + "', Report = '" + report + "'", true);
        return;
    }
    const std::string monthlyText = ctx.Value("Monthly");
    const bool monthly = ParseTruth(monthlyText);
    // A zero monthly code marks a report that has no monthly form.
    if (monthly && row->monthlyZCode == 0) {
        error_.SetErrorDetail(kErrBadParameter, "Monthly = '" + monthlyText + "', Report = '" + report + "'", true);
        return;
    }
    const auto print = static_cast<uint8_t>(ctx.IntValue("Print"));
    driver_.SetCommandOverride(monthly ? row->monthlyZCode : row->zCode);
    if (row->capacityRecords) {
        // One record per PLU of the memory, each carrying the print flag.
        const uint32_t capacity = PluCapacity();
        // With Print = 1 and a capacity of 1000 the job carries 1000 bytes of value 1.
        std::vector<uint8_t> flags(capacity, print);
        driver_.RunJob(0, static_cast<int32_t>(capacity), flags.data(), static_cast<int32_t>(capacity), true);
        return;
    }
    Pole& pole = driver_.pole_;
    // The pole is shared with the other jobs, so old bytes are cleared before the flag goes into
    // byte 0; the rest of the parameters go out as zeros.
    for (int i = 0; i < kReportParameterSize; ++i) pole[static_cast<size_t>(i)] = 0;
    pole[0] = print;
    driver_.RunJob(0, 1, pole.Data(), kReportParameterSize, true);
}

void RecordTables::SendPrintFmReport() {
    // Refuses by exception, unlike SendReports, which only records an error and returns.
    if (!FiscalOtherLanguage()) throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
    EncodePrintFmReport(Context(), driver_.pole_);
    driver_.WriteRecords(1, kPrintFmReportSize);
}

void RecordTables::SendMakeRaPo() {
    if (!FiscalOtherLanguage()) throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
    EncodeMakeRaPo(Context(), driver_.pole_);
    driver_.WriteRecords(1, kMakeRaPoSize);
}

}  // namespace ecr
