/*
 * Keeps one record in slots indexed by name position, and maps the host's head order onto those
 * slots. Define sets up the slots, AddHeads fills order_ and marks the matching library fields in
 * flags_, and AddValue then walks order_ to put each value in its slot. The library side reads and
 * writes the same slots by library name, or as tab-joined text covering the marked fields after
 * the key. Values therefore arrive in host order and leave in library order. Heads must be added
 * before AddValue can store anything.
 */
#include "ecr/component/component_field_row.h"

#include <algorithm>

#include "ecr/frame/conversions.h"

namespace ecr {

namespace {

constexpr char kTab = '\t';
constexpr char kListSeparator = ';';

std::vector<std::string> SplitList(std::string text, char separator) {
    std::vector<std::string> out;
    std::string piece;
    while (TakeToken(text, piece, separator)) out.push_back(piece);
    return out;
}

// The first match wins. An empty name never matches, so a key position without a host name cannot
// be reached by a head.
int FindNoCase(const std::vector<std::string>& names, const std::string& name) {
    if (name.empty()) return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (EqualsNoCase(names[i], name)) return static_cast<int>(i);
    return -1;
}

// Empty parts keep their tab: "a", "", "c" gives "a", two tabs, "c".
std::string JoinTabs(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += kTab;
        out += parts[i];
    }
    return out;
}

}  // namespace

bool CFieldRow::Define(const std::string& hostList, const std::string& libList) {
    Reset();
    hostNames_ = SplitList(hostList, kListSeparator);
    libNames_ = SplitList(libList, kListSeparator);
    fieldCount_ = static_cast<int>(libNames_.size());
    // -1 marks a head position that has not been assigned yet; positions here are head positions,
    // while values_ and flags_ use name positions.
    order_.assign(static_cast<size_t>(fieldCount_), -1);
    values_.assign(static_cast<size_t>(fieldCount_), std::string());
    flags_.assign(static_cast<size_t>(fieldCount_), 0);
    return true;
}

void CFieldRow::Reset() {
    hostNames_.clear();
    libNames_.clear();
    values_.clear();
    order_.clear();
    flags_.clear();
    fieldCount_ = headCount_ = valueCursor_ = highest_ = 0;
}

bool CFieldRow::ClearHeads() {
    if (fieldCount_ == 0) return false;
    std::fill(flags_.begin(), flags_.end(), 0);
    // Drops the names AddHeads appended for unknown heads, so they are unknown again next time.
    // The values stay until ClearValues.
    if (hostNames_.size() > static_cast<size_t>(fieldCount_)) hostNames_.resize(static_cast<size_t>(fieldCount_));
    std::fill(order_.begin(), order_.end(), -1);
    headCount_ = highest_ = 0;
    valueCursor_ = 0;
    return true;
}

// Returns true only when every name is a mapped field, yet unknown names are still added. With
// host names "Id;A;B" and three library fields, adding "B;X" gives order_ {2, 3}: B is flagged at
// 2, X is appended at 3 with its own value slot, and the result is false. A name added twice takes
// two head positions that share one slot.
bool CFieldRow::AddHeads(const std::string& names) {
    bool allKnown = !names.empty();
    std::string rest = names, name;
    while (TakeToken(rest, name, kListSeparator)) {
        int position = FindHead(name);
        // A position at or past fieldCount_ is an unknown head added earlier: it is reused rather
        // than appended again, and it has no flag to set.
        if (position < 0 || position >= fieldCount_) {
            allKnown = false;
            if (position < 0) {
                hostNames_.push_back(name);
                position = static_cast<int>(hostNames_.size()) - 1;
                if (values_.size() <= static_cast<size_t>(position)) values_.resize(static_cast<size_t>(position) + 1);
            }
        } else {
            flags_[static_cast<size_t>(position)] = 1;
        }
        highest_ = std::max(highest_, position);
        if (order_.size() <= static_cast<size_t>(headCount_)) order_.resize(static_cast<size_t>(headCount_) + 1, -1);
        order_[static_cast<size_t>(headCount_++)] = position;
    }
    return allKnown;
}

bool CFieldRow::ClearValues() {
    // highest_ can lie past the library fields when unknown heads were added, so their slots are
    // kept as well.
    values_.assign(std::max(static_cast<size_t>(fieldCount_), static_cast<size_t>(highest_) + 1), std::string());
    valueCursor_ = 0;
    return fieldCount_ != 0;
}

// Fills slots in head order. The cursor moves only on success, and once each head has its value
// further calls return false until ClearValues or ClearHeads rewinds it.
bool CFieldRow::AddValue(const std::string& value) {
    const int position = NextValuePosition();
    if (position < 0 || static_cast<size_t>(position) >= values_.size()) return false;
    values_[static_cast<size_t>(position)] = value;
    ++valueCursor_;
    return true;
}

int CFieldRow::NextValuePosition() const {
    if (valueCursor_ >= headCount_) return -1;
    return order_[static_cast<size_t>(valueCursor_)];
}

// Writes by name without moving the AddValue cursor; an unknown name is refused here, not
// appended.
bool CFieldRow::SetValue(const std::string& head, const std::string& value) {
    const int position = FindHead(head);
    if (position < 0) return false;
    if (values_.size() <= static_cast<size_t>(position)) values_.resize(static_cast<size_t>(position) + 1);
    values_[static_cast<size_t>(position)] = value;
    return true;
}

bool CFieldRow::GetValue(const std::string& head, std::string& value) const {
    const int position = FindHead(head);
    value.clear();
    if (position < 0) return false;
    if (static_cast<size_t>(position) < values_.size()) value = values_[static_cast<size_t>(position)];
    return true;
}

bool CFieldRow::GetHeadAt(int position, std::string& name) const {
    name.clear();
    if (position < 0 || position >= headCount_) return false;
    const int at = order_[static_cast<size_t>(position)];
    if (at < 0 || static_cast<size_t>(at) >= hostNames_.size()) return false;
    name = hostNames_[static_cast<size_t>(at)];
    return true;
}

// Translates head position to slot through order_: with order_ {2, 1}, position 0 reads slot 2.
bool CFieldRow::GetValueAt(int position, std::string& value) const {
    value.clear();
    if (position < 0 || position >= headCount_) return false;
    const int at = order_[static_cast<size_t>(position)];
    if (at < 0 || static_cast<size_t>(at) >= hostNames_.size()) return false;
    if (static_cast<size_t>(at) < values_.size()) value = values_[static_cast<size_t>(at)];
    return true;
}

int CFieldRow::FindHead(const std::string& name) const { return FindNoCase(hostNames_, name); }
int CFieldRow::FindLibField(const std::string& name) const { return FindNoCase(libNames_, name); }

bool CFieldRow::IsLibFieldSelected(const std::string& libName) const {
    const int position = FindLibField(libName);
    return position >= 0 && flags_[static_cast<size_t>(position)] != 0;
}

// Reads the slot whether or not the field is selected; callers that care ask IsLibFieldSelected
// first.
bool CFieldRow::GetLibValue(const std::string& libName, std::string& value) const {
    value.clear();
    const int position = FindLibField(libName);
    if (position < 0 || static_cast<size_t>(position) >= values_.size()) return false;
    value = values_[static_cast<size_t>(position)];
    return true;
}

bool CFieldRow::SetLibValue(const std::string& libName, const std::string& value) {
    const int position = FindLibField(libName);
    if (position < 0) return false;
    if (values_.size() <= static_cast<size_t>(position)) values_.resize(static_cast<size_t>(position) + 1);
    values_[static_cast<size_t>(position)] = value;
    return true;
}

// The fallback covers only a missing field; a field that exists but is empty goes through ToInt.
int32_t CFieldRow::GetLibInt(const std::string& libName, int32_t fallback) const {
    std::string value;
    return GetLibValue(libName, value) ? ToInt(value) : fallback;
}

bool CFieldRow::GetKey(std::string& key) const {
    key.clear();
    if (values_.empty()) return false;
    key = values_[0];
    return true;
}

bool CFieldRow::SetKey(const std::string& key) {
    if (values_.empty()) return false;
    values_[0] = key;
    return true;
}

// Names come out in library order, whatever order the heads were added in, and without the key at
// position 0. The result is true even when nothing is selected, so an empty list has to be checked
// separately.
bool CFieldRow::GetSelectedLibFields(std::string& names) const {
    names.clear();
    if (values_.size() < 2) return false;
    std::vector<std::string> selected;
    for (int i = 1; i < fieldCount_; ++i)
        if (flags_[static_cast<size_t>(i)]) selected.push_back(libNames_[static_cast<size_t>(i)]);
    names = JoinTabs(selected);
    return fieldCount_ > 1;
}

// A non-empty key passed in is kept; an empty one is filled from slot 0. The values follow the
// same order and selection as GetSelectedLibFields, so the two tab lists line up item by item.
bool CFieldRow::GetSelectedValues(std::string& key, std::string& values) const {
    values.clear();
    if (key.empty() && !GetKey(key)) return false;
    std::vector<std::string> selected;
    for (int i = 1; i < fieldCount_; ++i)
        if (flags_[static_cast<size_t>(i)])
            selected.push_back(static_cast<size_t>(i) < values_.size() ? values_[static_cast<size_t>(i)] : std::string());
    values = JoinTabs(selected);
    return fieldCount_ > 1;
}

// The reverse of GetSelectedValues: the line holds values for selected fields only. With slots 1
// and 3 selected out of 1 to 3, "x", tab, "y" puts x in slot 1, clears slot 2 and puts y in slot
// 3. A line that runs short leaves the remaining fields empty.
bool CFieldRow::SetFromLibraryLine(const std::string& key, const std::string& line) {
    if (!SetKey(key)) return false;
    std::string rest = line, piece;
    for (int i = 1; i < fieldCount_; ++i) {
        if (values_.size() <= static_cast<size_t>(i)) values_.resize(static_cast<size_t>(i) + 1);
        if (flags_[static_cast<size_t>(i)]) {
            if (!TakeToken(rest, piece, kTab)) piece.clear();
            values_[static_cast<size_t>(i)] = piece;
        } else {
            values_[static_cast<size_t>(i)].clear();
        }
    }
    return true;
}

bool CFieldRow::SetSecondValue(const std::string& text) {
    // Meant for a row of exactly a key and one value; an extra slot from an unknown head makes it
    // refuse.
    if (values_.size() != 2) return false;
    values_[1] = text;
    return true;
}

std::string CFieldRow::HostNameAt(int index) const {
    return index >= 0 && static_cast<size_t>(index) < hostNames_.size() ? hostNames_[static_cast<size_t>(index)] : "";
}

std::string CFieldRow::LibNameAt(int index) const {
    return index >= 0 && static_cast<size_t>(index) < libNames_.size() ? libNames_[static_cast<size_t>(index)] : "";
}

}  // namespace ecr
