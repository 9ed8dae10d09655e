/*
 * Forwards the frame's calls to one exchange object, which holds the job, heads, values and
 * settings, so this class adds no state beyond the port it owns. Calls return the exchange's
 * result unchanged and none checks arguments or order here. The record, receipt lines and error
 * state are the process-wide ones, so what the exchange writes there is seen by the other code
 * that uses them.
 */
#include "ecr/families/terminal_link.h"

#include "ecr/frame/globals.h"

namespace ecr {

// The exchange works on the library's shared record, receipt line store and error state,
// all built before this driver.
CTerminalLink::CTerminalLink(const CEcrConfig& config)
    : port_(MakePosTerminalPort()), exchange_(*port_, theRecord, theReceiptLines, config, theError) {}

// Members are destroyed in reverse order of declaration, so the exchange goes before the port it
// holds by reference. For the same reason port_ must stay declared ahead of exchange_, or the
// constructor would dereference a null pointer.
CTerminalLink::~CTerminalLink() = default;

int CTerminalLink::ConfigSet(const std::string& name, const std::string& value) {
    return exchange_.ConfigSet(name, value);
}
std::string CTerminalLink::ConfigGet(const std::string& name) { return exchange_.ConfigGet(name); }

void CTerminalLink::Close() { exchange_.Close(); }
void CTerminalLink::Break() { exchange_.Break(); }
void CTerminalLink::Clear() { exchange_.Clear(); }
void CTerminalLink::SetJob(int32_t tableId, int32_t type) { exchange_.SetJob(tableId, type); }
void CTerminalLink::ResetHeads() { exchange_.ResetHeads(); }
void CTerminalLink::Send() { exchange_.Send(); }
void CTerminalLink::Receive() { exchange_.Receive(); }
bool CTerminalLink::IsFinish() { return exchange_.IsFinish(); }

void CTerminalLink::HeadAdd(const std::string& heads) { exchange_.HeadAdd(heads); }
int32_t CTerminalLink::HeadCount() { return exchange_.HeadCount(); }
std::string CTerminalLink::HeadGet(int32_t index) { return exchange_.HeadGet(index); }
void CTerminalLink::HeadRemoveAll() { exchange_.HeadRemoveAll(); }
void CTerminalLink::DataAdd(const std::string& value) { exchange_.DataAdd(value); }
int32_t CTerminalLink::DataCount() { return exchange_.DataCount(); }
std::string CTerminalLink::DataGet(int32_t index) { return exchange_.DataGet(index); }
void CTerminalLink::DataHeadSet(const std::string& head, const std::string& value) {
    exchange_.DataHeadSet(head, value);
}
void CTerminalLink::DataRemoveAll() { exchange_.DataRemoveAll(); }

// The one setter with two destinations: the text pair is added to the range list first, then
// handed to the exchange. Dropping either call leaves the two holding different ranges.
void CTerminalLink::IndexFieldSet(const std::string& from, const std::string& to) {
    exchange_.Ranges().AddRangeText(from, to);
    exchange_.IndexFieldSet(from, to);
}
void CTerminalLink::IndexFieldRemoveAll() { exchange_.IndexFieldRemoveAll(); }

std::string CTerminalLink::GetIndex() { return exchange_.GetIndex(); }
int32_t CTerminalLink::ErrorCode() { return exchange_.ErrorCode(); }
std::string CTerminalLink::ErrorText(int32_t code) { return exchange_.ErrorText(code); }
void CTerminalLink::DeleteLogs() { exchange_.DeleteLog(); }
int CTerminalLink::ModemCall() { return exchange_.ModemCall(); }
int CTerminalLink::ModemHangUp() { return exchange_.ModemHangUp(); }
int CTerminalLink::ModemStatus() { return exchange_.ModemStatus(); }

}  // namespace ecr
