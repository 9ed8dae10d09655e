#pragma once
// The 55 status values a second-family register reports before a journal download: value 0
// is the journal's line width, values 16 to 54 say which fields its binary journal stores.
// Value 55 is the number of decimals of programmed prices (settings object 104).
#include <cstdint>

#include "ecr/session/tlv_codec.h"

namespace ecr {

class CDeviceStatus {
public:
    static constexpr int kValueCount = 55;

    CDeviceStatus() { Clear(); }
    void Clear();
    // Index 1 is not kept; indexes outside 0 and 2 to 54 give false and 0.
    bool IsSet(int i) const { return Get(i) != 0; }
    uint8_t Get(int i) const;
    // Fills the values from `count` items at `pos` of the message: exactly 55, each a byte
    // (item 1 may be a word, read and not kept). False, and nothing kept, otherwise.
    bool Decode(int count, const TlvMessage& m, uint16_t pos);
    // -1 (unknown) to 3; any other value is refused and the old one stays.
    bool SetValue55(int v);
    int GetValue55() const { return value55_; }
    int Count() const { return count_; }
    // For tests and fixtures: sets value i (0 to 54) directly.
    void Set(int i, uint8_t v);

private:
    uint8_t values_[kValueCount] = {};
    int value55_ = -1;
    int count_ = -1;
};

}  // namespace ecr
