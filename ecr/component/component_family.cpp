#include "ecr/component/component_family.h"

#include "ecr/component/component_driver.h"
#include "ecr/component/component_field_map.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/type_tables.h"
#include "links/component/comm_lib.h"
#include "platform/components.h"

namespace ecr {

namespace {

// One component for the process, never released while the library is loaded: every session
// of this family talks through it.
kelvox::ICommLib* theComObject = nullptr;
bool theComAvailable = true;

}  // namespace

kelvox::ICommLib* ComObject() { return theComObject; }

bool CreateComObject() {
    if (!theComAvailable) return false;
    if (theComObject) return true;
    std::string why;
    theComObject = static_cast<kelvox::ICommLib*>(platform::CreateComponent(kelvox::kProgId, kelvox::kInterfaceId, &why));
    theComAvailable = theComObject != nullptr;
    return theComAvailable;
}

bool IsComFamily(int32_t typeRow) {
    // The family is asked first: a row of another family never loads the component.
    if (TypeFamily(CurrentLanguage(), CurrentFiscal(), typeRow) != kFamilyComponent) return false;
    if (theComAvailable && !theComObject) CreateComObject();
    return true;
}

std::unique_ptr<IEcrDriver> CComponentFamilyDriver::CreateSessionDriver(int32_t typeRow) {
    if (!IsComFamily(typeRow)) return nullptr;
    if (!theComObject) throw C_ECR_Except(kCategoryComponentLoad, kErrDriverLoad, 0);
    return std::make_unique<CComponentDriver>(typeRow, *theComObject);
}

bool CComponentFamilyDriver::SupportsTable(int32_t tableId, int32_t modelGroup) {
    return IsComTableSupported(tableId, modelGroup);
}

}  // namespace ecr
