/*
 * Builds a receipt as text lines, each a section number followed by that section's values.
 * DefineFields sets the field names once; then Begin opens a receipt, and SelectSection, SetField
 * and EmitSection repeat for each line. Header fields can change until End, which closes the
 * receipt and puts the header line first. Only then do GetLineCount and PopLine hand out the
 * lines.
 */
#include "ecr/component/component_record_builder.h"

#include "ecr/frame/conversions.h"

namespace ecr {

namespace {
constexpr char kFieldSeparator = ';';
constexpr char kValueSeparator = ';';
}  // namespace

void CNameValueList::Clear() {
    names_.clear();
    values_.clear();
}

// Names and their order stay, so the definitions serve the next receipt.
void CNameValueList::ClearValues() {
    for (auto& value : values_) value.clear();
}

int CNameValueList::Find(const std::string& name) const {
    if (name.empty()) return -1;
    for (size_t i = 0; i < names_.size(); ++i)
        if (EqualsNoCase(names_[i], name)) return static_cast<int>(i);
    return -1;
}

bool CNameValueList::Add(const std::string& name) {
    if (Find(name) >= 0) return false;
    names_.push_back(name);
    values_.emplace_back();
    return true;
}

bool CNameValueList::Set(const std::string& name, const std::string& value) {
    const int at = Find(name);
    if (at < 0) return false;
    values_[static_cast<size_t>(at)] = value;
    return true;
}

bool CNameValueList::Get(const std::string& name, std::string& value) const {
    const int at = Find(name);
    value = at < 0 ? std::string() : values_[static_cast<size_t>(at)];
    return at >= 0;
}

std::string CNameValueList::GetOr(const std::string& name) const {
    std::string value;
    Get(name, value);
    return value;
}

std::string CNameValueList::Join(char separator) const {
    std::string out;
    // The separator follows the last value too: "a" and "" give "a;;" with a semicolon.
    for (const auto& value : values_) out += value + separator;
    return out;
}

void CRecordBuilder::Reset() {
    lines_.clear();
    for (auto& section : sections_) section.Clear();
    open_ = false;
    selected_ = -1;
}

void CRecordBuilder::ClearValues() {
    lines_.clear();
    for (auto& section : sections_) section.ClearValues();
    open_ = false;
    selected_ = -1;
}

bool CRecordBuilder::DefineFields(const std::string& definitions) {
    bool ok = !definitions.empty();
    std::string rest = definitions, definition;
    while (TakeToken(rest, definition, kFieldSeparator)) {
        // A definition is a section digit, an underscore and a name: "1_Price" adds "Price" to
        // section 1. A malformed one is skipped and makes the result false, but the rest are still
        // added.
        if (definition.size() < 3 || definition[1] != '_' || definition[0] < '0' || definition[0] > '4') {
            ok = false;
            continue;
        }
        sections_[definition[0] - '0'].Add(definition.substr(2));
    }
    return ok;
}

bool CRecordBuilder::Begin() {
    if (open_) return false;
    // Also drops lines of the previous receipt that were not popped.
    ClearValues();
    open_ = true;
    return true;
}

// The result is false also when the receipt closes: the caller learns the end from the lines.
bool CRecordBuilder::End() {
    if (!open_) return false;
    open_ = false;
    // Inserted at the front because the header is complete only now, after the other lines were
    // emitted.
    lines_.insert(lines_.begin(), std::string("0") + kValueSeparator + sections_[kHeader].Join(kValueSeparator));
    return false;
}

bool CRecordBuilder::RemapReceiptType() {
    std::string text;
    if (!sections_[kHeader].Get("ReceiptType", text)) return false;
    const int32_t type = ToInt(text);
    // Types move up by 8, except that 2 joins 1 at 9; 3 becomes 11. A second call would shift
    // again, 9 to 17.
    return sections_[kHeader].Set("ReceiptType", IntToText(type == 2 ? 9 : type + 8));
}

// Reports 0 while open, so no line is taken before the header is in place.
int CRecordBuilder::GetLineCount() const { return open_ ? 0 : static_cast<int>(lines_.size()); }

std::string CRecordBuilder::PopLine() {
    if (open_ || lines_.empty()) return "";
    std::string line = std::move(lines_.front());
    lines_.erase(lines_.begin());
    return line;
}

bool CRecordBuilder::SelectSection(int section) {
    // The header cannot be selected; it has its own setters and is written by End.
    if (!open_ || section < 1 || section >= kSections) return false;
    selected_ = section;
    return true;
}

bool CRecordBuilder::EmitSection() {
    if (!open_ || selected_ < 1) return false;
    // The values remain after the line is written, so a field not set again repeats in the
    // section's next line. The section must be selected anew for that line.
    lines_.push_back(std::to_string(selected_) + kValueSeparator + sections_[selected_].Join(kValueSeparator));
    selected_ = -1;
    return true;
}

bool CRecordBuilder::SetField(const std::string& name, const std::string& value) {
    // False when the receipt is closed, no section is selected or the name is not defined in it.
    return open_ && selected_ >= 1 && sections_[selected_].Set(name, value);
}

bool CRecordBuilder::GetField(const std::string& name, std::string& value) const {
    value.clear();
    return open_ && selected_ >= 1 && sections_[selected_].Get(name, value);
}

bool CRecordBuilder::SetHeaderField(const std::string& name, const std::string& value) {
    return open_ && sections_[kHeader].Set(name, value);
}

bool CRecordBuilder::GetHeaderField(const std::string& name, std::string& value) const {
    value.clear();
    return open_ && sections_[kHeader].Get(name, value);
}

}  // namespace ecr
