// The library's exports with the session family bound alone, so that ECR_AutoDetect goes
// straight to the session family's search (the other families' searches have their own tests).
#include "ecr/session/session_driver.h"
#include "ecr/frame/config.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/type_tables.h"

namespace ecr {
namespace {

struct Unbinder {
    ~Unbinder() { UnbindFamilyDrivers(); }
};

void BindSessionFamily() {
    static CSessionDriver session{ProcessObjects()};
    static Unbinder unbinder;
    BindFamilyDriver(kFamilySession, session);
}

[[maybe_unused]] const bool kInstalled = (InstallFamilyBinder(&BindSessionFamily), true);

}  // namespace
}  // namespace ecr
