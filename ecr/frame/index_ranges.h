#pragma once
// Index ranges restrict a receive to some records of a table. Each driver keeps one list and
// walks it with a current index: first range, next index (skipping the gaps), drop a finished
// range, learn whether ranges remain.
#include <cstdint>
#include <string_view>
#include <vector>

namespace ecr {

class CEcrConfig;

class CIndexRanges {
public:
    // SORT_INDEX of `config` decides at every AddRange whether the list is ordered and merged.
    explicit CIndexRanges(const CEcrConfig& config);
    virtual ~CIndexRanges();

    void Reset();
    // Decimal texts; an empty or non-numeric text reads as 0.
    void AddRangeText(std::string_view from, std::string_view to);
    // Adds [from, max(from, to)]. Sorted: placed after every range with a start <= from, then
    // overlapping or touching ranges merge; two ranges with the same start stay apart.
    void AddRange(uint32_t from, uint32_t to);

    int GetCount() const { return static_cast<int>(starts_.size()); }
    uint32_t GetCurrent() const { return current_; }
    void SetCurrent(uint32_t index) { current_ = index; }
    uint32_t GetStart(int i) const;  // 0 outside the list
    uint32_t GetEnd(int i) const;
    uint32_t GetFirstStart() const;   // 0 when empty
    uint32_t GetFirstEnd() const;     // 1 when empty
    uint32_t GetFirstLength() const;  // 1 when empty
    void PopRange();
    uint32_t Next(bool skip);
    bool IsAtLast() const;
    bool IsExhausted() const;
    bool TakeMoreFlag();

private:
    const CEcrConfig& config_;
    std::vector<uint32_t> starts_;
    std::vector<uint32_t> ends_;
    uint32_t current_ = 0;
    bool more_ = true;
};

}  // namespace ecr
