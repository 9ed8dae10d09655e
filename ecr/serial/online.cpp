// The online sale: the host drives the register's receipt line by line. Each line is one
// fixed-size device line (name length + 14 bytes, its type in the last byte), sent at once, or
// in online-receipt mode collected until the receipt can go out in one job.
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "ecr/frame/register_codepage.h"
#include "ecr/frame/type_tables.h"
#include "ecr/frame/table_ids.h"
#include "ecr/serial/online_lines.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"

namespace ecr {

namespace {

constexpr int kReceiptLines = 200;
// An online line is the name plus this many bytes, the line type in the last one.
constexpr int kOnlineLineExtra = 14;

// The tax index a line without TAX_id carries, by the table in force.
constexpr uint8_t kDefaultTaxCzechFiscal = 6;
constexpr uint8_t kDefaultTaxFiscal = 4;
constexpr uint8_t kDefaultTax = 7;

// The numbers an online line holds, as the layouts below write them: by layout, the field, its
// width in bytes (the amounts signed) and the decimal selector of an amount.
constexpr uint32_t Layouts(std::initializer_list<OnlineLayout> layouts) {
    // Bit n stands for the layout with value n: Item (2) gives 4, StoredPlu (4) gives 16. A row
    // shared by several layouts ORs their bits.
    uint32_t mask = 0;
    for (OnlineLayout l : layouts) mask |= uint32_t{1} << static_cast<int>(l);
    return mask;
}
// The price of a department line keeps the decimals of the selector its TAX_id chooses.
constexpr int kTaxChosenSelector = 1;
struct OnlineNumber {
    uint32_t layouts;
    const char* head;
    int8_t bytes;
    bool isSigned;
    int8_t selector;
};
constexpr uint32_t kItem = Layouts({OnlineLayout::Item});
constexpr uint32_t kDepartment = Layouts({OnlineLayout::Department});
constexpr uint32_t kStoredPlu = Layouts({OnlineLayout::StoredPlu});
constexpr uint32_t kPayment = Layouts({OnlineLayout::Payment});
// These widths must follow the Encode functions below: a field that changes its size there needs
// its row changed here, or OnlineFieldCapacity reports a range that does not fit the bytes sent.
// Text fields such as Name have no row.
constexpr OnlineNumber kOnlineNumbers[] = {
    {kItem, "Unit_id", 1, false, 0},   // 7 bits in fiscal other-language mode
    {kItem, "DPT_id", 1, false, 0},
    {kItem, "TAX_id", 1, false, 0},
    {kItem, "Price", 4, true, kPlacesOfUnitPrice},
    {kItem, "Number", 4, true, kPlacesOfOnlineQuantity},
    {kItem, "PLU_id", 2, false, 0},
    {kDepartment, "Price", 4, true, kTaxChosenSelector},
    {kDepartment, "DPT_id", 1, false, 0},
    {kDepartment, "TAX_id", 1, false, 0},
    {kStoredPlu | Layouts({OnlineLayout::PluCall}) | kPayment, "PLU_id", 1, false, 0},
    {kStoredPlu, "Unit_id", 1, false, 0},
    {kStoredPlu, "DPT_id", 1, false, 0},
    {kStoredPlu, "Price", 2, false, 0},
    {kStoredPlu, "Number", 4, true, kPlacesOfDecimalCount},
    {kStoredPlu, "TAX_id", 1, false, 0},
    {kPayment, "Price", 4, true, kPlacesOfDecimalCount},
};

std::string Value(const CEcrRecord& record, const char* name) { return record.GetValueByName(name, true); }
std::string DeviceValue(const CEcrRecord& record, const char* name) { return record.GetValueByNameForDevice(name, true); }
uint8_t Byte(const CEcrRecord& record, const char* name) { return static_cast<uint8_t>(ToInt(Value(record, name))); }

// What a layout reads and writes: the record buffer, the record, the settings, and where a
// refused value is reported. L is the model's name length.
struct OnlineCodec {
    Pole& pole;
    CEcrRecord& record;
    const CEcrConfig& config;
    CEcrError& error;
    int L;
    bool fiscalOtherLanguage;
    uint8_t defaultTax;

    uint8_t& At(int i) const { return pole[static_cast<size_t>(i)]; }
    std::string Number(int i) const { return std::to_string(At(i)); }
    // The field as a fixed-point number of the selector's decimals, four bytes from `from`.
    int32_t PutScaled(int from, const char* field, int selector) const {
        const int32_t value = ParseFixed(Value(record, field), selector, config);
        pole.PutInt(from, from + 3, value);
        return value;
    }
};

// ---- writing a line (from byte 0) ----

bool EncodeNothing(const OnlineCodec&) { return true; }

// The numbers follow the name, so their places move with L. With L = 18: name 0 to 17, unit 18,
// department 19, tax 20, price 21 to 24, quantity 25 to 28, PLU 29 and 30; byte 31 is left for the
// type.
bool EncodeItem(const OnlineCodec& c) {
    const int L = c.L;
    c.pole.PutTextRange(0, L - 1, DeviceValue(c.record, "Name"));
    // In fiscal other-language mode the top bit of the unit byte carries Ret_pack, which leaves
    // seven bits for the unit: unit 5 with Ret_pack 1 goes out as 0x85.
    const uint8_t unit = Byte(c.record, "Unit_id");
    if (c.fiscalOtherLanguage)
        c.At(L) = static_cast<uint8_t>((unit & 0x7F) | (ToInt(Value(c.record, "Ret_pack")) > 0 ? 0x80 : 0));
    else
        c.At(L) = unit;
    c.At(L + 1) = Byte(c.record, "DPT_id");
    uint8_t tax = Byte(c.record, "TAX_id");
    // Zero stands for no tax index given. DecodeItem turns the default back into 0, so a line that
    // named the default index itself also reads back as 0.
    if (tax == 0) tax = c.defaultTax;
    c.At(L + 2) = tax;
    if (c.PutScaled(L + 3, "Price", kPlacesOfUnitPrice) < 0) {
        c.error.SetErrorDetail(kErrPrice, "Price = " + Value(c.record, "Price"), true);
        return false;
    }
    const std::string number = Value(c.record, "Number");
    const int32_t quantity = ParseFixed(number, kPlacesOfOnlineQuantity, c.config);
    // Stricter than the price check above, which lets zero pass: here a scaled value of 0 is
    // refused too.
    if (quantity <= 0) {
        c.error.SetErrorDetail(kErrQuantity, number.empty() ? "Number = ''" : "Number = " + number, true);
        return false;
    }
    c.pole.PutInt(L + 7, L + 10, quantity);
    c.pole.PutInt(L + 11, L + 12, ToInt(Value(c.record, "PLU_id")));
    return true;
}

// Unlike the item line, the places here do not depend on the name length: price 0 to 3, department
// 4, tax 5, name 6 to 25. The type goes to byte L + 13, which is clear of the name when L is at
// least 13.
bool EncodeDepartment(const OnlineCodec& c) {
    // The tax index decides the decimals of the price. DecodeDepartment makes the same choice from
    // the tax byte, so both must change together.
    c.PutScaled(0, "Price", ToInt(Value(c.record, "TAX_id")) == 0 ? kPlacesOfDecimalCount : kPlacesOfSecondCurrency);
    c.At(4) = Byte(c.record, "DPT_id");
    c.At(5) = Byte(c.record, "TAX_id");
    c.pole.PutTextRange(6, 25, DeviceValue(c.record, "Name"));
    return true;
}

bool EncodeStoredPlu(const OnlineCodec& c) {
    c.At(0) = Byte(c.record, "PLU_id");
    c.At(1) = Byte(c.record, "Unit_id");
    c.At(2) = Byte(c.record, "DPT_id");
    c.pole.PutInt(3, 4, ToInt(Value(c.record, "Price")));
    if (c.PutScaled(5, "Number", kPlacesOfDecimalCount) < 0) {
        c.error.SetErrorDetail(kErrPrice, "Number = " + Value(c.record, "Number"), true);
        return false;
    }
    c.At(9) = Byte(c.record, "TAX_id");
    return true;
}

bool EncodeText(const OnlineCodec& c) {
    c.pole.PutTextRange(0, 25, DeviceValue(c.record, "Name"));
    return true;
}

bool EncodePluCall(const OnlineCodec& c) {
    c.At(0) = Byte(c.record, "PLU_id");
    return true;
}

bool EncodePayment(const OnlineCodec& c) {
    c.At(0) = Byte(c.record, "PLU_id");
    c.PutScaled(1, "Price", kPlacesOfDecimalCount);
    // The name gets L - 1 characters, up to byte L + 3; the bytes between it and the type stay
    // zero.
    c.pole.PutTextRange(5, c.L + 3, DeviceValue(c.record, "Name"));
    return true;
}

// ---- reading the line of the info record (the line starts at byte `at`) ----

void DecodeNothing(const OnlineCodec&, int) {}

void DecodeItem(const OnlineCodec& c, int at) {
    const int L = c.L;
    c.record.SetValueFromDevice("Name", c.pole.GetText(at, at + L - 1));
    const uint8_t unit = c.At(at + L);
    if (c.fiscalOtherLanguage) {
        c.record.SetValue("Unit_id", std::to_string(unit & 0x7F));
        c.record.SetValue("Ret_pack", (unit & 0x80) ? "1" : "0");
    } else {
        c.record.SetValue("Unit_id", std::to_string(unit));
    }
    c.record.SetValue("DPT_id", c.Number(at + L + 1));
    int tax = c.At(at + L + 2);
    if (tax == c.defaultTax) tax = 0;
    c.record.SetValue("TAX_id", std::to_string(tax));
    c.record.SetValue("Price", c.pole.GetFixedText(at + L + 3, at + L + 6, kPlacesOfUnitPrice, c.config));
    c.record.SetValue("Number", c.pole.GetFixedText(at + L + 7, at + L + 10, kPlacesOfOnlineQuantity, c.config));
    // Low byte first: 0x2C and 0x01 give 44 + 256 = 300.
    c.record.SetValue("PLU_id", std::to_string(c.At(at + L + 11) | (c.At(at + L + 12) << 8)));
}

void DecodeDepartment(const OnlineCodec& c, int at) {
    c.record.SetValue("Price", c.pole.GetFixedText(at, at + 3, c.At(at + 5) == 0 ? kPlacesOfDecimalCount : kPlacesOfSecondCurrency, c.config));
    c.record.SetValue("DPT_id", c.Number(at + 4));
    c.record.SetValue("TAX_id", c.Number(at + 5));
    c.record.SetValueFromDevice("Name", c.pole.GetText(at + 6, at + 25));
}

void DecodeStoredPlu(const OnlineCodec& c, int at) {
    c.record.SetValue("PLU_id", c.Number(at));
    c.record.SetValue("Unit_id", c.Number(at + 1));
    c.record.SetValue("DPT_id", c.Number(at + 2));
    c.record.SetValue("Price", std::to_string(c.At(at + 3) | (c.At(at + 4) << 8)));
}

void DecodeText(const OnlineCodec& c, int at) { c.record.SetValueFromDevice("Name", c.pole.GetText(at, at + 25)); }

void DecodePluCall(const OnlineCodec& c, int at) { c.record.SetValue("PLU_id", c.Number(at)); }

void DecodePayment(const OnlineCodec& c, int at) {
    c.record.SetValue("PLU_id", c.Number(at));
    c.record.SetValue("Price", c.pole.GetFixedText(at + 1, at + 4, kPlacesOfDecimalCount, c.config));
    c.record.SetValueFromDevice("Name", c.pole.GetText(at + 5, at + c.L + 3));
}

// Indexed by OnlineLayout. Every layout but the item line leaves bytes it does not write at
// zero; the item line writes every byte of its line.
struct LayoutCodec {
    // zeroFirst makes EncodeOnlineLine clear the line before encoding; without it, bytes an
    // encoder skips would keep what pole_ held before.
    OnlineLayout layout;
    bool zeroFirst;
    bool (*encode)(const OnlineCodec&);
    void (*decode)(const OnlineCodec&, int at);
};
constexpr LayoutCodec kLayoutCodecs[] = {
    {OnlineLayout::NoLine, true, EncodeNothing, DecodeNothing},
    {OnlineLayout::TypeOnly, true, EncodeNothing, DecodeNothing},
    {OnlineLayout::Item, false, EncodeItem, DecodeItem},
    {OnlineLayout::Department, true, EncodeDepartment, DecodeDepartment},
    {OnlineLayout::StoredPlu, true, EncodeStoredPlu, DecodeStoredPlu},
    {OnlineLayout::Text, true, EncodeText, DecodeText},
    {OnlineLayout::PluCall, true, EncodePluCall, DecodePluCall},
    {OnlineLayout::Payment, true, EncodePayment, DecodePayment},
};
// CodecOf indexes the table without a search or a check, so a row out of place would encode a line
// in another layout's form. This stops the build instead.
constexpr bool CodecsInLayoutOrder() {
    for (size_t i = 0; i < std::size(kLayoutCodecs); ++i)
        if (static_cast<size_t>(kLayoutCodecs[i].layout) != i) return false;
    return true;
}
static_assert(CodecsInLayoutOrder() && std::size(kLayoutCodecs) == static_cast<size_t>(OnlineLayout::Payment) + 1);

const LayoutCodec& CodecOf(OnlineLayout layout) { return kLayoutCodecs[static_cast<size_t>(layout)]; }

}  // namespace

int CSerialDriver::OnlineLineSize() const { return Row().nameLength + kOnlineLineExtra; }

// Takes the layout from the record's current Type, then the first row that has both that layout
// and the head. nullopt means the head is no number of this line: a text field, a head of another
// layout, or a Type without a line.
std::optional<ValueCapacity> CSerialDriver::OnlineFieldCapacity(const std::string& head, const CEcrRecord& record) const {
    const OnlineLayout layout = OnlineLayoutOf(ToInt(record.GetValueByName("Type", true)));
    for (const OnlineNumber& field : kOnlineNumbers) {
        if ((field.layouts & Layouts({layout})) == 0 || !EqualsNoCase(field.head, head)) continue;
        // EncodeItem gives the unit's top bit to Ret_pack in this mode, so the item line holds
        // units 0 to 127. The stored PLU line writes the whole byte and keeps its full range.
        if (field.bytes == 1 && layout != OnlineLayout::StoredPlu && EqualsNoCase(head, "Unit_id") && FiscalOtherLanguage())
            return ValueCapacity{0, 0x7F, 0};
        int selector = field.selector;
        if (selector == kTaxChosenSelector) selector = ToInt(record.GetValueByName("TAX_id", true)) == 0 ? kPlacesOfDecimalCount : kPlacesOfSecondCurrency;
        return ValueCapacity::Bytes(field.bytes, field.isSigned, config_.DecimalPlaces(selector));
    }
    return std::nullopt;
}

uint8_t CSerialDriver::DefaultTaxIndex() const {
    if (config_.Language() == kLanguageCzech && config_.Fiscal()) return kDefaultTaxCzechFiscal;
    return FiscalOtherLanguage() ? kDefaultTaxFiscal : kDefaultTax;
}

// Builds the line at byte 0 of pole_ and reports failure both in the result and in error_. Types 0
// and 10 and numbers outside the table have the layout NoLine and end in kErrInvalidIndex.
bool CSerialDriver::EncodeOnlineLine() {
    onlineReceiptFlag_ = false;
    const int type = ToInt(Value(record_, "Type"));
    const OnlineLayout layout = OnlineLayoutOf(type);
    if (layout == OnlineLayout::NoLine) {
        error_.SetError(kErrInvalidIndex);
        return false;
    }
    const int size = OnlineLineSize();
    const LayoutCodec& codec = CodecOf(layout);
    if (codec.zeroFirst) std::memset(pole_.Data(), 0, static_cast<size_t>(size));
    if (!codec.encode({pole_, record_, config_, error_, Row().nameLength, FiscalOtherLanguage(), DefaultTaxIndex()}))
        return false;
    pole_[static_cast<size_t>(size - 1)] = static_cast<uint8_t>(type);
    return true;
}

// Asking has a side effect: onlineReceiptFlag_, set when a line goes out alone, is used up by the
// first call. Without ENABLE_FAST_ONLINE that call answers false, and the next one goes by the
// model group.
bool CSerialDriver::IsOnlineReceiptMode() {
    if (onlineReceiptFlag_) {
        onlineReceiptFlag_ = false;
        if (!config_.FastOnline()) return false;
    }
    // Groups 11 to 15 collect whatever the settings, groups 4 to 8 depend on them except for
    // models 64 and 80 of group 8, and the rest, such as 9 and 10, do not collect.
    const int32_t group = Group();
    if (group >= 4 && group <= 7) return FiscalOtherLanguage() || config_.FastOnline();
    if (group == 8) {
        if (Row().model == 64 || Row().model == 80) return true;
        return FiscalOtherLanguage() || config_.FastOnline();
    }
    return group >= 11 && group <= 15;
}

// Encodes the record's line, then hands it to the collecting path or sends it as one record. The
// result of EncodeOnlineLine is not looked at here: both paths test error_ and send nothing while
// it holds an error.
void CSerialDriver::SendOnline() {
    const bool receiptMode = IsOnlineReceiptMode();
    const bool flushOnly = ToInt(Value(record_, "Type")) == 0 && receiptMode;
    if (!flushOnly) EncodeOnlineLine();
    // Asked again because the first call may have answered from the flag. The flag is clear by
    // now, so this answer rests on the model and the settings alone.
    if (IsOnlineReceiptMode()) {
        SendOnlineLines(flushOnly);
    } else if (error_.GetError() == 0) {
        WriteRecords(1, OnlineLineSize());
    }
}

// Applies the type's rule in a fixed order: collect, send the collected lines, send alone. Returns
// false on an earlier error or for a rule that does nothing, such as a flush with
// ENABLE_FAST_ONLINE.
bool CSerialDriver::SendOnlineLines(bool flushOnly) {
    if (error_.GetError() != 0) return false;
    const int size = OnlineLineSize();
    Wide& wide = pole_.GetWide();
    // A block with lines in it is left alone, since they belong to the receipt in progress. The
    // capacity test catches a line size that changed, for example with another name length.
    if (!wide.HasBlock() || wide.GetCount() == 0) {
        // Sized once per receipt; a block that still holds sent lines is only cleared.
        if (!wide.HasBlock() || wide.GetCapacity() != static_cast<uint32_t>(kReceiptLines * size))
            wide.SetSize(static_cast<uint32_t>(kReceiptLines * size));
        else
            wide.Clear();
    }
    // A line of type 0 is not encoded: it only sends what was collected. It never carries a
    // line of its own, so it cannot repeat the previous line that the record buffer still holds.
    const int type = flushOnly ? kLineFlush : pole_[static_cast<size_t>(size - 1)];
    const OnlineLineType* line = FindOnlineLine(type);
    const OnlineSendRule rule = !line ? kCollect : config_.FastOnline() ? line->sendFast : line->send;
    const bool append = rule.collect, flush = rule.sendCollected, single = rule.alone;
    // Collecting comes first so that an end line is part of the job it sets off. The block holds
    // 200 lines; the 201st no longer fits and throws.
    if (append && wide.Append(pole_.Data(), static_cast<uint32_t>(size)) < static_cast<uint32_t>(size))
        throw CVexaDataExcept(kAtData, kErrTooManyRecords, 1);
    const int32_t lines = wide.GetCount();
    // With nothing collected no job is run. When RunJob throws, Clear is not reached and the lines
    // stay in the block.
    if (flush && lines > 0) {
        RunJob(0, lines, wide.GetData(), lines * size, true);
        wide.Clear();
    }
    // `lines` still holds the count from before Clear: after three collected lines went out as
    // RunJob(0, 3, ...), this one is RunJob(3, 1, ...).
    if (single) {
        onlineReceiptFlag_ = true;
        RunJob(lines, 1, pole_.Data(), size, true);
    }
    return append || flush || single;
}

// Drops the collected lines without sending them, then sends a line of zeros with type 9 by
// itself. It returns true or throws; there is no false result.
bool CSerialDriver::ClearOnlineReceipt() {
    const int size = OnlineLineSize();
    pole_.GetWide().Clear();
    SetCommandOverride(kCmdOnline);
    std::memset(pole_.Data(), 0, static_cast<size_t>(size));
    pole_[static_cast<size_t>(size - 1)] = kLineCancel;
    try {
        RunJob(0, 1, pole_.Data(), size, true);
        VarlekSetOption("timeout=25000");
    } catch (const CVexaIOExcept& e) {
        // No receipt was open: there was nothing to clear.
        if (e.Value() == kAtJob && error_.GetError() == kErrNoReceipt) {
            // The stored error is cleared as well, because SendOnline sends nothing while error_
            // holds one.
            error_.SetError(0);
            VarlekSetOption("timeout=25000");
            return true;
        }
        throw;
    }
    return true;
}

void CSerialDriver::ReadOnlineInfo() {
    const int L = Row().nameLength;
    // The record opens with a count byte, so the line's type byte sits at 1 + (L + 13) = L + 14.
    const int type = pole_[static_cast<size_t>(L + kOnlineLineExtra)];
    record_.SetValue("Count", std::to_string(pole_[0]));
    record_.SetValue("Type", std::to_string(type));
    // The line as sent starts at byte 1.
    CodecOf(OnlineLayoutOf(type)).decode({pole_, record_, config_, error_, L, FiscalOtherLanguage(), DefaultTaxIndex()}, 1);
    // The totals follow the line. With L = 18: amount in bytes 33 to 40, receipt number 41 and 42,
    // total 43 to 50, euro total 51 to 58.
    record_.SetValue("Amount", pole_.GetDoubleText(L + 15, L + 22, kPlacesOfDecimalCount, config_));
    record_.SetValue("Receipt_id", std::to_string(static_cast<int16_t>(pole_.GetInt(L + 23, L + 24))));
    record_.SetValue("TotalAmount", pole_.GetDoubleText(L + 25, L + 32, kPlacesOfDecimalCount, config_));
    record_.SetValue("TotalAmountEuro", pole_.GetDoubleText(L + 33, L + 40, kPlacesOfSecondCurrency, config_));
}

// The amounts come without names, so the place alone tells which is which. The three orders differ
// in where rate 0 stands: after rate 3, at the end, or split, with Netto0 second and TAX0 last.
void CSerialDriver::ReadOnlineTax() {
    static const char* const kGroupedFiscal[] = {"Total", "Netto1", "TAX1", "Netto2", "TAX2", "Netto3", "TAX3", "Netto0",
                                                 "TAX0", "Netto4", "TAX4", "Netto5", "TAX5", "Netto6", "TAX6"};
    static const char* const kGrouped[] = {"Total", "Netto1", "TAX1", "Netto2", "TAX2", "Netto3", "TAX3", "Netto4",
                                           "TAX4", "Netto5", "TAX5", "Netto6", "TAX6", "Netto0", "TAX0"};
    static const char* const kOthers[] = {"Total", "Netto0", "Netto1", "TAX1", "Netto2", "TAX2", "Netto3", "TAX3",
                                          "Netto4", "TAX4", "Netto5", "TAX5", "Netto6", "TAX6", "TAX0"};
    const int32_t group = Group();
    const char* const* names = kOthers;
    if (group >= 11 && group <= 15) names = FiscalOtherLanguage() ? kGroupedFiscal : kGrouped;
    // Each name table has 15 entries, so kOnlineTaxAmounts must not exceed 15.
    for (int i = 0; i < kOnlineTaxAmounts; ++i)
        record_.SetValue(names[i], pole_.GetDoubleText(i * kAmountSize, i * kAmountSize + kAmountSize - 1, kPlacesOfDecimalCount, config_));
}

}  // namespace ecr
