/*
 * Turns the register's report records into named values and builds two command records from named
 * values. The decoders read fixed byte ranges of a Pole, both ends included, and hand the text to
 * ctx.Set; the encoders go from ctx to byte places. The tables at the top hold counter offsets and
 * accepted words. The two Wants functions test the same heads that DecodeGrandTotals and
 * DecodeVatTotals set, so each pair must change together. No state is kept between calls.
 */
#include "ecr/serial/records/report_records.h"

#include <cmath>
#include <iterator>

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/pole.h"
#include "ecr/serial/records/record_context.h"
#include "ecr/serial/serial_codes.h"

namespace ecr {

namespace {

// Fixes both the width and the decimals of a counter: the two amount kinds are 8 bytes and differ
// in their decimal places, a Count is 4 bytes.
enum class Kind : uint8_t { Amount, SecondAmount, Count };
// Which registers keep a counter: all, only in fiscal other-language mode, only outside it,
// only with FISCAL in Czech.
enum class Keeps : uint8_t { All, FiscalOther, NotFiscalOther, CzechFiscal };

struct CounterRow {
    const char* head;
    Kind kind;
    // First byte; the last follows from the kind. The highest row starts at 384 and takes 4 bytes,
    // which ends exactly at the 388 bytes of kCounterRecordSize.
    int16_t at;
    // Lets two rows claim the same bytes: 372 is Num_RA_All in fiscal other-language mode and
    // Num_TAX_Change outside it, so one of the two heads is set. The two rows at 84 are different:
    // both are kept, as two names for one count.
    Keeps keeps;
};

// In the order the heads are set.
constexpr CounterRow kCounters[] = {
    {"Brutto", Kind::Amount, 0, Keeps::All},
    {"Num_Purchase", Kind::Count, 8, Keeps::All},
    {"Netto", Kind::Amount, 12, Keeps::All},
    {"TAX", Kind::Amount, 20, Keeps::All},
    {"rVoid", Kind::Amount, 28, Keeps::All},
    {"num_Void", Kind::Count, 36, Keeps::All},
    {"Void_ms", Kind::Amount, 40, Keeps::All},
    {"Num_void_ms", Kind::Count, 48, Keeps::All},
    {"Refund", Kind::Amount, 52, Keeps::All},
    {"Num_Refund", Kind::Count, 60, Keeps::All},
    {"RA_Cash", Kind::Amount, 64, Keeps::All},
    {"Num_RA_Cash", Kind::Count, 72, Keeps::All},
    {"Euro_RA_cash", Kind::SecondAmount, 76, Keeps::All},
    {"Num_Euro_RA_cash", Kind::Count, 84, Keeps::All},
    {"Euro_Num_RA_Cash", Kind::Count, 84, Keeps::All},
    {"PO_cash", Kind::Amount, 88, Keeps::All},
    {"Num_PO_cash", Kind::Count, 96, Keeps::All},
    {"Euro_PO_cash", Kind::SecondAmount, 100, Keeps::All},
    {"Euro_Num_PO_cash", Kind::Count, 108, Keeps::All},
    {"RA_check", Kind::Amount, 112, Keeps::All},
    {"Num_RA_check", Kind::Count, 120, Keeps::All},
    {"Euro_RA_check", Kind::SecondAmount, 124, Keeps::All},
    {"Euro_Num_RA_check", Kind::Count, 132, Keeps::All},
    {"PO_check", Kind::Amount, 136, Keeps::All},
    {"Num_PO_check", Kind::Count, 144, Keeps::All},
    {"Euro_PO_check", Kind::SecondAmount, 148, Keeps::All},
    {"Euro_Num_PO_check", Kind::Count, 156, Keeps::All},
    {"Discount", Kind::Amount, 160, Keeps::All},
    {"Num_Discount", Kind::Count, 168, Keeps::All},
    {"Add-on", Kind::Amount, 172, Keeps::All},
    {"Num_Add-on", Kind::Count, 180, Keeps::All},
    {"Difference", Kind::Amount, 184, Keeps::All},
    {"Cash", Kind::Amount, 208, Keeps::All},
    {"Num_Cash", Kind::Count, 216, Keeps::All},
    {"Euro_Cash", Kind::SecondAmount, 220, Keeps::All},
    {"Euro_Num_Cash", Kind::Count, 228, Keeps::All},
    {"Check", Kind::Amount, 232, Keeps::All},
    {"Num_Check", Kind::Count, 240, Keeps::All},
    {"Euro_Check", Kind::SecondAmount, 244, Keeps::All},
    {"Euro_Num_Check", Kind::Count, 252, Keeps::All},
    {"Credit", Kind::Amount, 256, Keeps::All},
    {"Num_Credit", Kind::Count, 264, Keeps::All},
    {"Cash_drawer", Kind::Amount, 280, Keeps::All},
    {"Euro_Cash_drawer", Kind::SecondAmount, 288, Keeps::All},
    {"Check_drawer", Kind::Amount, 296, Keeps::All},
    {"Euro_Check_drawer", Kind::SecondAmount, 304, Keeps::All},
    {"Credit_drawer", Kind::Amount, 312, Keeps::All},
    {"Pack", Kind::Amount, 328, Keeps::All},
    {"Pack_Num", Kind::Count, 336, Keeps::All},
    {"Pack_ref", Kind::Amount, 340, Keeps::All},
    {"Pack_ref_Num", Kind::Count, 348, Keeps::All},
    {"Pack_void", Kind::Amount, 352, Keeps::All},
    {"Pack_void_Num", Kind::Count, 360, Keeps::All},
    {"Num_Bill", Kind::Count, 364, Keeps::All},
    {"Num_Bill_Fiscal", Kind::Count, 368, Keeps::All},
    {"Num_RA_All", Kind::Count, 372, Keeps::FiscalOther},
    {"Invalid_Rcp_Amount", Kind::Amount, 376, Keeps::FiscalOther},
    {"Invalid_Rcp_Count", Kind::Count, 384, Keeps::FiscalOther},
    {"invoice_count", Kind::Count, 192, Keeps::FiscalOther},
    {"Num_TAX_Change", Kind::Count, 372, Keeps::NotFiscalOther},
    {"TotalTurnOverNeg", Kind::Amount, 196, Keeps::CzechFiscal},
};

constexpr ReportRow kReports[] = {
    {"PLU", true, 12, 0},
    {"HOURLY", false, 51, 52},
};

// Words and digits are both accepted as text, and several spellings lead to one number. Anything
// outside the list, such as "2" here, makes Named throw.
constexpr NamedValue kPrintTypes[] = {{"DETAIL", 0}, {"0", 0}, {"SUMMARY", 1}, {"SUMARY", 1}, {"1", 1}};
constexpr NamedValue kRangeTypes[] = {{"DATE", 0}, {"0", 0}, {"NUMBER", 1}, {"NUM", 1}, {"1", 1}};
constexpr NamedValue kRaPoTypes[] = {{"RA", 0}, {"0", 0}, {"PO", 1}, {"1", 1}};
constexpr NamedValue kCurrencies[] = {{"MAIN", 0}, {"0", 0}, {"SECOND", 1}, {"1", 1}};
constexpr NamedValue kTenders[] = {{"CASH", 0}, {"0", 0}, {"cheque", 1}, {"chegue", 1}, {"CHECK", 1}, {"1", 1}};

constexpr int kReportNumberSize = 6;
constexpr int kRaPoTextSize = 24;
constexpr int kTaxSlotSize = 68;
constexpr int kInvoiceRate = 0xFFFF;

// From here on this function hides the enum of the same name, so the type must be written enum
// Keeps; Keeps::All still works because lookup before :: ignores functions.
bool Keeps(const RecordContext& ctx, enum Keeps keeps) {
    switch (keeps) {
        case Keeps::All: return true;
        case Keeps::FiscalOther: return ctx.FiscalOtherLanguage();
        case Keeps::NotFiscalOther: return !ctx.FiscalOtherLanguage();
        case Keeps::CzechFiscal: return ctx.config.Fiscal() && ctx.config.Language() == kLanguageCzech;
    }
    return false;
}

uint8_t Named(const RecordContext& ctx, std::span<const NamedValue> list, const char* head) {
    const std::string text = ctx.Value(head);
    const auto value = LookupNamedValue(list, text);
    if (!value) throw CVexaIOExcept(kAtData, kErrWrongParameters, std::string(head) + " = " + text, 0);
    return *value;
}

// A grand total: the double's smallest units as an amount, in the automatic number form.
double GrandTotal(const RecordContext& ctx, const Pole& pole, int at) {
    double value = pole.GetDouble(at, at + 7);
    const int places = ctx.config.DecimalCount();
    // With 2 decimals a stored 12345 becomes 123.45; with 0 the smallest unit is already the
    // amount.
    if (places > 0) value /= std::pow(10.0, places);
    return value;
}

}  // namespace

void DecodeReportCounters(const RecordContext& ctx, const Pole& pole) {
    for (const CounterRow& row : kCounters) {
        if (!Keeps(ctx, row.keeps)) continue;
        switch (row.kind) {
            case Kind::Amount: ctx.Set(row.head, pole.GetDoubleText(row.at, row.at + 7, kPlacesOfDecimalCount, ctx.config)); break;
            case Kind::SecondAmount: ctx.Set(row.head, pole.GetDoubleText(row.at, row.at + 7, kPlacesOfSecondCurrency, ctx.config)); break;
            case Kind::Count: ctx.Set(row.head, pole.GetIntText(row.at, row.at + 3)); break;
        }
    }
}

// Bytes 0 to 7 and 16 to 23 hold the two totals; the 8 bytes between them are not read. Outside
// fiscal mode, 150 and -20 give GT2 = 150, GT3 = -20 and GT1 = 130. In fiscal mode the second
// total is left out and GT repeats GT2.
void DecodeGrandTotals(const RecordContext& ctx, const Pole& pole) {
    const double a = GrandTotal(ctx, pole, 0), b = GrandTotal(ctx, pole, 16);
    const char decimal = ctx.config.Decimal();
    ctx.Set("GT2", FormatDoubleAuto(a, decimal));
    if (ctx.config.Fiscal()) {
        ctx.Set("GT", FormatDoubleAuto(a, decimal));
        return;
    }
    ctx.Set("GT1", FormatDoubleAuto(a + b, decimal));
    ctx.Set("GT3", FormatDoubleAuto(b, decimal));
}

void DecodeVatTotals(const RecordContext& ctx, const Pole& pole, int slots, bool monthly) {
    // A slot has a day set and a period set of three 8-byte amounts in the same order, the period
    // set 28 bytes further on.
    const int amounts = monthly ? 40 : 12;
    for (int k = 1; k <= slots; ++k) {
        // The last slot, the register's no-tax slot, is slot 0 to the host.
        const std::string s = std::to_string(k == slots ? 0 : k);
        // With 4 slots, k = 1, 2, 3 read from bytes 0, 68 and 136 under the same suffix, and k = 4
        // reads from 204 under suffix 0.
        const int at = (k - 1) * kTaxSlotSize;
        // The cast keeps the low 16 bits, so the marker 0xFFFF compares equal even if GetInt
        // extended the sign. Formatted as a rate it would read 655.35, hence the test below; 1900
        // gives 19 with two decimals.
        const auto raw = static_cast<uint16_t>(pole.GetInt(at + 10, at + 11));
        ctx.Set("vat_rate_" + s, raw == kInvoiceRate ? "" : FormatFixed(raw, 2, ctx.config.Decimal()));
        ctx.Set("Brutto" + s, pole.GetDoubleText(at + amounts, at + amounts + 7, kPlacesOfDecimalCount, ctx.config));
        ctx.Set("Netto" + s, pole.GetDoubleText(at + amounts + 8, at + amounts + 15, kPlacesOfDecimalCount, ctx.config));
        ctx.Set("Tax" + s, pole.GetDoubleText(at + amounts + 16, at + amounts + 23, kPlacesOfDecimalCount, ctx.config));
    }
}

bool WantsGrandTotals(const RecordContext& ctx) {
    if (ctx.config.Fiscal()) return ctx.Has("GT2") || ctx.Has("GT");
    return ctx.Has("GT1") || ctx.Has("GT2") || ctx.Has("GT3");
}

// Counts suffixes from 0 to slots - 1, the same set DecodeVatTotals produces with 0 as the last.
// With no slots the answer is false.
bool WantsVatTotals(const RecordContext& ctx, int slots) {
    for (int i = 0; i < slots; ++i) {
        const std::string s = std::to_string(i);
        if (ctx.Has("Brutto" + s) || ctx.Has("Netto" + s) || ctx.Has("Tax" + s) || ctx.Has("vat_rate_" + s)) return true;
    }
    return false;
}

void DecodeFiscalInfo(const RecordContext& ctx, const Pole& pole) {
    // Both numbers are signed 16-bit values, so the bytes of 0xFFFF show as -1.
    ctx.Set("last_z_rep_num", std::to_string(static_cast<int16_t>(pole.GetInt(0, 1))));
    ctx.Set("current_rcp_num", std::to_string(static_cast<int16_t>(pole.GetInt(2, 3))));
}

std::span<const ReportRow> ReportRows() { return kReports; }

const ReportRow* FindReport(std::string_view name) {
    for (const ReportRow& row : kReports)
        if (EqualsNoCase(name, row.name)) return &row;
    return nullptr;
}

std::optional<uint8_t> LookupNamedValue(std::span<const NamedValue> list, std::string_view text) {
    for (const NamedValue& entry : list)
        if (EqualsNoCase(text, entry.name)) return entry.value;
    return std::nullopt;
}

void EncodePrintFmReport(const RecordContext& ctx, Pole& pole) {
    pole[0] = Named(ctx, kPrintTypes, "Print_Type");
    pole[1] = Named(ctx, kRangeTypes, "Range_Type");
    pole.PutTextRange(2, 2 + kReportNumberSize - 1, ctx.DeviceValue("First_report"));
    pole.PutTextRange(8, 8 + kReportNumberSize - 1, ctx.DeviceValue("Last_report"));
}

// Layout: type at 0, Name at 1 to 24, Reason at 25 to 48, currency at 49, tender at 50, value at
// 51 to 54, together kMakeRaPoSize. A throw part way leaves the earlier bytes already written, so
// the pole is not a usable record then.
void EncodeMakeRaPo(const RecordContext& ctx, Pole& pole) {
    pole[0] = Named(ctx, kRaPoTypes, "Type");
    pole.PutTextRange(1, kRaPoTextSize, ctx.DeviceValue("Name"));
    pole.PutTextRange(25, 25 + kRaPoTextSize - 1, ctx.DeviceValue("Reason"));
    // Read before the amount because it decides the decimals: with 2 places, 12.50 becomes 1250.
    const uint8_t currency = Named(ctx, kCurrencies, "Currency");
    pole[49] = currency;
    const std::string text = ctx.Value("Value");
    const int32_t value = ParseFixed(text, currency == 1 ? kPlacesOfSecondCurrency : kPlacesOfDecimalCount, ctx.config);
    if (value < 0) throw CVexaIOExcept(kAtData, kErrPrice, "Value = " + text, 0);
    pole.PutInt(51, 54, value);
    pole[50] = Named(ctx, kTenders, "Tender");
}

}  // namespace ecr
