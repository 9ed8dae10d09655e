#pragma once
// The component family as the frame sees it: the answer to which tables its rows serve (asked
// also outside a session), and the session ECR_Open opens for one of its rows, which then
// serves every export until ECR_Close (component_session.h). The
// communication component behind every session is created once per process, by its ProgID from
// the trusted component folder, and only when a row of this family is opened; a creation that
// failed is not tried again in the process.
#include <memory>

#include "ecr/frame/family_driver.h"
#include "ecr/frame/frame_objects.h"
#include "ecr/serial/serial_frame_tables.h"

namespace kelvox {
class ICommLib;
}

namespace ecr {

class CComponentSession;

class CComponentFamilyDriver final : public IFamilyDriver {
public:
    explicit CComponentFamilyDriver(const FrameObjects& frame);
    ~CComponentFamilyDriver() override;

    bool OpensSession() const override { return true; }
    // False for a row of another family; throws C_ECR_Except (36000) without the component.
    bool OpenSession(int32_t typeRow) override;
    bool HasSession() const override { return session_ != nullptr; }
    int32_t SessionOpen() override;
    int32_t SessionAction(const std::string& table, int32_t type) override;
    int32_t SessionReceive() override;
    int32_t SessionSend() override;
    int32_t SessionUpdate() override;
    // The session ends with every close.
    int32_t SessionClose() override;
    int SessionConfigSet(const std::string& name, const std::string& value) override;
    std::string SessionConfigGet(const std::string& name) override;
    std::string SessionErrorText(int32_t code, int32_t language) override;
    bool SupportsTable(int32_t tableId, int32_t modelGroup) override;
    bool AnswersTableSupport() const override { return true; }
    // The component family's rows share the serial family's error levels.
    std::span<const ErrorLevel> ErrorLevels() const override { return SerialErrorLevels(); }

    // The steps go to the open session; without one the defaults stand.
    void Abort() override;
    void HeadAdd(const std::string& heads) override;
    int32_t HeadCount() override;
    std::optional<std::string> HeadGet(int32_t index) override;
    void HeadRemoveAll() override;
    void DataAdd(const std::string& value) override;
    int32_t DataCount() override;
    std::optional<std::string> DataGet(int32_t index) override;
    void DataHeadSet(const std::string& head, const std::string& value) override;
    void DataRemoveAll() override;
    std::optional<std::string> GetIndex() override;
    void IndexFieldSet(const std::string& from, const std::string& to) override;
    void IndexFieldRemoveAll() override;
    int32_t ErrorCode() override;
    void Clear() override;
    void DeleteLogs() override;

private:
    // What every session this driver opens works on.
    FrameObjects frame_;
    std::unique_ptr<CComponentSession> session_;
};

// Whether the row belongs to the component family; on the first call for such a row the
// component is created.
bool IsComFamily(int32_t typeRow);
// Creates the component unless that failed before; false when there is none.
bool CreateComObject();
// The component, or null.
kelvox::ICommLib* ComObject();

}  // namespace ecr
