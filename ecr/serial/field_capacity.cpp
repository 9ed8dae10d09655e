// What the first family's device records hold, for the frame's check of the host's values
// before a send or update: the online line by its type, the PLU record's price and stock, and a
// department's price (written as the PLU price is).
#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/serial/records/plu_records.h"
#include "ecr/frame/table_ids.h"
#include "ecr/serial/serial_driver.h"

namespace ecr {

std::optional<ValueCapacity> CSerialDriver::FieldCapacity(int32_t tableId, const std::string& head,
                                                        const CEcrRecord& record) const {
    if (tableId == kTableOnline) return OnlineFieldCapacity(head, record);
    if (tableId == kTablePlu) return PluNumberCapacity(head, config_);
    if (tableId == kTableDpt && EqualsNoCase(head, "Price")) return ValueCapacity::Bytes(4, true, config_.DecimalPlaces(kPlacesOfUnitPrice));
    return std::nullopt;
}

}  // namespace ecr
