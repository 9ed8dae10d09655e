/*
 * Runs the host side of the link: it opens or dials a line, greets the register, and moves records
 * or a journal through one job at a time. Init has to succeed before a Start method is accepted;
 * that method sends only the opening request, and each Poll then takes the job a step further.
 * Poll calls Check, which reads frames and resends on damage or silence, HandleReply acts on the
 * matching answer, and SendNext sends the next chunk or the close. The sequence number, the
 * encoded request and the job's phase and index are shared by these steps. Greeting and detection
 * use the same sending and checking code, but block inside Exchange until there is an outcome.
 */
#include "links/varlek/host.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>

#include "platform/files.h"
#include "platform/messages.h"

namespace varlek {

namespace {

constexpr int kMaxTries = 4;                  // first sending plus three resendings
// Added to the answer timeout while a call is up, and only if the "modem+" option was set.
constexpr platform::Millis kModemSlack = 2000;
// Limits the whole wait for the modem's verdict, counted from when the command was written, not
// from the last character received.
constexpr platform::Millis kDialTimeout = 60000;
constexpr platform::Millis kGuardTime = 1000;  // silence around "+++" so the modem hears it
// Detection sends one request per port and rate, so this sets the pace of a search: four silent
// ports at two rates cost about 4 * 2 * 300 = 2400 ms.
constexpr platform::Millis kIdentTimeout = 300;
// The rates a first-family register may use: 57600 only for fiscal registers outside Czech
// (protocol variant 27).
constexpr int32_t kDetectRates[] = {9600, 38400};
constexpr int32_t kDetectRatesFiscal[] = {9600, 38400, 57600};
constexpr int32_t kVariantFiscal = 27;
constexpr size_t kMostDetectRates = 8;
constexpr int32_t kDefaultDetectPorts = 4;
constexpr int32_t kUnknownValueName = -1;     // VarlekQueryValue of a name it does not know    // COM1 to COM4 when the caller names no limit

// Carriage return is not in the set, so a number cannot end the ATDT line early and start a second
// command.
bool IsDialCharacter(char c) {
    return (c >= '0' && c <= '9') || std::strchr("*#,WwPpTt+-() ", c) != nullptr;
}

}  // namespace

// Built on the first call and kept until the process exits, so line, greeting and job state last
// from one exported call to the next.
Host& TheHost() {
    static Host host;
    return host;
}

Host::Host() = default;

Host::~Host() {
    if (journalOut_) std::fclose(journalOut_);
    if (journalIn_) std::fclose(journalIn_);
}

// The rate is checked before anything else, so an unsupported one leaves an open line and its job
// as they were.
int32_t Host::OpenPort(int port, int32_t baud) {
    if (!platform::IsSupportedBaud(baud)) return kVarlekOpenBadBaud;
    // A dialled line outlives the exchanges run over it: opening its port again keeps the call
    // (the register is greeted anew before the next job).
    if (port_.IsOpen() && modemUp_ && port == portNumber_) {
        kind_ = Kind::None;
        greeted_ = false;
        decoder_.Reset();
        return kVarlekOpenDone;
    }
    if (port_.IsOpen()) CloseLine();
    platform::SerialSettings settings;
    settings.baud = baud;
    // The kind of the failure decides, never its wording (which follows the locale).
    if (!port_.Open("COM" + std::to_string(port), settings))
        return port_.LastErrno() == EBUSY ? kVarlekOpenInUse : kVarlekOpenNoPort;
    greeted_ = false;
    modemUp_ = false;
    portNumber_ = port;
    decoder_.Reset();
    return kVarlekOpenDone;
}

// A running job is finished first, so that the next Poll reports it as aborted; without the test
// for a job, the result of one already ended would be overwritten. With a call up, the two guard
// times make this block for at least two seconds.
void Host::CloseLine() {
    if (kind_ != Kind::None) Finish(kStatusAborted, kAborted);
    if (port_.IsOpen() && modemUp_) {
        // Hayes escape: silence, "+++", silence, then hang up; DTR low as well where the line
        // has modem signals.
        platform::SleepMs(kGuardTime);
        static const uint8_t kEscape[] = {'+', '+', '+'};
        port_.Write(kEscape, 1000);
        platform::SleepMs(kGuardTime);
        static const uint8_t kHangUp[] = {'A', 'T', 'H', '\r'};
        port_.Write(kHangUp, 1000);
        port_.Drain(500);
        port_.SetDtr(false);
    }
    modemUp_ = false;
    greeted_ = false;
    port_.Close();
}

// Blocks until the modem reports a result, the caller aborts or the time runs out. A null number
// counts as empty and is refused as a bad number, but a closed port is reported first.
int32_t Host::Dial(const char* phone) {
    if (!port_.IsOpen()) return kVarlekDialNoPort;
    std::string number = phone ? phone : "";
    if (number.empty() || number.size() > 64 || !std::all_of(number.begin(), number.end(), IsDialCharacter))
        return kVarlekDialBadNumber;
    abortRequested_ = false;
    // The modem's text is read here directly, past the decoder. A partial frame left from before
    // the call must not be joined to bytes that arrive after it.
    decoder_.Reset();
    std::string command = "ATDT" + number + "\r";
    if (port_.Write({reinterpret_cast<const uint8_t*>(command.data()), command.size()}, 1000) < 0)
        return kVarlekDialRefused;
    std::string line;
    const platform::Millis start = platform::TickMs();
    while (platform::TickMs() - start < kDialTimeout) {
        platform::PumpMessages(50);
        if (abortRequested_) {
            abortRequested_ = false;
            static const uint8_t kCancel[] = {'\r'};  // any character ends the dialling
            port_.Write(kCancel, 500);
            return kVarlekDialAborted;
        }
        uint8_t byte = 0;
        int n = port_.Read({&byte, 1}, 20);
        if (n < 0) return kVarlekDialRefused;
        if (n == 0) continue;
        if (byte != '\r' && byte != '\n') {
            // Results are recognised by how a line begins, so characters past 256 can be dropped
            // without harm.
            if (line.size() < 256) line.push_back(static_cast<char>(byte));
            continue;
        }
        // Compared as a prefix because modems add details: "CONNECT 9600" counts as connected.
        if (line.rfind("CONNECT", 0) == 0) {
            modemUp_ = true;
            return kVarlekDialConnected;
        }
        for (const char* refusal : {"BUSY", "NO CARRIER", "NO DIALTONE", "NO DIAL TONE", "NO ANSWER", "ERROR"})
            if (line.rfind(refusal, 0) == 0) return kVarlekDialRefused;
        // The echoed command, the empty line between CR and LF, and notices such as "RINGING"
        // match nothing and are forgotten, so that the next line starts clean.
        line.clear();
    }
    return kVarlekDialNoAnswer;
}

// With "timeout=1500" the wait is 1500 ms on a direct line, and 1500 + 2000 = 3500 ms when the
// modem option is set and a call is up.
platform::Millis Host::AnswerTimeout() const {
    return timeout_ + (modemOption_ && modemUp_ ? kModemSlack : 0);
}

// Starts a new request under a new sequence number and keeps its encoded bytes for Resend. Any
// earlier request is given up: Check skips answers that carry the old number.
bool Host::Send(uint8_t type, std::vector<uint8_t> payload) {
    Frame frame;
    frame.seq = ++seq_;
    frame.type = type;
    frame.payload = std::move(payload);
    request_ = Encode(frame);
    tries_ = 0;
    outstanding_ = true;
    working_ = false;
    // Zero switches off the session comparison in Check, since only greeting answers are matched
    // by session. A greeting has its session set by Greeting before it gets here.
    if (type != kInit && type != kIdent) session_ = 0;
    // Damage counted before this request must not trigger a resending of it.
    damagedSeen_ = decoder_.Damaged();
    const bool sent = Resend();
    // Resendings and working frames move sentAt_, so the first moment is kept apart to measure the
    // overall working limit.
    firstSentAt_ = sentAt_;
    return sent;
}

// Appends a random session number as the last field. Zero is drawn again because it stands for "no
// greeting outstanding".
std::vector<uint8_t> Host::Greeting(Writer& fields) {
    static std::random_device entropy;
    do session_ = entropy();
    while (session_ == 0);
    fields.u32(session_);
    return fields.take();
}

// The session is looked for in the last four bytes, so one test serves both greeting answers
// despite their different leading fields. The length test comes first because last(4) requires at
// least four bytes.
bool Host::AnswersOurGreeting(const Frame& reply) const {
    if (reply.payload.size() < 4) return false;
    Reader r(std::span<const uint8_t>(reply.payload).last(4));
    uint32_t session = 0;
    return r.u32(session) && session == session_;
}

// Sends the same bytes under the same sequence number, which lets the register recognise a repeat
// and answer it without acting twice. The first sending is counted as well, and a partial write is
// a failure.
bool Host::Resend() {
    ++tries_;
    sentAt_ = platform::TickMs();
    return port_.Write(request_, 1000) == static_cast<int>(request_.size());
}

// One step of waiting for the current request: it reads what has arrived, then returns the answer,
// resends, or reports Pending. With "timeout=1000", four tries and a silent register on a direct
// line, sendings go out at about 0, 1, 2 and 3 seconds, and NoAnswer follows at about 4.
Host::Wait Host::Check(Frame& reply, platform::Millis waitMs) {
    uint8_t bytes[4096];
    int n = port_.Read(bytes, waitMs);
    if (n < 0) return Wait::LineFailed;
    decoder_.Feed({bytes, static_cast<size_t>(n)});
    bool resendNow = false;
    while (auto frame = decoder_.Next()) {
        if (!frame->fromDevice()) continue;   // our own bytes echoed back
        // Only noted here, so several NAKs in one read cause a single resending, and none at all
        // if the answer follows in the same bytes.
        if (frame->type == kNak) { resendNow = true; continue; }
        if (frame->seq != seq_) continue;     // a late answer to an earlier sending
        if (frame->type == kWorking) {
            // The register is acting on it: its answer is worth waiting for.
            working_ = true;
            // Restarts the silence timeout; the time since the first sending keeps running towards
            // kMostWorkingMs.
            sentAt_ = platform::TickMs();
            continue;
        }
        // A greeting answer of an earlier host process that used the same number.
        if (session_ != 0 && !AnswersOurGreeting(*frame)) continue;
        outstanding_ = false;
        reply = std::move(*frame);
        return Wait::Reply;
    }
    const platform::Millis now = platform::TickMs();
    if (working_ && now - firstSentAt_ >= kMostWorkingMs) {
        // The register still works, or went silent after working, past the limit: whether it
        // acted is not known, and sending again would not tell.
        damagedOnly_ = false;
        return Wait::NoAnswer;
    }
    if (decoder_.Damaged() != damagedSeen_) {
        // Damaged bytes may have been the answer, so the request is repeated at once instead of
        // after the timeout. damagedOnly_ is left alone here: it stays true only while no wait has
        // ended in silence, and Poll picks the final status by it.
        damagedSeen_ = decoder_.Damaged();
        resendNow = true;
    } else if (now - sentAt_ >= AnswerTimeout()) {
        damagedOnly_ = false;
        resendNow = true;
    }
    if (resendNow) {
        if (tries_ >= maxTries_) return Wait::NoAnswer;
        if (!Resend()) return Wait::LineFailed;
    }
    return Wait::Pending;
}

// Blocking exchange for greetings, with its own timeout and number of tries. An abort also comes
// back as NoAnswer but leaves abortRequested_ set, so callers tell the two apart by that flag and
// clear it themselves.
Host::Wait Host::Exchange(uint8_t type, std::vector<uint8_t> payload, Frame& reply, platform::Millis timeout,
                          int tries) {
    platform::Millis saved = timeout_;
    timeout_ = timeout;
    maxTries_ = tries;
    Wait result = Wait::LineFailed;
    if (Send(type, std::move(payload))) {
        for (;;) {
            result = Check(reply, 5);
            if (result != Wait::Pending) break;
            platform::PumpMessages(20);
            if (abortRequested_) { result = Wait::NoAnswer; break; }
        }
    }
    // The timeout belongs to the caller's options; detection's 300 ms must not carry over into
    // later jobs.
    timeout_ = saved;
    maxTries_ = kMaxTries;
    outstanding_ = false;
    return result;
}

int32_t Host::Init(int32_t ecrNumber, uint16_t model, int32_t variant) {
    if (!port_.IsOpen()) return kVarlekInitNoPort;
    abortRequested_ = false;
    Frame reply;
    Writer w;
    w.u32(static_cast<uint32_t>(ecrNumber)).u16(model).u8(static_cast<uint8_t>(variant));
    Wait result = Exchange(kInit, Greeting(w), reply, timeout_, kMaxTries);
    // Tested before the result, because an aborted exchange otherwise looks like a register that
    // did not answer.
    if (abortRequested_) {
        abortRequested_ = false;
        return kVarlekInitAborted;
    }
    uint8_t code = 0;
    if (result != Wait::Reply || reply.type != kInitReply || !Reader(reply.payload).u8(code))
        return kVarlekInitNoAnswer;
    switch (code) {
        case kInitAccepted: greeted_ = true; return kVarlekInitDone;
        case kInitNumberRefused: return kVarlekInitNumberRefused;
        case kInitModelRefused: return kVarlekInitModelRefused;
        default: return kVarlekInitNotReady;
    }
}

// Nothing is changed until all three checks have passed, so a refused start leaves a running job
// and the last result intact. Callers check their arguments before coming here, since success
// already marks the job as running.
bool Host::StartJob(Kind kind, int32_t* refusal) {
    if (kind_ != Kind::None) { *refusal = kVarlekStartJobRunning; return false; }
    if (!port_.IsOpen()) { *refusal = kVarlekStartNoPort; return false; }
    if (!greeted_) { *refusal = kVarlekStartNotGreeted; return false; }
    kind_ = kind;
    phase_ = Phase::Open;
    index_ = 0;
    total_ = 0;
    damagedOnly_ = true;
    abortRequested_ = false;
    lastStatus_ = kStatusRunning;
    lastError_ = kOk;
    deviceStatus_ = 0;
    return true;
}

// Only the pointers are kept: data and status must stay valid until Poll reports the end of the
// job. Records are of equal size, so length must divide evenly: 1200 bytes for 30 records gives 40
// bytes each. The 16 bytes held back from the payload limit leave room for the six-byte chunk
// header.
int32_t Host::StartWrite(int32_t code, int32_t first, int32_t count, const uint8_t* data, int32_t length,
                         char* status, int32_t statusCapacity) {
    if (!data || count <= 0 || first < 0 || length <= 0 || length % count != 0 || length / count > int32_t(kMaxPayload - 16) ||
        code < 0 || code > 255 || !status || statusCapacity <= 0)
        return kVarlekStartBadArguments;
    int32_t refusal = 0;
    if (!StartJob(Kind::Write, &refusal)) return refusal;
    code_ = static_cast<uint8_t>(code);
    first_ = static_cast<uint32_t>(first);
    count_ = static_cast<uint32_t>(count);
    recordSize_ = static_cast<uint32_t>(length / count);
    writeData_ = data;
    status_ = status;
    statusCapacity_ = static_cast<size_t>(statusCapacity);
    std::memset(status_, 0, statusCapacity_);
    Writer w;
    w.u8(code_).u32(first_).u32(count_).u16(static_cast<uint16_t>(recordSize_));
    // The job counts as started even if this sending fails; the loss is then reported by the next
    // Poll.
    if (!Send(kWriteOpen, w.take())) Finish(kStatusLineLost, kLineLost);
    return kVarlekStartDone;
}

int32_t Host::StartRead(int32_t code, int32_t first, int32_t count, uint8_t* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0 || count <= 0 || first < 0 || code < 0 || code > 255) return kVarlekStartBadArguments;
    int32_t refusal = 0;
    if (!StartJob(Kind::Read, &refusal)) return refusal;
    code_ = static_cast<uint8_t>(code);
    readBuffer_ = buffer;
    readCapacity_ = static_cast<size_t>(capacity);
    receivedBytes_ = 0;
    Writer w;
    w.u8(code_).u32(static_cast<uint32_t>(first)).u32(static_cast<uint32_t>(count));
    if (!Send(kReadOpen, w.take())) Finish(kStatusLineLost, kLineLost);
    return kVarlekStartDone;
}

// The output file is not opened until the register has accepted the job, so a refusal leaves an
// existing file at that path untouched. A journal still being read is closed, and no lines can be
// read until the new one is complete.
int32_t Host::StartJournal(int32_t code, const char* path) {
    if (!path || !*path || code < 0 || code > 255) return kVarlekStartBadArguments;
    int32_t refusal = 0;
    if (!StartJob(Kind::Journal, &refusal)) return refusal;
    if (journalIn_) { std::fclose(journalIn_); journalIn_ = nullptr; }
    journalReady_ = false;
    journalPath_ = path;
    code_ = static_cast<uint8_t>(code);
    receivedBytes_ = 0;
    Writer w;
    w.u8(code_);
    if (!Send(kJournalOpen, w.take())) Finish(kStatusLineLost, kLineLost);
    return kVarlekStartDone;
}

// Sends the request that follows an accepted answer. index_ counts records when writing and bytes
// when reading; once it reaches the end, or if there was nothing to fetch, the job goes to its
// close.
void Host::SendNext() {
    bool sent = true;
    if (kind_ == Kind::Write) {
        if (phase_ == Phase::Chunks && index_ < count_) {
            // A record larger than kChunkBytes still travels, alone in its chunk. If ten records
            // fit and 25 are to go, the chunks start at 0, 10 and 20, and the last carries five.
            uint32_t perChunk = std::max<uint32_t>(1, static_cast<uint32_t>(kChunkBytes) / recordSize_);
            uint32_t n = std::min(perChunk, count_ - index_);
            Writer w;
            w.u32(index_).u16(static_cast<uint16_t>(n))
                .bytes({writeData_ + static_cast<size_t>(index_) * recordSize_, static_cast<size_t>(n) * recordSize_});
            sent = Send(kWriteChunk, w.take());
        } else {
            phase_ = Phase::Close;
            sent = Send(kWriteClose, {});
        }
    } else {
        if (phase_ == Phase::Chunks && index_ < total_) {
            Writer w;
            w.u32(index_).u16(static_cast<uint16_t>(std::min<uint32_t>(kChunkBytes, total_ - index_)));
            sent = Send(kReadChunk, w.take());
        } else {
            phase_ = Phase::Close;
            sent = Send(kReadClose, {});
        }
    }
    if (!sent) Finish(kStatusLineLost, kLineLost);
}

// Takes the answer by the phase the job is in. An answer of the wrong type, or one that is too
// short, ends the job as a protocol error.
void Host::HandleReply(const Frame& reply) {
    Reader r(reply.payload);
    if (phase_ == Phase::Open) {
        uint8_t result = 0;
        uint16_t device = 0;
        uint32_t total = 0;
        if (reply.type != kOpenReply || !r.u8(result) || !r.u16(device)) return Finish(kStatusProtocol, kNoAnswer);
        deviceStatus_ = device;
        if (result != kOk) return Finish(kStatusRefused, result);
        if (kind_ != Kind::Write) {
            if (!r.u32(total)) return Finish(kStatusProtocol, kNoAnswer);
            // Compared before any data is requested; the copying of chunks relies on total_ never
            // exceeding the caller's buffer.
            if (kind_ == Kind::Read && total > readCapacity_) {
                Send(kReadClose, {});  // let the register leave the job; its answer does not matter
                outstanding_ = false;
                return Finish(kStatusTooLarge, kDoesNotFit);
            }
            if (kind_ == Kind::Journal) {
                journalOut_ = platform::OpenForWrite(journalPath_);
                if (!journalOut_) {
                    Send(kReadClose, {});
                    outstanding_ = false;
                    return Finish(kStatusPort, kFileError);
                }
            }
            total_ = total;
        }
        phase_ = Phase::Chunks;
        return SendNext();
    }
    if (phase_ == Phase::Chunks && kind_ == Kind::Write) {
        uint32_t index = 0;
        uint16_t n = 0, device = 0;
        std::span<const uint8_t> marks;
        if (reply.type != kChunkReply || !r.u32(index) || !r.u16(n) || index != index_ || !r.bytes(n, marks) ||
            !r.u16(device))
            return Finish(kStatusProtocol, kNoAnswer);
        deviceStatus_ = device;
        bool refused = false;
        for (size_t i = 0; i < marks.size(); ++i) {
            size_t at = index_ + i;
            // The last byte is never written, so the marks stay a terminated string: ten records
            // need a capacity of 11. Marks beyond the capacity are dropped, but a refusal among
            // them is still noticed.
            if (at + 1 < statusCapacity_) status_[at] = static_cast<char>(marks[i]);
            if (marks[i] == '?') { refused = true; break; }
        }
        if (refused) {
            Send(kWriteClose, {});
            outstanding_ = false;
            return Finish(kStatusRefused, kRecordRefused);
        }
        index_ += n;
        return SendNext();
    }
    if (phase_ == Phase::Chunks) {
        uint32_t offset = 0;
        // The offset must continue exactly where the data ends, and a chunk may not exceed what is
        // outstanding, which keeps the copy inside the buffer. An empty chunk is rejected because
        // the same request would otherwise repeat without end.
        if (reply.type != kDataReply || !r.u32(offset) || offset != index_ || r.remaining() == 0 ||
            r.remaining() > total_ - index_)
            return Finish(kStatusProtocol, kNoAnswer);
        std::span<const uint8_t> data = r.rest();
        if (kind_ == Kind::Read) {
            std::memcpy(readBuffer_ + index_, data.data(), data.size());
        } else if (std::fwrite(data.data(), 1, data.size(), journalOut_) != data.size()) {
            return Finish(kStatusPort, kFileError);
        }
        index_ += static_cast<uint32_t>(data.size());
        receivedBytes_ = static_cast<int32_t>(index_);
        return SendNext();
    }
    uint8_t result = 0, final = 0;
    uint16_t device = 0;
    if (reply.type != kCloseReply || !r.u8(result) || !r.u16(device) || !r.u8(final))
        return Finish(kStatusProtocol, kNoAnswer);
    deviceStatus_ = device;
    // Set before Finish, which takes it back if the final status is a failure or the file cannot
    // be closed properly.
    if (kind_ == Kind::Journal) journalReady_ = true;
    // A register reporting "running" at the close would make Poll's callers wait for a job that no
    // longer exists, so it becomes a protocol error.
    Finish(final == kStatusRunning ? int32_t{kStatusProtocol} : int32_t{final}, result);
}

void Host::Finish(int32_t status, int32_t error) {
    if (journalOut_) {
        // Buffered data may reach the disk only at fclose, so a failure here turns a finished job
        // into a file error. It has to come before the test of journalReady_, which depends on the
        // corrected status.
        if (std::fclose(journalOut_) != 0 && status == kStatusDone) { status = kStatusPort; error = kFileError; }
        journalOut_ = nullptr;
    }
    if (status != kStatusDone && status != kStatusWarning) journalReady_ = false;
    kind_ = Kind::None;
    outstanding_ = false;
    lastStatus_ = status;
    lastError_ = error;
}

// Multiplied in 64 bits because index_ * 100 would overflow 32 bits from 42,949,673 bytes on.
// Until the total is known the result is 0; 20 of 25 records gives 80.
int32_t Host::Progress() const {
    if (kind_ == Kind::Write) return count_ ? static_cast<int32_t>(uint64_t(index_) * 100 / count_) : 0;
    if (kind_ != Kind::None) return total_ ? static_cast<int32_t>(uint64_t(index_) * 100 / total_) : 0;
    return 100;  // per cent: no job, nothing left to do
}

// Has to be called repeatedly, as jobs advance and resend only in here. At most one answer is
// handled per call. After the end it keeps returning the last status, with progress 100 even for a
// failed job.
int32_t Host::Poll(int32_t* progress) {
    if (kind_ != Kind::None) {
        if (abortRequested_) {
            abortRequested_ = false;
            Frame abort;
            abort.seq = ++seq_;
            abort.type = kAbort;
            // Sent once without waiting for an answer; the job ends here whether or not the
            // register hears it.
            port_.Write(Encode(abort), 200);
            Finish(kStatusAborted, kAborted);
        } else {
            Frame reply;
            switch (Check(reply, 1)) {
                case Wait::Reply: HandleReply(reply); break;
                case Wait::LineFailed: Finish(kStatusLineLost, kLineLost); break;
                case Wait::NoAnswer:
                    if (kind_ == Kind::Write && phase_ != Phase::Open) {
                        // Records went out and no answer came back: the register may have
                        // taken them. Status 3 would have the job sent again as a new one.
                        Finish(kStatusLineLost, kNoAnswer);
                    } else {
                        Finish(damagedOnly_ ? kStatusProtocol : kStatusNoAnswer, kNoAnswer);
                    }
                    break;
                case Wait::Pending: break;
            }
        }
    }
    if (progress) *progress = Progress();
    return kind_ != Kind::None ? kStatusRunning : lastStatus_;
}

int32_t Host::QueryValue(const std::string& name) const {
    if (name == "LastErrorCode") return lastError_;
    if (name == "ReceivedBytes") return receivedBytes_;
    if (name == "Timeout") return static_cast<int32_t>(timeout_);
    return kUnknownValueName;
}

void Host::SetOption(const std::string& option) {
    if (option.rfind("timeout=", 0) == 0) {
        char* end = nullptr;
        long ms = std::strtol(option.c_str() + 8, &end, 10);
        // Trailing text or a value outside 100 to 120000 leaves the old timeout in place:
        // "timeout=250" is taken, "timeout=250ms" and "timeout=50" are not.
        if (end && *end == '\0' && ms >= 100 && ms <= 120000) timeout_ = ms;
    } else if (option == "modem+") {
        modemOption_ = true;
    } else if (option.rfind("detect-rates=", 0) == 0) {
        // The rates detection tries, in order, in place of those of the protocol variant; an
        // empty list or one with a rate the port cannot take goes back to the variant's.
        std::vector<int32_t> rates;
        std::string list = option.substr(13);
        size_t at = 0;
        bool valid = !list.empty();
        // The bound includes list.size() so that a trailing comma yields an empty item and makes
        // the list invalid. "9600,19200" gives items at 0 and 5, then at becomes 11 and the loop
        // ends.
        while (valid && at <= list.size()) {
            const size_t comma = std::min(list.find(',', at), list.size());
            const std::string item = list.substr(at, comma - at);
            char* end = nullptr;
            const long rate = std::strtol(item.c_str(), &end, 10);
            valid = !item.empty() && end && *end == '\0' && platform::IsSupportedBaud(static_cast<int>(rate)) &&
                    rates.size() < kMostDetectRates;
            if (valid) rates.push_back(static_cast<int32_t>(rate));
            at = comma + 1;
        }
        detectRates_ = valid ? rates : std::vector<int32_t>();
    }
}

// Returns the length without the line ending, so an empty line gives 0. The file is opened on the
// first call and stays open between calls. Once the end is reported it is closed, and further
// calls find no journal.
int32_t Host::ReadJournalLine(char* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return kVarlekJournalLineTooLong;
    buffer[0] = '\0';
    if (!journalReady_) return kVarlekJournalNone;
    if (!journalIn_) {
        journalIn_ = platform::OpenForRead(journalPath_);
        if (!journalIn_) {
            journalReady_ = false;
            return kVarlekJournalUnreadable;
        }
    }
    std::string line;
    int c = 0;
    // Tells an empty line from the end of the file, and lets a last line without a newline still
    // be returned.
    bool any = false;
    while ((c = std::fgetc(journalIn_)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!any) {
        std::fclose(journalIn_);
        journalIn_ = nullptr;
        journalReady_ = false;
        return kVarlekJournalEnd;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() + 1 > static_cast<size_t>(capacity)) return kVarlekJournalLineTooLong;
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    return static_cast<int32_t>(line.size());
}

// Tries each port at each rate and needs the Host's own port closed. It leaves the port closed
// even on success, so the caller still has to open and greet the register found.
int32_t Host::AutoDetect(int32_t ecrNumber, int32_t* port, int32_t* baud, int32_t* model, int32_t variant,
                         int32_t maxPort) {
    if (port_.IsOpen()) return kVarlekDetectPortOpen;
    if (maxPort <= 0) maxPort = kDefaultDetectPorts;
    abortRequested_ = false;
    std::vector<int32_t> rates = detectRates_;
    if (rates.empty()) {
        if (variant == kVariantFiscal) rates.assign(std::begin(kDetectRatesFiscal), std::end(kDetectRatesFiscal));
        else rates.assign(std::begin(kDetectRates), std::end(kDetectRates));
    }
    for (int n = 1; n <= std::min(maxPort, 255); ++n) {
        for (int32_t rate : rates) {
            // An abort during Exchange looks like no answer there and is picked up here, before
            // the next rate is tried.
            if (abortRequested_) {
                abortRequested_ = false;
                port_.Close();
                return kVarlekDetectAborted;
            }
            if (!port_.IsOpen()) {
                platform::SerialSettings settings;
                settings.baud = rate;
                if (!port_.Open("COM" + std::to_string(n), settings)) break;  // no such port: next one
                decoder_.Reset();
            } else {
                platform::SerialSettings settings = port_.Settings();
                settings.baud = rate;
                port_.Configure(settings);
                // Discards bytes received at the previous rate.
                port_.Purge();
            }
            Writer w;
            w.u32(static_cast<uint32_t>(ecrNumber)).u8(static_cast<uint8_t>(variant));
            Frame reply;
            uint16_t code = 0;
            uint32_t number = 0;
            if (Exchange(kIdent, Greeting(w), reply, kIdentTimeout, 1) == Wait::Reply && reply.type == kIdentReply) {
                Reader r(reply.payload);
                // A register that answers with another number is passed over, and the search goes
                // on.
                if (r.u16(code) && r.u32(number) && number == static_cast<uint32_t>(ecrNumber)) {
                    port_.Close();
                    if (port) *port = n;
                    if (baud) *baud = rate;
                    if (model) *model = code;
                    return kVarlekDetectFound;
                }
            }
        }
        port_.Close();
    }
    return kVarlekDetectNothing;
}

}  // namespace varlek
