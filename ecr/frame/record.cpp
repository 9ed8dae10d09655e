/*
 * Holds one record as two lists, field names and values, that belong together by position only.
 * Names are upper-cased when they are split in and when they are looked up, so lookups ignore
 * case. The configuration's current table is read at each call and decides which defaults apply,
 * whether a name is cut and whether values need heads at all. A second pair of lists holds one
 * saved copy, which can be moved out and back, applied by name or restored by position. Code that
 * adds or removes an entry in one list has to keep the other in step.
 */
#include "ecr/frame/record.h"

#include <algorithm>
#include <initializer_list>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/family_driver.h"
#include "ecr/frame/register_codepage.h"
#include "ecr/frame/table_ids.h"
#include "ecr/frame/type_tables.h"

namespace ecr {

namespace {

// One row of a default table. The name is compared exactly with an upper-cased field name, so it
// has to be written in upper case here.
struct DefaultValue {
    const char* name;
    const char* value;
};

// Field defaults per table; a name that is not listed has the empty default.
constexpr DefaultValue kPluDefaults[] = {
    {"PRICE", "0"}, {"PRICE2", "0"}, {"DESC", "0"}, {"SOLE", "0"}, {"PRINT_STOCK", "0"},
    {"NEG", "1"}, {"FRAC", "1"}, {"UNIT_ID", "1"}, {"DPT_ID", "1"}, {"TAX_ID", "1"},
    {"PROMO_ID", "0"}, {"SALE", "3"}, {"HALO", "8"}, {"PACK", "0"}, {"VALID", "1"},
    {"STOCK", "0"}, {"NUMBER", "0"}, {"AMOUNT", "0"}, {"BUYXFREE", "0"}, {"REFUND", "0"},
    {"REGPRICE", "0"}, {"SCALE", "0"}, {"MESSAGE", "0"}, {"EXT_PRINT", "0"}, {"DISCOUNT", "1"},
};
constexpr DefaultValue kDptDefaults[] = {
    {"JOIN_DPT_ID", "1"}, {"DPT_GRP_ID", "1"}, {"SALE", "3"}, {"HALO", "8"}, {"TAX_ID", "1"},
};
constexpr DefaultValue kAddonDefaults[] = {
    {"LIMIT", "100"}, {"DISC_ADD_ON", "0"}, {"TYPE_ADD_ON", "0"}, {"SUBTOTAL", "0"},
    {"VALUE", "0"}, {"RATEADD", "0"}, {"MAXRATEADD", "100"}, {"RATEDISC", "0"},
    {"MAXRATEDISC", "100"}, {"ADD", "0"}, {"MAXADD", "10000"}, {"DISC", "0"},
    {"MAXDISC", "10000"},
};
constexpr DefaultValue kTaxDefaults[] = {
    {"TVALUE", "0"}, {"TYPE_TAX", "0"}, {"CALC", "0"}, {"TYPE", "0"}, {"VALUE", "1"},
};
constexpr DefaultValue kCashierDefaults[] = {
    {"DRAWER", "1"},
};
// The three header lines are the library's own neutral sample texts.
constexpr DefaultValue kLogoDefaults[] = {
    {"PRINT_UP", "1"}, {"UPLINES", "3"}, {"UP1", "Predajna Vzor"}, {"UP2", "Hlavna 1, Mesto"},
    {"UP3", "Slovensko"}, {"UP5", "Dakujeme"}, {"UP6", "za navstevu"}, {"PRINT_DOWN", "1"},
    {"DOWNLINES", "3"}, {"DOWN2", "Dakujeme"}, {"DOWN3", "za navstevu"},
};
constexpr DefaultValue kCurrencyDefaults[] = {
    {"VALUE", "0"}, {"VALUE_2", "0"}, {"BASE", "0"}, {"PLACE_TOTAL", "2"}, {"PLACE_TAX", "2"},
    {"PLACE_PURCHASE", "2"}, {"PLACE", "2"}, {"ROUND_TYPE", "0"}, {"ROUND", "0"},
    {"ROUND_TAX", "0"}, {"NEG", "1"}, {"TAX_SYSTEM", "0"}, {"LOC", "0"},
};
constexpr DefaultValue kFunctextDefaults[] = {
    {"CASH", "Cash"}, {"CHECK", "Check"}, {"CREDIT", "Credit"}, {"CHANGE", "Change"},
    {"CHANGE_IT", "Change_It"}, {"PAY_OFF", "Pay_Off"}, {"TOTAL", "Total"},
    {"SUBTOTAL", "Subtotal"}, {"SUBTOTAL_VOID", "Subtotal_Void"},
    {"RECEIPT_VOID", "Receipt_Void"}, {"VOID", "Void"}, {"REFUND", "Refund"}, {"RA", "RA"},
    {"PO", "PO"}, {"REPAIR", "Repair"}, {"PACK", "Pack"}, {"PACK_REFUND", "Pack_Refund"},
    {"INVOICE", "Invoice"}, {"DUPLICATE", "Duplicate"}, {"VIP", "VIP"},
    {"CLIENT_CREDIT", "Client_Credit"}, {"PACK_ABB", "Pack_Abb"}, {"INVALID", "Invalid"},
    {"RNUMBER", "RNumber"}, {"CUSTOM", "Custom"}, {"INTERRUPT_PRINT", "Interrupt Print"},
    {"INTERRUPT_PURCHASE", "Interrupt Purchase"}, {"INTERRUPT_REPORT", "Interrupt Report"},
};
constexpr DefaultValue kServiceDefaults[] = {
    {"ECR_NUMBER", "1"}, {"ECR_NAME", "ECR0"}, {"POS_NUMBER", "1"}, {"PRINTRECEIPT", "0"},
    {"SAVETXTLOGO", "0"}, {"PRINTJOURNAL", "1"}, {"FASTOCK", "0"}, {"CLIENTINPUT", "0"},
    {"SAVESTOCKJOURNAL", "1"}, {"SAVETAX", "0"}, {"CLEARSTOCK", "0"}, {"SAVESTOCKPC", "0"},
};
// Serves the service table too, as the second place to look when kServiceDefaults does not list a
// name.
constexpr DefaultValue kPayDefaults[] = {
    {"NAME_CURR", "$"}, {"VALUE_2", "0"}, {"ROUND", "2"}, {"PRINT_ROUND", "1"},
    {"ROUND_TYPE", "0"}, {"SET_VALUE", "0"}, {"OPEN_DRAWER", "0"}, {"DOC_NUMBER", "0"},
    {"TYPE", "0"}, {"USE_TERMINAL", "0"}, {"MAIN", "0"}, {"ABB", "$"},
};
constexpr DefaultValue kClientDefaults[] = {
    {"DISCOUNT", "0"}, {"CREDIT", "0"}, {"DISC", "0"}, {"DISC_EXTERN", "0"},
    {"CREDIT_PRINT", "0"}, {"CREDIT_LIMIT", "1000"}, {"CREDIT_VALUE", "0"},
};
constexpr DefaultValue kAppltextDefaults[] = {
    {"BILL", "Bill"}, {"BILL_NEW", "Bill_New"}, {"BILL_NUMBER", "Bill_Number"},
    {"BILL_AWAYED", "Bill_Awayed"}, {"BILL_AWAY", "Bill_Away"}, {"BILL_STORNO", "Bill_Storno"},
    {"BILL_HAND_IN", "Bill_Hand_in"}, {"GET_RNUMBER", "Get_RNumber"},
    {"RNUMBER_ABB", "RNumber_Abb"}, {"SUBTOTAL_NEW", "Subtotal_New"},
    {"SUBTOTAL_OLD", "Subtotal_Old"}, {"WELCOME", "Welcome"}, {"PROMO", "Promo"},
    {"TABLE_NUMBER", "Table_Number"}, {"TABLES", "Tables"},
};
constexpr DefaultValue kPluAddDefaults[] = {
    {"ADD_STOCK", "0"}, {"RECOUNT", "0"},
};
// Shared by the eight tables that GetDefaultValue groups in one case; a change here reaches all of
// them.
constexpr DefaultValue kPortDefaults[] = {
    {"USE", "0"}, {"TYPE", "0"}, {"BAUD", "38400"}, {"PARITY", "0"}, {"STOPBIT", "1"},
    {"PARITBIT", "8"}, {"PORT", "COM1"}, {"SLIP", "0"}, {"FEEDS", "0"}, {"SPACE", "0"},
    {"TIMEIN", "1000"}, {"TIMEOUT", "1000"}, {"WRITEREPEAT", "3"}, {"READREPEAT", "3"},
    {"CHECKPARITY", "0"},
};
constexpr DefaultValue kOnlineDefaults[] = {
    {"UNIT_ID", "0"}, {"DPT_ID", "1"}, {"TAX_ID", "0"}, {"PRICE", "0"}, {"NUMBER", "1"},
    {"PLU_ID", "0"},
};

// The array is taken by reference so that its length comes from the type and a table can grow
// without a count to maintain. Null means "not listed", which differs from a listed empty text and
// lets the caller try another table.
template <size_t N>
const char* FindDefault(const DefaultValue (&rules)[N], const std::string& name) {
    for (const auto& rule : rules)
        if (name == rule.name) return rule.value;
    return nullptr;
}

// A std::string must not be built from a null pointer, so a name that is not listed is turned into
// the empty text here.
std::string OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// Only a reference is kept: the configuration has to outlive the record, and a change of table
// there takes effect at the next call.
CEcrRecord::CEcrRecord(const CEcrConfig& config) : config_(config) {}

CEcrRecord::~CEcrRecord() = default;

void CEcrRecord::RemoveAllHeads() { heads_.clear(); }

void CEcrRecord::AddHeads(std::string_view text) {
    const std::string upper = UpperCp1250(text);
    // Only a ";" after at least one character ends a head; a remainder that starts with ";"
    // (from ";;" or a leading ";") is one more head as it stands.
    size_t start = 0;
    // "a;b;" gives A and B. "A;;B" gives A and then ";B": the second search finds the ";" right at
    // start, which ends the loop and leaves the rest as one head.
    for (size_t at; (at = upper.find(';', start)) != std::string::npos && at > start;) {
        heads_.push_back(upper.substr(start, at - start));
        start = at + 1;
    }
    if (start < upper.size()) heads_.push_back(upper.substr(start));
}

std::string CEcrRecord::GetHead(int index) const {
    if (index < 0 || index >= GetHeadCount()) return "";
    return heads_[static_cast<size_t>(index)];
}

// The name is stored as given, neither upper-cased nor split. FindHead upper-cases only the name
// it looks for, so a head set here in lower case is not found by name.
void CEcrRecord::SetHead(int index, std::string_view name) {
    if (index < 0 || index >= GetHeadCount()) return;
    heads_[static_cast<size_t>(index)] = std::string(name);
}

int CEcrRecord::FindHead(std::string_view name) const {
    const std::string upper = UpperCp1250(name);
    // With duplicate heads the first one wins, so a later one can be reached by position only.
    for (size_t i = 0; i < heads_.size(); ++i)
        if (heads_[i] == upper) return static_cast<int>(i);
    return -1;
}

// The old heads go even when the driver has no list for the table. The values stay and then stand
// under the new heads by position.
void CEcrRecord::ResetHeadsForTable(const IFamilyDriver& family) {
    heads_.clear();
    if (const char* list = family.DefaultHeads(config_.TableId(), config_.CurrentGroup())) AddHeads(list);
}

void CEcrRecord::RemoveAllData() { values_.clear(); }

void CEcrRecord::RemoveValues(int start, int count) {
    if (start < 0 || count <= 0 || start >= GetValueCount()) return;
    // The count is limited to what is left before it is added, so a huge count cannot overflow:
    // with 5 values, start 3 and count 10 the end is 5 and two values go. The heads stay, so later
    // values move under earlier heads.
    const int end = std::min(GetValueCount(), start + std::min(count, GetValueCount() - start));
    values_.erase(values_.begin() + start, values_.begin() + end);
}

bool CEcrRecord::RemoveField(std::string_view name) {
    const int index = FindHead(name);
    if (index < 0) return false;
    heads_.erase(heads_.begin() + index);
    // Head and value go together to keep the later pairs aligned. The value may not exist yet,
    // because there can be fewer values than heads.
    if (index < GetValueCount()) values_.erase(values_.begin() + index);
    return true;
}

// Expects the field name in upper case. The length is counted in bytes, and a text of exactly the
// limit is left alone.
bool CEcrRecord::CutName(std::string_view field, std::string& value) const {
    if (field != "NAME" || !config_.AutoCutLongName()) return false;
    const int tableId = config_.TableId();
    if (tableId != kTablePlu && tableId != kTableDpt) return false;
    const EcrTypeRow* row = config_.CurrentTypeRow();
    if (!row) return false;
    // The type row gives the general limit; a limit the driver lists for this table replaces it,
    // the last one if there are several.
    size_t limit = row->nameLength;
    for (const NameLimit& own : config_.FamilyDriver().NameLimits())
        if (own.tableId == tableId) limit = own.length;
    if (value.size() <= limit) return false;
    value.resize(limit);
    return true;
}

void CEcrRecord::CaptureKey(size_t position, const std::string& value) {
    // INDEX counts from 1 and position from 0, so INDEX 1 matches position 0; zero or less
    // captures nothing. Removing values later does not change the captured text.
    if (config_.Index() > 0 && static_cast<size_t>(config_.Index()) == position + 1) keyText_ = value;
}

bool CEcrRecord::AddValue(std::string_view value, bool raw) {
    std::string text(value);
    // Raw values and the message table need no heads: the value is appended uncut, however many
    // heads there are.
    if (raw || config_.TableId() == kTableMsg) {
        values_.push_back(text);
        CaptureKey(values_.size() - 1, text);
        return true;
    }
    // The next free position is the number of values, so that head names the field. With 3 heads
    // the fourth value is refused and nothing is stored.
    if (values_.size() >= heads_.size()) return false;
    const bool cut = CutName(heads_[values_.size()], text);
    values_.push_back(text);
    CaptureKey(values_.size() - 1, text);
    // A cut value has been stored in its short form; false here does not mean that it is missing.
    return !cut;
}

bool CEcrRecord::SetValue(std::string_view name, std::string_view value) {
    const std::string upper = UpperCp1250(name);
    std::string text(value);
    const bool cut = CutName(upper, text);
    const int index = FindHead(upper);
    if (index >= 0) {
        const auto position = static_cast<size_t>(index);
        // Positions skipped on the way become empty values: setting the fourth field when one
        // value exists makes four, with the second and third empty.
        if (values_.size() <= position) values_.resize(position + 1);
        CaptureKey(position, text);
        values_[position] = text;
    } else if (autoAdd_) {
        // Both lists are brought to the same length before the new pair is appended, or the value
        // would land under another head. With 3 heads and 1 value, two empty values are added and
        // the new pair takes position 3.
        if (values_.size() < heads_.size()) values_.resize(heads_.size());
        if (heads_.size() < values_.size()) heads_.resize(values_.size());
        heads_.push_back(upper);
        values_.push_back(text);
        CaptureKey(values_.size() - 1, text);
    }
    return !cut;
}

bool CEcrRecord::SetValueFromDevice(std::string_view name, std::string_view value) {
    // Converted before it is stored, so the name cut measures the converted text and not the
    // device's bytes.
    return SetValue(name, FromDeviceCharset(value, config_));
}

std::string CEcrRecord::GetValue(int index) const {
    if (index < 0 || index >= GetValueCount()) return "";
    return values_[static_cast<size_t>(index)];
}

std::string CEcrRecord::GetValueForDevice(int index) const {
    return ToDeviceCharset(GetValue(index), config_);
}

std::string CEcrRecord::GetValueByName(std::string_view name, bool withDefault) const {
    const int index = FindHead(name);
    // A stored value is returned even when it is empty; the default stands in only when the head
    // is unknown or has no value yet.
    if (index >= 0 && index < GetValueCount()) return values_[static_cast<size_t>(index)];
    return withDefault ? GetDefaultValue(name) : "";
}

std::string CEcrRecord::GetValueByNameForDevice(std::string_view name, bool withDefault) const {
    return ToDeviceCharset(GetValueByName(name, withDefault), config_);
}

std::string CEcrRecord::GetDefaultValue(std::string_view name) const {
    const std::string upper = UpperCp1250(name);
    switch (config_.TableId()) {
        case kTablePlu: return OrEmpty(FindDefault(kPluDefaults, upper));
        case kTableDpt: return OrEmpty(FindDefault(kDptDefaults, upper));
        case kTableAddon: return OrEmpty(FindDefault(kAddonDefaults, upper));
        case kTableTax: return OrEmpty(FindDefault(kTaxDefaults, upper));
        case kTableCashier:
            // Any name that begins with RIGHTS has the default "1", so "RIGHTS5" needs no row of
            // its own.
            if (upper.compare(0, 6, "RIGHTS") == 0) return "1";
            return OrEmpty(FindDefault(kCashierDefaults, upper));
        case kTableLogo: return OrEmpty(FindDefault(kLogoDefaults, upper));
        case kTableCurrency: return OrEmpty(FindDefault(kCurrencyDefaults, upper));
        case kTableFunctext: return OrEmpty(FindDefault(kFunctextDefaults, upper));
        case kTableService:
            // Service names come first, then the payment names: ROUND is not a service row, so it
            // gets "2" from kPayDefaults.
            if (const char* v = FindDefault(kServiceDefaults, upper)) return v;
            return OrEmpty(FindDefault(kPayDefaults, upper));
        case kTablePay: return OrEmpty(FindDefault(kPayDefaults, upper));
        case kTableClient: return OrEmpty(FindDefault(kClientDefaults, upper));
        case kTableAppltext: return OrEmpty(FindDefault(kAppltextDefaults, upper));
        case kTablePluAdd: return OrEmpty(FindDefault(kPluAddDefaults, upper));
        case kTableCompc: case kTableComsc: case kTableScales: case kTableCredit: case kTableExtern:
        case kTablePrinter: case kTableEcm: case kTableScales2:
            return OrEmpty(FindDefault(kPortDefaults, upper));
        case kTableOnline: return OrEmpty(FindDefault(kOnlineDefaults, upper));
        default: return "";
    }
}

bool CEcrRecord::InvertFlag(std::string_view name) {
    const int index = FindHead(name);
    if (index < 0 || index >= GetValueCount()) return false;
    std::string& value = values_[static_cast<size_t>(index)];
    // Only the exact texts "0" and "1" are switched. Anything else, an empty value included, stays
    // as it is and gives false.
    if (value == "0") {
        value = "1";
    } else if (value == "1") {
        value = "0";
    } else {
        return false;
    }
    return true;
}

// There is room for one saved copy: a second call before the restore replaces the first copy, so
// these calls must not be nested. The lists are cleared after the move because a moved-from vector
// has no guaranteed content.
void CEcrRecord::MoveToSaved() {
    savedHeads_ = std::move(heads_);
    savedValues_ = std::move(values_);
    heads_.clear();
    values_.clear();
}

void CEcrRecord::RestoreSaved(bool rebuildHeads) {
    // The saved lists are emptied at once, so a copy can be restored only once.
    std::vector<std::string> heads = std::move(savedHeads_);
    std::vector<std::string> values = std::move(savedValues_);
    savedHeads_.clear();
    savedValues_.clear();
    // With the rebuild the saved heads replace the current ones. Without it the saved values are
    // put into the current heads by name, and one without a head is dropped unless auto-add is on.
    if (rebuildHeads) {
        heads_.clear();
        values_.clear();
        for (const auto& head : heads) AddHeads(head);
    }
    const size_t pairs = std::min(heads.size(), values.size());
    // Going through SetValue means that the name cut applies again and the key text is captured
    // anew from the restored values.
    for (size_t i = 0; i < pairs; ++i) SetValue(heads[i], values[i]);
}

// The record has to outlive this guard, which holds a reference to it and uses the record's single
// saved copy.
CSavedRecord::CSavedRecord(CEcrRecord& record) : record_(record) { record_.MoveToSaved(); }

CSavedRecord::~CSavedRecord() {
    // An exception that left a destructor would end the program, so it stops here; a direct call
    // of Restore passes it on to the caller.
    try {
        Restore();
    } catch (...) {
        // Rebuilding the heads failed (no memory): what the record holds stays as it is.
    }
}

void CSavedRecord::Restore() {
    if (restored_) return;
    // Set before the work, so the end of the scope does not try again after a direct call that
    // failed halfway.
    restored_ = true;
    // Auto-add stays off afterwards; a caller that needs it has to switch it on again.
    record_.SetAutoAdd(false);
    record_.RestoreSaved(true);
}

// Unlike RestoreSaved this keeps the saved copy, so it can be applied again, for example after the
// heads have changed.
void CEcrRecord::ApplySaved() {
    const size_t pairs = std::min(savedHeads_.size(), savedValues_.size());
    for (size_t i = 0; i < pairs; ++i) SetValue(savedHeads_[i], savedValues_[i]);
}

bool CEcrRecord::SaveRestore(bool restore) {
    if (!restore) {
        // The saved heads go through the same splitting as AddHeads.
        std::vector<std::string> heads = std::move(heads_);
        // AddHeads writes to heads_ only, so the real heads wait in a local list while the split
        // copy is built there, and then return. The record itself ends up unchanged.
        heads_.clear();
        for (const auto& head : heads) AddHeads(head);
        savedHeads_ = std::move(heads_);
        heads_ = std::move(heads);
        savedValues_ = values_;
        return true;
    }
    std::vector<std::string> heads = std::move(savedHeads_);
    std::vector<std::string> values = std::move(savedValues_);
    savedHeads_.clear();
    savedValues_.clear();
    heads_.clear();
    values_.clear();
    for (const auto& head : heads) AddHeads(head);
    // Restored by position and not by name, so duplicate heads keep their own values. Values
    // beyond the last head are refused, except for the message table, which takes them all.
    for (const auto& value : values) AddValue(value, false);
    return true;
}

}  // namespace ecr
