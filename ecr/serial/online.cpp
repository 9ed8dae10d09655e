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
#include "ecr/serial/serial_codes.h"
#include "ecr/frame/table_ids.h"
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

// The numbers an online line holds, as EncodeOnlineLine below writes them: by line type, the
// field, its width in bytes (the amounts signed) and the decimal selector of an amount.
constexpr uint32_t Types(std::initializer_list<int> types) {
    uint32_t mask = 0;
    for (int t : types) mask |= uint32_t{1} << t;
    return mask;
}
// The price of a type-5 line keeps the decimals of the selector its TAX_id chooses.
constexpr int kTaxChosenSelector = 1;
struct OnlineNumber {
    uint32_t types;
    const char* head;
    int8_t bytes;
    bool isSigned;
    int8_t selector;
};
constexpr uint32_t kSaleLines = Types({1, 2, 6});
constexpr OnlineNumber kOnlineNumbers[] = {
    {kSaleLines, "Unit_id", 1, false, 0},   // 7 bits in fiscal other-language mode
    {kSaleLines, "DPT_id", 1, false, 0},
    {kSaleLines, "TAX_id", 1, false, 0},
    {kSaleLines, "Price", 4, true, kPlacesOfUnitPrice},
    {kSaleLines, "Number", 4, true, kPlacesOfOnlineQuantity},
    {kSaleLines, "PLU_id", 2, false, 0},
    {Types({5}), "Price", 4, true, kTaxChosenSelector},
    {Types({5}), "DPT_id", 1, false, 0},
    {Types({5}), "TAX_id", 1, false, 0},
    {Types({7, 13, 14}), "PLU_id", 1, false, 0},
    {Types({7}), "Unit_id", 1, false, 0},
    {Types({7}), "DPT_id", 1, false, 0},
    {Types({7}), "Price", 2, false, 0},
    {Types({7}), "Number", 4, true, kPlacesOfDecimalCount},
    {Types({7}), "TAX_id", 1, false, 0},
    {Types({14}), "Price", 4, true, kPlacesOfDecimalCount},
};

std::string Value(const CEcrRecord& record, const char* name) { return record.GetValueByName(name, true); }
std::string DeviceValue(const CEcrRecord& record, const char* name) { return record.GetValueByNameForDevice(name, true); }
uint8_t Byte(const CEcrRecord& record, const char* name) { return static_cast<uint8_t>(ToInt(Value(record, name))); }

}  // namespace

int CSerialDriver::OnlineLineSize() const { return Row().nameLength + kOnlineLineExtra; }

std::optional<ValueCapacity> CSerialDriver::OnlineFieldCapacity(const std::string& head, const CEcrRecord& record) const {
    const int type = ToInt(record.GetValueByName("Type", true));
    if (type < 0 || type > 31) return std::nullopt;
    for (const OnlineNumber& field : kOnlineNumbers) {
        if ((field.types & (uint32_t{1} << type)) == 0 || !EqualsNoCase(field.head, head)) continue;
        if (field.bytes == 1 && type != 7 && EqualsNoCase(head, "Unit_id") && FiscalOtherLanguage())
            return ValueCapacity{0, 0x7F, 0};
        int selector = field.selector;
        if (selector == kTaxChosenSelector) selector = ToInt(record.GetValueByName("TAX_id", true)) == 0 ? kPlacesOfDecimalCount : kPlacesOfSecondCurrency;
        return ValueCapacity::Bytes(field.bytes, field.isSigned, config_.DecimalPlaces(selector));
    }
    return std::nullopt;
}

uint8_t CSerialDriver::DefaultTaxIndex() const {
    if (config_.Language() == kCzechLanguage && config_.Fiscal()) return kDefaultTaxCzechFiscal;
    return FiscalOtherLanguage() ? kDefaultTaxFiscal : kDefaultTax;
}

void CSerialDriver::PutScaled(int from, const char* field, int selector, bool* negative) {
    const int32_t value = ParseFixed(Value(record_, field), selector, config_);
    if (negative) *negative = value < 0;
    pole_.PutInt(from, from + 3, value);
}

bool CSerialDriver::EncodeOnlineLine() {
    onlineReceiptFlag_ = false;
    const int type = ToInt(Value(record_, "Type"));
    if (type < 1 || type > kLineLast || type == kLineUnused) {
        error_.SetError(kErrInvalidIndex);
        return false;
    }
    const int L = Row().nameLength;
    const int size = OnlineLineSize();
    if (type != 1 && type != 2 && type != 6) std::memset(pole_.Data(), 0, static_cast<size_t>(size));
    switch (type) {
        case 1: case 2: case 6: {
            pole_.PutTextRange(0, L - 1, DeviceValue(record_, "Name"));
            const uint8_t unit = Byte(record_, "Unit_id");
            if (FiscalOtherLanguage())
                pole_[static_cast<size_t>(L)] =
                    static_cast<uint8_t>((unit & 0x7F) | (ToInt(Value(record_, "Ret_pack")) > 0 ? 0x80 : 0));
            else
                pole_[static_cast<size_t>(L)] = unit;
            pole_[static_cast<size_t>(L + 1)] = Byte(record_, "DPT_id");
            uint8_t tax = Byte(record_, "TAX_id");
            if (tax == 0) tax = DefaultTaxIndex();
            pole_[static_cast<size_t>(L + 2)] = tax;
            bool negative = false;
            PutScaled(L + 3, "Price", kPlacesOfUnitPrice, &negative);
            if (negative) {
                error_.SetErrorDetail(kErrPrice, "Price = " + Value(record_, "Price"), true);
                return false;
            }
            const std::string number = Value(record_, "Number");
            const int32_t quantity = ParseFixed(number, kPlacesOfOnlineQuantity, config_);
            if (quantity <= 0) {
                error_.SetErrorDetail(kErrQuantity, number.empty() ? "Number = ''" : "Number = " + number, true);
                return false;
            }
            pole_.PutInt(L + 7, L + 10, quantity);
            pole_.PutInt(L + 11, L + 12, ToInt(Value(record_, "PLU_id")));
            break;
        }
        case 5:
            PutScaled(0, "Price", ToInt(Value(record_, "TAX_id")) == 0 ? kPlacesOfDecimalCount : kPlacesOfSecondCurrency);
            pole_[4] = Byte(record_, "DPT_id");
            pole_[5] = Byte(record_, "TAX_id");
            pole_.PutTextRange(6, 25, DeviceValue(record_, "Name"));
            break;
        case 7: {
            pole_[0] = Byte(record_, "PLU_id");
            pole_[1] = Byte(record_, "Unit_id");
            pole_[2] = Byte(record_, "DPT_id");
            pole_.PutInt(3, 4, ToInt(Value(record_, "Price")));
            bool negative = false;
            PutScaled(5, "Number", kPlacesOfDecimalCount, &negative);
            if (negative) {
                error_.SetErrorDetail(kErrPrice, "Number = " + Value(record_, "Number"), true);
                return false;
            }
            pole_[9] = Byte(record_, "TAX_id");
            break;
        }
        case 11: case 12:
            pole_.PutTextRange(0, 25, DeviceValue(record_, "Name"));
            break;
        case 13:
            pole_[0] = Byte(record_, "PLU_id");
            break;
        case 14:
            pole_[0] = Byte(record_, "PLU_id");
            PutScaled(1, "Price", kPlacesOfDecimalCount);
            pole_.PutTextRange(5, L + 3, DeviceValue(record_, "Name"));
            break;
        default:   // 3, 4, 8, 9: the type alone
            break;
    }
    pole_[static_cast<size_t>(size - 1)] = static_cast<uint8_t>(type);
    return true;
}

bool CSerialDriver::IsOnlineReceiptMode() {
    if (onlineReceiptFlag_) {
        onlineReceiptFlag_ = false;
        if (!config_.FastOnline()) return false;
    }
    const int32_t group = Group();
    if (group >= 4 && group <= 7) return FiscalOtherLanguage() || config_.FastOnline();
    if (group == 8) {
        if (Row().model == 64 || Row().model == 80) return true;
        return FiscalOtherLanguage() || config_.FastOnline();
    }
    return group >= 11 && group <= 15;
}

void CSerialDriver::SendOnline() {
    const bool receiptMode = IsOnlineReceiptMode();
    const bool flushOnly = ToInt(Value(record_, "Type")) == 0 && receiptMode;
    if (!flushOnly) EncodeOnlineLine();
    if (IsOnlineReceiptMode()) {
        SendOnlineLines(flushOnly);
    } else if (error_.GetError() == 0) {
        WriteRecords(1, OnlineLineSize());
    }
}

bool CSerialDriver::SendOnlineLines(bool flushOnly) {
    if (error_.GetError() != 0) return false;
    const int size = OnlineLineSize();
    Wide& wide = pole_.GetWide();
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
    bool append = false, flush = false, single = false;
    switch (type) {
        case 0: flush = true; break;
        case 3: case 5: append = true; flush = true; break;
        case 4: case 6: case 9: case 13: flush = true; single = true; break;
        default: append = true; break;
    }
    if (type == kLineFlush && config_.FastOnline()) return false;
    if (config_.FastOnline() && type != kLineEnd && type != kLineCancel) {
        append = true;
        flush = false;
        single = false;
    }
    if (append && wide.Append(pole_.Data(), static_cast<uint32_t>(size)) < static_cast<uint32_t>(size))
        throw CVexaDataExcept(kAtData, kErrTooManyRecords, 1);
    const int32_t lines = wide.GetCount();
    if (flush && lines > 0) {
        RunJob(0, lines, wide.GetData(), lines * size, true);
        wide.Clear();
    }
    if (single) {
        onlineReceiptFlag_ = true;
        RunJob(lines, 1, pole_.Data(), size, true);
    }
    return append || flush || single;
}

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
    const int type = pole_[static_cast<size_t>(L + kOnlineLineExtra)];
    record_.SetValue("Count", std::to_string(pole_[0]));
    record_.SetValue("Type", std::to_string(type));
    // The line as sent starts at byte 1.
    switch (type) {
        case 1: case 2: case 6: {
            record_.SetValueFromDevice("Name", pole_.GetText(1, L));
            const uint8_t unit = pole_[static_cast<size_t>(L + 1)];
            if (FiscalOtherLanguage()) {
                record_.SetValue("Unit_id", std::to_string(unit & 0x7F));
                record_.SetValue("Ret_pack", (unit & 0x80) ? "1" : "0");
            } else {
                record_.SetValue("Unit_id", std::to_string(unit));
            }
            record_.SetValue("DPT_id", std::to_string(pole_[static_cast<size_t>(L + 2)]));
            int tax = pole_[static_cast<size_t>(L + 3)];
            if (tax == DefaultTaxIndex()) tax = 0;
            record_.SetValue("TAX_id", std::to_string(tax));
            record_.SetValue("Price", pole_.GetFixedText(L + 4, L + 7, kPlacesOfUnitPrice, config_));
            record_.SetValue("Number", pole_.GetFixedText(L + 8, L + 11, kPlacesOfOnlineQuantity, config_));
            record_.SetValue("PLU_id", std::to_string(pole_[static_cast<size_t>(L + 12)] |
                                                        (pole_[static_cast<size_t>(L + 13)] << 8)));
            break;
        }
        case 5:
            record_.SetValue("Price", pole_.GetFixedText(1, 4, pole_[6] == 0 ? kPlacesOfDecimalCount : kPlacesOfSecondCurrency, config_));
            record_.SetValue("DPT_id", std::to_string(pole_[5]));
            record_.SetValue("TAX_id", std::to_string(pole_[6]));
            record_.SetValueFromDevice("Name", pole_.GetText(7, 26));
            break;
        case 7:
            record_.SetValue("PLU_id", std::to_string(pole_[1]));
            record_.SetValue("Unit_id", std::to_string(pole_[2]));
            record_.SetValue("DPT_id", std::to_string(pole_[3]));
            record_.SetValue("Price", std::to_string(pole_[4] | (pole_[5] << 8)));
            break;
        case 11: case 12:
            record_.SetValueFromDevice("Name", pole_.GetText(1, 26));
            break;
        case 13:
            record_.SetValue("PLU_id", std::to_string(pole_[1]));
            break;
        case 14:
            record_.SetValue("PLU_id", std::to_string(pole_[1]));
            record_.SetValue("Price", pole_.GetFixedText(2, 5, kPlacesOfDecimalCount, config_));
            record_.SetValueFromDevice("Name", pole_.GetText(6, L + 4));
            break;
        default:
            break;
    }
    record_.SetValue("Amount", pole_.GetDoubleText(L + 15, L + 22, kPlacesOfDecimalCount, config_));
    record_.SetValue("Receipt_id", std::to_string(static_cast<int16_t>(pole_.GetInt(L + 23, L + 24))));
    record_.SetValue("TotalAmount", pole_.GetDoubleText(L + 25, L + 32, kPlacesOfDecimalCount, config_));
    record_.SetValue("TotalAmountEuro", pole_.GetDoubleText(L + 33, L + 40, kPlacesOfSecondCurrency, config_));
}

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
    for (int i = 0; i < kOnlineTaxAmounts; ++i)
        record_.SetValue(names[i], pole_.GetDoubleText(i * kAmountSize, i * kAmountSize + kAmountSize - 1, kPlacesOfDecimalCount, config_));
}

}  // namespace ecr
