#pragma once
// Which fields of the current row already have their value made. Each field keeps the stamp of
// the row it was made for, so moving on to another row forgets every field at once instead of
// clearing a flag per field: a reader going over thousands of rows of a wide table asks for a
// few fields of each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvane::dataset {

class MadeFields {
public:
    // A new row of `fields` fields: none made, or every one when `allMade` (a row with no values).
    void startRow(size_t fields, bool allMade) {
        if (stamps_.size() != fields) stamps_.assign(fields, 0);
        if (++row_ == 0) {   // the stamps went round: no stamp may match a row of before
            std::fill(stamps_.begin(), stamps_.end(), 0);
            row_ = 1;
        }
        if (allMade) std::fill(stamps_.begin(), stamps_.end(), row_);
    }
    bool made(size_t field) const { return stamps_[field] == row_; }
    void setMade(size_t field) { stamps_[field] = row_; }

private:
    std::vector<std::uint32_t> stamps_;
    std::uint32_t row_ = 0;
};

}  // namespace morvane::dataset
