/*
 * Hands the frame's calls on to one exchange object, which reaches the terminal through a port
 * built here. An action starts with BeginAction, which sets the mode, the job and the heads; Send
 * then reads the mode back to choose how the transfer runs, so BeginAction has to come first.
 * Record, receipt lines and error state are the library's shared objects, so what an action leaves
 * there is visible outside this link.
 */
#include "ecr/terminal/terminal_link.h"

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
CTerminalLink::CTerminalLink(const CEcrConfig& config)
    : port_(MakePosTerminalPort()), exchange_(*port_, theRecord, theReceiptLines, config, theError) {}

// exchange_ is constructed from *port_, so port_ has to be declared ahead of it; members are
// destroyed in reverse order, which ends the exchange while its port still exists.
CTerminalLink::~CTerminalLink() = default;

int CTerminalLink::ConfigSet(const std::string& name, const std::string& value) {
    return exchange_.ConfigSet(name, value);
}
std::string CTerminalLink::ConfigGet(const std::string& name) { return exchange_.ConfigGet(name); }

void CTerminalLink::CloseLink() { exchange_.Close(); }
void CTerminalLink::Abort() { exchange_.Break(); }
void CTerminalLink::Clear() { exchange_.Clear(); }

bool CTerminalLink::BeginAction(int32_t tableId, int32_t type) {
    // The clearing tables are a job alone: the terminal gets ENQ, JOB and EOT.
    const bool jobOnly = tableId == kTablePluClr || tableId == kTableDailyClr || tableId == kTableMonthlyClr;
    // Other tables write "0" explicitly, because Send reads the stored value back: a "1" left from
    // a clearing would put the next table on the job-only path.
    exchange_.ConfigSet(kJobOnly, jobOnly ? "1" : "0");
    exchange_.SetJob(tableId, type);
    exchange_.ResetHeads();
    return true;
}

void CTerminalLink::Send() {
    if (exchange_.ConfigGet(kJobOnly) == "1") exchange_.Receive();
    else exchange_.Send();
}

// Goes straight to the exchange's Send without looking at JOB_ONLY, unlike Send above.
void CTerminalLink::Update() { exchange_.Send(); }

bool CTerminalLink::KeepsDataOnReceive(int32_t tableId) const {
    return tableId == kTableJournal || tableId == kTableReceipt;
}

void CTerminalLink::StartReceive() { exchange_.Receive(); }
bool CTerminalLink::IsFinished() { return exchange_.IsFinish(); }

void CTerminalLink::HeadAdd(const std::string& heads) { exchange_.HeadAdd(heads); }
int32_t CTerminalLink::HeadCount() { return exchange_.HeadCount(); }
std::optional<std::string> CTerminalLink::HeadGet(int32_t index) { return exchange_.HeadGet(index); }
void CTerminalLink::HeadRemoveAll() { exchange_.HeadRemoveAll(); }
void CTerminalLink::DataAdd(const std::string& value) { exchange_.DataAdd(value); }
// The larger of the exchange's count and the shared record's head count: 3 values under 5 heads
// give 5. An index below the count may therefore have no value, which DataGet can tell by an empty
// optional.
int32_t CTerminalLink::DataCount() { return std::max(exchange_.DataCount(), theRecord.GetHeadCount()); }
std::optional<std::string> CTerminalLink::DataGet(int32_t index) { return exchange_.DataGet(index); }
void CTerminalLink::DataHeadSet(const std::string& head, const std::string& value) {
    exchange_.DataHeadSet(head, value);
}
void CTerminalLink::DataRemoveAll() { exchange_.DataRemoveAll(); }

void CTerminalLink::IndexFieldSet(const std::string& from, const std::string& to) {
    exchange_.Ranges().AddRangeText(from, to);
    exchange_.IndexFieldSet(from, to);
}
void CTerminalLink::IndexFieldRemoveAll() { exchange_.IndexFieldRemoveAll(); }

std::optional<std::string> CTerminalLink::GetIndex() { return exchange_.GetIndex(); }
int32_t CTerminalLink::ErrorCode() { return exchange_.ErrorCode(); }
std::string CTerminalLink::ErrorText(int32_t code) { return exchange_.ErrorText(code); }
void CTerminalLink::DeleteLogs() { exchange_.DeleteLog(); }
int32_t CTerminalLink::RegisterModemDial(const std::string& phone) { return exchange_.ModemDial(phone); }
int CTerminalLink::RegisterModemHangUp() { return exchange_.ModemHangUp(); }
bool CTerminalLink::RegisterModemConnected() const { return exchange_.ModemConnected(); }

}  // namespace ecr
