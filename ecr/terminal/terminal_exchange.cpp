#include "ecr/terminal/terminal_exchange.h"

#include <algorithm>

#include "ecr/terminal/terminal_frame_tables.h"
#include "ecr/terminal/terminal_port.h"
#include "ecr/terminal/terminal_receipts.h"
#include "ecr/terminal/terminal_tables.h"
#include "ecr/terminal/terminal_transforms.h"
#include "ecr/terminal/terminal_values.h"
#include "ecr/frame/config.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/catalogue.h"
#include "ecr/frame/default_heads.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/family_driver.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "ecr/frame/table_ids.h"
#include "ecr/frame/type_tables.h"

namespace ecr {
namespace {

constexpr int kOnlineType = 2;
constexpr int kOnlineSubmode = 0;
constexpr char kLineHead[] = "Line";
constexpr char kPhoneNumberKey[] = "PHONE_NUMBER";
constexpr char kJobOnlyKey[] = "JOB_ONLY";
constexpr int32_t kLogoJob = 43;
// The terminal link's "No respond, timeout".
constexpr int32_t kTerminalNoAnswer = 6;

// Unknown heads may join the record while received values are set by name; the record is
// shared with the other families, so the switch is put back afterwards.
class AutoAddScope {
public:
    explicit AutoAddScope(CEcrRecord& record) : record_(record), before_(record.AutoAdd()) { record.SetAutoAdd(true); }
    ~AutoAddScope() { record_.SetAutoAdd(before_); }
    AutoAddScope(const AutoAddScope&) = delete;
    AutoAddScope& operator=(const AutoAddScope&) = delete;

private:
    CEcrRecord& record_;
    bool before_;
};

// Journal and receipt lines never become the record's key text: the key goes into the day
// log's error lines, and a receipt line may carry a card number.
class KeepKeyText {
public:
    explicit KeepKeyText(CEcrRecord& record) : record_(record), key_(record.KeyText()) {}
    ~KeepKeyText() { record_.SetKeyText(key_); }
    KeepKeyText(const KeepKeyText&) = delete;
    KeepKeyText& operator=(const KeepKeyText&) = delete;

private:
    CEcrRecord& record_;
    std::string key_;
};

}  // namespace

CTerminalExchange::CTerminalExchange(ITerminalPort& port, CEcrRecord& record, CReceiptLines& lines,
                                     const CEcrConfig& config, CEcrError& error)
    : port_(port), record_(record), lines_(lines), config_(config), error_(error), ranges_(config) {}

// ---- configuration and job ----

int CTerminalExchange::ConfigSet(const std::string& name, const std::string& value) {
    const std::string key = UpperCp1250(name);
    if (IsKeptBackKey(key)) return kTerminalNotAccepted;
    port_.ConfigSet(TerminalKeyFor(key), value);
    // A number its setting cannot hold is refused with the terminal link's error 34002.
    if (port_.ErrorCode() == kTerminalOutOfRange) return kTerminalOutOfRange;
    // The terminal link keeps a value of its settings file over one set by call, so the key
    // is read back: equal is accepted, another value is a refusal, nothing is an unknown key.
    const std::string back = ConfigGet(key);
    if (EqualsNoCase(back, value)) return kTerminalAccepted;
    return back.empty() ? kTerminalNotAccepted : kTerminalReadBackDiffers;
}

std::string CTerminalExchange::ConfigGet(const std::string& name) {
    const std::string key = UpperCp1250(name);
    if (IsKeptBackKey(key)) return "";
    return port_.ConfigGet(TerminalKeyFor(key));
}

void CTerminalExchange::SetJob(int32_t tableId, int32_t type) {
    const auto job = TerminalJobFor(tableId);
    if (!job) {
        error_.AppendLogLine(std::to_string(tableId) + " unattainable job fo POS 1.xx", "");
        return;
    }
    port_.SetJob(*job, type == kOnlineType ? kOnlineSubmode : type);
}

void CTerminalExchange::ResetHeads() {
    HeadRemoveAll();
    if (const char* list = DefaultHeadList(config_.TableId(), kTerminalCatalogueHeads)) HeadAdd(list);
}

// ---- heads ----

void CTerminalExchange::HeadRemoveAll() {
    port_.HeadRemoveAll();
    record_.RemoveAllHeads();
}

void CTerminalExchange::HeadAdd(const std::string& heads) {
    // The record splits the text by its rules; the terminal link gets exactly the names the
    // record took, in the same order.
    const int before = record_.GetHeadCount();
    record_.AddHeads(heads);
    for (int i = before; i < record_.GetHeadCount(); ++i) port_.HeadAdd(record_.GetHead(i));
}

std::string CTerminalExchange::HeadGet(int32_t index) const { return record_.GetHead(index); }

int32_t CTerminalExchange::HeadCount() { return port_.HeadCount(); }

// ---- values ----

void CTerminalExchange::PutValue(const std::string& value) { PutTerminalValue(port_, value, config_.Decimal()); }

bool CTerminalExchange::GetValue(std::string& value, std::string& name) {
    if (!port_.GetData(value, name)) return false;
    value = FromTerminalNumber(std::move(value), config_.Decimal());
    return true;
}

void CTerminalExchange::DataRemoveAll() {
    changed_ = false;
    record_.RemoveAllData();
    port_.DataRemoveAll();
}

void CTerminalExchange::DataAdd(const std::string& value) {
    const int before = record_.GetValueCount();
    if (record_.AddValue(value, false)) {
        PutValue(value);
    } else if (record_.GetValueCount() > before) {
        PutValue(record_.GetValue(record_.GetValueCount() - 1));  // as the record cut it
    }
}

void CTerminalExchange::DataHeadSet(const std::string& name, const std::string& value) {
    changed_ = true;
    record_.SetValue(name, value);
}

bool CTerminalExchange::ServesOneLineAtATime() const {
    return config_.TableId() == kTableJournal || config_.TableId() == kTableReceipt;
}

std::string CTerminalExchange::DataGet(int32_t index) const {
    if (ServesOneLineAtATime() && index != 0) return "";
    return record_.GetValue(index);
}

int32_t CTerminalExchange::DataCount() const {
    const int32_t count = record_.GetValueCount();
    return ServesOneLineAtATime() ? std::min(count, 1) : count;
}

// ---- index ranges ----

void CTerminalExchange::IndexFieldSet(const std::string& from, const std::string& to) {
    port_.IndexFieldSet(from, to.empty() ? from : to);
}

void CTerminalExchange::IndexFieldRemoveAll() {
    port_.IndexFieldRemoveAll();
    ranges_.Reset();
}

void CTerminalExchange::HandOverRanges() {
    if (ranges_.GetCount() == 0) return;
    port_.IndexFieldRemoveAll();
    while (ranges_.GetCount() > 0) {
        IndexFieldSet(std::to_string(ranges_.GetFirstStart()), std::to_string(ranges_.GetFirstEnd()));
        ranges_.PopRange();
    }
}

// ---- transfers ----

void CTerminalExchange::Send() {
    PrepareTableSend(config_.TableId(), record_, port_, config_.Decimal(), changed_);
    if (changed_) {
        changed_ = false;
        port_.DataRemoveAll();
        for (const auto& value : record_.Values()) PutValue(value);
    }
    const int result = port_.Send();
    if (result != 0) {
        // The terminal link's own error stands for the failed send, so ECR_Send fails with
        // the terminal's code and text instead of reporting success.
        const int code = port_.ErrorCode();
        error_.SetError(code != 0 ? code : result);
    } else if (SendsARecord() && port_.IsFinish()) {
        // The terminal asked the link to wait more often than the link reads such answers
        // (WACK): the exchange is over without an error, but the terminal never confirmed the
        // record, which it may still store. That is no answer, not a success.
        error_.SetError(kTerminalNoAnswer);
    }
}

bool CTerminalExchange::SendsARecord() {
    // A logo transfer and a job alone end their exchange when they are done.
    return TerminalJobFor(config_.TableId()) != kLogoJob && port_.ConfigGet(kJobOnlyKey) != "1";
}

void CTerminalExchange::Receive() {
    HandOverRanges();
    const int32_t table = config_.TableId();
    if (table == kTableJournal) return ReadJournalLine();
    if (table == kTableReceipt) return ReadReceiptLine();
    PrepareTableReceive(table, record_, port_, changed_);
    error_.SetError(port_.Receive());
    AutoAddScope autoAdd(record_);
    record_.RemoveAllData();
    std::string value, name;
    while (GetValue(value, name)) record_.SetValue(name, value);
    FinishTableReceive(table, record_);
}

bool CTerminalExchange::IsFinish() { return port_.IsFinish(); }

void CTerminalExchange::ReadJournalLine() {
    if (record_.GetValueCount() > 0) {
        record_.RemoveValues(0, 1);
        if (record_.GetValueCount() > 0) return;
    }
    AutoAddScope autoAdd(record_);
    error_.SetError(port_.Receive());
    KeepKeyText key(record_);
    std::string value, name;
    bool first = true;
    int skip = 0;
    while (GetValue(value, name)) {
        // A signed journal packet starts with its identification: the head line and the
        // line after it are the terminal's, not the host's.
        if (first) {
            first = false;
            if (IsJournalHeadLine(value, config_.Fiscal())) {
                skip = 1;
                continue;
            }
        }
        if (skip > 0) {
            --skip;
            continue;
        }
        record_.AddValue(value, true);
    }
}

void CTerminalExchange::ReadReceiptLine() {
    if (record_.FindHead(kLineHead) < 0) {
        lines_.LoadFieldDefs(record_);
        record_.AddHeads(kLineHead);
        port_.HeadRemoveAll();
    }
    AutoAddScope autoAdd(record_);
    if (record_.GetValueCount() > 0) {
        record_.RemoveValues(0, 1);
        if (record_.GetValueCount() > 0) return;
    }
    DecodeReceipt();
    // Every line goes to the record, however many: the host takes them one per receive.
    KeepKeyText key(record_);
    while (!lines_.IsEmpty()) record_.AddValue(lines_.TakeLine(), true);
}

bool CTerminalExchange::TakeReceiptRecords() {
    const ReceiptContext context{config_.Fiscal(), config_.TypeIndex()};
    std::string value, name;
    while (GetValue(value, name)) {
        if (value.empty()) continue;
        if (AddReceiptRecord(lines_, value, context)) {
            receiptPending_ = true;
            return true;
        }
    }
    receiptPending_ = false;
    return false;
}

void CTerminalExchange::DecodeReceipt() {
    lines_.Clear();
    // Values left behind the record that closed the previous receipt come first: a packet
    // may hold more than one receipt, and none of them is dropped.
    bool finished = receiptPending_ && TakeReceiptRecords();
    while (!finished) {
        error_.SetError(port_.Receive());
        finished = TakeReceiptRecords();
        if (!finished && port_.IsFinish()) break;
    }
}

// ---- the terminal link's own steps ----

std::string CTerminalExchange::GetIndex() { return port_.GetIndex(); }
void CTerminalExchange::Close() { port_.Close(); }
void CTerminalExchange::Break() { port_.Break(); }

void CTerminalExchange::Clear() {
    changed_ = false;
    receiptPending_ = false;
    port_.Clear();
}

int32_t CTerminalExchange::ErrorCode() { return port_.ErrorCode(); }
std::string CTerminalExchange::ErrorText(int32_t code) { return port_.ErrorText(code); }
void CTerminalExchange::DeleteLog() { (void)port_.DeleteLog(); }

int32_t CTerminalExchange::ModemDial(const std::string& phone) {
    // PHONE_NUMBER is not kept back, so the number the host dials is the one the terminal link
    // uses (unless its settings file holds one of its own, which wins there as for every key).
    ConfigSet(kPhoneNumberKey, phone);
    const int result = port_.ModemCall();
    return result == 0 && ModemConnected() ? kErrNone : kErrModem;
}

int CTerminalExchange::ModemHangUp() { return port_.ModemHangUp() == 0 ? 0 : kRegisterModemRefused; }

// The terminal link answers its modem status with 0 while a call is up.
bool CTerminalExchange::ModemConnected() const { return port_.ModemStatus() == 0; }

}  // namespace ecr
