// What some registers report about themselves in place of their type row: the PLU capacity
// and the number of cashiers, in a 100-byte model parameter block read once after each clear.
#include <cstring>

#include "ecr/frame/config.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"

namespace ecr {

namespace {

constexpr int32_t kModelBlockSize = 100;
constexpr size_t kCashiersAt = 36;      // 16-bit
constexpr size_t kCapacityAt = 38;      // 16-bit
constexpr uint16_t kDefaultCashiers = 6;

struct ModelRange {
    uint32_t first;
    uint32_t last;
};
// Models whose PLU capacity is the register's own.
constexpr ModelRange kOwnCapacityModels[] = {{23, 23}, {27, 30}, {64, 79}};
// Models that report their cashier count (fiscal registers outside Czech only).
constexpr ModelRange kOwnCashierModels[] = {{72, 73}};

bool InRanges(uint32_t model, std::span<const ModelRange> ranges) {
    for (const ModelRange& r : ranges)
        if (model >= r.first && model <= r.last) return true;
    return false;
}

}  // namespace

uint32_t CSerialDriver::GetPluCapacity() {
    const EcrTypeRow& row = Row();
    if (!InRanges(row.model, kOwnCapacityModels) && row.pluCapacity != 0) return row.pluCapacity;
    if (registerPluCapacity_ == 0) ReadModelParameters();
    return registerPluCapacity_;
}

uint16_t CSerialDriver::GetCashierCount() {
    if (!InRanges(Row().model, kOwnCashierModels) || !FiscalOtherLanguage()) return kDefaultCashiers;
    if (registerCashierCount_ == 0) ReadModelParameters();
    return registerCashierCount_;
}

void CSerialDriver::ReadModelParameters() {
    // A side job: what the exchange was doing (pending send, finished receive) stays as it was.
    const bool pending = writePending_;
    const bool finished = finished_;
    uint8_t block[kModelBlockSize] = {};
    SetCommandOverride(kCmdModelParameters + kReadCommand);
    RunJob(0, 1, block, kModelBlockSize, false);
    const int32_t received = VarlekQueryValue("ReceivedBytes", 0, 0);
    writePending_ = pending;
    finished_ = finished;
    if (received != kModelBlockSize)
        throw CVexaIOExcept(kAtData, kErrWrongData,
                            "ReceivedBytes = " + std::to_string(received) + " / " + std::to_string(kModelBlockSize), 0);
    registerCashierCount_ = static_cast<uint16_t>(block[kCashiersAt] | (block[kCashiersAt + 1] << 8));
    registerPluCapacity_ = static_cast<uint32_t>(block[kCapacityAt] | (block[kCapacityAt + 1] << 8));
}

}  // namespace ecr
