// The hourly sales report: for each hour of the day its receipt count and value, for the day
// and for the period, one hour per ECR_Receive. Only the runs the host's heads ask for are read.
#include <cstring>

#include "ecr/frame/config.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/record.h"
#include "ecr/frame/globals.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"

namespace ecr {

namespace {

constexpr int32_t kHours = 24;
constexpr int32_t kHourRecordSize = 12;                       // count i32, value as a double
constexpr int32_t kRunSize = kHours * kHourRecordSize;       // one run: 288 bytes
constexpr uint8_t kCmdHourlyPeriod = 52;

bool HasAnyHead(const CEcrRecord& record, std::initializer_list<const char*> heads) {
    for (const char* head : heads)
        if (record.FindHead(head) >= 0) return true;
    return false;
}

}  // namespace

bool CSerialDriver::ReadHourly() {
    Wide& wide = pole_.GetWide();
    if (hour_ == 0) {
        wide.SetSize(2 * kRunSize);
        const auto readRun = [&](int32_t offset) {
            RunJob(0, kHours, wide.GetData() + offset, kRunSize, false);
            const int32_t received = VarlekQueryValue("ReceivedBytes", 0, 0);
            if (received != kRunSize)
                throw CVexaIOExcept(kAtData, kErrWrongData,
                                    "ReceivedBytes = " + std::to_string(received) + " / " + std::to_string(kRunSize), 0);
        };
        if (HasAnyHead(record_, {"Hour_Num", "Hour_Value"})) readRun(0);
        // The period run is its own command; the override is armed only for the job that uses it.
        if (HasAnyHead(record_, {"PHour_Num", "PHour_Value"})) {
            SetCommandOverride(kCmdHourlyPeriod + kReadCommand);
            readRun(kRunSize);
        }
    }
    ++hour_;
    if (hour_ > kHours) {
        finished_ = true;
        return false;
    }
    // The hour's day and period records side by side in the record buffer.
    const uint32_t at = static_cast<uint32_t>((hour_ - 1) * kHourRecordSize);
    std::memcpy(pole_.Data(), wide.GetData() + at, kHourRecordSize);
    std::memcpy(pole_.Data() + kHourRecordSize, wide.GetData() + kRunSize + at, kHourRecordSize);
    record_.SetValue("Hour", std::to_string(hour_));
    record_.SetValue("Hour_Num", std::to_string(pole_.GetInt(0, 3)));
    record_.SetValue("Hour_Value", pole_.GetDoubleText(4, 11, kPlacesOfDecimalCount, config_));
    record_.SetValue("PHour_Num", std::to_string(pole_.GetInt(12, 15)));
    record_.SetValue("PHour_Value", pole_.GetDoubleText(16, 23, kPlacesOfDecimalCount, config_));
    finished_ = hour_ >= kHours;
    return true;
}

}  // namespace ecr
