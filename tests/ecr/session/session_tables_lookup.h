#pragma once
// For configurations built in the session family's unit tests: every row is answered with the
// session family's tables (as its driver answers them), so the frame's conversions run as they
// do in the library while a session row is current.
#include "ecr/frame/family_driver.h"
#include "ecr/session/session_frame_tables.h"

namespace ecr {

inline IFamilyDriver& SessionTablesOf(int32_t) {
    class CSessionTables final : public IFamilyDriver {
    public:
        std::span<const ValueRule> ValueRules() const override { return SessionValueRules(); }
        HeadsColumn CatalogueHeads() const override { return kSessionCatalogueHeads; }
        std::span<const ErrorLevel> ErrorLevels() const override { return SessionErrorLevels(); }
        FamilyTexts ErrorTextKind() const override { return FamilyTexts::Session; }
        std::span<const BaudRate> BaudRates() const override { return SessionBaudRates(); }
        CharsetChoice Charset(int32_t) const override { return SessionCharset(); }
    };
    static CSessionTables tables;
    return tables;
}

}  // namespace ecr
