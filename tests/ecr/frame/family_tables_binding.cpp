// The frame's unit tests run without the family drivers. Each family is bound here to a driver
// that answers only with that family's named tables (the data its real driver returns), so the
// frame's objects, asked about a type row, read the same tables as in the library.
#include <span>

#include "ecr/frame/driver_registry.h"
#include "ecr/frame/type_tables.h"
#include "ecr/terminal/terminal_frame_tables.h"
#include "../serial/serial_tables_lookup.h"
#include "../session/session_tables_lookup.h"

namespace ecr {
namespace {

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
    static CComponentTables component;
    BindFamilyDriver(kFamilyTerminal, terminal);
    BindFamilyDriver(kFamilySerial, SerialTablesOf(kFamilySerial));
    BindFamilyDriver(kFamilySession, SessionTablesOf(kFamilySession));
    BindFamilyDriver(kFamilyComponent, component);
}

[[maybe_unused]] const bool kInstalled = (InstallFamilyBinder(&BindFamilyTables), true);

}  // namespace
}  // namespace ecr
