// Settings objects of the session driver: plain and repeated lists, currency, date and time,
// rounding, print settings and the fiscal tax write.
#include <algorithm>
#include <string>

#include "ecr/session/session_tables_data.h"
#include "ecr/session/session_driver.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"

namespace ecr {

namespace {

// Pairs of object number and record field, closed by the zero entry. ReadCurrency and
// WriteCurrency go through them in this order, so a failure names the first field that could not
// be moved.
constexpr ObjectEntry kBaseCurrency[] = {
    {11, "Name"}, {4, "Place"}, {3, "Round"}, {7, "Type"}, {8, "Neg"}, {9, "TAX_System"}, {10, "LOC"}, {0, nullptr},
};
constexpr ObjectEntry kSecondCurrency[] = {
    {58, "Name"}, {51, "Value"}, {59, "Value_2"}, {54, "Place"}, {53, "Round"},
    {55, "Type"}, {56, "Neg"},   {57, "LOC"},     {0, nullptr},
};
// Fields that belong to the other kind of currency. WriteCurrency refuses a record that has a
// value in one of them.
constexpr const char* kBaseMustBeEmpty[] = {"Value", "Value_2"};
constexpr const char* kSecondMustBeEmpty[] = {"TAX_System"};

// Rounding objects; the three D fields share object 4.
constexpr ObjectEntry kRounding[] = {
    {1, "PPrice"}, {2, "PTAX"},   {3, "PSubtotal"}, {5, "TPrice"},  {6, "TTAX"},
    {7, "TSubtotal"}, {101, "PAmount"}, {102, "TAmount"}, {104, "DUnitPriceRound"}, {0, nullptr},
};
// Object 4 has no row in kRounding. ReadRounding and WriteRounding handle it just before the row
// with id 5, so removing that row would also drop the D fields.
constexpr uint16_t kRoundingShared = 4;

constexpr uint16_t kDateObject = 401;      // DDMMYY
constexpr uint16_t kTimeObject = 402;      // HHMMSS
constexpr uint16_t kDateFormatObject = 608;
constexpr uint16_t kTextLogoObject = 264;
constexpr uint16_t kLogoOnJournalUp = 265;
constexpr uint16_t kLogoOnJournalDown = 266;
constexpr const char* kTimeFormat = "HH:MM:SS";

// Date formats by the code of object 608; a read gives the first name of the code.
struct DateFormat {
    int code;
    const char* name;
};
// Row order matters within a code, because a read stops at the first match. Writing "ddmmyy" sends
// code 0, and reading it back gives "DD-MM-YYYY".
constexpr DateFormat kDateFormats[] = {
    {0, "DD-MM-YYYY"}, {0, "DDMMYYYY"}, {0, "DDMMYY"}, {1, "MM-DD-YYYY"}, {1, "MMDDYYYY"}, {1, "MMDDYY"},
    {2, "YYYY-MM-DD"}, {2, "YYYYMMDD"}, {2, "YYMMDD"}, {3, "YYYY-DD-MM"}, {3, "YYYYDDMM"}, {3, "YYDDMM"},
};

// The fiscal tax write: the four values of each tax 0 to 6 and where they live.
struct TaxField {
    const char* name;
    uint16_t type;
    uint16_t offset;   // from object 151 + 4 x tax
};
// The order of the rows is also the order of the items in the job request. The object of a value
// is 151 + 4 x tax + offset, so Calc of tax 2 is at 151 + 8 + 2 = 161.
constexpr TaxField kTaxFields[] = {
    {"tValue", kTlvPercent, 0}, {"Type_TAX", kTlvByte, 1}, {"Calc", kTlvByte, 2}, {"Type", kTlvByte, 3}};
constexpr uint16_t kFirstTaxObject = 151;
constexpr int kTaxes = 7;
constexpr uint16_t kPasswordLength = 33;
constexpr uint16_t kJobFiscalTax = 41;

// A field counts as given when its name is in the record's head, even if its value is empty.
bool HasHead(const CEcrRecord& record, const char* name) { return record.FindHead(name) >= 0; }

// A true result means the text can be cut at 0, 2 and 4 into pairs of digits without a further
// check.
bool SixDigits(const std::string& text) {
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Needs a value from 0 to 99, which the caller's range check ensures. 7 becomes "07".
std::string TwoDigits(int v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; }

}  // namespace

// A handler sets step_ to 0 only after its work succeeded, so the host's next call ends the
// operation here. After an error step_ keeps its value and the next call does the work again.
bool CSessionDriver::TwoCallDone() {
    if (step_ != 0) return false;
    finished_ = true;
    return true;
}

// A failed object call: the wrapper's state (or why no call was made) with the field's name.
void CSessionDriver::ObjectError(const std::string& field) {
    int32_t code = session_.State();
    // State 0 means the session itself reported no failure. When logged in, the answer is then
    // taken as damaged; otherwise the port was not open.
    if (code == 0) code = session_.IsLoggedIn() ? kErrDamagedData : kErrPortNotOpen;
    error_.SetErrorDetail(code, field, true);
}

bool CSessionDriver::ReadObject(const std::string& name, uint16_t id) {
    // A field the record does not ask for costs no traffic and counts as success. False is
    // returned only when the object call itself fails.
    if (record_.FindHead(name) < 0) return true;
    // The buffer is shared by the object reads, so it is cleared first; otherwise bytes of an
    // earlier, longer answer could be taken for part of this one.
    payload_.fill(0);
    if (!session_.ReadObject(id, payload_)) return false;
    uint16_t pos = 0;
    std::string text;
    if (DecodeItemValue(payload_, pos, text)) record_.SetValue(name, text);
    return true;
}

// The whole list is read in one call. An error returns before step_ is set to 0, so the next call
// starts again from the first entry.
void CSessionDriver::ReadObjects(const ObjectEntry* list) {
    if (TwoCallDone()) return;
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    for (const auto& entry : ObjectEntries(list))
        if (!ReadObject(entry.name, entry.id)) return ObjectError(entry.name);
    step_ = 0;
}

// Writes a value to an object: its item type and length are learnt by reading it first, and
// the value is refused (397) when it does not fit them.
bool CSessionDriver::WriteObjectValue(const std::string& name, uint16_t id, const std::string& value) {
    payload_.fill(0);
    if (!session_.ReadObject(id, payload_)) {
        ObjectError(name);
        return false;
    }
    const uint16_t type = TlvPeekType(payload_, 0);
    const uint16_t length = TlvPeekLength(payload_, 0);
    // Type and length come from the register and shape the outgoing item, so they are checked
    // first: the item head plus the value must fit one message.
    if (type > kTlvHighestType || size_t(length) + kTlvHeadSize > kTlvMessageSize) {
        error_.SetErrorDetail(kErrDamagedData, name, true);
        return false;
    }
    TlvMessage item{};
    uint16_t pos = 0;
    // The encoder gets the field name for its own error report, so no error is set here. Nothing
    // has been written to the register at this point.
    if (!EncodeItem(item, pos, type, length, value, name)) return false;
    if (!session_.WriteObject(id, item)) {
        ObjectError(name);
        return false;
    }
    return true;
}

bool CSessionDriver::WriteObjectByName(const std::string& name, uint16_t id) {
    // A record may give just some of the fields; objects of the others are left as they are.
    if (record_.FindHead(name) < 0) return true;
    return WriteObjectValue(name, id, record_.GetValueByName(name, false));
}

// Entries are written one by one and the first failure stops the list. Objects written before it
// are not put back. Unlike ReadObjects, this leaves step_ alone.
void CSessionDriver::WriteObjects(const ObjectEntry* list) {
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    for (const auto& entry : ObjectEntries(list))
        if (!WriteObjectByName(entry.name, entry.id)) return;
}

// ---- repeated lists --------------------------------------------------------------------------

// The tax table's records: five numbered from 1, or, in Czech without FISCAL, seven from 0. A
// write numbers them the same way, so a table read and written back stays as it was.
void CSessionDriver::TaxRepeatShape(int& count, int& base) const {
    // With 7 and 0, ReadRepeated numbers its records 0 to 6; with 5 and 1 it numbers them 1 to 5.
    if (config_.Language() == kLanguageCzech && !config_.Fiscal()) {
        count = 7;
        base = 0;
    } else {
        count = 5;
        base = 1;
    }
}

void CSessionDriver::ReadRepeated(const ObjectEntry* list, int stride, int count, int base) {
    // step_ is raised before use, so a start at -1 makes the first record index 0. With a count of
    // 5, calls one to five give records and the sixth sets finished_.
    ++step_;
    if (step_ >= count) {
        finished_ = true;
        return;
    }
    const auto entries = ObjectEntries(list);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ObjectEntry& entry = entries[i];
        // A first entry with id 0 is no object but the column for the record's number. With step_
        // 2 and base 1 it gets "3".
        if (i == 0 && entry.id == 0) {
            record_.SetValue(entry.name, IntToText(step_ + base));
            continue;
        }
        // Each record's objects lie stride apart: an entry with id 10 and stride 8 is read from
        // object 26 at step_ 2.
        if (!ReadObject(entry.name, static_cast<uint16_t>(entry.id + stride * step_))) return ObjectError(entry.name);
    }
}

void CSessionDriver::WriteRepeated(const ObjectEntry* list, int stride, int count, int base) {
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    const auto entries = ObjectEntries(list);
    int64_t index = 0;
    // Lists with a number column are addressed by the number in the record, so records may come in
    // any order. Without one, the calls are counted through step_ and the order of sending decides
    // the place.
    const bool keyed = !entries.empty() && entries[0].id == 0;
    if (keyed) {
        // The base is taken off to get an index from 0. With base 1, number 3 gives index 2, and
        // number 0 gives -1 and is refused.
        index = ToBigInt(record_.GetValueByName(entries[0].name, false)) - base;
        if (index < 0) return error_.SetError(kErrBadRecordIndex);
    } else {
        index = ++step_;
    }
    // This bound holds for both ways of indexing. With count 5 and base 1, number 5 gives index 4
    // and passes, while 6 is one too many.
    if (index >= count) return error_.SetError(kErrTooManyRecords);
    // The number column is skipped, since it has no object to write to.
    for (size_t i = keyed ? 1 : 0; i < entries.size(); ++i)
        if (!WriteObjectByName(entries[i].name, static_cast<uint16_t>(entries[i].id + stride * index))) return;
}

// ---- currency --------------------------------------------------------------------------------

void CSessionDriver::ReadCurrency() {
    if (TwoCallDone()) return;
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    // Two records come from three calls: a negative step_ reads the base currency and sets 1, then
    // the second currency is read and sets 0, and the third call ends in TwoCallDone. A failed
    // read leaves step_, so the same currency is tried again.
    const bool base = step_ < 0;
    record_.SetValue("Base", base ? "1" : "0");
    for (const auto& entry : ObjectEntries(base ? kBaseCurrency : kSecondCurrency))
        if (!ReadObject(entry.name, entry.id)) return ObjectError(entry.name);
    step_ = base ? 1 : 0;
}

void CSessionDriver::WriteCurrency() {
    const std::string base = record_.GetValueByName("Base", false);
    // "1" is accepted in every mode, "0" only when FiscalPlain() is false, and other text, an
    // empty one included, is an input error.
    if (base != "1" && (base != "0" || FiscalPlain())) return error_.SetErrorDetail(kErrBadInput, "Base", true);
    const bool first = base == "1";
    const auto mustBeEmpty = first ? std::span<const char* const>(kBaseMustBeEmpty)
                                   : std::span<const char* const>(kSecondMustBeEmpty);
    // These checks run before the first write, so a refused record changes nothing in the
    // register.
    for (const char* field : mustBeEmpty)
        if (!record_.GetValueByName(field, false).empty()) return error_.SetErrorDetail(kErrIrrelevant, field, true);
    WriteObjects(first ? kBaseCurrency : kSecondCurrency);
}

// ---- date and time ---------------------------------------------------------------------------

void CSessionDriver::ReadDateTime() {
    if (TwoCallDone()) return;
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    // Fetches one object and lets through just a text item of six digits. On failure it has
    // already set the error, so the caller simply returns.
    auto sixDigits = [this](uint16_t id, const char* field, std::string& digits) {
        payload_.fill(0);
        if (!session_.ReadObject(id, payload_)) {
            ObjectError(field);
            return false;
        }
        uint16_t pos = 0;
        // The tests run from left to right: the text is taken into digits only after type and
        // length are known to fit.
        if (TlvPeekType(payload_, 0) != kTlvText || TlvPeekLength(payload_, 0) != 6 ||
            !SixDigits(digits = TlvGetText(payload_, pos))) {
            error_.SetErrorDetail(kErrUnexpectedForm, field, true);
            return false;
        }
        return true;
    };
    std::string digits;
    // One wanted part is enough to fetch the object, and all three parts are then set from the
    // same answer, so they belong to one moment. "142305" gives 14, 23 and 05.
    if (HasHead(record_, "Hour") || HasHead(record_, "Minute") || HasHead(record_, "Second")) {
        if (!sixDigits(kTimeObject, "Time", digits)) return;
        record_.SetValue("Hour", digits.substr(0, 2));
        record_.SetValue("Minute", digits.substr(2, 2));
        record_.SetValue("Second", digits.substr(4, 2));
    }
    if (HasHead(record_, "Day") || HasHead(record_, "Month") || HasHead(record_, "Year")) {
        if (!sixDigits(kDateObject, "Date", digits)) return;
        record_.SetValue("Day", digits.substr(0, 2));
        record_.SetValue("Month", digits.substr(2, 2));
        // The register holds two digits of the year, so the century is added: "310124" gives the
        // year 2024. WriteDateTime takes that form back.
        record_.SetValue("Year", "20" + digits.substr(4, 2));
    }
    if (HasHead(record_, "DateFormat")) {
        payload_.fill(0);
        if (!session_.ReadObject(kDateFormatObject, payload_)) return ObjectError("DateFormat");
        uint16_t pos = 0;
        const uint8_t code = TlvGetByte(payload_, pos);
        // A position still at 0 means no byte was taken from the item. Without this test such an
        // answer could pass for code 0, a valid format.
        if (pos == 0) return error_.SetErrorDetail(kErrUnexpectedForm, "DateFormat", true);
        for (const auto& format : kDateFormats) {
            if (format.code != code) continue;
            record_.SetValue("DateFormat", format.name);
            break;
        }
    }
    if (HasHead(record_, "TextLogo")) {
        payload_.fill(0);
        if (!session_.ReadObject(kTextLogoObject, payload_)) return ObjectError("TextLogo");
        uint16_t pos = 0;
        record_.SetValue("TextLogo", TlvGetByte(payload_, pos) != 0 ? "1" : "0");
    }
    // The width comes from the type row and not from an object, so WriteDateTime has no
    // counterpart for it.
    if (const EcrTypeRow* row = config_.CurrentTypeRow()) record_.SetValue("GRLogoX", IntToText(row->logoW));
    if (!ReadObject("GRLogoY", kLogoRowsObject)) return ObjectError("GRLogoY");
    if (!ReadObject("GRLogoYD", kLogoDRowsObject)) return ObjectError("GRLogoYD");
    record_.SetValue("TimeFormat", kTimeFormat);
    step_ = 0;
}

void CSessionDriver::WriteDateTime() {
    if (TwoCallDone()) return;
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    if (HasHead(record_, "DateFormat")) {
        const std::string name = record_.GetValueByName("DateFormat", false);
        for (const auto& format : kDateFormats) {
            // The comparison ignores case and covers each spelling, so "yymmdd" sends code 2 just
            // as "YYYY-MM-DD" does.
            if (!EqualsNoCase(format.name, name)) continue;
            TlvMessage item{};
            uint16_t pos = 0;
            TlvPutByte(item, pos, static_cast<uint8_t>(format.code));
            if (!session_.WriteObject(kDateFormatObject, item)) return ObjectError("DateFormat");
            break;
        }
    }
    // Time and date go as six digits; a part the record does not give keeps the register's.
    struct Part {
        const char* field;
        int low, high;
    };
    // With no part given nothing is sent, with all three the object is not read first, and with
    // some the register's digits are the base. If only Minute is given as 5 and the register holds
    // "142305", "140505" is sent.
    auto writeDigits = [this](uint16_t id, const char* detail, const Part (&parts)[3]) {
        bool any = false, all = true;
        for (const auto& p : parts) {
            if (HasHead(record_, p.field)) any = true;
            else all = false;
        }
        if (!any) return true;
        std::string digits = "000000";
        if (!all) {
            payload_.fill(0);
            if (!session_.ReadObject(id, payload_)) {
                ObjectError(detail);
                return false;
            }
            uint16_t pos = 0;
            if (TlvPeekType(payload_, 0) != kTlvText || TlvPeekLength(payload_, 0) != 6 ||
                !SixDigits(digits = TlvGetText(payload_, pos))) {
                error_.SetErrorDetail(kErrUnexpectedForm, detail, true);
                return false;
            }
        }
        for (size_t i = 0; i < 3; ++i) {
            const Part& p = parts[i];
            if (!HasHead(record_, p.field)) continue;
            const std::string text = record_.GetValueByName(p.field, false);
            int64_t v = 0;
            // A minus sign is refused on its own, as a negative number is still integer text.
            if (!IsIntegerText(text.c_str()) || text.empty() || text[0] == '-') {
                error_.SetErrorDetail(kErrBadParameter, p.field, true);
                return false;
            }
            // Only the Year row has 99 as its upper limit, which is how the century step finds it.
            // 2024 becomes 24, while 1999 stays whole and fails the range check.
            v = ToBigInt(text);
            // A year may come with its century.
            if (p.high == 99 && v >= 2000 && v <= 2099) v -= 2000;
            if (v < p.low || v > p.high) {
                error_.SetErrorDetail(kErrBadParameter, p.field, true);
                return false;
            }
            // Part i takes the two characters at 2 x i, so the order of kTime and kDate must
            // follow HHMMSS and DDMMYY.
            digits.replace(2 * i, 2, TwoDigits(static_cast<int>(v)));
        }
        TlvMessage item{};
        uint16_t pos = 0;
        TlvPutText(item, pos, digits, 6);
        if (!session_.WriteObject(id, item)) {
            ObjectError(detail);
            return false;
        }
        return true;
    };
    static constexpr Part kTime[3] = {{"Hour", 0, 23}, {"Minute", 0, 59}, {"Second", 0, 59}};
    static constexpr Part kDate[3] = {{"Day", 1, 31}, {"Month", 1, 12}, {"Year", 0, 99}};
    // Time is written before the date is checked, so an error in the date leaves the new time in
    // place.
    if (!writeDigits(kTimeObject, "Time", kTime)) return;
    if (!writeDigits(kDateObject, "Date", kDate)) return;
    if (!WriteObjectByName("GRLogoY", kLogoRowsObject)) return;
    if (!WriteObjectByName("GRLogoYD", kLogoDRowsObject)) return;
    step_ = 0;
}

// ---- rounding and print ----------------------------------------------------------------------

void CSessionDriver::ReadRounding() {
    if (TwoCallDone()) return;
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    for (const auto& entry : ObjectEntries(kRounding)) {
        // The row with id 5 is used as the place to read object 4, which keeps the reads in number
        // order between 3 and 5.
        if (entry.id == 5 && (HasHead(record_, "DSubtotal") || HasHead(record_, "DPrice") || HasHead(record_, "DTAX"))) {
            // One object stands behind all three D fields.
            payload_.fill(0);
            if (!session_.ReadObject(kRoundingShared, payload_)) return ObjectError("DSubtotal / DPrice / DTAX");
            uint16_t pos = 0;
            std::string text;
            if (DecodeItemValue(payload_, pos, text))
                for (const char* name : {"DSubtotal", "DPrice", "DTAX"}) record_.SetValue(name, text);
        }
        if (!ReadObject(entry.name, entry.id)) return ObjectError(entry.name);
    }
    step_ = 0;
}

void CSessionDriver::WriteRounding() {
    if (TwoCallDone()) return;
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    for (const auto& entry : ObjectEntries(kRounding)) {
        // The shared object is written from DSubtotal. DPrice and DTAX are not looked at; a read
        // gives all three the same text.
        if (entry.id == 5 && !WriteObjectByName("DSubtotal", kRoundingShared)) return;
        if (!WriteObjectByName(entry.name, entry.id)) return;
    }
    step_ = 0;
}

void CSessionDriver::ReadPrint() {
    if (TwoCallDone()) return;
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    if (HasHead(record_, "Logo_ON_Journal")) {
        bool on = false;
        // The field is "1" when at least one of the two objects is not zero. Both are read in any
        // case, so a failing second object is still reported.
        for (uint16_t id : {kLogoOnJournalUp, kLogoOnJournalDown}) {
            payload_.fill(0);
            if (!session_.ReadObject(id, payload_)) return ObjectError("Logo_ON_Journal");
            uint16_t pos = 0;
            on = on || TlvGetByte(payload_, pos) != 0;
        }
        record_.SetValue("Logo_ON_Journal", on ? "1" : "0");
        // This value is fixed and has no object behind it.
        record_.SetValue("BreakPrint", "1");
    }
    step_ = 0;
}

void CSessionDriver::WritePrint() {
    if (TwoCallDone()) return;
    if (!session_.IsLoggedIn()) return error_.SetError(kErrPortNotOpen);
    // One field sets both objects to the same value, which matches how ReadPrint joins them.
    if (!WriteObjectByName("Logo_ON_Journal", kLogoOnJournalUp)) return;
    if (!WriteObjectByName("Logo_ON_Journal", kLogoOnJournalDown)) return;
    step_ = 0;
}

// ---- the fiscal tax write --------------------------------------------------------------------

void CSessionDriver::KeepFiscalTax() {
    // Only collects values and does not talk to the register; WriteFiscalTax sends them later in
    // one job. The host numbers taxes from 1 and the names count from 0, so Calc of TAX_ID 3 is
    // kept as "2_Calc".
    const std::string id = record_.GetValueByName("TAX_ID", false);
    const int64_t v = ToBigInt(id);
    // The highest number is 6, which is tax 5 in the job. No value is kept here for tax 6, so the
    // job uses the register's own.
    if (!IsIntegerText(id.c_str()) || id.empty() || v < 1 || v > 6)
        return error_.SetErrorDetail(kErrRangeNumber, "TAX_ID = " + id, true);
    const std::string digit = IntToText(static_cast<int32_t>(v - 1));
    for (const auto& field : kTaxFields) {
        if (!HasHead(record_, field.name)) continue;
        const std::string name = digit + "_" + field.name;
        const std::string value = record_.GetValueByName(field.name, false);
        // A tax sent twice replaces its earlier values, so a name occurs once and the last one
        // wins.
        auto it = std::find_if(taxKept_.begin(), taxKept_.end(), [&](const auto& kept) { return kept.first == name; });
        if (it != taxKept_.end()) it->second = value;
        else taxKept_.emplace_back(name, value);
    }
    // The kept record exists from the first send on, even when it holds no value yet.
    if (taxKept_.empty()) taxKept_.emplace_back("PASSWORD", "");
}

void CSessionDriver::WriteFiscalTax() {
    // A null result means the value was not given and must be read, which differs from a value
    // given as empty text. The pointer is into taxKept_ and is copied from before the list is
    // cleared.
    auto kept = [this](const std::string& name) -> const std::string* {
        for (const auto& [n, v] : taxKept_)
            if (n == name) return &v;
        return nullptr;
    };
    TlvMessage request{};
    uint16_t pos = 0;
    // The password is no value of the host's: the register gets an empty one.
    if (!EncodeItem(request, pos, kTlvText, kPasswordLength, "", "PASSWORD")) return;
    if (!EncodeItem(request, pos, kTlvByte, 1, config_.PrintReportJournal() ? "0" : "1", "PrintType")) return;
    // Counts the items for the job request, starting with the password and print type already in
    // it. Seven taxes with four values each bring it to 2 + 28 = 30, and it must match what was
    // encoded.
    int values = 2;
    for (int tax = 0; tax < kTaxes; ++tax) {
        for (const auto& field : kTaxFields) {
            const std::string name = IntToText(tax) + "_" + field.name;
            std::string value;
            if (const std::string* given = kept(name)) {
                value = *given;
            } else {
                // A value not given is the register's current one.
                payload_.fill(0);
                if (!session_.ReadObject(static_cast<uint16_t>(kFirstTaxObject + 4 * tax + field.offset), payload_))
                    return ObjectError(name);
                uint16_t at = 0;
                if (!DecodeItemValue(payload_, at, value)) return error_.SetErrorDetail(kErrDamagedData, name, true);
            }
            // The type comes from kTaxFields even for values just read, so given and current
            // values are encoded alike.
            if (!EncodeItem(request, pos, field.type, TlvFixedLength(field.type), value, name)) return;
            ++values;
        }
    }
    // The request now holds everything, so the kept values go before the job starts. An error up
    // to here keeps them for another try; after a failed job they must be sent again.
    taxKept_.clear();
    if (!session_.OpenJob(kJobFiscalTax)) return CallError();
    int32_t count = 0;
    if (!RequestJob(static_cast<uint16_t>(values), request, count)) return;
    if (!session_.CloseJob()) return CallError();
    uint16_t at = 0;
    // The job's answer is a result word followed by a detail byte. A position still at 0 means
    // there was no word, so a missing answer is not taken for success.
    const uint16_t result = TlvGetWord(payload_, at);
    if (at == 0) return error_.SetError(kErrDamagedData);
    const uint8_t detail = TlvGetByte(payload_, at);
    // The result word comes first; the detail byte is reported only when the word is 0.
    if (result != 0) return error_.SetError(result);
    if (detail != 0) error_.SetError(detail);
}

}  // namespace ecr
