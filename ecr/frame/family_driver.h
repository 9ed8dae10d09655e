#pragma once
// What the frame asks of a register family. Each family the library carries has one driver
// object for the whole process, bound to its family number in the driver registry
// (driver_registry.h) by the library's binding file; the exports find it through the family of
// the current type row, read anew at every call, and never name a driver's class.
//
// Every operation has a default that does what the frame does for a row without a driver of
// its own (a hidden row, or a family the build does not carry): nothing, 0, false, or "leave
// the caller's buffer alone". A family overrides the steps it serves.
//
// Two kinds of call:
//  - current family: only the driver of the current type row's family is called;
//  - every family: the frame calls the step on every bound driver, whatever the current
//    family (Clear, DataRemoveAll, DeleteLogs, LinkOption). A family with nothing of its own
//    to clear, delete or pass on keeps the default.
// A family may also serve whole exports through a session of its own (the component family):
// while a driver's HasSession is true, the frame asks that driver first, whatever the current
// family, through the Session* operations and the steps above (see the last section).
// Errors are reported through theError (error_state.h) or by throwing C_ECR_Except
// (exceptions.h), which the export's frame turns into a number and text; nothing else may
// leave a driver except what the frame's catch frame expects (it maps any other exception to
// 32000 or 33999). A driver that waits pumps the caller's messages (notify.h) and ends its wait
// when the host calls ECR_Abort (Abort below), leaving error 16 in place.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/family_tables.h"
#include "ecr/frame/register_codepage.h"
#include "ecr/frame/value_capacity.h"

namespace ecr {

class CEcrRecord;

// What RegisterModemDial answers for a family without a register-side modem: the modem
// connection error.
inline constexpr int32_t kRegisterModemMissing = 9;
// What RegisterModemHangUp answers while an exchange holds the port.
inline constexpr int kRegisterModemBusy = 2;
// What RegisterModemHangUp answers when the modem did not accept the hang-up (the call is
// over all the same; no error of the library's own is set).
inline constexpr int kRegisterModemRefused = 33;

class IFamilyDriver {
public:
    virtual ~IFamilyDriver() = default;

    // ---- the family's tables the frame reads (family_tables.h) ----
    // Each answers constant data the family keeps in its own folder; the defaults are what the
    // frame does for a row without tables of its own.
    // The range checks of AHEAD_TEST (value_checks.h); none: nothing is checked.
    virtual std::span<const ValueRule> ValueRules() const { return {}; }
    // The catalogue column of the family's default head lists; null: the family has none.
    virtual HeadsColumn CatalogueHeads() const { return nullptr; }
    // ECR_ErrorLevel's levels; none: every number has level 1.
    virtual std::span<const ErrorLevel> ErrorLevels() const { return {}; }
    // How the error state composes the full text of a number.
    virtual FamilyTexts ErrorTextKind() const { return FamilyTexts::Exception; }
    // The rates COM_BAUD takes while a row of the family is current.
    virtual std::span<const BaudRate> BaudRates() const { return AnyBaudRates(); }
    // The register's character table for a model group; no rows: texts pass as they are.
    virtual CharsetChoice Charset(int32_t modelGroup) const { (void)modelGroup; return {{}, 255}; }
    // Name fields kept shorter than the type row says.
    virtual std::span<const NameLimit> NameLimits() const { return {}; }
    // ECR_OpenCorrect: whether the family's registers are reached over TCP/IP.
    virtual bool ReachedOverTcp() const { return false; }
    // ECR_TypePluCorrect: whether a PLU of the family may carry a barcode.
    virtual bool TakesPluBarcode() const { return true; }
    // Whether the family answers its rows' capability itself (SupportsTable) in place of the
    // catalogue's letters.
    virtual bool AnswersTableSupport() const { return false; }
    // Whether the family keeps settings of its own under the library's names and is offered
    // every ECR_ConfigSet (driver_registry.h's SettingsDriver).
    virtual bool KeepsOwnSettings() const { return false; }
    // Whether the error log's stamp shows this family's CurrentIndex when INDEX is 0.
    virtual bool StampsLogIndex() const { return false; }

    // ---- the link (CEcrConnection, for ECR_Open, ECR_Action and ECR_Close) ----
    // Opens the family's link to the register; false leaves the frame to report error 4.
    virtual bool OpenLink(uint8_t port, uint32_t baud) { (void)port; (void)baud; return false; }
    virtual void CloseLink() {}
    // ECR_Action opens the link only when this says it is not open.
    virtual bool IsLinkOpen() const { return false; }
    // Every family: an option text for the serial link library ("modem+" at every ECR_Action).
    virtual void LinkOption(const std::string& option) { (void)option; }

    // ---- the exchange ----
    // ECR_Abort, after error 16 has been written.
    virtual void Abort() {}
    // ECR_Action, after the table is selected (theConfig.TableId() is `tableId`, not
    // negative) and before the capability letter is asked; `type` as the host gave it
    // (0 read, 1 write, 2 online job, anything else is refused afterwards with error 999).
    // False ends the action with result 0 and the error the driver left.
    virtual bool BeginAction(int32_t tableId, int32_t type) { (void)tableId; (void)type; return true; }
    // ECR_Close, under the raised transfer priority and before the link is closed. `aborted`:
    // error 16 is pending (the close still lets go of the line).
    virtual void EndExchange(bool aborted) { (void)aborted; }
    // ECR_Send after the capability and value checks: one send step.
    virtual void Send() {}
    // True when ECR_Send on this table is an update (it then runs Update without the
    // transfer priority and without clearing the values afterwards).
    virtual bool SendRunsAsUpdate(int32_t tableId) const { (void)tableId; return false; }
    // ECR_Update after the capability and value checks.
    virtual void Update() {}
    // ECR_Receive clears the values before each step unless the table gathers its data over
    // several calls; the frame keeps them for logos and the RAM image, a family may add tables.
    virtual bool KeepsDataOnReceive(int32_t tableId) const { (void)tableId; return false; }
    // ECR_Receive, in this order: StartReceive; IsFinished (an exception there is recorded
    // under "IsFinish()" and counts as not finished); then ReceiveRecord while not finished
    // (the export returns 1 when no error is set) or FinishReceive once finished (the export
    // returns 0: the end of the data).
    virtual void StartReceive() {}
    virtual bool IsFinished() { return false; }
    virtual void ReceiveRecord() {}
    virtual void FinishReceive() {}
    // ECR_AutoDetect asks the serial family and then the session family: 0 found and
    // configured, positive nothing found (the next family is asked), negative the search
    // ended early (an abort; the error it left stands).
    virtual int AutoDetect() { return 1; }
    // The modem on the register's side of the line (MODEM_ECR_YN): the family dials it, hangs
    // it up and tells whether a call is up. Dial answers the error code (0 connected); hang-up
    // 0 done, 2 not while an exchange holds the port, 33 not accepted by the modem. A family
    // without one cannot connect.
    virtual int32_t RegisterModemDial(const std::string& phone) { (void)phone; return kRegisterModemMissing; }
    virtual int RegisterModemHangUp() { return 0; }
    virtual bool RegisterModemConnected() const { return false; }

    // ---- what the family's device records hold ----
    // ECR_Send and ECR_Update, before anything goes to the register: the numbers the device
    // record of `tableId` holds in the field under `head`, as the family writes the record the
    // host filled (`record`; a field may depend on another, as an online line's on its type).
    // nullopt for a field the family writes as text, keeps to its own rules or does not write.
    virtual std::optional<ValueCapacity> FieldCapacity(int32_t tableId, const std::string& head,
                                                       const CEcrRecord& record) const {
        (void)tableId;
        (void)head;
        (void)record;
        return std::nullopt;
    }

    // ---- heads, values and index ranges of the current family ----
    // The head list a table of this family starts with (CEcrRecord::ResetHeadsForTable) for
    // the model group; null when the family has none.
    virtual const char* DefaultHeads(int32_t tableId, int32_t modelGroup) const {
        (void)tableId;
        (void)modelGroup;
        return nullptr;
    }
    virtual void HeadAdd(const std::string& heads) { (void)heads; }
    virtual int32_t HeadCount() { return 0; }
    // nullopt: the caller's buffer stays as it was.
    virtual std::optional<std::string> HeadGet(int32_t index) { (void)index; return std::nullopt; }
    virtual void HeadRemoveAll() {}
    virtual void DataAdd(const std::string& value) { (void)value; }
    virtual int32_t DataCount() { return 0; }
    virtual std::optional<std::string> DataGet(int32_t index) { (void)index; return std::nullopt; }
    virtual void DataHeadSet(const std::string& head, const std::string& value) { (void)head; (void)value; }
    // Every family: the family's own copy of the values, if it keeps one (the frame clears
    // theRecord's values itself).
    virtual void DataRemoveAll() {}
    virtual std::optional<std::string> GetIndex() { return std::nullopt; }
    virtual void IndexFieldSet(const std::string& from, const std::string& to) { (void)from; (void)to; }
    virtual void IndexFieldRemoveAll() {}
    // The index the family's transfer stands at; the error log's stamp shows the serial
    // family's when INDEX is 0.
    virtual uint32_t CurrentIndex() const { return 0; }

    // ---- settings, errors and logs ----
    // ECR_ConfigGet of the current family: a non-empty answer is returned in place of the
    // library's own value.
    virtual std::string ConfigGet(const std::string& name) { (void)name; return ""; }
    // ECR_ConfigSet hands every variable to the terminal family's driver whatever the current
    // family (the terminal link library keeps settings of its own under the same names):
    // kTerminalAccepted, kTerminalReadBackDiffers, kTerminalNotAccepted or kTerminalOutOfRange
    // (config.h).
    virtual int ConfigSet(const std::string& name, const std::string& value) { (void)name; (void)value; return 0; }
    // ECR_ErrorCode of the current family while the library's own code is 0: a non-zero
    // answer becomes the library's error.
    virtual int32_t ErrorCode() { return 0; }
    // The family's own text for an error number; "" when it has none.
    virtual std::string ErrorText(int32_t code) { (void)code; return ""; }
    // Every family: ECR_Clear, after the record, the error state and the table id are cleared.
    virtual void Clear() {}
    // Every family: ECR_DeleteLog, after the library's own logs are deleted.
    virtual void DeleteLogs() {}

    // ---- a family served by a session of its own (the component family) ----
    // ECR_Open of a row whose family answers true here opens the family's session in place of
    // the frame's link. OpenSession throws C_ECR_Except to fail with the exception's value
    // (36000 when the component cannot be made); any other exception fails with error 8, and
    // false with 36000.
    virtual bool OpensSession() const { return false; }
    virtual bool OpenSession(int32_t typeRow) { (void)typeRow; return false; }
    // While a session is open every export asks this driver first, whatever the current
    // family: the steps above (Abort, heads, values, index ranges, ErrorCode, and the
    // every-family steps after the family's own part) and the whole exports below.
    virtual bool HasSession() const { return false; }
    // ECR_Open, ECR_Action, ECR_Receive, ECR_Send and ECR_Update of an open session.
    virtual int32_t SessionOpen() { return 0; }
    virtual int32_t SessionAction(const std::string& table, int32_t type) { (void)table; (void)type; return 0; }
    virtual int32_t SessionReceive() { return 0; }
    virtual int32_t SessionSend() { return 0; }
    virtual int32_t SessionUpdate() { return 0; }
    // ECR_Close of an open session; the session ends with it unless the family keeps it.
    virtual int32_t SessionClose() { return 0; }
    // ECR_ConfigSet of an open session, asked before the library's own setting:
    // kSetUnknownName, kSetStored, kDriverSetAccepted, kDriverSetUnsupported: the library sets
    // the variable too; kSetBadModemSwitch, kDriverHandled, kSetOutOfRange, kSetRefused: the
    // driver's answer stands; kDriverStop: the export returns 0 at once; anything else: error
    // 34006 (config.h).
    virtual int SessionConfigSet(const std::string& name, const std::string& value) {
        (void)name;
        (void)value;
        return 0;
    }
    // ECR_ConfigGet of an open session: the value the host reads.
    virtual std::string SessionConfigGet(const std::string& name) { (void)name; return ""; }
    // The session's text for an error number the library's tables do not list; language -1
    // means LANGUAGE. "" when it has none.
    virtual std::string SessionErrorText(int32_t code, int32_t language) { (void)code; (void)language; return ""; }
    // Whether a row of this family with the model group serves the table: asked for
    // component-family rows in place of the catalogue's capability letters, also outside a
    // session (ECR_ActionCorrect, ECR_Action).
    virtual bool SupportsTable(int32_t tableId, int32_t modelGroup) {
        (void)tableId;
        (void)modelGroup;
        return false;
    }
};

}  // namespace ecr
