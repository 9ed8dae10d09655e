// The frame's unit tests run without the family drivers. Each family is bound here to a driver
// that answers only with that family's named tables (the data its real driver returns), so the
// frame's objects, asked about a type row, read the same tables as in the library.
#include <span>

#include "ecr/frame/driver_registry.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/serial_frame_tables.h"
#include "ecr/session/session_frame_tables.h"
#include "ecr/terminal/terminal_frame_tables.h"

namespace ecr {
namespace {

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

class CSessionTables final : public IFamilyDriver {
public:
    std::span<const ValueRule> ValueRules() const override { return SessionValueRules(); }
    HeadsColumn CatalogueHeads() const override { return kSessionCatalogueHeads; }
    std::span<const ErrorLevel> ErrorLevels() const override { return SessionErrorLevels(); }
    FamilyTexts ErrorTextKind() const override { return FamilyTexts::Session; }
    std::span<const BaudRate> BaudRates() const override { return SessionBaudRates(); }
    CharsetChoice Charset(int32_t) const override { return SessionCharset(); }
};

class CComponentTables final : public IFamilyDriver {
public:
    std::span<const ErrorLevel> ErrorLevels() const override { return SerialErrorLevels(); }
    bool OpensSession() const override { return true; }
    bool AnswersTableSupport() const override { return true; }
};

class CTerminalTables final : public IFamilyDriver {
public:
    std::span<const ValueRule> ValueRules() const override { return TerminalValueRules(); }
    HeadsColumn CatalogueHeads() const override { return kTerminalCatalogueHeads; }
    std::span<const ErrorLevel> ErrorLevels() const override { return TerminalErrorLevels(); }
    FamilyTexts ErrorTextKind() const override { return FamilyTexts::Device; }
    bool ReachedOverTcp() const override { return true; }
    bool TakesPluBarcode() const override { return false; }
    bool KeepsOwnSettings() const override { return true; }
};

void BindFamilyTables() {
    static CTerminalTables terminal;
    static CSerialTables serial;
    static CSessionTables session;
    static CComponentTables component;
    BindFamilyDriver(kFamilyTerminal, terminal);
    BindFamilyDriver(kFamilySerial, serial);
    BindFamilyDriver(kFamilySession, session);
    BindFamilyDriver(kFamilyComponent, component);
}

[[maybe_unused]] const bool kInstalled = (InstallFamilyBinder(&BindFamilyTables), true);

}  // namespace
}  // namespace ecr
