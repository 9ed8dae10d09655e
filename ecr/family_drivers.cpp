// The binding place of the register library: which driver serves which family. The frame
// (ecr/frame) knows the families only through IFamilyDriver and the registry; this file, a
// source of the libecr target itself, names the drivers and binds them, so the frame's static
// library needs none of the drivers' libraries and the library links them in one pass.
//
// A family joins the library with one line in BindFamilies: its driver object (a
// function-local static, built at the first export call after the frame's globals and in the
// order written; destroyed before the frame's globals at unload) bound to its family number.
#include "ecr/component/component_family.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/serial_driver.h"
#include "ecr/session/session_driver.h"
#include "ecr/terminal/terminal_driver.h"

namespace ecr {
namespace {

// Lets go of the bindings before the drivers are destroyed at unload.
struct Unbinder {
    ~Unbinder() { UnbindFamilyDrivers(); }
};

void BindFamilies() {
    static CTerminalDriver terminal{ProcessObjects()};
    static CSerialDriver serial{ProcessObjects()};
    static CSessionDriver session{ProcessObjects()};
    static CComponentFamilyDriver component{ProcessObjects()};
    static Unbinder unbinder;
    BindFamilyDriver(kFamilyTerminal, terminal);
    BindFamilyDriver(kFamilySerial, serial);
    BindFamilyDriver(kFamilySession, session);
    BindFamilyDriver(kFamilyComponent, component);
}

[[maybe_unused]] const bool kInstalled = (InstallFamilyBinder(&BindFamilies), true);

}  // namespace
}  // namespace ecr
