/*
 * Wraps the session library's calls in a common pattern: Begin checks flags and state, the library
 * runs, and Finish folds its results into state_. Sessions nest: Open, Login, then one job or one
 * table at a time, closed again in reverse by CloseJob or CloseTable, Logout and Close. An abort
 * or a time-out is held in state_ and blocks later calls until it is cleared, while the closing
 * methods skip the abort check so that cleanup can still run after an abort.
 */
#include "ecr/session/link_session.h"

#include <cstring>

#include "links/quintrel/quintrel.h"
#include "platform/messages.h"

namespace ecr {

namespace {

constexpr int32_t kStatusOk = 0;
constexpr int32_t kStatusNoAnswer = 1;
constexpr int32_t kStatusNotOpen = 2;
constexpr int32_t kStatusNoSession = 3;
constexpr int32_t kStatusPortFailed = 4;
constexpr int32_t kHighestHardwareCode = 4095;

constexpr size_t kTextField = 20;
constexpr const char* kDefaultName = "ECR0";

// Poll progress: queued and running go on, ready ends the wait.
constexpr uint32_t kProgressQueued = 1;
constexpr uint32_t kProgressRunning = 2;
constexpr uint32_t kProgressReady = 3;
constexpr platform::Millis kPumpBudget = 500;

// Range conditions on the PLU table: field 0 at least / at most the number, and the sold
// amount (field 29) not zero.
constexpr uint16_t kFieldPluNumber = 0;
constexpr uint16_t kFieldSold = 29;
constexpr uint16_t kOpAtMost = 1;
constexpr uint16_t kOpAtLeast = 2;
constexpr uint16_t kOpNotEqual = 3;

// Builds a fixed 20-byte field: shorter text is padded with zeros, longer text is cut.
std::array<char, kTextField> Field(const char* text) {
    std::array<char, kTextField> f{};
    std::memcpy(f.data(), text, std::min(std::strlen(text), kTextField));
    return f;
}

}  // namespace

const char* CLinkSession::ProtocolText(int selector) {
    switch (selector) {
        case kProtocolPlain: return "TZ4180K 4.00 00";
        case kProtocolFiscal: return "TZ4180K 5.00 00";
        default: return "";
    }
}

// Besides answering, this turns an abort noted in abortSeen_ back into the aborted state, which
// the result of an abortable call may have overwritten.
bool CLinkSession::IsAborted() {
    if (abortSeen_) state_ = kLinkAborted;
    return state_ == kLinkAborted || abortSeen_;
}

void CLinkSession::Abort() {
    state_ = kLinkAborted;
    abortSeen_ = false;
}

// Close comes first because it logs out and can write a new state; the clean state has to be set
// after it.
void CLinkSession::Reset() {
    Close();
    state_ = 0;
    abortSeen_ = false;
}

void CLinkSession::MapReplyStatus(int reason) {
    // An abort outranks a refused reply and stays in the state.
    if (state_ == kLinkAborted) return;
    state_ = reason == 0 ? 0 : reason == 1 ? kErrPortNotOpen : kLinkReplyRefused;
}

bool CLinkSession::Flags(Need need) const {
    switch (need) {
        case Need::Nothing: return true;
        case Need::Opened: return opened_;
        case Need::LoggedIn: return loggedIn_;
        // Requiring neither a job nor a table keeps the two from being open together.
        case Need::Free: return loggedIn_ && !jobOpen_ && !tableOpen_;
        case Need::Job: return jobOpen_;
        case Need::Table: return tableOpen_;
    }
    return false;
}

// A call refused for its flags leaves state_ as it was, so false can come with a state of 0.
// Refusing calls in the timed-out state is what makes that state sticky.
bool CLinkSession::Begin(Need need, bool checkAbort) {
    if (checkAbort && IsAborted()) return false;
    if (!Flags(need)) return false;
    return state_ != kLinkTimedOut;
}

// Turns a library status and device code into state_; true means the state became 0. If an abort
// is already in the state, a call that is not abortable fails and keeps it. An abortable call
// notes it in abortSeen_ and records its own result, and the next IsAborted brings the abort back.
bool CLinkSession::MapLinkStatus(int32_t status, int32_t deviceCode, bool abortable) {
    if (state_ == kLinkAborted) {
        if (!abortable) return false;
        abortSeen_ = true;
    }
    if (status == kStatusOk) {
        // Codes 1 to 4095 are moved up by kLinkHardwareBase, so code 12 becomes the base plus 12;
        // 0 means success and other codes are stored unchanged.
        state_ = deviceCode >= 1 && deviceCode <= kHighestHardwareCode ? kLinkHardwareBase + deviceCode : deviceCode;
    } else {
        switch (status) {
            case kStatusNoAnswer: state_ = kLinkTimedOut; break;
            case kStatusNotOpen: state_ = kErrPortNotOpen; break;
            case kStatusNoSession: state_ = kLinkNotConnected; break;
            case kStatusPortFailed: state_ = kLinkPortFailed; break;
            default: state_ = kLinkStatusBase + status; break;
        }
    }
    return state_ == 0;
}

bool CLinkSession::Finish(int32_t status, int32_t deviceCode, bool abortable, const int32_t* reply) {
    if (!MapLinkStatus(status, deviceCode, abortable)) return false;
    // The reply word counts once status and device code are good; callers without one to check
    // pass nullptr.
    if (reply && *reply != kReplyOk) {
        MapReplyStatus(2);
        return false;
    }
    return true;
}

bool CLinkSession::Open(uint8_t port, uint16_t baud) {
    // No abort check here: opening is allowed after an abort, and success clears both the state
    // and abortSeen_.
    if (opened_ || !Begin(Need::Nothing, false)) return false;
    const int32_t status = QuintrelOpen(port, baud);
    if (!Finish(status, 0, true, nullptr)) return false;
    abortSeen_ = false;
    opened_ = true;
    return true;
}

bool CLinkSession::Close() {
    // The result of Logout is ignored because the port has to be released either way.
    if (loggedIn_) Logout();
    if (!opened_) return true;
    // The port is always let go; a time-out stays in the state until Reset.
    const int32_t status = QuintrelClose();
    opened_ = false;
    // Logout returns early after a time-out with its flags still set, so they are cleared here
    // too.
    loggedIn_ = jobOpen_ = tableOpen_ = false;
    if (state_ == kLinkTimedOut) return false;
    return MapLinkStatus(status, 0, false);
}

bool CLinkSession::Login(int selector, uint32_t address, const std::string& name) {
    if (IsAborted()) return false;
    if (!opened_) {
        MapReplyStatus(1);
        return false;
    }
    const char* protocol = ProtocolText(selector);
    // An unknown selector ends here, before the library is called, and leaves the state unchanged.
    if (!*protocol) return false;
    const auto protocolField = Field(protocol);
    // The name fills its field; a name of 20 characters or more has no terminator.
    const auto nameField = Field(name.empty() ? kDefaultName : name.c_str());
    if (state_ == kLinkTimedOut) return false;
    // Cleared before the call, so a failed new log-in does not leave the old one looking valid.
    loggedIn_ = false;
    // Stored even if the log-in fails: Logout uses it when LoginRetry ends a leftover session, and
    // later calls pass it on.
    address_ = address;
    int32_t code = 0;
    const int32_t status = QuintrelLogin(address_, protocolField.data(), nameField.data(), &code);
    if (!Finish(status, code, false, nullptr)) return false;
    loggedIn_ = true;
    return true;
}

bool CLinkSession::LoginRetry(int selector, uint32_t address, const std::string& name) {
    if (IsAborted()) return false;
    Login(selector, address, name);
    if (state_ == kDeviceAlreadyConnected) {
        // The register still holds an earlier session of ours: end it and log in anew, once.
        Logout();
        Login(selector, address, name);
    }
    return state_ == 0;
}

// loggedIn_ is not required, which lets LoginRetry end a session that this object did not log in
// to.
bool CLinkSession::Logout() {
    if (jobOpen_) CloseJob();
    if (tableOpen_) CloseTable();
    // Checked after the job and table are closed, since either close may itself have timed out.
    if (state_ == kLinkTimedOut) return false;
    int32_t code = 0;
    const int32_t status = QuintrelLogout(address_, &code);
    loggedIn_ = jobOpen_ = tableOpen_ = false;
    return Finish(status, code, false, nullptr);
}

bool CLinkSession::OpenJob(uint16_t job) {
    if (!Begin(Need::Free, true)) return false;
    // The opening call gets reply_ itself; later calls work on a copy, so what one of them writes
    // there does not carry over to the next.
    reply_ = kReplyOk;
    int32_t code = 0;
    const int32_t status = QuintrelOpenJob(address_, job, &reply_, &code);
    // The reply word of an opening call is not checked, just its status and device code.
    if (!Finish(status, code, false, nullptr)) return false;
    jobOpen_ = true;
    return true;
}

bool CLinkSession::CloseJob() {
    if (!Begin(Need::Job, false)) return false;
    int32_t reply = reply_, code = 0;
    const int32_t status = QuintrelCloseJob(address_, &reply, &code);
    // The job counts as closed even when the call failed; otherwise Need::Free would block further
    // opens.
    jobOpen_ = false;
    return Finish(status, code, false, &reply);
}

bool CLinkSession::OpenTable(uint16_t table) {
    if (!Begin(Need::Free, true)) return false;
    reply_ = kReplyOk;
    // The call takes these two buffers, but their contents are not used.
    char text20[20] = {}, text10[10] = {};
    int32_t code = 0;
    const int32_t status = QuintrelOpenTable(address_, table, text20, text10, &reply_, &code);
    if (!Finish(status, code, false, nullptr)) return false;
    tableOpen_ = true;
    return true;
}

bool CLinkSession::CloseTable() {
    if (!Begin(Need::Table, false)) return false;
    int32_t reply = reply_, code = 0;
    const int32_t status = QuintrelCloseTable(address_, &reply, &code);
    tableOpen_ = false;
    return Finish(status, code, false, &reply);
}

bool CLinkSession::ClearTable() {
    // Without an abort check the table can still be cleared after an abort; it stays open
    // afterwards.
    if (!Begin(Need::Table, false)) return false;
    int32_t reply = reply_, code = 0;
    const int32_t status = QuintrelClearTable(address_, &reply, &code);
    return Finish(status, code, false, &reply);
}

// Both ends are included. For 100 to 200 with soldOnly the conditions are field 0 at least 100,
// field 0 at most 200 and field 29 not equal to 0.
bool CLinkSession::RequestRange(uint32_t first, uint32_t last, bool soldOnly) {
    if (!Begin(Need::Table, true)) return false;
    TlvMessage conditions{};
    uint16_t pos = 0;
    TlvPutRaw16(conditions, pos, kFieldPluNumber);
    TlvPutRaw16(conditions, pos, kOpAtLeast);
    TlvPutLong(conditions, pos, first);
    TlvPutRaw16(conditions, pos, kFieldPluNumber);
    TlvPutRaw16(conditions, pos, kOpAtMost);
    TlvPutLong(conditions, pos, last);
    if (soldOnly) {
        TlvPutRaw16(conditions, pos, kFieldSold);
        TlvPutRaw16(conditions, pos, kOpNotEqual);
        TlvPutValue(conditions, pos, "0", kTlvQuantity, '.');
    }
    int32_t reply = reply_, code = 0;
    // The number passed has to match the conditions written above: two for the range, a third for
    // soldOnly.
    const int32_t status =
        QuintrelRequestRange(address_, &reply, static_cast<uint8_t>(soldOnly ? 3 : 2), conditions.data(), &code);
    return Finish(status, code, false, &reply);
}

bool CLinkSession::StartTransfer(int32_t& count, TransferBlock& block) {
    if (!Begin(Need::Table, true)) return false;
    int32_t reply = reply_, code = 0;
    const int32_t status = QuintrelStartTransfer(address_, &reply, &count, block.data(), &code);
    return Finish(status, code, false, &reply);
}

bool CLinkSession::SetWriteFields(uint16_t count, const uint16_t* fields) {
    // Need::Nothing leaves log-in and table unchecked here; an abort or a time-out still stops the
    // call.
    if (!Begin(Need::Nothing, true)) return false;
    int32_t reply = reply_, code = 0;
    const int32_t status = QuintrelSetWriteFields(address_, &reply, count, fields, &code);
    return Finish(status, code, false, &reply);
}

bool CLinkSession::SetReadFields(uint16_t count, const uint16_t* fields) {
    if (!Begin(Need::Nothing, true)) return false;
    int32_t reply = reply_, code = 0;
    const int32_t status = QuintrelSetReadFields(address_, &reply, count, fields, &code);
    return Finish(status, code, false, &reply);
}

bool CLinkSession::ReadFirst(int32_t& count, TransferBlock& block, TlvMessage& payload) {
    if (!Begin(Need::Table, true)) return false;
    int32_t reply = reply_, code = 0;
    const int32_t status = QuintrelReadFirst(address_, &reply, &count, block.data(), payload.data(), &code);
    return Finish(status, code, false, &reply);
}

bool CLinkSession::ReadNext(int32_t& count, TransferBlock& block, TlvMessage& payload) {
    if (!Begin(Need::Table, true)) return false;
    int32_t reply = reply_, code = 0;
    const int32_t status = QuintrelReadNext(address_, &reply, &count, block.data(), payload.data(), &code);
    return Finish(status, code, false, &reply);
}

bool CLinkSession::DeleteRecord(const TlvMessage& key) {
    if (!Begin(Need::Table, true)) return false;
    int32_t reply = reply_, code = 0;
    const int32_t status = QuintrelDeleteRecord(address_, &reply, key.data(), &code);
    return Finish(status, code, false, &reply);
}

bool CLinkSession::PutRecord(const TlvMessage& message) {
    if (!Begin(Need::Table, true)) return false;
    int32_t reply = reply_, code = 0;
    const int32_t status = QuintrelPutRecord(address_, &reply, message.data(), &code);
    // Abortable, unlike DeleteRecord: if an abort is in the state when the call returns, the
    // record's real result is kept and the abort takes effect at the next checked call.
    return Finish(status, code, true, &reply);
}

// Runs in three stages: send, poll until ready, fetch. Begin is repeated before each library call
// because an abort can arrive while messages are pumped. The number of polls has no limit; the
// wait ends on ready, an unknown progress, a failed call or an abort.
bool CLinkSession::Request(uint16_t requestCode, const TlvMessage& request, int32_t& answerCount, TlvMessage& answer) {
    if (!Begin(Need::Nothing, true)) return false;
    int32_t reply = reply_, code = 0;
    int32_t status = QuintrelRequest(address_, &reply, requestCode, request.data(), &code);
    if (!Finish(status, code, true, &reply)) return false;

    // Starts as none of the known progress values, so a poll that leaves it unset ends in failure
    // instead of looping.
    uint32_t progress = ~0u;
    for (;;) {
        platform::PumpMessages(kPumpBudget);
        if (!Begin(Need::Nothing, true)) return false;
        // Each call starts from a fresh copy, so the previous stage's reply cannot be mistaken for
        // its own.
        reply = reply_;
        code = 0;
        status = QuintrelPoll(address_, &reply, &progress, &code);
        if (!Finish(status, code, true, &reply)) return false;
        platform::PumpMessages(kPumpBudget);
        if (progress == kProgressQueued || progress == kProgressRunning) continue;
        if (progress == kProgressReady) break;
        return false;   // a progress the library does not have: fail, the state unchanged
    }

    // Catches an abort that came in during the last pump, before the answer is fetched.
    if (!Begin(Need::Nothing, true)) return false;
    reply = reply_;
    code = 0;
    status = QuintrelFetch(address_, &reply, &answerCount, answer.data(), &code);
    return Finish(status, code, true, &reply);
}

bool CLinkSession::ReadObject(uint16_t id, TlvMessage& payload) {
    if (!Begin(Need::Nothing, true)) return false;
    int32_t code = 0;
    const int32_t status = QuintrelReadObject(address_, id, payload.data(), &code);
    // Object calls have no reply word, so status and device code alone decide.
    return Finish(status, code, false, nullptr);
}

bool CLinkSession::WriteObject(uint16_t id, const TlvMessage& payload) {
    if (!Begin(Need::Nothing, true)) return false;
    int32_t code = 0;
    const int32_t status = QuintrelWriteObject(address_, id, payload.data(), &code);
    return Finish(status, code, true, nullptr);
}

}  // namespace ecr
