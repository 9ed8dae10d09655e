#include "ecr/families/terminal_link.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "pos.h"

namespace ecr {
namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The PC-side modem belongs to the register library: its keys stay here and never switch the
// terminal link's own modem. The phone number passes, the terminal's dial step needs it.
bool IsKeptBack(const std::string& key) {
    return key == "MODEM_YN" || key == "MODEM_ECR_YN" || key == "MODEM_INIT" || key == "MODEM_TIMEOUT" ||
           key == "MODEM_WAIT";
}

// Key names the terminal link keeps under names of its own.
std::string TerminalKey(const std::string& upper) {
    if (upper == "SELL_REPORT") return "REPORT_TYPE";
    if (upper == "CLEAR_BEFORE") return "POS_CLEAR_BEFORE";
    return upper;
}

std::string Copy(const char* text) { return text ? text : ""; }

}  // namespace

CTerminalLink::CTerminalLink(const CEcrConfig& config) : config_(config), ranges_(config) {}

CTerminalLink::~CTerminalLink() = default;

void CTerminalLink::Unavailable() { theError.SetError(kErrActionUnsupported); }

int CTerminalLink::ConfigSet(const std::string& name, const std::string& value) {
    const std::string key = Upper(name);
    if (IsKeptBack(key)) return 0;
    const std::string terminalKey = TerminalKey(key);
    POS_ConfigSet(terminalKey.c_str(), value.c_str());
    // The terminal link keeps a value of its settings file over one set by call, so the key
    // is read back: equal is accepted, another value is a refusal, nothing is an unknown key.
    const std::string back = ConfigGet(key);
    if (EqualNoCase(back, value)) return 34000;
    return back.empty() ? 0 : 1;
}

std::string CTerminalLink::ConfigGet(const std::string& name) {
    const std::string key = Upper(name);
    if (IsKeptBack(key)) return "";
    return Copy(POS_ConfigGet(TerminalKey(key).c_str()));
}

// Calls every family makes (clearing, deleting logs) and the terminal link's own error state
// go to the terminal link library; the job steps that would reach a terminal wait for the
// terminal family's table work and fail with error 78 until then.
void CTerminalLink::CloseLink() { POS_Close(); }
void CTerminalLink::Abort() { POS_Break(); }
void CTerminalLink::Clear() { POS_Clear(); }

bool CTerminalLink::BeginAction(int32_t tableId, int32_t type) {
    const bool jobOnly = tableId == kTablePluClr || tableId == kTableDailyClr || tableId == kTableMonthlyClr;
    ConfigSet("JOB_ONLY", jobOnly ? "1" : "0");
    SetJob(tableId, type);
    ResetHeads();
    return true;
}

void CTerminalLink::SetJob(int32_t, int32_t) { Unavailable(); }
void CTerminalLink::ResetHeads() { Unavailable(); }

void CTerminalLink::Send() {
    if (ConfigGet("JOB_ONLY") == "1") ReceiveJob();
    else SendJob();
}

void CTerminalLink::SendJob() { Unavailable(); }
void CTerminalLink::ReceiveJob() { Unavailable(); }

bool CTerminalLink::KeepsDataOnReceive(int32_t tableId) const {
    return tableId == kTableJournal || tableId == kTableReceipt;
}

bool CTerminalLink::IsFinished() { return POS_IsFinish() != 0; }

void CTerminalLink::HeadAdd(const std::string&) { Unavailable(); }
int32_t CTerminalLink::HeadCount() { return POS_HeadGetCount(); }
std::optional<std::string> CTerminalLink::HeadGet(int32_t) { return std::string(); }
void CTerminalLink::HeadRemoveAll() { POS_HeadRemoveAll(); }
void CTerminalLink::DataAdd(const std::string&) { Unavailable(); }
int32_t CTerminalLink::DataCount() {
    const int32_t terminalValues = 0;  // the job steps that fill them are not built yet
    return std::max(terminalValues, theRecord.GetHeadCount());
}
std::optional<std::string> CTerminalLink::DataGet(int32_t) { return std::string(); }
void CTerminalLink::DataHeadSet(const std::string&, const std::string&) { Unavailable(); }
void CTerminalLink::DataRemoveAll() { POS_DataRemoveAll(); }
void CTerminalLink::IndexFieldSet(const std::string& from, const std::string& to) {
    ranges_.AddRangeText(from, to);
    Unavailable();
}
void CTerminalLink::IndexFieldRemoveAll() {
    POS_IndexFieldRemoveAll();
    ranges_.Reset();
}
std::optional<std::string> CTerminalLink::GetIndex() { return Copy(POS_GetIndex()); }
int32_t CTerminalLink::ErrorCode() { return POS_ErrorCode(); }
std::string CTerminalLink::ErrorText(int32_t code) { return Copy(POS_ErrorText(code)); }
void CTerminalLink::DeleteLogs() { (void)POS_DeleteLog(); }

}  // namespace ecr
