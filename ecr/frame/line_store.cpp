/*
 * Sorts decoded journal fields into seven tables by the first character of their names and gives
 * the records back as separator-delimited text in arrival order. LoadFieldDefs sets up the columns
 * from the record's heads, AddLine opens a row and notes its digit in order_, SetField fills that
 * row, and TakeLine consumes the front digit together with the oldest row of its table. order_ and
 * the tables' rows therefore have to advance together. CompleteTotals and RemapReceiptType adjust
 * rows still waiting to be taken, and the free functions at the end translate device codes into
 * the lines' codes.
 */
#include "ecr/frame/line_store.h"

#include <limits>
#include <optional>
#include <span>

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/record.h"

namespace ecr {

namespace {

// A value with a zero character inside counts as empty.
std::string Clean(std::string_view value) {
    return value.find('\0') == std::string_view::npos ? std::string(value) : std::string();
}

// Line table of a field name's first character: "0".."5" tables 0..5, "9" table 6.
int TableOfName(std::string_view name) {
    if (name.empty()) return -1;
    if (name[0] >= '0' && name[0] <= '5') return name[0] - '0';
    if (name[0] == '9') return 6;
    return -1;
}

// Inverse of TableOfName for tables 0 to 6. It checks no range itself; AddLine refuses other table
// numbers before calling it.
char DigitOfTable(int table) { return table == 6 ? '9' : static_cast<char>('0' + table); }

// The code translations into the receipt lines' own codes: one table of pairs each, one look-up.
struct LineCode {
    int from;
    int to;
};

// An unlisted code gives nullopt rather than a default, because the callers' fallbacks differ: -1,
// 0, the negated code or a shifted one.
std::optional<int> Translate(std::span<const LineCode> codes, int code) {
    for (const LineCode& c : codes)
        if (c.from == code) return c.to;
    return std::nullopt;
}

// Receipt types the line head takes over from the devices' own numbering (the rest: ranges).
constexpr LineCode kRemappedReceiptTypes[] = {{0, 8}, {2, 9}, {5, 14}, {6, 15}};
// Serial journal receipt kinds: the plain journal's, then the fiscal journals'.
constexpr LineCode kSerialPlainKinds[] = {{0, 0}, {1, 10}};
constexpr LineCode kSerialFiscalKinds[] = {{0, 0}, {1, 11}, {2, 10}, {3, 12}, {4, 13}};
// Session journal payment codes.
constexpr LineCode kSessionPayTypes[] = {{11, 2}, {12, 1}, {13, 5}, {14, 3}, {15, 4}, {16, 6}};
// Terminal receipt, sale-line and payment codes.
constexpr LineCode kPosReceiptTypes[] = {
    {0, 0},     {1, 3},     {2, 4},     {3, 8},     {4, 10},    {5, 26},
    {100, 100}, {101, 103}, {102, 104}, {103, 108}, {104, 110}, {105, 126},
    {200, 2},   {201, 19},  {202, 21},  {203, 9},   {204, 30},  {205, 27},
};
constexpr LineCode kPosSaleTypes[] = {{21, 2}, {22, 9}};
constexpr LineCode kPosPayTypes[] = {{71, 1}, {72, 2}};

}  // namespace

CLineTable::~CLineTable() = default;

// Names are stored in upper case and FindField converts its argument the same way, so look-ups
// ignore case. The order of the calls is the column order of the finished line. If a name is added
// twice, look-ups reach only the first column.
void CLineTable::AddField(std::string_view name) { fields_.push_back(UpperCp1250(name)); }

void CLineTable::ClearFields() { fields_.clear(); }

int CLineTable::FindField(std::string_view name) const {
    const std::string upper = UpperCp1250(name);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == upper) return static_cast<int>(i);
    return -1;
}

// The row starts with one empty value per known field, so a field never set still yields its
// separator: three fields with only the second set to "b" read ";b;;" with ';' as separator.
int CLineTable::NewRow() {
    rows_.emplace_back(fields_.size());
    current_ = static_cast<int>(rows_.size()) - 1;
    return current_;
}

// Without a current row (current_ is -1) or with an unknown name, the value is dropped silently,
// as SetRowField's result is not passed on.
void CLineTable::SetField(std::string_view name, std::string_view value) {
    SetRowField(current_, name, value);
}

std::string CLineTable::GetField(std::string_view name) const { return GetRowField(current_, name); }

std::string CLineTable::GetRowField(int row, std::string_view name) const {
    const int field = FindField(name);
    if (row < 0 || row >= GetRowCount() || field < 0) return "";
    const auto& values = rows_[static_cast<size_t>(row)];
    return static_cast<size_t>(field) < values.size() ? values[static_cast<size_t>(field)] : "";
}

bool CLineTable::SetRowField(int row, std::string_view name, std::string_view value) {
    const int field = FindField(name);
    if (row < 0 || row >= GetRowCount() || field < 0) return false;
    auto& values = rows_[static_cast<size_t>(row)];
    // A row made before further AddField calls is shorter than the field list, so it grows here on
    // demand; GetRowField reads such missing values as "".
    if (values.size() <= static_cast<size_t>(field)) values.resize(static_cast<size_t>(field) + 1);
    values[static_cast<size_t>(field)] = Clean(value);
    return true;
}

void CLineTable::RemoveRow(int index) {
    if (index < 0 || index >= GetRowCount()) return;
    rows_.erase(rows_.begin() + index);
    // Keeps current_ on the same row after the shift: with current_ at 2, removing row 0 makes it
    // 1. Removing the current row itself leaves none, and SetField then stores nothing until
    // NewRow.
    if (current_ == index) {
        current_ = -1;
    } else if (current_ > index) {
        --current_;
    }
}

void CLineTable::ClearRows() {
    rows_.clear();
    current_ = -1;
}

std::string CLineTable::TakeFirstRowText(char separator) {
    if (rows_.empty()) return "";
    std::string text;
    for (const auto& value : rows_.front()) {
        text += Clean(value);
        text += separator;
    }
    RemoveRow(0);
    return text;
}

CReceiptLines::CReceiptLines(const CEcrConfig& config) : config_(config) {}

CReceiptLines::~CReceiptLines() = default;

// The heads have to be copied into the tables before they are removed from the record. Heads that
// start with none of the characters 0 to 5 or 9 go into no table and are lost.
void CReceiptLines::LoadFieldDefs(CEcrRecord& record) {
    Reset();
    for (const auto& head : record.Heads()) {
        const int table = TableOfName(head);
        if (table >= 0) tables_[table].AddField(head);
    }
    record.RemoveAllHeads();
    record.AddHeads("LINE");
}

void CReceiptLines::Clear() {
    for (auto& table : tables_) table.ClearRows();
    order_.clear();
}

void CReceiptLines::Reset() {
    Clear();
    for (auto& table : tables_) table.ClearFields();
}

bool CReceiptLines::AddLine(int table) {
    if (table < 0 || table >= kTableCount) return false;
    if (table == 0) {
        // A head record with no pending head row begins a new receipt.
        if (tables_[0].GetRowCount() == 0) order_.clear();
        tables_[0].NewRow();
    } else if (table == 6) {
        // One closing record at a time.
        if (tables_[6].GetRowCount() == 0) tables_[6].NewRow();
    } else {
        tables_[table].NewRow();
    }
    order_ += DigitOfTable(table);
    return true;
}

// The name alone picks the table, and the value goes to that table's current row, so AddLine comes
// first. True means only that the name has a table, not that the value was stored. With
// `normalise`, leading blanks go and the first point becomes the configured decimal character: "
// 12.50" turns into "12,50" when that is a comma.
bool CReceiptLines::SetField(std::string_view name, std::string_view value, bool normalise) {
    const int table = TableOfName(name);
    if (table < 0) return false;
    std::string text(value);
    if (normalise) {
        const size_t first = text.find_first_not_of(" \t");
        text.erase(0, first == std::string::npos ? text.size() : first);
        const size_t point = text.find('.');
        if (point != std::string::npos) text[point] = config_.Decimal();
    }
    tables_[table].SetField(name, text);
    return true;
}

// Works on the current row of table 2, so it has to run after that row's fields are set and before
// TakeLine removes it. Brutto 121 and netto 100 give tax 21; -121 and -100 give -21. With none
// missing, or more than one, nothing is written and the result is false.
bool CReceiptLines::CompleteTotals() {
    CLineTable& totals = tables_[2];
    const std::string brutto = totals.GetField("2_Brutto");
    const std::string netto = totals.GetField("2_Netto");
    const std::string tax = totals.GetField("2_TAX");
    const char decimal = config_.Decimal();
    // Read with the sign: a refund's totals are negative and so is its tax.
    auto read = [decimal](const std::string& text) {
        const size_t first = text.find_first_not_of(" \t");
        const bool negative = first != std::string::npos && text[first] == '-';
        const double magnitude = ParseDouble(text, decimal);
        return negative ? -magnitude : magnitude;
    };
    auto write = [&](const char* field, double value) {
        totals.SetField(field, FormatDoubleFixed(value, kPlacesOfDecimalCount, config_));
    };
    const bool hasBrutto = !brutto.empty(), hasNetto = !netto.empty(), hasTax = !tax.empty();
    if (hasBrutto && hasNetto && !hasTax) {
        write("2_TAX", read(brutto) - read(netto));
    } else if (hasBrutto && hasTax && !hasNetto) {
        write("2_Netto", read(brutto) - read(tax));
    } else if (hasNetto && hasTax && !hasBrutto) {
        write("2_Brutto", read(netto) + read(tax));
    } else {
        return false;
    }
    return true;
}

std::string CReceiptLines::TakeLine() {
    const char separator = config_.Separator();
    // With nothing left, the answer is still a line, "?" and the separator; IsEmpty tells
    // beforehand.
    if (order_.empty()) return std::string("?") + separator;
    const char prefix = order_[0];
    order_.erase(0, 1);
    int type = prefix >= '0' && prefix <= '9' ? prefix - '0' : 9;
    std::string line{prefix, separator};
    int table = -1;
    if (type >= 0 && type <= 5) table = type;
    if (type == 9) table = 6;
    // A digit whose table has no row left gives just the digit and the separator.
    if (table >= 0 && tables_[table].GetRowCount() > 0) line += tables_[table].TakeFirstRowText(separator);
    return line;
}

// Changes row 0, the oldest head still pending, so it has to run before TakeLine removes that row,
// and once per row: type 0 becomes 8, and a second run would make it -8. Types 10 to 13 and 30 to
// 33 move up by 10, so 12 gives 22; an unlisted 7 is marked as -7.
bool CReceiptLines::RemapReceiptType() {
    CLineTable& head = tables_[0];
    const int v = ToInt(head.GetRowField(0, "0_ReceiptType"));
    int mapped;
    if (const std::optional<int> code = Translate(kRemappedReceiptTypes, v)) mapped = *code;
    else if ((v >= 10 && v <= 13) || (v >= 30 && v <= 33)) mapped = v + 10;
    else mapped = -v;
    return head.SetRowField(0, "0_ReceiptType", IntToText(mapped));
}

// The same kind means different types by mode: kind 1 gives 10 in mode 1 but 11 in modes 2 and 3.
// An unlisted kind or another mode gives -1.
int ReceiptTypeFromSerial(int kind, int mode) {
    if (mode == 1) return Translate(kSerialPlainKinds, kind).value_or(-1);
    if (mode == 2 || mode == 3) return Translate(kSerialFiscalKinds, kind).value_or(-1);
    return -1;
}

// The lowest set bit wins: flags 0x0C give 2. No flag at all gives 0, the same as bit 0.
int ReceiptTypeFromFlags(uint8_t flags) {
    for (int bit = 0; bit < 8; ++bit)
        if (flags & (1u << bit)) return bit;
    return 0;
}

int PayTypeFromSession(int code) { return Translate(kSessionPayTypes, code).value_or(0); }

int PosReceiptType(int code) {
    if (const std::optional<int> type = Translate(kPosReceiptTypes, code)) return *type;
    // Unknown codes are shifted out of the way of the known types (held at the int range).
    return code > std::numeric_limits<int>::max() - 1000 ? std::numeric_limits<int>::max() : code + 1000;
}

int PosSaleType(int code) { return Translate(kPosSaleTypes, code).value_or(0); }

int PosPayType(int code) { return Translate(kPosPayTypes, code).value_or(0); }

}  // namespace ecr
