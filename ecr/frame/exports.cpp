// The 38 exports of the register library. Each runs in the frame of guard.h and dispatches:
// to the driver whose session is open while there is one, else to the driver bound to the
// family of the current type row (looked up anew at every call, driver_registry.h), whose
// defaults leave a row without a driver to the shared record alone.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

#include "ecr.h"
#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/guard.h"
#include "ecr/frame/notify.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"
#include "ecr/frame/value_capacity.h"
#include "ecr/frame/value_checks.h"

using namespace ecr;

namespace {

constexpr int32_t kOperationOfActionType[] = {kOpReadAction, kOpWriteAction, kOpAnySupport};

// 1 exactly when ECR_ErrorCode reports no error: a failure the family keeps to itself (the
// terminal link's own error) fails the export too.
int32_t ResultOfError() { return ECR_ErrorCode() == 0 ? 1 : 0; }

// Set by ECR_Close and cleared by ECR_Action: the exchange is over, and a transfer until the
// next action would start a new one with the old job behind the host's back.
bool exchangeClosed = false;

// A transfer after ECR_Close fails with error 60 ("calling of a forbidden function") naming
// the export.
bool RefusedAfterClose(const char* trace) {
    if (!exchangeClosed) return false;
    theError.SetError(kErrForbiddenCall);
    theError.SetErrorDetail(kErrForbiddenCall, trace, true);
    return true;
}

// Component-family rows are answered by that family's driver (its field map), the others by
// the catalogue's capability letters.
bool CurrentSupports(int operation) {
    return IsTableSupported(CurrentLanguage(), CurrentFiscal(), TypeCount(), theConfig.TypeIndex(),
                            theConfig.TableId(), operation, FamilySupportsTable);
}

// A type given as text: "" is the current ECR_TYPE, else a display name or a row number.
// -1 when it names no selectable row.
int ResolveSelectableType(const char* text) {
    const std::string type = OrEmpty(text);
    const int32_t language = CurrentLanguage();
    const bool fiscal = CurrentFiscal();
    const int row = type.empty() ? theConfig.TypeIndex()
                                 : ParseEcrType(type, language, fiscal, TypeCount());
    if (row < 0 || !IsTypeSelectable(language, fiscal, TypeCount(), row)) return -1;
    return row;
}

// The lenient reading of a decimal number: leading blanks, an optional sign, digits; what
// follows is ignored. Saturates instead of wrapping.
int64_t LenientInt64(const char* text) {
    const char* p = OrEmpty(text);
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        if (value > (kMax - digit) / 10) return negative ? std::numeric_limits<int64_t>::min() : kMax;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// An index of a range: decimal digits, blanks around them allowed.
bool IsIndexText(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    const size_t last = text.find_last_not_of(" \t");
    for (size_t i = first; i <= last; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

void CopyOut(char* buffer, const std::string& text, int32_t size) {
    CopyToCaller(buffer, text, size, "ECR", __LINE__);
}

// The value range checks run before a send or update when AHEAD_TEST is set; false when one
// of them left an error. Each failing field is named in its error's text and log line.
bool AheadTestPasses() {
    if (!theConfig.AheadTest()) return true;
    CheckRecordValues(theRecord, theConfig, [](int code) {
        theError.SetError(code);
        theError.SetErrorDetail(code, theRecord.KeyText(), true);
        theError.WriteError(code);
    });
    return theError.GetError() == 0;
}

// Whatever AHEAD_TEST says, every value must be a number its device field can hold: the
// family would otherwise write it cut to the field, wrapped, or as 0 (a text such as "nan").
// False when one does not fit: error 82 naming the field, which also becomes the key text.
bool ValuesFitTheirFields(const IFamilyDriver& family) {
    const int32_t table = theConfig.TableId();
    const auto field = FirstValueOverCapacity(
        theRecord, [&](const std::string& head) { return family.FieldCapacity(table, head, theRecord); },
        theConfig.Decimal());
    if (!field) return true;
    theError.SetError(kErrRangeNumber);
    theError.SetErrorDetail(kErrRangeNumber, *field, true);
    theError.WriteError(kErrRangeNumber);
    return false;
}

// A row of a family served by a session opens that session. When the family cannot open one
// the opening fails the way a driver that cannot be loaded fails.
void OpenSessionForCurrentRow() {
    IFamilyDriver& family = CurrentFamilyDriver();
    if (!family.OpensSession()) return;
    try {
        if (!family.OpenSession(theConfig.TypeIndex())) throw C_ECR_Except(kCategoryComponentLoad, kErrDriverLoad, 0);
    } catch (const C_ECR_Except& e) {
        theError.SetError(e.Value());
    } catch (...) {
        theError.SetError(kErrBadEcrType);
    }
}

void ClearLevelTwoError() {
    if (theError.GetError() != 0 && ECR_ErrorLevel() == 2) theError.SetError(0);
}

}  // namespace

extern "C" {

ECR_API void ECR_Abort(void) {
    GuardedVoid("ECR_Abort()", __LINE__, [] {
        try {
            theError.WriteError(kErrUserAbort);
        } catch (...) {
            theError.SetError(ExceptErrorNumber(0, kErrUserAbort));
        }
        ServingDriver().Abort();
    });
}

ECR_API int32_t ECR_Action(const char* table, int32_t type) {
    return Guarded("ECR_Action()", int32_t{0}, __LINE__, [&]() -> int32_t {
        const char* name = OrEmpty(table);
        theConfig.SetStoreRaw("");
        if (IFamilyDriver* session = SessionDriver()) return session->SessionAction(name, type);
        ECR_Close();
        ECR_Clear();
        exchangeClosed = false;
        if (!theConnection.IsPortOpen(theConfig)) {
            if (ECR_Open() == 0) return 0;
            if (IFamilyDriver* session = SessionDriver()) return session->SessionAction(name, type);
        }
        ForEachFamilyDriver([](IFamilyDriver& driver) { driver.LinkOption("modem+"); });
        const int32_t id = FindTableId(name);
        theConfig.SetTableId(id);
        if (id >= 0) {
            if (!CurrentFamilyDriver().BeginAction(id, type)) return 0;
            if (type >= 0 && type <= 2 && CurrentSupports(kOperationOfActionType[type]))
                return ResultOfError();
        }
        theError.SetError(kErrUnsupportedInType);
        return 0;
    });
}

ECR_API int32_t ECR_AutoDetect(void) {
    return Guarded("ECR_AutoDetect()", int32_t{0}, __LINE__, []() -> int32_t {
        bool found = false;
        ForEachDetectingDriver([&](IFamilyDriver& family) {
            const int result = family.AutoDetect();
            if (result < 0) return false;
            theError.SetError(0);
            found = result == 0;
            return !found;
        });
        if (found) return 1;
        // An abort stays an abort; a search that already said why the register cannot be used
        // (error 8 with its detail) keeps its words.
        const int32_t error = theError.GetError();
        if (error != kErrUserAbort && error != kErrBadEcrType) theError.SetError(kErrBadEcrType);
        return 0;
    });
}

ECR_API void ECR_Clear(void) {
    GuardedVoid("ECR_Clear", __LINE__, [] {
        theRecord.RemoveAllHeads();
        theRecord.RemoveAllData();
        ECR_DataRemoveAll();
        theError.Clear();
        theConfig.SetTableId(-1);
        ForEachFamilyDriver([](IFamilyDriver& driver) { driver.Clear(); });
    });
}

ECR_API int32_t ECR_Close(void) {
    return Guarded("ECR_Close()", int32_t{0}, __LINE__, []() -> int32_t {
        theConfig.SetStoreRaw("");
        exchangeClosed = true;
        if (IFamilyDriver* session = SessionDriver()) return session->SessionClose();
        const int32_t code = ECR_ErrorCode();
        if (code == kErrUserAbort) {
            // An aborted exchange still lets go of the line and ends its session; the abort
            // stays visible to the host.
            CBusyPriority priority(true, 1);
            CurrentFamilyDriver().EndExchange(true);
            theConnection.ClosePort(theConfig);
            return kErrUserAbort;
        }
        if (code != 0) ClearLevelTwoError();
        CBusyPriority priority(true, 1);
        CurrentFamilyDriver().EndExchange(false);
        theConnection.ClosePort(theConfig);
        return ResultOfError();
    });
}

ECR_API void ECR_ConfigGet(const char* name, char* buffer, int32_t size) {
    GuardedVoid("ECR_ConfigGet()", __LINE__, [&] {
        CheckBuffer(buffer, size, __LINE__);
        const std::string key = OrEmpty(name);
        if (IFamilyDriver* session = SessionDriver()) return CopyOut(buffer, session->SessionConfigGet(key), size);
        std::string value = CurrentFamilyDriver().ConfigGet(key);
        if (value.empty()) value = theConfig.Get(key);
        CopyOut(buffer, value, size);
    });
}

ECR_API int32_t ECR_ConfigSet(const char* name, const char* value) {
    return Guarded("ECR_ConfigSet()", int32_t{0}, __LINE__, [&]() -> int32_t {
        const std::string key = OrEmpty(name);
        const std::string text = OrEmpty(value);
        ConfigSetFn session;
        if (IFamilyDriver* driver = SessionDriver())
            session = [driver](std::string_view n, std::string_view v) {
                return driver->SessionConfigSet(std::string(n), std::string(v));
            };
        const ConfigSetFn ownSettings = [](std::string_view n, std::string_view v) {
            return SettingsDriver().ConfigSet(std::string(n), std::string(v));
        };
        const ConfigSetOutcome outcome = ConfigSetChain(theConfig, key, text, session, ownSettings);
        if (outcome.leaveError) return outcome.result;
        theError.SetError(outcome.error);
        // A refusal names the variable, so a host that sets many of them learns which one.
        if (outcome.error != 0) theError.SetErrorDetail(outcome.error, UpperCp1250(key), true);
        return outcome.result;
    });
}

ECR_API void ECR_DataAdd(const char* value) {
    GuardedVoid("ECR_DataAdd()", __LINE__, [&] {
        const char* text = OrEmpty(value);
        ServingDriver().DataAdd(text);
    });
}

ECR_API int32_t ECR_DataCount(void) {
    return Guarded("ECR_DataCount()", int32_t{0}, __LINE__, []() -> int32_t {
        return ServingDriver().DataCount();
    });
}

ECR_API void ECR_DataGet(int32_t index, char* buffer, int32_t size) {
    GuardedVoid("ECR_DataHeadGet()", __LINE__, [&] {
        CheckBuffer(buffer, size, __LINE__);
        if (const auto value = ServingDriver().DataGet(index)) CopyOut(buffer, *value, size);
    });
}

ECR_API void ECR_DataHeadSet(const char* head, const char* value) {
    GuardedVoid("ECR_DataHeadSet()", __LINE__, [&] {
        const char* name = OrEmpty(head);
        const char* text = OrEmpty(value);
        ServingDriver().DataHeadSet(name, text);
    });
}

ECR_API void ECR_DataRemoveAll(void) {
    GuardedVoid("ECR_DataRemoveAll()", __LINE__, [] {
        ForEachFamilyDriver([](IFamilyDriver& driver) { driver.DataRemoveAll(); });
        theRecord.RemoveAllData();
    });
}

ECR_API void ECR_DeleteLog(void) {
    GuardedVoid("ECR_DeleteLog()", __LINE__, [] {
        theError.DeleteLogs(true);
        theError.DeleteFile(kRawLogName);
        ForEachFamilyDriver([](IFamilyDriver& driver) { driver.DeleteLogs(); });
    });
}

ECR_API int32_t ECR_ErrorCode(void) {
    return Guarded("ECR_ErrorCode()", int32_t{-1}, __LINE__, []() -> int32_t {
        if (theError.GetError() != 0) return theError.GetError();
        const int32_t family = ServingDriver().ErrorCode();
        if (family != 0) theError.SetError(family);
        return theError.GetError();
    });
}

ECR_API int32_t ECR_ErrorLevel(void) {
    return Guarded("ECR_ErrorLevel()", int32_t{-1}, __LINE__, []() -> int32_t {
        return theError.GetLevel();
    });
}

ECR_API void ECR_ErrorText(char* buffer, int32_t size, int32_t code) {
    GuardedVoid("ECR_ErrorText()", __LINE__, [&] {
        CheckBuffer(buffer, size, __LINE__);
        if (code == -1) code = ECR_ErrorCode();
        CopyOut(buffer, theError.GetFullText(code), size);
    });
}

ECR_API void ECR_ErrorWrite(int32_t code) {
    GuardedVoid("ECR_ErrorWrite()", __LINE__, [&] {
        theError.WriteError(code);
    });
}

ECR_API void ECR_GetIndex(char* buffer, int32_t size) {
    GuardedVoid("ECR_GetIndex()", __LINE__, [&] {
        CheckBuffer(buffer, size, __LINE__);
        if (const auto index = ServingDriver().GetIndex()) CopyOut(buffer, *index, size);
    });
}

ECR_API void ECR_HeadAdd(const char* heads) {
    GuardedVoid("ECR_HeadAdd()", __LINE__, [&] {
        const char* text = OrEmpty(heads);
        ServingDriver().HeadAdd(text);
    });
}

ECR_API int32_t ECR_HeadCount(void) {
    return Guarded("ECR_HeadCount()", int32_t{0}, __LINE__, []() -> int32_t {
        return ServingDriver().HeadCount();
    });
}

ECR_API void ECR_HeadGet(int32_t index, char* buffer, int32_t size) {
    GuardedVoid("ECR_HeadGet()", __LINE__, [&] {
        CheckBuffer(buffer, size, __LINE__);
        if (const auto head = ServingDriver().HeadGet(index)) CopyOut(buffer, *head, size);
    });
}

ECR_API void ECR_HeadRemoveAll(void) {
    GuardedVoid("ECR_HeadRemoveAll", __LINE__, [] {
        ServingDriver().HeadRemoveAll();
    });
}

ECR_API void ECR_IndexFieldRemoveAll(void) {
    GuardedVoid("ECR_IndexFieldRemoveAll()", __LINE__, [] {
        ServingDriver().IndexFieldRemoveAll();
    });
}

ECR_API void ECR_IndexFieldSet(const char* from, const char* to) {
    GuardedVoid("ECR_IndexFieldSet()", __LINE__, [&] {
        const char* first = OrEmpty(from);
        const char* last = OrEmpty(to);
        // A range of texts that are no numbers would read as index 0 and restrict the receive
        // to records the host never asked for: it is refused as a bad input parameter, whose
        // level lets the next transfer go on with the ranges that were taken. An empty end
        // means the start alone.
        if (!IsIndexText(first) || (*last != '\0' && !IsIndexText(last))) {
            theError.SetError(kErrBadParameter);
            theError.SetErrorDetail(kErrBadParameter, "ECR_IndexFieldSet()", true);
            return;
        }
        ServingDriver().IndexFieldSet(first, last);
    });
}

ECR_API int32_t ECR_ModemDialUp(const char* phoneNumber) {
    return Guarded("ECR_ModemDialUp()", int32_t{-1}, __LINE__, [&]() -> int32_t {
        return theConnection.DialUp(OrEmpty(phoneNumber), theConfig) == 1 ? 0 : 1;
    });
}

ECR_API int32_t ECR_ModemHangUp(void) {
    return Guarded("ECR_ModemHangUp()", int32_t{-1}, __LINE__, []() -> int32_t {
        return theConnection.HangUp(theConfig) == 1 ? 0 : 1;
    });
}

ECR_API int32_t ECR_ModemStatus(void) {
    return Guarded("ECR_ModemStatus()", int32_t{-1}, __LINE__,
                   []() -> int32_t { return theConnection.GetModemStatus(theConfig); });
}

ECR_API int32_t ECR_Open(void) {
    return Guarded("ECR_Open()", int32_t{0}, __LINE__, []() -> int32_t {
        if (IFamilyDriver* session = SessionDriver()) return session->SessionOpen();
        theError.SetError(0);
        OpenSessionForCurrentRow();
        if (theError.GetError() != 0) return 0;
        if (IFamilyDriver* session = SessionDriver()) return session->SessionOpen();
        if (theConnection.IsPortOpen(theConfig)) return 1;
        return theConnection.OpenPort(theConfig);
    });
}

ECR_API int32_t ECR_OpenCorrect(const char* type, const char* kind) {
    return Guarded("ECR_OpenCorrect()", int32_t{0}, __LINE__, [&]() -> int32_t {
        const int row = ResolveSelectableType(type);
        if (row < 0) return 0;
        std::string upper = OrEmpty(kind);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == "COM" || upper == "MODEM") return 1;
        if (upper == "TCP/IP")
            return FamilyDriverOf(TypeFamily(CurrentLanguage(), CurrentFiscal(), row)).ReachedOverTcp() ? 1 : 0;
        return 0;
    });
}

ECR_API int32_t ECR_Receive(void) {
    return Guarded("ECR_Receive()", int32_t{0}, __LINE__, []() -> int32_t {
        if (IFamilyDriver* session = SessionDriver()) return session->SessionReceive();
        if (RefusedAfterClose("ECR_Receive()")) return 0;
        IFamilyDriver& family = CurrentFamilyDriver();
        const int32_t table = theConfig.TableId();
        // Logos and the RAM image (and what a family adds) arrive over several calls into the
        // same data.
        const bool keepsData = family.KeepsDataOnReceive(table) || table == kTableGrLogo ||
                               table == kTableGrLogoD || table == kTableRam;
        if (!keepsData) ECR_DataRemoveAll();
        if (ECR_ErrorCode() == kErrUnsupportedInType) return 0;
        ClearLevelTwoError();
        if (!CurrentSupports(kOpReceive)) {
            theError.SetError(kErrUnsupportedInType);
            return 0;
        }
        CBusyPriority priority(true, 1);
        // A driver signals the end of a table's data with CNoDataExcept: the receive then
        // delivers no record and reports no error. An error a closing step set on the way to
        // the end stays for the host to see.
        const int32_t errorBefore = theError.GetError();
        try {
            family.StartReceive();
            bool finished = false;
            try {
                finished = family.IsFinished();
            } catch (...) {
                RecordException(std::current_exception(), "IsFinish()", __LINE__);
                finished = false;
            }
            if (!finished) {
                family.ReceiveRecord();
                return ResultOfError();
            }
            family.FinishReceive();
        } catch (const CNoDataExcept&) {
            if (theError.GetError() == errorBefore) theError.SetError(0);
        }
        return 0;
    });
}

ECR_API int32_t ECR_Send(void) {
    return Guarded("ECR_Send()", int32_t{0}, __LINE__, []() -> int32_t {
        if (IFamilyDriver* session = SessionDriver()) return session->SessionSend();
        if (RefusedAfterClose("ECR_Send()")) return 0;
        if (ECR_ErrorCode() == kErrUnsupportedInType) return 0;
        ClearLevelTwoError();
        if (!CurrentSupports(kOpSend)) {
            theError.SetError(kErrUnsupportedInType);
            return 0;
        }
        IFamilyDriver& family = CurrentFamilyDriver();
        if (!ValuesFitTheirFields(family) || !AheadTestPasses()) return 0;
        if (family.SendRunsAsUpdate(theConfig.TableId())) {
            family.Update();
            return ResultOfError();
        }
        CBusyPriority priority(true, 1);
        family.Send();
        ECR_DataRemoveAll();
        return ResultOfError();
    });
}

ECR_API int32_t ECR_TypePluCorrect(const char* type, const char* plu, const char* barcode) {
    return Guarded("ECR_TypePluCorrect()", int32_t{0}, __LINE__, [&]() -> int32_t {
        const int row = ResolveSelectableType(type);
        if (row < 0) return 0;
        const EcrTypeRow* typeRow = TypeRowAt(CurrentLanguage(), CurrentFiscal(), row);
        if (!typeRow) return 0;
        const int64_t number = LenientInt64(plu);
        if (number < 1 || number > typeRow->highestPlu) return 0;
        if (!FamilyDriverOf(typeRow->family).TakesPluBarcode() && *OrEmpty(barcode) != '\0') return 0;
        return 1;
    });
}

ECR_API int32_t ECR_TypeCount(void) {
    return Unguarded(int32_t{0}, []() -> int32_t { return TypeCount(); });
}

ECR_API int32_t ECR_TypeGet(int32_t index, char* buffer, int32_t size) {
    return Guarded("ECR_TypeGet()", int32_t{0}, __LINE__, [&]() -> int32_t {
        CheckBuffer(buffer, size, __LINE__);
        const int32_t language = CurrentLanguage();
        const bool fiscal = CurrentFiscal();
        if (!IsTypeSelectable(language, fiscal, TypeCount(), index)) return 0;
        const EcrTypeRow* row = TypeRowAt(language, fiscal, index);
        CopyOut(buffer, row && row->name ? row->name : "", size);
        return 1;
    });
}

ECR_API int32_t ECR_Update(void) {
    return Guarded("ECR_Update()", int32_t{0}, __LINE__, []() -> int32_t {
        if (IFamilyDriver* session = SessionDriver()) return session->SessionUpdate();
        if (RefusedAfterClose("ECR_Update()")) return 0;
        ClearLevelTwoError();
        if (!CurrentSupports(kOpUpdate)) {
            theError.SetError(kErrUnsupportedInType);
            return 0;
        }
        if (!ValuesFitTheirFields(CurrentFamilyDriver()) || !AheadTestPasses()) return 0;
        CBusyPriority priority(true, 1);
        CurrentFamilyDriver().Update();
        ECR_DataRemoveAll();
        return ResultOfError();
    });
}

ECR_API int32_t ECR_ActionCorrect(const char* type, const char* table) {
    return Guarded("ECR_ActionCorrect()", int32_t{0}, __LINE__, [&]() -> int32_t {
        const int row = ResolveSelectableType(type);
        if (row < 0) return 0;
        return IsTableSupportedByName(CurrentLanguage(), CurrentFiscal(), TypeCount(), row,
                                      OrEmpty(table), kOpAnySupport, FamilySupportsTable)
                   ? 1
                   : 0;
    });
}

ECR_API int32_t ECR_GetPluMaxCount(const char* type) {
    return Unguarded(int32_t{-1}, [&]() -> int32_t {
        const int row = ResolveSelectableType(type);
        if (row < 0) return -1;
        const EcrTypeRow* typeRow = TypeRowAt(CurrentLanguage(), CurrentFiscal(), row);
        return typeRow ? static_cast<int32_t>(typeRow->pluCapacity) : -1;
    });
}

ECR_API int32_t ECR_SetMsgParams(ECR_WINDOW window, uint32_t message, int32_t reserved) {
    return Unguarded(int32_t{0}, [&]() -> int32_t {
        if (reserved != 0) return 0;
        return SetNotifyParams(window, message, 1);
    });
}

}  // extern "C"
