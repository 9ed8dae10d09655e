// The PLU capacity and the cashier count in force. Some models report their own in a model
// parameter block (100 bytes read under command 127): cashier count (u16) at bytes 36-37, PLU
// capacity (u16) at 38-39. The block is read once per exchange, when first needed.
#include <array>

#include "ecr/frame/config.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/serial/tables/record_tables.h"
#include "ecr/serial/vexa_driver.h"

namespace ecr {

namespace {

constexpr int kModelBlockSize = 100;
constexpr int kCashiersAt = 36;
constexpr int kCapacityAt = 38;
constexpr uint32_t kDefaultCashiers = 6;

// Models whose PLU capacity is the register's own, whatever the row says.
bool CapacityFromRegister(const EcrTypeRow& row) {
    const uint16_t model = static_cast<uint16_t>(row.model & 0xFFFF);
    return row.pluCapacity == 0 || model == 23 || (model >= 27 && model <= 30) || (model >= 64 && model <= 79);
}

}  // namespace

void RecordTables::ReadModelParameters() {
    std::array<uint8_t, kModelBlockSize> block{};
    const bool pending = driver_.writePending_;
    driver_.SetCommandOverride(kCmdModelParameters + kReadCommand);
    driver_.RunJob(0, 1, block.data(), kModelBlockSize, false);
    driver_.writePending_ = pending;
    registerCashierCount_ = static_cast<uint32_t>(block[kCashiersAt] | (block[kCashiersAt + 1] << 8));
    registerPluCapacity_ = static_cast<uint32_t>(block[kCapacityAt] | (block[kCapacityAt + 1] << 8));
}

uint32_t RecordTables::PluCapacity() {
    const EcrTypeRow& row = driver_.Row();
    if (!CapacityFromRegister(row)) return row.pluCapacity;
    if (registerPluCapacity_ == 0) ReadModelParameters();
    return registerPluCapacity_;
}

uint32_t RecordTables::CashierCount() {
    const uint16_t model = static_cast<uint16_t>(driver_.Row().model & 0xFFFF);
    if ((model != 72 && model != 73) || !FiscalOtherLanguage()) return kDefaultCashiers;
    if (registerCashierCount_ == 0) ReadModelParameters();
    return registerCashierCount_;
}

}  // namespace ecr
