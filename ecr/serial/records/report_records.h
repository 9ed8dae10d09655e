#pragma once
// The register's financial reports as counter records: the daily and period counters (388
// bytes), the grand totals (24 bytes) and the totals per tax slot of the tax table's read
// record; and the records of the report commands (print a report, a fiscal memory report,
// received on account and paid out). Amounts are 8-byte doubles of the smallest unit, shown
// with DECIMAL_COUNT decimals (SECOND_CURR_DEC_CNT for the second currency); counts are
// signed 32-bit numbers.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ecr {

class Pole;
struct RecordContext;

inline constexpr int kCounterRecordSize = 388;
inline constexpr int kGrandTotalSize = 24;
inline constexpr int kFiscalInfoSize = 4;
inline constexpr int kPrintFmReportSize = 14;
inline constexpr int kMakeRaPoSize = 55;
inline constexpr int kReportParameterSize = 8;

void DecodeReportCounters(const RecordContext& ctx, const Pole& pole);
void DecodeGrandTotals(const RecordContext& ctx, const Pole& pole);
// The tax slots of a tax read record (slots of 68 bytes): the day or the period totals.
void DecodeVatTotals(const RecordContext& ctx, const Pole& pole, int slots, bool monthly);
bool WantsGrandTotals(const RecordContext& ctx);
bool WantsVatTotals(const RecordContext& ctx, int slots);
void DecodeFiscalInfo(const RecordContext& ctx, const Pole& pole);

// A report the REPORTS table can print.
struct ReportRow {
    const char* name;
    bool capacityRecords;      // one record per PLU of the memory, else one record
    uint8_t zCode;             // command of the closing (Z) report
    uint8_t monthlyZCode;      // 0: no period form
};
std::span<const ReportRow> ReportRows();
const ReportRow* FindReport(std::string_view name);

// A value of a named list (without regard to case): its number, or none.
struct NamedValue {
    const char* name;
    uint8_t value;
};
std::optional<uint8_t> LookupNamedValue(std::span<const NamedValue> list, std::string_view text);

// Fill their records into pole from byte 0; a value name not in its list, or a negative
// amount, throws CVexaIOExcept (errors 371 and 308) with the head and text as detail.
void EncodePrintFmReport(const RecordContext& ctx, Pole& pole);
void EncodeMakeRaPo(const RecordContext& ctx, Pole& pole);

}  // namespace ecr
