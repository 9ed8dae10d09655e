/*
 * Translates between the named fields of a host record, reached through the context, and the bytes
 * of register records held in a Pole. The fiscal mode, and for departments and cashiers also the
 * model, decide which fields exist and where they lie. Size functions and codecs therefore draw on
 * the same helpers and tables, and have to change together. Table entries are placed at an offset
 * the caller gives, while currency and function texts start at byte 0. A currency can be encoded
 * over a record already in the Pole, replacing only the fields the host supplied.
 */
#include "ecr/serial/records/entry_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/pole.h"
#include "ecr/serial/records/record_context.h"
#include "ecr/serial/serial_codes.h"

namespace ecr {

namespace {

constexpr int kNumberPlaces = 3;   // counted numbers are kept in thousandths
constexpr int kRatePlaces = 2;
constexpr int kTaxNameSize = 10;
constexpr int kTaxSlotsPlain = 7, kTaxSlotsCzechFiscal = 6, kTaxSlotsFiscal = 4;
constexpr int kNoTaxPlain = 7, kNoTaxFiscal = 4;
// Last byte, inclusive, that EncodeTaxEntry clears in a four-slot table; clearing starts at 3 * 12
// = 36.
constexpr int kFourSlotEnd = 200;
constexpr int kCurrencyNameSize = 3;
constexpr int kDefaultType = 2, kDefaultPlace = 2;
constexpr int kTaxTypeInvoice = 2;

// ---- cashier blocks ----

enum class CounterKind : uint8_t { Count, Amount };
struct CounterField {
    const char* head;
    CounterKind kind;
    // Offset from the start of the block, not of the cashier. The type ends at 127; the largest
    // offset in use is 104.
    int8_t at;
};
struct CashierBlock {
    // Bytes the block takes in the record, by which the next block is placed. A quad takes 4 + 8 +
    // 4 + 8 = 24.
    int size;
    std::span<const CounterField> fields;
};

// A quad: number and amount for the day and for the period.
#define QUAD(prefix, base)                                                                              \
    {prefix "DNumber", CounterKind::Count, (base)}, {prefix "DAmount", CounterKind::Amount, (base) + 4}, \
        {prefix "PNumber", CounterKind::Count, (base) + 12}, {prefix "PAmount", CounterKind::Amount, (base) + 16}

// Starts at 10 because the cashier's name fills the first ten bytes of this block, which makes its
// size 10 + 24 = 34.
constexpr CounterField kBase[] = {QUAD("", 10)};
constexpr CounterField kRefund[] = {QUAD("Refund_", 0)};
constexpr CounterField kPackRefund[] = {QUAD("Ref_Pack_", 0)};
constexpr CounterField kVoids[] = {QUAD("Void_", 0), QUAD("Subt_Void_", 24)};
// The two EuroMain amounts have no number of their own, so the steps here are not uniform. The
// last amount starts at 104 and ends the block at 112.
constexpr CounterField kPayments[] = {
    {"DCashNumber", CounterKind::Count, 0},        {"DCashAmount", CounterKind::Amount, 4},
    {"PCashNumber", CounterKind::Count, 12},       {"PCashAmount", CounterKind::Amount, 16},
    {"DCashEuroNumber", CounterKind::Count, 24},   {"DCashEuroAmount", CounterKind::Amount, 28},
    {"PCashEuroNumber", CounterKind::Count, 36},   {"PCashEuroAmount", CounterKind::Amount, 40},
    {"DCashEuroMainAmount", CounterKind::Amount, 48}, {"PCashEuroMainAmount", CounterKind::Amount, 56},
    {"DChequeNumber", CounterKind::Count, 64},     {"DChequeAmount", CounterKind::Amount, 68},
    {"PChequeNumber", CounterKind::Count, 76},     {"PChequeAmount", CounterKind::Amount, 80},
    {"DCreditNumber", CounterKind::Count, 88},     {"DCreditAmount", CounterKind::Amount, 92},
    {"PCreditNumber", CounterKind::Count, 100},    {"PCreditAmount", CounterKind::Amount, 104},
};
// Goods movements: the numbers first (day, then period), then the amounts; the heads go by
// movement.
#define MOVEMENT(name, i)                                                                                         \
    {"D" name "Number", CounterKind::Count, (i) * 4}, {"D" name "Amount", CounterKind::Amount, 32 + (i) * 8},     \
        {"P" name "Number", CounterKind::Count, 16 + (i) * 4}, {"P" name "Amount", CounterKind::Amount, 64 + (i) * 8}
// Movement 1, for example, has its day number at 4, period number at 20, day amount at 40 and
// period amount at 72.
constexpr CounterField kGoods[] = {MOVEMENT("Receiving", 0), MOVEMENT("HandlingOut", 1), MOVEMENT("Order", 2),
                                   MOVEMENT("Invetories", 3)};
#undef QUAD
#undef MOVEMENT

constexpr CashierBlock kBaseBlock{34, kBase};
constexpr CashierBlock kRefundBlock{24, kRefund};
constexpr CashierBlock kPackRefundBlock{24, kPackRefund};
constexpr CashierBlock kVoidsBlock{48, kVoids};
constexpr CashierBlock kPaymentsBlock{112, kPayments};
constexpr CashierBlock kGoodsBlock{96, kGoods};

// The blocks of a cashier record by model group; the packing refund only in fiscal
// other-language mode, the goods not on the models without barcode.
struct CashierShape {
    int32_t groups[3];
    bool refund, voids, payments, goods;
};
constexpr CashierShape kCashierShapes[] = {
    {{6, 10, 8}, false, false, true, true},
    {{11, 13, 14}, true, true, true, false},
    {{12, 15, 0}, true, true, true, true},
};

// Returns null for a group in no row; such a cashier record consists of the base block alone.
const CashierShape* CashierShapeOf(int32_t group) {
    for (const CashierShape& shape : kCashierShapes)
        for (int32_t g : shape.groups)
            if (g == group) return &shape;
    return nullptr;
}

// The order of the calls to f is the order of the blocks in the record. Both CashierReadSize and
// DecodeCashier walk through here, so a block added or moved shifts size and offsets alike.
template <class F>
void ForEachCashierBlock(const RecordContext& ctx, F&& f) {
    f(kBaseBlock);
    const CashierShape* shape = CashierShapeOf(ctx.Group());
    if (!shape) return;
    if (shape->refund) f(kRefundBlock);
    if (shape->refund && ctx.FiscalOtherLanguage()) f(kPackRefundBlock);
    if (shape->voids) f(kVoidsBlock);
    if (shape->payments) f(kPaymentsBlock);
    if (shape->goods && !ctx.NoBarcode()) f(kGoodsBlock);
}

struct TextField {
    const char* head;
    int16_t at;
};
// Each offset is a multiple of kFuncTextSize with no gaps, so the ten texts fill 240 bytes, the
// size FuncTextRecordSize derives from this table.
constexpr TextField kFuncTexts[] = {
    {"Cash", 0},    {"Check", 24}, {"Credit", 48}, {"Change", 72}, {"Refund", 96},
    {"Void", 120},  {"RA", 144},   {"PO", 168},    {"Total", 192}, {"RNumber", 216},
};

// Reads the eight bytes from `at` as a double; the selector is passed on to the formatting of the
// amount.
void SetDouble(const RecordContext& ctx, const Pole& pole, const char* head, int at, int selector) {
    ctx.Set(head, pole.GetDoubleText(at, at + 7, selector, ctx.config));
}

}  // namespace

int DptCount(int32_t group) {
    if ((group >= 7 && group <= 12) || group == 14 || group == 15) return 30;
    return group == 13 ? 10 : 8;
}

// Group 3 ignores the row's nameLength. Every department offset and both entry sizes build on this
// width, so it must not be worked out separately elsewhere.
int DptNameWidth(const EcrTypeRow& row) { return row.group == 3 ? 14 : row.nameLength; }

int TaxSlotCount(const RecordContext& ctx) {
    if (!ctx.config.Fiscal()) return kTaxSlotsPlain;
    return ctx.FiscalOtherLanguage() ? kTaxSlotsFiscal : kTaxSlotsCzechFiscal;
}

// Not interchangeable with TaxSlotCount: in fiscal mode without the other language there are six
// slots, yet the index is 7.
int NoTaxIndex(const RecordContext& ctx) { return ctx.FiscalOtherLanguage() ? kNoTaxFiscal : kNoTaxPlain; }

// Group 12 with barcode and outside fiscal other-language mode gives 34 + 24 + 48 + 112 + 96 = 314
// bytes.
int CashierReadSize(const RecordContext& ctx) {
    int size = 0;
    ForEachCashierBlock(ctx, [&](const CashierBlock& block) { size += block.size; });
    return size;
}

int CurrencySize(const RecordContext& ctx) { return ctx.FiscalOtherLanguage() ? 12 : 8; }

int FuncTextRecordSize(const RecordContext& ctx) {
    return ctx.FiscalOtherLanguage() ? kFuncTextSize : kFuncTextSize * static_cast<int>(std::size(kFuncTexts));
}

// ---- departments -----------------------------------------------------------------------------

void EncodeDptEntry(const RecordContext& ctx, Pole& pole, int at) {
    const int n = DptNameWidth(ctx.row);
    pole.PutTextRange(at, at + n - 1, ctx.DeviceValue("Name"));
    // An index above 15 does not fit the four bits and becomes 0, which the last step of this
    // method then replaces with the no-tax index. That step has to stay after this one.
    pole.SetBitsFromText(at + n, 0, 3, ctx.Value("TAX_id"), 0, 0);
    pole.SetBitFromText(at + n, 4, ctx.Value("Sole"));
    pole.SetBitsFromText(at + n, 5, 6, ctx.Value("Sale"), 0, 0);
    pole.SetBitFromText(at + n, 7, ctx.Value("Neg"));
    // Stored one lower than the host's number: 1 becomes 0 and 16 becomes 15. A host value of 0
    // gives -1 and so takes the fallback 0. In fiscal other-language mode this byte is left
    // untouched.
    if (!ctx.FiscalOtherLanguage()) pole.SetBitsFromText(at + n + 1, 0, 3, ctx.Value("Halo"), -1, 0);
    // The price takes four bytes and ends the entry at n + 6, the size DptWriteSize reports.
    pole.PutInt(at + n + 2, at + n + 5, ParseFixed(ctx.Value("Price"), kPlacesOfUnitPrice, ctx.config));
    // No tax index (0, or one that does not fit) is the register's no-tax index.
    if (pole.GetBits(at + n, 0, 3) == 0) pole.SetBits(at + n, 0, 3, static_cast<uint8_t>(NoTaxIndex(ctx)), 0);
}

void DecodeDptEntry(const RecordContext& ctx, const Pole& pole, int at, int n) {
    const int w = DptNameWidth(ctx.row);
    ctx.Set("DPT_id", std::to_string(n));
    ctx.SetFromDevice("Name", pole.GetText(at, at + w - 1));
    const int tax = pole.GetBits(at + w, 0, 3);
    // Reverses the encoder's substitution, so a department sent with index 0 comes back as 0.
    ctx.Set("TAX_id", std::to_string(tax == NoTaxIndex(ctx) ? 0 : tax));
    ctx.Set("Sole", pole.GetBitsText(at + w, 4, 4, 0));
    ctx.Set("Sale", pole.GetBitsText(at + w, 5, 6, 0));
    ctx.Set("Neg", pole.GetBitsText(at + w, 7, 7, 0));
    if (!ctx.FiscalOtherLanguage()) ctx.Set("Halo", pole.GetBitsText(at + w + 1, 0, 3, 1));
    ctx.Set("Price", pole.GetFixedText(at + w + 2, at + w + 5, kPlacesOfUnitPrice, ctx.config));
    // The counters exist only in the read form. Four doubles from w + 6 on end at w + 38, which is
    // DptReadSize.
    SetDouble(ctx, pole, "DNumber", at + w + 6, kNumberPlaces);
    SetDouble(ctx, pole, "DAmount", at + w + 14, kPlacesOfDecimalCount);
    SetDouble(ctx, pole, "PNumber", at + w + 22, kNumberPlaces);
    SetDouble(ctx, pole, "PAmount", at + w + 30, kPlacesOfDecimalCount);
}

// ---- taxes -----------------------------------------------------------------------------------

void EncodeTaxEntry(const RecordContext& ctx, Pole& pole, int at) {
    // Four slots: nothing may follow the third.
    if (TaxSlotCount(ctx) == kTaxSlotsFiscal)
        for (int i = 3 * kTaxWriteSlot; i <= kFourSlotEnd; ++i) pole[static_cast<size_t>(i)] = 0;
    // The clearing above works from the start of the table, not from `at`. A fourth entry written
    // earlier is wiped by any later call, so it must be encoded last.
    pole.PutTextRange(at, at + kTaxNameSize - 1, ctx.DeviceValue("Name"));
    const std::string value = ctx.Value("TValue");
    int64_t rate = EqualsNoCase(value, "invoice") ? kTaxRateInvoice : ParseFixed64(value, kRatePlaces, ctx.config.Decimal());
    const std::string typeText = ctx.Value("Type");
    const int32_t type = ToInt(typeText);
    // In fiscal other-language mode type 2 overrides whatever TValue said. Any other type above 0
    // throws, and outside that mode type 2 does too.
    if (ctx.FiscalOtherLanguage() && type == kTaxTypeInvoice) rate = kTaxRateInvoice;
    else if (type > 0) throw CVexaIOExcept(kAtData, kErrWrongParameters, "Type = " + typeText, 0);
    // The cast keeps the low 16 bits, so an invoice rate is stored as FF FF.
    pole.PutInt(at + kTaxNameSize, at + kTaxNameSize + 1, static_cast<uint16_t>(rate));
}

void DecodeTaxEntry(const RecordContext& ctx, const Pole& pole, int at, int n, bool forUpdate) {
    ctx.Set("TAX_id", std::to_string(n));
    ctx.SetFromDevice("Name", pole.GetText(at, at + kTaxNameSize - 1));
    // GetInt extends the sign and returns -1 for FF FF; the cast brings back 0xFFFF so that the
    // comparison with kTaxRateInvoice holds. Ordinary rates are made signed again when formatted.
    const auto raw = static_cast<uint16_t>(pole.GetInt(at + 10, at + 11));
    const bool invoice = raw == kTaxRateInvoice;
    // Where the text is left empty, the Type set below is "2" and carries the invoice mark
    // instead; EncodeTaxEntry turns that type back into the rate in fiscal other-language mode.
    ctx.Set("TValue", invoice ? (forUpdate && !ctx.FiscalOtherLanguage() ? "invoice" : "")
                              : FormatFixed(static_cast<int16_t>(raw), kRatePlaces, ctx.config.Decimal()));
    SetDouble(ctx, pole, "DAmount", at + 12, kPlacesOfDecimalCount);
    SetDouble(ctx, pole, "DNetto", at + 20, kPlacesOfDecimalCount);
    SetDouble(ctx, pole, "DTAX", at + 28, kPlacesOfDecimalCount);
    // The period amounts start at 40, not directly after the day's, which end at 35; the four
    // bytes between are not read.
    SetDouble(ctx, pole, "PAmount", at + 40, kPlacesOfDecimalCount);
    SetDouble(ctx, pole, "PNetto", at + 48, kPlacesOfDecimalCount);
    SetDouble(ctx, pole, "PTAX", at + 56, kPlacesOfDecimalCount);
    // An invoice rate takes precedence over this: a last slot holding one does not report type
    // "1".
    const bool last = n >= TaxSlotCount(ctx);
    // Read back for an update, the invoice slot outside fiscal other-language mode keeps its
    // rate through "invoice" above; its type would be refused there.
    ctx.Set("Type", invoice ? (forUpdate && !ctx.FiscalOtherLanguage() ? "0" : "2") : last ? "1" : "0");
}

// ---- units -----------------------------------------------------------------------------------

void EncodeUnitEntry(const RecordContext& ctx, Pole& pole, int at) {
    // The entry is the name alone: a longer one is cut to three bytes, a shorter one is filled
    // with zeros.
    pole.PutTextRange(at, at + kUnitNameSize - 1, ctx.DeviceValue("Name"));
}

void DecodeUnitEntry(const RecordContext& ctx, const Pole& pole, int at, int n) {
    ctx.Set("Unit_id", std::to_string(n));
    ctx.SetFromDevice("Name", pole.GetText(at, at + kUnitNameSize - 1));
}

// ---- cashiers --------------------------------------------------------------------------------

void DecodeCashier(const RecordContext& ctx, const Pole& pole, int at) {
    ctx.SetFromDevice("Name", pole.GetText(at, at + kCashierNameSize - 1));
    // Starts at the name, not after it, since the base block's offsets already count the name's
    // ten bytes.
    int base = at;
    ForEachCashierBlock(ctx, [&](const CashierBlock& block) {
        for (const CounterField& field : block.fields) {
            const int from = base + field.at;
            if (field.kind == CounterKind::Count) ctx.Set(field.head, pole.GetIntText(from, from + 3));
            else SetDouble(ctx, pole, field.head, from, kPlacesOfDecimalCount);
        }
        // Advances by the declared size, not by the last field read, so a wrong size in a block
        // would misplace every block after it.
        base += block.size;
    });
}

// ---- currency --------------------------------------------------------------------------------

double CurrencyRate(const RecordContext& ctx) {
    // A Value of 25 with Value_2 of -2 gives about 0.25; the steps by 0.1 are not exact in binary,
    // so the last digits may differ slightly.
    double rate = ParseDouble(ctx.Value("Value"), ctx.config.Decimal());
    int32_t power = ctx.IntValue("Value_2");
    // Bounded: a rate beyond a double's range is no rate at all.
    power = std::clamp(power, -400, 400);
    for (; power > 0; --power) rate *= 10;
    for (; power < 0; ++power) rate *= 0.1;
    return rate;
}

bool CurrencyNeedsCurrentRecord(const RecordContext& ctx) {
    // These are the six heads EncodeCurrency tests with Has. A field added there belongs here too,
    // or its old content would not be fetched before a partial send.
    for (const char* head : {"Value", "Name", "Place", "Round", "Type", "Disabled"})
        if (!ctx.Has(head)) return true;
    return false;
}

void EncodeCurrency(const RecordContext& ctx, Pole& pole) {
    const bool fiscal = ctx.FiscalOtherLanguage();
    // Outside fiscal other-language mode the rate is written even without a Value, because it is
    // the whole record.
    if (!fiscal || ctx.Has("Value")) {
        const double rate = CurrencyRate(ctx);
        uint64_t bits = 0;
        // Takes over the double's bit pattern, not its rounded value, so PutInt stores the eight
        // bytes that GetDouble later reassembles.
        std::memcpy(&bits, &rate, sizeof bits);
        pole.PutInt(0, 7, static_cast<int64_t>(bits));
    }
    // The plain record ends after eight bytes, as CurrencySize says, so the fields below have no
    // place in it.
    if (!fiscal) return;
    if (ctx.Has("Name")) pole.PutTextRange(8, 8 + kCurrencyNameSize - 1, ctx.DeviceValue("Name"));
    // Byte 11 is shared: type in bits 0 and 1, place in 2 and 3, round in 4 and 5, enabled in bit
    // 6. Type 1, place 2, round 0 and enabled give 0x01 + 0x08 + 0x40 = 0x49. Absent heads leave
    // their bits as they were.
    if (ctx.Has("Type")) pole.SetBitsFromText(11, 0, 1, ctx.Value("Type"), 0, kDefaultType);
    if (ctx.Has("Place")) pole.SetBitsFromText(11, 2, 3, ctx.Value("Place"), 0, kDefaultPlace);
    if (ctx.Has("Round")) pole.SetBitsFromText(11, 4, 5, ctx.Value("Round"), 0, 0);
    // The register keeps "enabled": the bit is set for a currency that is not disabled.
    if (ctx.Has("Disabled")) pole.SetBit(11, 6, ctx.IntValue("Disabled") == 0);
}

void DecodeCurrency(const RecordContext& ctx, const Pole& pole) {
    ctx.Set("Base", "0");
    ctx.Set("Value", pole.GetDoubleAsText(0, 7, ctx.config.Decimal()));
    // Value already holds the full rate, so the power is set to 0; a leftover power would scale it
    // again in CurrencyRate.
    ctx.Set("Value_2", "0");
    if (!ctx.FiscalOtherLanguage()) return;
    ctx.SetFromDevice("Name", pole.GetText(8, 8 + kCurrencyNameSize - 1));
    ctx.Set("Type", pole.GetBitsText(11, 0, 1, 0));
    ctx.Set("Place", pole.GetBitsText(11, 2, 3, 0));
    ctx.Set("Round", pole.GetBitsText(11, 4, 5, 0));
    ctx.Set("Disabled", pole.GetBits(11, 6, 6) ? "0" : "1");
}

// ---- function texts --------------------------------------------------------------------------

void EncodeFuncText(const RecordContext& ctx, Pole& pole) {
    if (ctx.FiscalOtherLanguage()) {
        // In this mode the record is this one text at byte 0, while in the full record the same
        // text lies at 216.
        pole.PutTextRange(0, kFuncTextSize - 1, ctx.DeviceValue("RNumber"));
        return;
    }
    // There is no Has test as in EncodeCurrency: every call rewrites all ten fields, so earlier
    // contents of the Pole do not survive.
    for (const TextField& text : kFuncTexts) pole.PutTextRange(text.at, text.at + kFuncTextSize - 1, ctx.DeviceValue(text.head));
}

void DecodeFuncText(const RecordContext& ctx, const Pole& pole) {
    if (ctx.FiscalOtherLanguage()) {
        ctx.SetFromDevice("RNumber", pole.GetText(0, kFuncTextSize - 1));
        return;
    }
    // Uses the encoder's table, so a changed offset or head applies to both directions at once.
    for (const TextField& text : kFuncTexts) ctx.SetFromDevice(text.head, pole.GetText(text.at, text.at + kFuncTextSize - 1));
}

}  // namespace ecr
