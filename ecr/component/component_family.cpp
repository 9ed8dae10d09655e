/*
 * Opens and closes the session of one component-family row and passes the frame's calls on to it.
 * The communication component is a single object for the process, created when such a row is first
 * asked for. The order is OpenSession, SessionOpen, then actions and transfers, and SessionClose
 * last, which drops the session. Data and error steps may also come without a session and then
 * give an empty or zero answer.
 */
#include "ecr/component/component_family.h"

#include "ecr/component/component_session.h"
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
kelvox::ICommLib* gComObject = nullptr;
// True until a creation fails, so true alone does not mean that the component exists. True with a
// null pointer means not tried yet, and false is final.
bool gComAvailable = true;

}  // namespace

kelvox::ICommLib* ComObject() { return gComObject; }

bool CreateComObject() {
    if (!gComAvailable) return false;
    if (gComObject) return true;
    std::string why;
    gComObject = static_cast<kelvox::ICommLib*>(platform::CreateComponent(kelvox::kProgId, kelvox::kInterfaceId, &why));
    gComAvailable = gComObject != nullptr;
    return gComAvailable;
}

// Answers for the row alone: it stays true when creating the component failed, so a caller that
// needs the component must check the pointer itself, as OpenSession does.
bool IsComFamily(int32_t typeRow) {
    // The family is asked first: a row of another family never loads the component.
    if (TypeFamily(CurrentLanguage(), CurrentFiscal(), typeRow) != kFamilyComponent) return false;
    if (gComAvailable && !gComObject) CreateComObject();
    return true;
}

CComponentFamilyDriver::CComponentFamilyDriver(const FrameObjects& frame) : frame_(frame) {}
// Defined here because the unique_ptr needs the complete CComponentSession to delete it, and the
// header only declares that class.
CComponentFamilyDriver::~CComponentFamilyDriver() = default;

// Only builds the session object; SessionOpen opens it afterwards. A row of another family gives
// false, a missing component throws.
bool CComponentFamilyDriver::OpenSession(int32_t typeRow) {
    if (!IsComFamily(typeRow)) return false;
    if (!gComObject) throw C_ECR_Except(kCategoryComponentLoad, kErrDriverLoad, 0);
    session_ = std::make_unique<CComponentSession>(frame_, typeRow, *gComObject);
    return true;
}

// This and the other Session calls, except SessionErrorText, use the session unchecked, so
// OpenSession must have returned true and SessionClose must not have run since.
int32_t CComponentFamilyDriver::SessionOpen() { return session_->Open(); }
int32_t CComponentFamilyDriver::SessionAction(const std::string& table, int32_t type) {
    return session_->Action(table.c_str(), type);
}
int32_t CComponentFamilyDriver::SessionReceive() { return session_->Receive(); }
int32_t CComponentFamilyDriver::SessionSend() { return session_->Send(); }
int32_t CComponentFamilyDriver::SessionUpdate() { return session_->Update(); }

int32_t CComponentFamilyDriver::SessionClose() {
    const int32_t result = session_->Close();
    // The result is kept first because the session is gone after this, whether its close succeeded
    // or not.
    session_.reset();
    return result;
}

int CComponentFamilyDriver::SessionConfigSet(const std::string& name, const std::string& value) {
    return session_->ConfigSet(name.c_str(), value.c_str());
}
std::string CComponentFamilyDriver::SessionConfigGet(const std::string& name) { return session_->ConfigGet(name.c_str()); }
std::string CComponentFamilyDriver::SessionErrorText(int32_t code, int32_t language) {
    return session_ ? session_->GetLibraryErrorText(code, language) : "";
}

void CComponentFamilyDriver::Abort() {
    if (session_) session_->Abort();
}
void CComponentFamilyDriver::HeadAdd(const std::string& heads) {
    if (session_) session_->HeadAdd(heads.c_str());
}
int32_t CComponentFamilyDriver::HeadCount() { return session_ ? session_->HeadCount() : 0; }
std::optional<std::string> CComponentFamilyDriver::HeadGet(int32_t index) {
    if (!session_) return std::nullopt;
    return session_->HeadGet(index);
}
void CComponentFamilyDriver::HeadRemoveAll() {
    if (session_) session_->HeadRemoveAll();
}
void CComponentFamilyDriver::DataAdd(const std::string& value) {
    if (session_) session_->DataAdd(value.c_str());
}
int32_t CComponentFamilyDriver::DataCount() { return session_ ? session_->DataCount() : 0; }
std::optional<std::string> CComponentFamilyDriver::DataGet(int32_t index) {
    if (!session_) return std::nullopt;
    return session_->DataGet(index);
}
void CComponentFamilyDriver::DataHeadSet(const std::string& head, const std::string& value) {
    if (session_) session_->DataHeadSet(head.c_str(), value.c_str());
}
void CComponentFamilyDriver::DataRemoveAll() {
    if (session_) session_->DataRemoveAll();
}
std::optional<std::string> CComponentFamilyDriver::GetIndex() {
    if (!session_) return std::nullopt;
    return session_->GetIndex();
}
void CComponentFamilyDriver::IndexFieldSet(const std::string& from, const std::string& to) {
    if (session_) session_->IndexFieldSet(from.c_str(), to.c_str());
}
void CComponentFamilyDriver::IndexFieldRemoveAll() {
    if (session_) session_->IndexFieldRemoveAll();
}
// After SessionClose this gives 0 whatever the close returned, so a failed close shows only in
// that return value.
int32_t CComponentFamilyDriver::ErrorCode() { return session_ ? session_->ErrorCode() : 0; }
void CComponentFamilyDriver::Clear() {
    if (session_) session_->Clear();
}
void CComponentFamilyDriver::DeleteLogs() {
    if (session_) session_->DeleteLog();
}

// Asks only the constant field map, so it needs neither a session nor the component.
bool CComponentFamilyDriver::SupportsTable(int32_t tableId, int32_t modelGroup) {
    return IsComTableSupported(tableId, modelGroup);
}

}  // namespace ecr
