#pragma once
// The register's hourly sales: for each hour of the day the number of receipts and their
// value, once for the current day and once for the period. Hour h (1 to 24) is the hour that
// ends at h:00, so a receipt closed at 10:15 counts in hour 11.
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct HourlyTotal {
    int32_t count = 0;
    int64_t value = 0;   // smallest currency unit
};

struct HourlyTotals {
    static constexpr int kHours = 24;
    static constexpr size_t kRecordSize = 12;   // count i32, value as an 8-byte double

    HourlyTotal day[kHours];
    HourlyTotal period[kHours];

    void Add(int hourOfDay, int64_t value);   // hourOfDay 0..23 as the clock shows it
    void ClearDay();
    void ClearPeriod();
    // 24 records of 12 bytes.
    static std::vector<uint8_t> Records(const HourlyTotal (&hours)[kHours]);

    std::string Save() const;
    void Load(const std::string& text);
};

}  // namespace emu
