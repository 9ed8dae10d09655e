#pragma once
// For configurations built in the serial family's unit tests: every row is answered with the
// serial family's tables (as its driver answers them), so the frame's conversions and name
// limits run as they do in the library while a serial row is current.
#include "ecr/frame/family_driver.h"
#include "ecr/serial/serial_frame_tables.h"

namespace ecr {

inline IFamilyDriver& SerialTablesOf(int32_t) {
    class CSerialTables final : public IFamilyDriver {
    public:
        std::span<const ValueRule> ValueRules() const override { return SerialValueRules(); }
        HeadsColumn CatalogueHeads() const override { return kSerialCatalogueHeads; }
        std::span<const ErrorLevel> ErrorLevels() const override { return SerialErrorLevels(); }
        FamilyTexts ErrorTextKind() const override { return FamilyTexts::Serial; }
        std::span<const BaudRate> BaudRates() const override { return SerialBaudRates(); }
        CharsetChoice Charset(int32_t modelGroup) const override { return SerialCharset(modelGroup); }
        std::span<const NameLimit> NameLimits() const override { return SerialNameLimits(); }
        bool StampsLogIndex() const override { return true; }
    };
    static CSerialTables tables;
    return tables;
}

}  // namespace ecr
