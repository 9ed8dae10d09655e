#include "ecr/frame/index_ranges.h"

#include <algorithm>

#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"

namespace ecr {

CIndexRanges::CIndexRanges(const CEcrConfig& config) : config_(config) { Reset(); }

CIndexRanges::~CIndexRanges() = default;

void CIndexRanges::Reset() {
    starts_.clear();
    ends_.clear();
    current_ = 0;
    more_ = true;
}

void CIndexRanges::AddRangeText(std::string_view from, std::string_view to) {
    // Read as decimal integers; what is not a number reads as 0, and a number outside the
    // index range is held to its nearest end rather than wrapped.
    auto index = [](std::string_view text) {
        return static_cast<uint32_t>(std::clamp<int64_t>(ToBigInt(text), 0, UINT32_MAX));
    };
    AddRange(index(from), index(to));
}

void CIndexRanges::AddRange(uint32_t from, uint32_t to) {
    more_ = true;
    starts_.push_back(from);
    ends_.push_back(std::max(from, to));
    if (!config_.SortIndex() || starts_.size() == 1) return;

    // Move the new range behind every range whose start is not greater than its own.
    const size_t last = starts_.size() - 1;
    size_t place = 0;
    while (place < last && starts_[place] <= from) ++place;
    std::rotate(starts_.begin() + static_cast<std::ptrdiff_t>(place),
                starts_.begin() + static_cast<std::ptrdiff_t>(last), starts_.end());
    std::rotate(ends_.begin() + static_cast<std::ptrdiff_t>(place),
                ends_.begin() + static_cast<std::ptrdiff_t>(last), ends_.end());

    // Merge overlapping or touching neighbours. Ranges with the same start are kept apart.
    for (size_t i = 0; i + 1 < starts_.size();) {
        const uint64_t reach = uint64_t{ends_[i]} + 1;
        if (starts_[i] < starts_[i + 1] && starts_[i + 1] <= reach) {
            ends_[i] = std::max(ends_[i], ends_[i + 1]);
            starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(i + 1));
            ends_.erase(ends_.begin() + static_cast<std::ptrdiff_t>(i + 1));
        } else {
            ++i;
        }
    }
}

uint32_t CIndexRanges::GetStart(int i) const {
    return i >= 0 && i < GetCount() ? starts_[static_cast<size_t>(i)] : 0;
}

uint32_t CIndexRanges::GetEnd(int i) const {
    return i >= 0 && i < GetCount() ? ends_[static_cast<size_t>(i)] : 0;
}

uint32_t CIndexRanges::GetFirstStart() const { return starts_.empty() ? 0 : starts_[0]; }

uint32_t CIndexRanges::GetFirstEnd() const { return starts_.empty() ? 1 : ends_[0]; }

uint32_t CIndexRanges::GetFirstLength() const {
    if (starts_.empty()) return 1;
    // The range of every index holds one more than the count can say: it is held at the top
    // rather than wrapping to a length of 0.
    const uint32_t span = ends_[0] - starts_[0];
    return span == UINT32_MAX ? UINT32_MAX : span + 1;
}

void CIndexRanges::PopRange() {
    if (!starts_.empty()) {
        starts_.erase(starts_.begin());
        ends_.erase(ends_.begin());
    }
    more_ = !starts_.empty();
    current_ = starts_.empty() ? 0 : starts_[0];
}

uint32_t CIndexRanges::Next(bool skip) {
    // Stepping past the highest index wraps the count to 0; a range that ends there is done,
    // or the walk would start it again from its first index.
    const bool pastTop = current_ == UINT32_MAX;
    ++current_;
    if (!skip || starts_.empty()) return current_;
    if (pastTop || current_ > ends_[0]) PopRange();
    if (starts_.empty()) {
        current_ = 0;
        return 0;
    }
    if (current_ < starts_[0]) current_ = starts_[0];
    return current_;
}

bool CIndexRanges::IsAtLast() const {
    return starts_.empty() || (starts_.size() == 1 && ends_[0] == current_);
}

bool CIndexRanges::IsExhausted() const { return starts_.empty() || current_ > ends_[0]; }

bool CIndexRanges::TakeMoreFlag() {
    const bool more = more_;
    more_ = false;
    return more;
}

}  // namespace ecr
