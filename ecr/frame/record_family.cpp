/*
 * Passes the host's head and value calls on to the frame's record, which is held by reference and
 * so must outlive the driver. Index range calls go instead to whatever ranges the derived family
 * returns from Ranges(). This class keeps no copy of either.
 */
#include "ecr/frame/record_family.h"

#include <algorithm>

#include "ecr/frame/globals.h"
#include "ecr/frame/index_ranges.h"
#include "ecr/frame/record.h"

namespace ecr {

void CRecordFamilyDriver::HeadAdd(const std::string& heads) { record_.AddHeads(heads); }

int32_t CRecordFamilyDriver::HeadCount() { return record_.GetHeadCount(); }

std::optional<std::string> CRecordFamilyDriver::HeadGet(int32_t index) { return record_.GetHead(index); }

void CRecordFamilyDriver::HeadRemoveAll() { record_.RemoveAllHeads(); }

void CRecordFamilyDriver::DataAdd(const std::string& value) { record_.AddValue(value, false); }

int32_t CRecordFamilyDriver::DataCount() {
    // Heads without a value count too: 2 values under 5 heads give 5, so an index below this count
    // can lie past the last value.
    return std::max(record_.GetValueCount(), record_.GetHeadCount());
}

std::optional<std::string> CRecordFamilyDriver::DataGet(int32_t index) { return record_.GetValue(index); }

void CRecordFamilyDriver::DataHeadSet(const std::string& head, const std::string& value) {
    record_.SetValue(head, value);
}

std::optional<std::string> CRecordFamilyDriver::GetIndex() { return IndexText(); }

void CRecordFamilyDriver::IndexFieldSet(const std::string& from, const std::string& to) {
    Ranges().AddRangeText(from, to);
}

void CRecordFamilyDriver::IndexFieldRemoveAll() { Ranges().Reset(); }

uint32_t CRecordFamilyDriver::CurrentIndex() const { return Ranges().GetCurrent(); }

}  // namespace ecr
