// What the first family's device records hold, for the frame's check of the host's values
// before a send or update: the online line by its type, and the PLU record's price and stock.
#include "ecr/frame/catalogue.h"
#include "ecr/serial/records/plu_records.h"
#include "ecr/serial/serial_tables.h"
#include "ecr/serial/vexa_driver.h"

namespace ecr {

std::optional<ValueCapacity> CVexaDriver::FieldCapacity(int32_t tableId, const std::string& head,
                                                        const CEcrRecord& record) const {
    if (tableId == kTableOnline) return OnlineFieldCapacity(head, record);
    if (tableId == kTablePlu) return PluNumberCapacity(head, config_);
    return std::nullopt;
}

}  // namespace ecr
