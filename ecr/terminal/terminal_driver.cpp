/*
 * Adapts the library's family driver interface to the terminal exchange, passing most calls
 * straight on. An action starts with BeginAction, which sets the job-only switch, the job and the
 * heads; values and ranges follow, and Send or StartReceive runs the transfer. The switch lives in
 * the terminal link's configuration, where Send reads it back to choose the direction.
 */
#include "ecr/terminal/terminal_driver.h"

#include <algorithm>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"

namespace ecr {

namespace {
constexpr char kJobOnly[] = "JOB_ONLY";
}  // namespace

// The exchange works on the library's shared record, receipt line store and error state,
// all built before the family drivers.
CTerminalDriver::CTerminalDriver(const FrameObjects& frame)
    : record_(frame.record), port_(MakePosTerminalPort()),
      exchange_(*port_, frame.record, frame.receiptLines, frame.config, frame.error) {}

CTerminalDriver::~CTerminalDriver() = default;

int CTerminalDriver::ConfigSet(const std::string& name, const std::string& value) {
    return exchange_.ConfigSet(name, value);
}
std::string CTerminalDriver::ConfigGet(const std::string& name) { return exchange_.ConfigGet(name); }

void CTerminalDriver::CloseLink() { exchange_.Close(); }
void CTerminalDriver::Abort() { exchange_.Break(); }
void CTerminalDriver::Clear() { exchange_.Clear(); }

bool CTerminalDriver::BeginAction(int32_t tableId, int32_t type) {
    // The clearing tables are a job alone: the terminal gets ENQ, JOB and EOT.
    const bool jobOnly = tableId == kTablePluClr || tableId == kTableDailyClr || tableId == kTableMonthlyClr;
    // Written for ordinary tables as well, since a "1" left by an earlier clearing job would turn
    // their Send into a receive.
    exchange_.ConfigSet(kJobOnly, jobOnly ? "1" : "0");
    // A table without a job is only logged and the previous job stays in force, yet this method
    // still returns true.
    exchange_.SetJob(tableId, type);
    exchange_.ResetHeads();
    return true;
}

void CTerminalDriver::Send() {
    if (exchange_.ConfigGet(kJobOnly) == "1") exchange_.Receive();
    else exchange_.Send();
}

// Sends without looking at JOB_ONLY, unlike Send.
void CTerminalDriver::Update() { exchange_.Send(); }

bool CTerminalDriver::KeepsDataOnReceive(int32_t tableId) const {
    return tableId == kTableJournal || tableId == kTableReceipt;
}

void CTerminalDriver::StartReceive() { exchange_.Receive(); }
bool CTerminalDriver::IsFinished() { return exchange_.IsFinish(); }

void CTerminalDriver::HeadAdd(const std::string& heads) { exchange_.HeadAdd(heads); }
int32_t CTerminalDriver::HeadCount() { return exchange_.HeadCount(); }
std::optional<std::string> CTerminalDriver::HeadGet(int32_t index) { return exchange_.HeadGet(index); }
void CTerminalDriver::HeadRemoveAll() { exchange_.HeadRemoveAll(); }
void CTerminalDriver::DataAdd(const std::string& value) { exchange_.DataAdd(value); }
// For journals and receipts the exchange reports at most 1 value, so the head count can win: one
// line with three heads gives 3.
int32_t CTerminalDriver::DataCount() { return std::max(exchange_.DataCount(), record_.GetHeadCount()); }
// The exchange returns a plain string, so the optional always holds a value; for journals and
// receipts an index other than 0 gives "".
std::optional<std::string> CTerminalDriver::DataGet(int32_t index) { return exchange_.DataGet(index); }
void CTerminalDriver::DataHeadSet(const std::string& head, const std::string& value) {
    // Changes the record and marks it changed; the link's payload is rebuilt from the record at
    // the next send.
    exchange_.DataHeadSet(head, value);
}
void CTerminalDriver::DataRemoveAll() { exchange_.DataRemoveAll(); }

void CTerminalDriver::IndexFieldSet(const std::string& from, const std::string& to) {
    // Both calls are needed: a send uses the range given to the link directly, while a receive
    // first clears the link's ranges and refills them from this list if it holds any.
    exchange_.Ranges().AddRangeText(from, to);
    exchange_.IndexFieldSet(from, to);
}
void CTerminalDriver::IndexFieldRemoveAll() { exchange_.IndexFieldRemoveAll(); }

std::optional<std::string> CTerminalDriver::GetIndex() { return exchange_.GetIndex(); }
int32_t CTerminalDriver::ErrorCode() { return exchange_.ErrorCode(); }
std::string CTerminalDriver::ErrorText(int32_t code) { return exchange_.ErrorText(code); }
void CTerminalDriver::DeleteLogs() { exchange_.DeleteLog(); }
int32_t CTerminalDriver::RegisterModemDial(const std::string& phone) { return exchange_.ModemDial(phone); }
int CTerminalDriver::RegisterModemHangUp() { return exchange_.ModemHangUp(); }
bool CTerminalDriver::RegisterModemConnected() const { return exchange_.ModemConnected(); }

}  // namespace ecr
