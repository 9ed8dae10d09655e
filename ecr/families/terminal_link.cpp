#include "ecr/families/terminal_link.h"

#include "ecr/frame/error_state.h"
#include "ecr/frame/globals.h"

namespace ecr {

CTerminalLink::CTerminalLink(const CEcrConfig& config) : config_(config), ranges_(config) {}

CTerminalLink::~CTerminalLink() = default;

void CTerminalLink::Unavailable() { theError.SetError(kErrActionUnsupported); }

int CTerminalLink::ConfigSet(const std::string&, const std::string&) { return 0; }
std::string CTerminalLink::ConfigGet(const std::string&) { return ""; }

void CTerminalLink::Close() {}
void CTerminalLink::Break() {}
void CTerminalLink::Clear() {}
void CTerminalLink::SetJob(int32_t, int32_t) { Unavailable(); }
void CTerminalLink::ResetHeads() {}
void CTerminalLink::Send() { Unavailable(); }
void CTerminalLink::Receive() { Unavailable(); }
bool CTerminalLink::IsFinish() { return true; }

void CTerminalLink::HeadAdd(const std::string&) { Unavailable(); }
int32_t CTerminalLink::HeadCount() { return 0; }
std::string CTerminalLink::HeadGet(int32_t) { return ""; }
void CTerminalLink::HeadRemoveAll() {}
void CTerminalLink::DataAdd(const std::string&) { Unavailable(); }
int32_t CTerminalLink::DataCount() { return 0; }
std::string CTerminalLink::DataGet(int32_t) { return ""; }
void CTerminalLink::DataHeadSet(const std::string&, const std::string&) { Unavailable(); }
void CTerminalLink::DataRemoveAll() {}
void CTerminalLink::IndexFieldSet(const std::string& from, const std::string& to) {
    ranges_.AddRangeText(from, to);
    Unavailable();
}
void CTerminalLink::IndexFieldRemoveAll() { ranges_.Reset(); }
std::string CTerminalLink::GetIndex() { return ""; }
int32_t CTerminalLink::ErrorCode() { return 0; }
std::string CTerminalLink::ErrorText(int32_t) { return ""; }
void CTerminalLink::DeleteLogs() {}

}  // namespace ecr
