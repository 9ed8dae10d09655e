#pragma once
// The one place that knows which driver serves a family. The library's binding file (a file of
// the libecr target, outside the frame) installs a binder when the library is loaded; the
// frame calls it once, at the first look-up, and the binder builds the family drivers and
// binds each to its family number. So the drivers are built after the frame's globals and
// destroyed before them, and the frame's static library links without the drivers' ones.
//
// A family without a bound driver is served by the default operations of IFamilyDriver (the
// frame's behaviour for a hidden row); the component family's rows then fail to open their
// session with 36000 and serve no table.
#include <cstdint>
#include <functional>
#include <optional>

#include "ecr/frame/family_driver.h"

namespace ecr {

using FamilyBinder = void (*)();

// From the binding file, at load time. A second call replaces a binder not yet run.
void InstallFamilyBinder(FamilyBinder binder) noexcept;
// From the binder: `driver` serves `family` (1 to 4) until UnbindFamilyDrivers. The binding
// order is the order of the every-family steps (Clear, DataRemoveAll, DeleteLogs, LinkOption).
void BindFamilyDriver(int32_t family, IFamilyDriver& driver);
// From the binding file before its drivers are destroyed at unload; the binder does not run
// again, so later look-ups find the defaults.
void UnbindFamilyDrivers() noexcept;

// Runs the binder if it has not run yet (the first export call does this).
void BindFamilyDrivers();

// The driver bound to `family`, or the default driver.
IFamilyDriver& FamilyDriverOf(int32_t family);
// Whether a driver is bound to `family`.
bool HasFamilyDriver(int32_t family);
// The driver of the current type row's family (CurrentFamily(), globals.h).
IFamilyDriver& CurrentFamilyDriver();
// Every bound driver, in binding order.
void ForEachFamilyDriver(const std::function<void(IFamilyDriver&)>& step);

// The bound driver whose session is open, or null.
IFamilyDriver* SessionDriver();
// The driver an export asks: the one whose session is open, else the current family's.
IFamilyDriver& ServingDriver();
// The driver that keeps settings of its own under the library's names and is offered every
// ECR_ConfigSet, whatever the current family (the first bound one that KeepsOwnSettings).
IFamilyDriver& SettingsDriver();
// The driver whose CurrentIndex the error log's stamp shows when INDEX is 0 (the first bound
// one that StampsLogIndex).
IFamilyDriver& LogIndexDriver();
// ECR_AutoDetect asks these families, in this order.
void ForEachDetectingDriver(const std::function<bool(IFamilyDriver&)>& step);

// The capability question of catalogue.h (FamilyTableQuery): the SupportsTable of a family
// that AnswersTableSupport, nullopt for a family whose rows read the catalogue's letters.
std::optional<bool> FamilySupportsTable(int32_t family, int32_t tableId, int32_t modelGroup);

}  // namespace ecr
