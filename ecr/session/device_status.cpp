/*
 * Holds a register's status values, filled in one step by Decode and read through IsSet and Get;
 * count_ stays -1 until a decode succeeds.
 */
#include "ecr/session/device_status.h"

#include <algorithm>

namespace ecr {

void CDeviceStatus::Clear() {
    std::fill(std::begin(values_), std::end(values_), 0);
    value55_ = -1;
    count_ = -1;
}

uint8_t CDeviceStatus::Get(int i) const {
    if (i == 0 || (i >= 2 && i < kValueCount)) return values_[i];
    return 0;
}

void CDeviceStatus::Set(int i, uint8_t v) {
    if (i >= 0 && i < kValueCount) values_[i] = v;
}

bool CDeviceStatus::Decode(int count, const TlvMessage& m, uint16_t pos) {
    if (count != kValueCount) return false;
    // Items go to a local array first, so a failure halfway leaves the earlier values and count_
    // intact.
    uint8_t values[kValueCount] = {};
    for (int i = 0; i < kValueCount; ++i) {
        const uint16_t before = pos;
        if (i == 1 && TlvPeekType(m, pos) == kTlvWord) {
            (void)TlvGetWord(m, pos);
        } else {
            values[i] = TlvGetByte(m, pos);
        }
        // A position that did not move marks an item that could not be read.
        if (pos == before) return false;
    }
    std::copy(std::begin(values), std::end(values), values_);
    values_[1] = 0;
    count_ = kValueCount;
    return true;
}

bool CDeviceStatus::SetValue55(int v) {
    if (v < -1 || v > 3) return false;
    value55_ = v;
    return true;
}

}  // namespace ecr
