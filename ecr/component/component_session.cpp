// The component family's session driver: its slots, the session with the component (Open,
// Close, Abort) and the reporters that turn the component's statuses into error numbers.
#include "ecr/component/component_session.h"

#include "ecr/component/component_com.h"
#include "ecr/component/component_status_map.h"
#include "ecr/component/component_text.h"
#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/error_codes.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/type_tables.h"

namespace ecr {

namespace {

// The library field whose values are secret: they never go into an error text or a log.
constexpr const char* kSecretField = "operator_pswd";

// The bytes are read as unsigned so that Windows-1250 letters from 0x80 up do not turn into
// negative numbers below 0x20. A tab (0x09) gives true, a blank (0x20) does not, and an empty text
// gives false.
bool HasControlCharacter(const std::string& value) {
    for (unsigned char c : value)
        if (c < 0x20) return true;
    return false;
}

}  // namespace

CComponentSession::CComponentSession(const FrameObjects& frame, int32_t typeRow, kelvox::ICommLib& component)
    : config_(frame.config), error_(frame.error), com_(component), typeRow_(typeRow), ranges_(frame.config) {
    const EcrTypeRow* row = TypeRow();
    // Only a row of this family may be driven through the component.
    if (!row || row->family != kFamilyComponent) throw std::invalid_argument("not a component-family row");
}

// Nothing is sent to the component here: a session deleted without Close leaves its receipt and
// its connection as they are.
CComponentSession::~CComponentSession() {
    readAhead_.reset();
    readAheadLists_.clear();
}

// The row is looked up at each call with the language and fiscal mode of that moment, and it can
// be null, so callers test it. The session keeps the row number, not the pointer.
const EcrTypeRow* CComponentSession::TypeRow() const { return TypeRowAt(CurrentLanguage(), CurrentFiscal(), typeRow_); }

// ---- reporters ----

int CComponentSession::ReportLibraryError(int32_t number, int32_t status, const std::string& context) {
    std::string text;
    // A component status outranks the number passed in: 0x42000005 turns any number into 10. A
    // status that maps to 0 keeps the caller's number, so number 0 with status 0x1000 counts as
    // success and returns 1, while an error number with the same status still fails.
    if (status != 0) {
        kelvox::Bstr own;
        // Preset to 1, so the text is used only when the component sets 0 itself.
        int32_t result = 1;
        CheckComCall(com_.GetErrorText(status, &own, &result));
        if (result == 0) text = ComTextToString(own);
        const int32_t mapped = MapLibraryError(status);
        if (mapped != 0) number = mapped;
    } else {
        text = error_.GetBaseText(number);
        if (number == kErrUnsupportedInType) text += CurrentTypeName();
    }
    if (!context.empty()) text = text.empty() ? context : text + " (" + context + ")";
    if (!text.empty()) error_.SetErrorText(number, std::to_string(number) + ": " + text);
    else error_.SetError(number);
    return number == 0 ? 1 : 0;
}

int CComponentSession::ReportError(int32_t number, const std::string& context) {
    return ReportLibraryError(number, 0, context);
}

// ---- session ----

bool CComponentSession::SetCfg(const std::string& name, const std::string& value, bool report) {
    // With report false a refusal leaves the error state alone, which lets Open go on when
    // limit_protocol or dec_sep is not accepted.
    int32_t status = 0;
    CheckComCall(com_.SetCfg(TextToBstr(name), TextToBstr(value), &status));
    if (status == 0) return true;
    if (report) ReportLibraryError(kErrBadEcrType, status, "Q9V.SetCfg(" + name + ", " + value + ")");
    return false;
}

bool CComponentSession::SetTableParam(const std::string& name, const std::string& value) {
    int32_t status = 0;
    CheckComCall(com_.SetTableParam(TextToBstr(name), TextToBstr(value), &status));
    if (status == 0) return true;
    ReportLibraryError(0, status, "Q9V.SetTableParam(" + name + ", " + value + ")");
    return false;
}

// Language, register model and port are set before Connect, and connected_ turns true only after
// Connect succeeded. A refused Initialize, SetEcr, port setting or Connect returns 0 with the
// error set, and the next Open starts again from Initialize. An Open on a connected session
// succeeds without a call to the component.
int32_t CComponentSession::Open() {
    if (connected_) {
        error_.SetError(0);
        return 1;
    }
    connected_ = false;
    tableId_ = -1;
    const int32_t language = CurrentLanguage();
    const char* languageText = language == kLanguageCzech ? "CZ" : language == kLanguageSlovak ? "SK" : "EN";
    int32_t status = 0;
    CheckComCall(com_.Initialize(TextToBstr(languageText), &status));
    if (status != 0) return ReportLibraryError(kErrBadEcrType, status, "Q9V.Initialize(" + std::to_string(language) + ")"), 0;
    SetCfg("limit_protocol", config_.Fiscal() ? "1.01F" : "1.00NF", false);
    const EcrTypeRow* row = TypeRow();
    // The component gets the low 16 bits of the row's model: a model of 0x00020015 would be sent
    // as 0x15.
    const int32_t model = row ? static_cast<int32_t>(row->model & 0xFFFF) : 0;
    CheckComCall(com_.SetEcr(model, &status));
    if (status != 0) return ReportLibraryError(kErrWrongType, status, "Q9V.SetEcr(" + std::to_string(model) + ")"), 0;
    if (!SetCfg("port", config_.PortSettingsText(), true)) return 0;
    SetCfg("dec_sep", std::string(1, config_.Decimal()), false);
    status = 0;
    // The result is tested here and not by CheckComCall, so a failing call becomes kErrConnectCall
    // with the HRESULT in its text instead of an exception.
    const kelvox::HRESULT hr = com_.Connect(0, 0, &status);
    if (kelvox::Failed(hr)) return ReportLibraryError(kErrConnectCall, status, "hRes = " + std::to_string(hr)), 0;
    if (status != 0) return ReportLibraryError(kErrWrongType, status, "Connect"), 0;
    connected_ = true;
    // Action looks up the field map with this group; until an Open has succeeded it searches with
    // -1.
    modelGroup_ = row ? row->group : -1;
    error_.SetError(0);
    return 1;
}

int32_t CComponentSession::Close() {
    if (tableOpen_) {
        tableOpen_ = false;
        ComCloseDocument();
    }
    // Closing an open receipt is what prints it: a register that refused the close or never
    // answered it must not look like a close that went through, whatever the disconnect says.
    int32_t receiptStatus = 0;
    if (receiptOpen_) {
        // The flags drop before the call, so a CloseDocument that throws does not leave the
        // session believing in an open receipt.
        receiptOpen_ = training_ = false;
        receiptStatus = ComCloseDocument();
    }
    int32_t status = 0;
    const kelvox::HRESULT hr = com_.Disconnect(&status);
    tableId_ = -1;
    connected_ = false;
    // The disconnect is done by now, yet the receipt's refusal is reported ahead of it. It ends
    // Close only when it maps to an error: 0x42000005 returns 0 with error 10, while 0x1000 goes
    // on to the checks below.
    if (receiptStatus != 0 && ReportLibraryError(0, receiptStatus, "CloseDocument") == 0) return 0;
    if (kelvox::Failed(hr)) return ReportLibraryError(kErrBadEcrType, status, "hRes = " + std::to_string(hr));
    if (status != 0 && status != kComStatusNotConnected) return ReportLibraryError(kErrBadEcrType, status, "Disconnect");
    error_.SetError(0);
    return 1;
}

void CComponentSession::Abort() {
    int32_t result = 0;
    CheckComCall(com_.Abort(&result));
}

// ---- slots ----

int32_t CComponentSession::ConfigSet(const char* name, const char* value) {
    if (LowerCp1250(name) != "store_raw") return 0;
    // Action empties this path, so the host has to set it after Action and before the first
    // Receive, when OpenTable hands it to the component.
    storeRaw_ = value;
    return kDriverHandled;
}

// The frame's configuration answers while a session is open: the host reads what it set. The
// driver's own raw store path answers for "store_raw".
std::string CComponentSession::ConfigGet(const char* name) {
    error_.SetError(0);
    return LowerCp1250(name) == "store_raw" ? storeRaw_ : config_.Get(name);
}

// The table number alone is forgotten: the mode, the heads and the values stay, and heads set from
// now on go to row_, not to the receipt builder.
void CComponentSession::Clear() { tableId_ = -1; }

void CComponentSession::HeadRemoveAll() {
    valueRefused_ = false;
    // For the receipt table the heads are field definitions of the builder, such as "1_name", so
    // row_ and its own columns are left untouched.
    if (tableId_ == kTableReceipt) builder_.Reset();
    else row_.ClearHeads();
}

void CComponentSession::HeadAdd(const char* heads) {
    if (tableId_ == kTableReceipt) builder_.DefineFields(heads);
    else row_.AddHeads(heads);
}

std::string CComponentSession::HeadGet(int32_t index) {
    std::string name;
    row_.GetHeadAt(index, name);
    return name;
}

int32_t CComponentSession::HeadCount() { return row_.GetPositionCount(); }

void CComponentSession::DataRemoveAll() {
    // Emptying the record lifts the refusal, so Send works again; HeadRemoveAll and Action lift it
    // too.
    valueRefused_ = false;
    row_.ClearValues();
}

// A value with a control character would add fields or parameters of its own to what goes to
// the component (tabs separate them there): it is refused, and a secret is named, not shown.
bool CComponentSession::RefuseControlCharacters(const std::string& value, int position) {
    if (!HasControlCharacter(value)) return false;
    const bool secret = EqualsNoCase(row_.LibNameAt(position), kSecretField);
    ReportError(kErrBadInput, secret ? row_.HostNameAt(position) : value);
    valueRefused_ = true;
    return true;
}

void CComponentSession::DataHeadSet(const char* head, const char* value) {
    // The position is found before the value is stored, because the check needs it to tell whether
    // the field is the secret one.
    if (RefuseControlCharacters(value, row_.FindHead(head))) return;
    row_.SetValue(head, value);
}

void CComponentSession::DataAdd(const char* value) {
    if (RefuseControlCharacters(value, row_.NextValuePosition())) return;
    row_.AddValue(value);
}

std::string CComponentSession::DataGet(int32_t index) {
    std::string value;
    row_.GetValueAt(index, value);
    return value;
}

int32_t CComponentSession::DataCount() { return row_.GetPositionCount(); }

int32_t CComponentSession::Update() { return Send(); }

void CComponentSession::IndexFieldSet(const char* from, const char* to) { ranges_.AddRangeText(from, to); }

void CComponentSession::IndexFieldRemoveAll() { ranges_.Reset(); }

std::string CComponentSession::GetIndex() { return IndexText(); }

int32_t CComponentSession::ErrorCode() { return error_.GetError(); }

std::string CComponentSession::GetLibraryErrorText(int32_t code, int32_t language) {
    (void)language;
    kelvox::Bstr text;
    int32_t result = 1;
    // Asked while an error text is composed: a failing call gives no text rather than a new error.
    if (kelvox::Failed(com_.GetErrorText(code, &text, &result)) || result != 0) return "";
    return ComTextToString(text);
}

void CComponentSession::DeleteLog() { error_.DeleteLogs(true); }

// ---- component calls ----

int32_t CComponentSession::ComOpenTable(const std::string& table) {
    // The wrappers below split two kinds of failure: CheckComCall deals with a call that failed,
    // while the status is returned as it came, for the caller to judge.
    int32_t status = 0;
    CheckComCall(com_.OpenTable(TextToBstr(table), &status));
    return status;
}

int32_t CComponentSession::ComCloseDocument() {
    int32_t status = 0;
    CheckComCall(com_.CloseDocument(&status));
    return status;
}

int32_t CComponentSession::ComSelectFields(const std::string& names) {
    int32_t status = 0;
    CheckComCall(com_.SelectFields(TextToBstr(names), &status));
    return status;
}

int32_t CComponentSession::ComFirstOrNext(bool first, std::string& key, std::string& record) {
    kelvox::Bstr k, r;
    int32_t status = 0;
    // The component keeps the place in the table, so a walk has to begin with first = true. Its
    // end arrives as the status kComStatusNoMoreData, not as an empty record.
    CheckComCall(first ? com_.GetFirstValue(&k, &r, &status) : com_.GetNextValue(&k, &r, &status));
    key = ComTextToString(k);
    record = ComTextToString(r);
    return status;
}

}  // namespace ecr
