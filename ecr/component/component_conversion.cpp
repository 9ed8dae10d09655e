// The component family's value conversion: before a record is written and after one is read,
// values move between the library's conventions (numbers for types and flags, separate date
// parts, a currency exponent) and the component's own names and forms.
#include <cmath>
#include <string>
#include <vector>

#include "ecr/component/component_session.h"
#include "ecr/component/component_lists.h"
#include "ecr/component/component_status_map.h"
#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/type_tables.h"

namespace ecr {

namespace {

// Replaces an empty barcode when a PLU or LPLU row is sent with that field selected.
constexpr const char* kEmptyBarcode = "0000000000000";

// Key names of the host and of the component for the programmable keys.
constexpr NamePair kKeyNameMap[] = {
    {"Key0", "Key_0"},      {"Key1", "Key_1"},   {"Key2", "Key_2"},      {"Key3", "Key_3"},
    {"Key4", "Key_4"},      {"Key5", "Key_5"},   {"Key6", "Key_6"},      {"Key7", "Key_7"},
    {"Key8", "Key_8"},      {"Key9", "Key_9"},   {"Key00", "Key_00"},    {"DECIMAL", "Key_DOT"},
    {"PAPER_FEED", "PAPER"}, {"CHECK", "CHEQUE"}, {"QUESTION", "SEARCH"}, {"DISCOUNT", "%DISCOUNT"},
    {"ADDON", "%SURCHARGE"}, {nullptr, nullptr},
};

// Rounding types by number, and the place shift of the fine ones.
struct RoundingRow {
    int32_t type;
    const char* name;
    // Subtracted from the host's rounding place when sending and added back when receiving: EIGHT
    // at host place 2 is written as place 0 and read back as 2.
    int32_t placeShift;
};
// PrepareCurrency finds a row by number and AfterReceive by name, so both columns must stay
// unique.
constexpr RoundingRow kRounding[] = {
    {0, "UPFROM5", 0}, {1, "UP", 0}, {2, "DOWN", 0}, {3, "QUARTER", 1}, {4, "EIGHT", 2},
};

// End-of-line kinds of a device port.
constexpr NamePair kLineEnds[] = {{"CR+LF", "0"}, {"CR", "1"}, {"LF", "2"}, {nullptr, nullptr}};

// An optional sign and at least one digit: "-5" passes; "", "-" and "1.5" do not. The number of
// digits is not limited, so a pass says nothing about the range.
bool IsWholeNumber(const std::string& text) {
    if (text.empty()) return false;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// 7 gives "07" and 12 gives "12". The value must be 0 to 99, which PrepareDateTime's range check
// ensures.
std::string TwoDigits(int32_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The month indexes the table, so it must be 1 to 12. February has 29 days in 2024 and in 2000, 28
// in 2023.
int DaysInMonth(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

}  // namespace

// Rewrites the row in place, by table, and returns false with an error reported when the row is
// refused; tables without a case pass unchanged. AfterReceive does the reverse for rows read, so a
// mapping changed here has to be matched there.
bool CComponentSession::PrepareSendValues() {
    std::string value;
    // On success the text is left in the shared value, so the tests after && below depend on this
    // call coming first.
    auto selectedValue = [&](const char* field) { return row_.IsLibFieldSelected(field) && row_.GetLibValue(field, value); };
    switch (tableId_) {
        case kTablePlu:
            if (selectedValue("plu_link") && value.empty()) row_.SetLibValue("plu_link", "0");
            if (selectedValue("plu_barcode") && value.empty()) row_.SetLibValue("plu_barcode", kEmptyBarcode);
            if (selectedValue("plu_otherprice")) {
                // 1 and 3 become 1, any other number 0. AfterReceive answers 3 or 2, so a host
                // value of 1 comes back as 3.
                const int32_t n = ToInt(value);
                row_.SetLibValue("plu_otherprice", n == 1 || n == 3 ? "1" : "0");
            }
            return true;
        case kTableAddon:
            // A row without a type passes. The comma operator reports the error and then yields
            // false, a form used throughout these functions.
            if (row_.GetLibValue("_type", value) && ToInt(value) != 0)
                return ReportError(kErrInvalidData, "Type_Add_On = " + value), false;
            // Only the presence of the field is checked here; WriteDiscountSurcharge checks its
            // value.
            if (!row_.IsLibFieldSelected("_DiscSur")) return ReportError(kErrCannotSend, "Disc_Add_On = ???"), false;
            row_.SetKey("1");
            return true;
        case kTableTax:
            if (selectedValue("taxgroup_type")) {
                const int32_t n = ToInt(value);
                row_.SetLibValue("taxgroup_type", n == 1 ? "TAXFREE" : n == 2 ? "INVOICE" : "VAT");
            }
            return true;
        case kTableLogo:
        case kTableReceiptSet: row_.SetKey("1"); return true;
        case kTableCurrency: return PrepareCurrency();
        case kTableLplu:
            if (selectedValue("plu_barcode") && value.empty()) row_.SetLibValue("plu_barcode", kEmptyBarcode);
            return true;
        case kTableDtime: return PrepareDateTime();
        case kTableComsc:
            if (selectedValue("dev_type")) {
                // The pair tables serve both directions: the last argument is true when sending
                // and false in AfterReceive. A value without a pair gives null and stays as it
                // was.
                const char* kind = LookupNamePair(value.c_str(), kLineEnds, true);
                if (kind) row_.SetLibValue("dev_type", kind);
            }
            [[fallthrough]];
        case kTableScales:
        case kTableCredit:
            // A device not in use is expressed as an empty port; AfterReceive derives _Use from
            // the port in turn.
            if (selectedValue("_Use") && ToInt(value) == 0) row_.SetLibValue("dev_port", "");
            return true;
        case kTableBasicKeys:
            for (const char* field : {"prgkey_key", "prgkey_keyshift"})
                if (selectedValue(field))
                    if (const char* name = LookupNamePair(value.c_str(), kKeyNameMap, true)) row_.SetLibValue(field, name);
            return true;
        default: return true;
    }
}

// Rewrites a row just read, in place. Where the record key decides a field, as for add-ons and
// currencies, a missing or empty key returns false without reporting an error here.
bool CComponentSession::AfterReceive() {
    std::string value, key;
    switch (tableId_) {
        case kTablePlu:
            if (row_.GetLibValue("plu_otherprice", value)) row_.SetLibValue("plu_otherprice", ToInt(value) != 0 ? "3" : "2");
            return true;
        case kTableAddon:
            if (!row_.GetKey(key) || key.empty()) return false;
            // The key gives the kind in the numbering WriteDiscountSurcharge expects: 0 for a
            // surcharge, 1 for a discount. Another key leaves the field alone.
            if (ToInt(key) == 1) row_.SetLibValue("_DiscSur", "0");
            else if (ToInt(key) == 2) row_.SetLibValue("_DiscSur", "1");
            row_.SetLibValue("_type", "0");
            return true;
        case kTableTax:
            if (row_.GetLibValue("taxgroup_type", value)) {
                if (value == "TAXFREE") row_.SetLibValue("taxgroup_type", "1");
                else if (value == "VAT") row_.SetLibValue("taxgroup_type", "0");
                else if (value == "INVOICE") row_.SetLibValue("taxgroup_type", "2");
            }
            return true;
        case kTableDaily:
        case kTableMonthly:
        case kTableGt:
        case kTableYearly:
            // Only a leading minus sign is dropped: "-12.50" becomes "12.50".
            if (row_.GetLibValue("finrep_gt3", value) && !value.empty() && value.front() == '-')
                row_.SetLibValue("finrep_gt3", value.substr(1));
            return true;
        case kTableCurrency: {
            if (!row_.GetKey(key) || key.empty()) return false;
            // Keys 1, 2 and 3 give _base 1, 0 and 2, the reverse of the choice in PrepareCurrency.
            const int32_t record = ToInt(key);
            if (record == 1) row_.SetLibValue("_base", "1");
            else if (record == 2) row_.SetLibValue("_base", "0");
            else if (record == 3) row_.SetLibValue("_base", "2");
            // The rate stays as it was read, so its exponent is 0 and sending the row back
            // multiplies it by 1.
            row_.SetLibValue("_exp", "0");
            std::string place, type;
            // Both fields are needed, because the type decides the shift of the place: QUARTER at
            // place 1 becomes type 3 at place 2. Record 3 keeps its rounding fields as read.
            if (record < 3 && row_.GetLibValue("cash_roundplace", place) && row_.GetLibValue("cash_roundtype", type)) {
                int32_t number = ToInt(type), shift = 0;
                for (const auto& r : kRounding)
                    if (type == r.name) number = r.type, shift = r.placeShift;
                row_.SetLibValue("cash_roundtype", std::to_string(number));
                row_.SetLibValue("cash_roundplace", std::to_string(ToInt(place) + shift));
            }
            return true;
        }
        case kTableDtime: {
            row_.SetLibValue("_DateFormat", "DD-MM-YYYY");
            row_.SetLibValue("_TimeFormat", "HH:MM:SS");
            // The logo size comes from the register type's row, not from the record; without such
            // a row both sizes are 0.
            const EcrTypeRow* row = TypeRow();
            row_.SetLibValue("_resX", std::to_string(row ? row->logoW : 0));
            row_.SetLibValue("_resY1", std::to_string(row ? row->logoH : 0));
            return true;
        }
        case kTableComsc:
            if (row_.GetLibValue("dev_type", value))
                if (const char* kind = LookupNamePair(value.c_str(), kLineEnds, false)) row_.SetLibValue("dev_type", kind);
            [[fallthrough]];
        case kTableScales:
        case kTableCredit:
            if (row_.GetLibValue("dev_port", value)) row_.SetLibValue("_Use", value.empty() ? "0" : "1");
            return true;
        case kTableBasicKeys:
            for (const char* field : {"prgkey_key", "prgkey_keyshift"})
                if (row_.IsLibFieldSelected(field) && row_.GetLibValue(field, value))
                    if (const char* name = LookupNamePair(value.c_str(), kKeyNameMap, false)) row_.SetLibValue(field, name);
            return true;
        default: return true;
    }
}

// The base picks the record key, then the rate and the rounding are converted. The scaled rate
// replaces the host's while _exp stays, so a second run on the same row would apply the exponent
// twice.
bool CComponentSession::PrepareCurrency() {
    if (!row_.IsLibFieldSelected("_base")) return ReportError(kErrCannotSend, "Base = ???"), false;
    std::string base;
    if (!row_.GetLibValue("_base", base)) return ReportError(kErrInvalidData, "\"Base\""), false;
    // Text that is not a whole number becomes -1 and so ends in the last branch as invalid data.
    const int32_t kind = IsWholeNumber(base) ? ToInt(base) : -1;
    if (kind == 0) row_.SetKey("2");
    else if (kind == 1) row_.SetKey("1");
    else if (kind == 2) {
        // The base of record 3 is the register's own: it is read, never programmed.
        row_.SetKey("3");
        return ReportError(kErrReadOnly, "Base = " + base), false;
    } else {
        return ReportError(kErrInvalidData, "Base = " + base), false;
    }

    std::string text;
    double rate = row_.GetLibValue("currency_rate", text) ? ParseDouble(text, config_.Decimal()) : 0.0;
    // Record 1 gets rate 1 whatever the host gave, and its exponent is ignored.
    if (kind == 1) {
        rate = 1.0;
    } else if (row_.GetLibValue("_exp", text)) {
        // The exponent scales the rate by powers of ten; a rate beyond a number is refused.
        rate *= std::pow(10.0, ToInt(text));
        if (!std::isfinite(rate)) return ReportError(kErrInvalidData, "Value_2 = " + text), false;
    }
    row_.SetLibValue("currency_rate", FormatDoubleN(rate, 6, config_.Decimal()));

    // Rounding is optional, but one field without the other is refused, with the missing one named
    // in the error.
    if (!row_.IsLibFieldSelected("cash_roundplace") && !row_.IsLibFieldSelected("cash_roundtype")) return true;
    if (!row_.IsLibFieldSelected("cash_roundtype")) return ReportError(kErrInvalidData, "Type = ???"), false;
    if (!row_.IsLibFieldSelected("cash_roundplace")) return ReportError(kErrInvalidData, "Round = ???"), false;
    std::string placeText, typeText;
    row_.GetLibValue("cash_roundplace", placeText);
    row_.GetLibValue("cash_roundtype", typeText);
    const int32_t type = ToInt(typeText);
    for (const auto& r : kRounding) {
        if (r.type != type) continue;
        const int32_t place = ToInt(placeText) - r.placeShift;
        // Only the fine types have their place checked, after the shift: QUARTER takes host places
        // 1 to 3, EIGHT 2 to 4. Other types pass the place through.
        if (r.placeShift > 0 && (place < 0 || place > 2))
            return ReportError(kErrRangeNumber, "cash_roundplace = " + placeText), false;
        row_.SetLibValue("cash_roundplace", std::to_string(place));
        row_.SetLibValue("cash_roundtype", r.name);
        return true;
    }
    return ReportError(kErrInvalidData, "Type = " + typeText), false;
}

// Checks and pads the selected parts, completes a partly given date or time from the register's
// clock, then checks the day against its month. With nothing selected, only the key is set.
bool CComponentSession::PrepareDateTime() {
    struct Part {
        const char* field;
        const char* label;
        int32_t low, high;
        bool selected = false;
        int32_t value = 0;
    };
    // The register's clock runs from 00:00 to 23:59: a 24th hour or a 60th minute is refused.
    Part parts[] = {{"_day", "Day = ", 1, 31},     {"_month", "Month = ", 1, 12}, {"_year", "Year = ", 2000, 2099},
                    {"_hour", "Hour = ", 0, 23},   {"_minute", "Minute = ", 0, 59}};
    // This order must match both the parts above and the places below, which are indexed alike.
    enum { kDay, kMonth, kYear, kHour, kMinute };
    for (auto& part : parts) {
        std::string value;
        part.selected = row_.IsLibFieldSelected(part.field);
        if (!part.selected) continue;
        row_.GetLibValue(part.field, value);
        const bool number = value.empty() || IsWholeNumber(value);
        part.value = ToInt(value);
        if (!number || part.value < part.low || part.value > part.high)
            return ReportError(kErrInvalidData, part.label + value), false;
        // The fixed widths let WriteDateTime join the parts into DDMMYYYY and HHMM without
        // separators.
        row_.SetLibValue(part.field, part.field == std::string("_year") ? std::to_string(part.value) : TwoDigits(part.value));
    }
    // Needs all three date values, so it runs only on a full date or after the clock has filled
    // the gaps. It refuses 31. 4. and passes 30. 4.
    auto calendar = [&]() {
        if (parts[kDay].value > DaysInMonth(parts[kMonth].value, parts[kYear].value))
            return ReportError(kErrInvalidData, "Date == " + std::to_string(parts[kDay].value) + ". " +
                                                std::to_string(parts[kMonth].value) + ". " +
                                                std::to_string(parts[kYear].value)),
                   false;
        return true;
    };
    const int dateParts = parts[kDay].selected + parts[kMonth].selected + parts[kYear].selected;
    const int timeParts = parts[kHour].selected + parts[kMinute].selected;
    // An impossible full date is refused before the clock is read.
    if (dateParts == 3 && !calendar()) return false;
    if ((dateParts > 0 && dateParts < 3) || timeParts == 1) {
        // The parts the host left out come from the register's clock: "DDMMYYYY<sep>HHMM".
        std::vector<std::string> records;
        if (ReadAheadTable("DATETIME", "date;time", records) != 0) {
            // An error already set by the read is kept; otherwise a general one is reported, so
            // that false comes with a reason.
            if (error_.GetError() == 0) ReportError(kErrWrongData, "DATETIME");
            return false;
        }
        // The last slice below, the minute, ends at character 13.
        if (records.empty() || records.front().size() < 13) return ReportError(kErrWrongData, "DATETIME"), false;
        const std::string& now = records.front();
        // Offset and length of each part, skipping the separator at offset 8: "15032024 0930"
        // gives 15, 03, 2024, 09 and 30.
        const std::pair<size_t, size_t> places[] = {{0, 2}, {2, 2}, {4, 4}, {9, 2}, {11, 2}};
        for (size_t i = 0; i < std::size(parts); ++i) {
            // The host's parts win and the rest are all filled: a lone _hour also brings in the
            // clock's minute and date.
            if (parts[i].selected) continue;
            const std::string text = now.substr(places[i].first, places[i].second);
            parts[i].value = ToInt(text);
            row_.SetLibValue(parts[i].field, text);
        }
        // Parts that are valid alone can clash once mixed, such as the host's day 31 with April
        // from the clock.
        if (!calendar()) return false;
    }
    row_.SetKey("1");
    return true;
}

// Surcharge and discount go to the same record 1 of SURDISC under different field names. Returns
// the status of WriteRecord, another status for a missing or unknown kind, or 0 without writing
// when there is neither a value nor a limit to send.
int32_t CComponentSession::WriteDiscountSurcharge(const std::string& key) {
    (void)key;   // the register keeps one record of both
    std::string kind;
    if (!row_.GetLibValue("_DiscSur", kind)) {
        ReportError(kErrInvalidValue, "\"Disc_Add_On\"");
        return kComStatusNoSuchItem;
    }
    const char* rate = nullptr;
    const char* limit = nullptr;
    const int32_t n = IsWholeNumber(kind) ? ToInt(kind) : -1;
    if (n == 0) rate = "percsurchrate", limit = "percsurchlimit";
    else if (n == 1) rate = "percdiscrate", limit = "percdisclimit";
    else {
        ReportError(kErrInvalidData, "Disc_Add_On = " + kind);
        return 0x41140004;
    }
    std::vector<std::string> names, values;
    std::string value;
    // Names and values grow together, so equal positions belong to each other.
    if (row_.IsLibFieldSelected("_value") && row_.GetLibValue("_value", value)) names.push_back(rate), values.push_back(value);
    if (row_.IsLibFieldSelected("_limit") && row_.GetLibValue("_limit", value)) names.push_back(limit), values.push_back(value);
    if (names.empty()) return 0;
    std::string nameText, valueText;
    for (size_t i = 0; i < names.size(); ++i) {
        // Kind 1 with value 5 and limit 10 gives percdiscrate, tab, percdisclimit and 5, tab, 10.
        nameText += (i ? "\t" : "") + names[i];
        valueText += (i ? "\t" : "") + values[i];
    }
    return WriteRecord("1", "SURDISC", nameText, valueText);
}

// Relies on PrepareDateTime having padded the parts and filled in those the host left out; the
// fallbacks apply only to a part still without a value.
int32_t CComponentSession::WriteDateTime() {
    auto part = [this](const char* field, const char* fallback) {
        std::string value;
        return row_.GetLibValue(field, value) && !value.empty() ? value : std::string(fallback);
    };
    std::string names, values;
    // One selected part is enough to write the whole date, because it goes out as a single value.
    if (row_.IsLibFieldSelected("_day") || row_.IsLibFieldSelected("_month") || row_.IsLibFieldSelected("_year")) {
        names = "date";
        values = part("_day", "00") + part("_month", "00") + part("_year", "2000");
    }
    if (row_.IsLibFieldSelected("_hour") || row_.IsLibFieldSelected("_minute")) {
        // The tab is added only after a date, which keeps names and values aligned: date, tab,
        // time with 15032024, tab, 0930.
        names += names.empty() ? "time" : "\ttime";
        values += (values.empty() ? "" : "\t") + part("_hour", "00") + part("_minute", "00");
    }
    if (names.empty()) return 0;
    return WriteRecord("1", "DATETIME", names, values);
}

}  // namespace ecr
