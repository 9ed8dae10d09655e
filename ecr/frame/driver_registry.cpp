#include "ecr/frame/driver_registry.h"

#include <array>
#include <stdexcept>

#include "ecr/frame/globals.h"
#include "ecr/frame/type_tables.h"

namespace ecr {
namespace {

constexpr int32_t kLowestFamily = kFamilySerial;
constexpr int32_t kHighestFamily = kFamilyTerminal;
// Family numbers index the arrays directly: with 4 as the highest family there are five slots, and
// slot 0 stays null.
constexpr size_t kSlots = static_cast<size_t>(kHighestFamily) + 1;

// Constant-initialised, so the binding file may install its binder during the library's load
// whatever the order in which the translation units are initialised.
struct Registry {
    FamilyBinder binder = nullptr;
    bool binderRan = false;
    std::array<IFamilyDriver*, kSlots> byFamily{};  // index: family number
    std::array<IFamilyDriver*, kSlots> inOrder{};   // binding order
    size_t count = 0;
};
constinit Registry gRegistry;

// The frame's behaviour for a row that no bound driver serves.
IFamilyDriver& DefaultDriver() {
    static IFamilyDriver none;
    return none;
}

// A component-family row without its driver: its session cannot be opened and it serves no
// table.
class CMissingSessionFamily final : public IFamilyDriver {
public:
    bool OpensSession() const override { return true; }
    // True makes FamilySupportsTable ask this object's inherited SupportsTable instead of
    // returning nullopt.
    bool AnswersTableSupport() const override { return true; }
};

// The first bound driver that answers true, else the default driver.
IFamilyDriver& FirstBoundWhere(bool (IFamilyDriver::*answers)() const) {
    BindFamilyDrivers();
    for (size_t i = 0; i < gRegistry.count; ++i)
        if ((gRegistry.inOrder[i]->*answers)()) return *gRegistry.inOrder[i];
    return DefaultDriver();
}

IFamilyDriver& DefaultDriverOf(int32_t family) {
    static CMissingSessionFamily missingSession;
    if (family == kFamilyComponent) return missingSession;
    return DefaultDriver();
}

// The families ECR_AutoDetect searches, in this order.
constexpr int32_t kAutoDetectOrder[] = {kFamilySerial, kFamilySession};

}  // namespace

void InstallFamilyBinder(FamilyBinder binder) noexcept {
    if (!gRegistry.binderRan) gRegistry.binder = binder;
}

void BindFamilyDriver(int32_t family, IFamilyDriver& driver) {
    if (family < kLowestFamily || family > kHighestFamily)
        throw std::invalid_argument("no register family " + std::to_string(family));
    IFamilyDriver*& slot = gRegistry.byFamily[static_cast<size_t>(family)];
    // Both checks throw before anything is stored, so a refused call leaves the table as it was.
    // Refusing duplicates also bounds inOrder: families 1 to 4 give at most four entries in five
    // slots.
    if (slot) throw std::logic_error("register family " + std::to_string(family) + " bound twice");
    slot = &driver;
    gRegistry.inOrder[gRegistry.count++] = &driver;
}

void UnbindFamilyDrivers() noexcept {
    // Set even if the binder never ran; otherwise a look-up during unload would build the drivers
    // anew.
    gRegistry.binderRan = true;
    gRegistry.byFamily.fill(nullptr);
    gRegistry.inOrder.fill(nullptr);
    gRegistry.count = 0;
}

void BindFamilyDrivers() {
    if (gRegistry.binderRan || !gRegistry.binder) return;
    // Set before the call, so a look-up made from inside the binder returns here instead of
    // recursing. A binder that throws is therefore not retried, and the drivers it had bound by
    // then stay bound.
    gRegistry.binderRan = true;
    gRegistry.binder();
}

IFamilyDriver& FamilyDriverOf(int32_t family) {
    BindFamilyDrivers();
    if (family < kLowestFamily || family > kHighestFamily) return DefaultDriver();
    IFamilyDriver* driver = gRegistry.byFamily[static_cast<size_t>(family)];
    return driver ? *driver : DefaultDriverOf(family);
}

bool HasFamilyDriver(int32_t family) {
    BindFamilyDrivers();
    return family >= kLowestFamily && family <= kHighestFamily &&
           gRegistry.byFamily[static_cast<size_t>(family)] != nullptr;
}

IFamilyDriver& CurrentFamilyDriver() { return FamilyDriverOf(CurrentFamily()); }

void ForEachFamilyDriver(const std::function<void(IFamilyDriver&)>& step) {
    BindFamilyDrivers();
    for (size_t i = 0; i < gRegistry.count; ++i) step(*gRegistry.inOrder[i]);
}

IFamilyDriver* SessionDriver() {
    BindFamilyDrivers();
    for (size_t i = 0; i < gRegistry.count; ++i)
        if (gRegistry.inOrder[i]->HasSession()) return gRegistry.inOrder[i];
    return nullptr;
}

IFamilyDriver& ServingDriver() {
    // An open session wins even when the current type row belongs to another family.
    IFamilyDriver* session = SessionDriver();
    return session ? *session : CurrentFamilyDriver();
}

IFamilyDriver& SettingsDriver() { return FirstBoundWhere(&IFamilyDriver::KeepsOwnSettings); }

IFamilyDriver& LogIndexDriver() { return FirstBoundWhere(&IFamilyDriver::StampsLogIndex); }

void ForEachDetectingDriver(const std::function<bool(IFamilyDriver&)>& step) {
    // A false from `step` ends the search. An unbound family is still offered, as the default
    // driver.
    for (const int32_t family : kAutoDetectOrder)
        if (!step(FamilyDriverOf(family))) return;
}

std::optional<bool> FamilySupportsTable(int32_t family, int32_t tableId, int32_t modelGroup) {
    IFamilyDriver& driver = FamilyDriverOf(family);
    // nullopt means the family leaves the answer to the catalogue, which differs from false, a
    // definite no.
    if (!driver.AnswersTableSupport()) return std::nullopt;
    return driver.SupportsTable(tableId, modelGroup);
}

}  // namespace ecr
