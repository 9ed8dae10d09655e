/*
 * Runs the exchange with the terminal: ENQ, JOB, optional HEAD and IND, data packets and the
 * closing EOT. A Build method puts payload and type into toSend and typeSent, SendAndWait frames
 * and sends them, and ReceiveReply loops over ReceivePacket, which fills received and typeReceived
 * and moves state on. Failures travel as the log's last error; while one stands, SendAndWait does
 * nothing, so it must be cleared before the next step can run. Send and Receive open the exchange
 * when needed, and Close ends it. ServeClient turns the roles round and answers the terminal,
 * while the modem methods send bare commands over the same link.
 */
#include "pos/session.h"

#include <algorithm>
#include <cstdio>

#include "platform/messages.h"
#include "pos/settings.h"
#include "pos/serial_link.h"
#include "pos/tcp_link.h"

namespace pos {

namespace {

// The array length is deduced, so a job list can grow without a count to maintain.
template <size_t N>
bool OneOf(int value, const int (&set)[N]) {
    return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

std::string Decimal(long n) { return std::to_string(n); }

// A modem command must stay one command: CR and LF would start another one.
std::string OneCommand(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

}  // namespace

// One state for the whole process: a line dialled by one session is not dialled again by another
// until it has been hung up.
int& ModemState() {
    static int state = kModemIdle;
    return state;
}

// ---- host window ----

intptr_t HostWindow::Send(uintptr_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    // Synchronous: the host's handler has run (and may have called the data exports) when
    // this returns, and its answer decides the server's reply.
    return platform::SendMessage(window, message, wparam, lparam);
}

// Returns without waiting for the host's handler, which is why the watcher thread of ServerListen
// can use it.
void HostWindow::Post(uintptr_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    platform::PostMessage(window, message, wparam, lparam);
}

void HostWindow::Pump() { platform::PumpMessages(0); }

// ---- links ----

LinkSettings LinkSettingsFrom(const CPosConfig& config) {
    LinkSettings s;
    // Limited to one hour in milliseconds, so the conversion to int cannot overflow; a negative
    // setting becomes 0.
    s.timeout = static_cast<int>(std::clamp<long>(config.timeout, 0, 3600000));
    s.comPort = config.comPort;
    s.baud = config.comBaud;
    s.dataBits = config.comParitBit;
    s.parity = config.comParity;
    s.stopBit = config.comStopBit;
    s.tcpHost = config.tcpIp;
    s.tcpPort = config.tcpIpPort;
    s.modemWait = config.modemWait;
    // Either trace is written from the link's kept text, so one of the two options is enough.
    s.keepText = config.logToFilePacket || config.logToFileByte;
    return s;
}

std::unique_ptr<PosLink> MakeConfiguredLink(const CPosConfig& config) {
    // The parallel-port choice is served by the serial link on COM_PORT.
    if (config.comYn || config.lptYn) return std::make_unique<SerialLink>(LinkSettingsFrom(config));
    if (config.tcpIpYn) return std::make_unique<TcpLink>(LinkSettingsFrom(config));
    return nullptr;
}

// ---- session ----

Session::Session(CPosConfig& config, SessionLog& log) : config_(config), log_(log) {}

Session::~Session() {
    head.clear();
    indexList.clear();
    // Close sends an EOT and writes logs. An exception from that must not leave a destructor, so
    // it is swallowed.
    if (link_ && state != kStateClosed) {
        try { Close(); } catch (...) {}
    }
    link_.reset();
}

void Session::Pump() { host_->Pump(); }

// Without a window the result is 0, the same as from a host that raises no objection. A posted
// message gives 0 too, since its answer is not awaited.
intptr_t Session::NotifyHost(uintptr_t wparam, intptr_t lparam, bool post) {
    if (!window) return 0;
    if (post) {
        host_->Post(window, kMsgProgress, wparam, lparam);
        return 0;
    }
    return host_->Send(window, kMsgProgress, wparam, lparam);
}

// Creates and wires the link but does not open it: state stops at kStateNoPort, and BeginExchange,
// Test or ModemDialogue opens the port. Clearing the last error here lets a new exchange start
// after a failed one.
int Session::OpenLink(bool deleteLogs) {
    link_.reset();
    linkError_ = 0;
    log_.SetLastError(0);
    if (deleteLogs) log_.DeleteLogs();
    link_ = factory_ ? factory_(config_) : MakeConfiguredLink(config_);
    if (!link_) {
        state = kStateClosed;
        log_.LogError(kErrNoLinkKind, true);
        return kErrNoLinkKind;
    }
    // These callbacks hold a pointer to this session, so the link must not be used after the
    // session is gone.
    link_->pump = [this] { Pump(); };
    link_->stopWaiting = [this] { return BreakRequested(); };
    link_->logLine = [this](const std::string& line) { log_.AppendLogLine(line); };
    state = kStateNoPort;
    return 0;
}

void Session::CloseLink() {
    if (link_) link_->Close();
    link_.reset();
    state = kStateClosed;
}

// ---- packet builders ----

void Session::BuildEnq() {
    typeSent = kEnq;
    toSend.clear();
    const std::string& password = config_.password;
    if (!password.empty()) {
        if (HasHighByte(password)) AppendUtf16Value(toSend, Cp1250ToUtf16Be(password));
        else AppendValue(toSend, password);
    }
    // An ENQ starts a new exchange, so the packets are counted from 0 again.
    packetCounter = 0;
}

void Session::BuildJob() {
    // Overrides the mode Send or Receive has just chosen, so it must come before jobMode is
    // written into the payload.
    if (OneOf(job, kJobOnlyJobs) || config_.jobOnly) jobMode = kJobOnly;
    int option;
    if (direction == kDirectionSend) {
        option = config_.posClearBefore ? kOptionSendClearBefore : kOptionSend;
    } else if (config_.jobOnly) {
        option = kOptionJobOnly;
    } else {
        // Submodes above 1 fall back to 0, which keeps the option within the values ReadServerJob
        // knows.
        if (submode > 1) submode = 0;
        option = (config_.reportType ? kOptionReportType : 0) + kOptionSubmodeStep * submode;
    }
    typeSent = kJob;
    toSend.clear();
    // Five decimal fields in a fixed order: mode, job, direction, printouts, option. ReadServerJob
    // takes them in the same order, so the two must change together.
    AppendValue(toSend, Decimal(jobMode));
    AppendValue(toSend, Decimal(job));
    AppendValue(toSend, Decimal(direction == kDirectionReceive ? 1 : 0));
    // Two flags in one number: the report counts 1 and the journal printouts 2, so both together
    // give 3.
    AppendValue(toSend, Decimal((config_.printReport ? 1 : 0) + 2 * (config_.journalPrintouts ? 1 : 0)));
    AppendValue(toSend, Decimal(option));
}

// GetData names the values of a VAR packet by their position in head, so the order sent here is
// the order in which they are matched.
void Session::BuildHead() {
    typeSent = kHead;
    toSend.clear();
    for (const auto& name : head) AppendName(toSend, name);
}

void Session::BuildIndex() {
    typeSent = kInd;
    toSend.clear();
    for (const auto& entry : indexList) AppendValue(toSend, entry);
}

void Session::BuildAck(int code) {
    typeSent = kAck;
    toSend.clear();
    AppendValue(toSend, Decimal(code));
    // Also visible to the caller: ReceivePacket sets the code back to kAckOk, but if SendAndWait
    // returns before receiving, this value remains. Receive relies on that.
    ackCode = code;
}

void Session::BuildError(int code) {
    typeSent = kErr;
    toSend.clear();
    AppendValue(toSend, Decimal(code));
    AppendValue(toSend, log_.ErrorText(code));
}

// These three packets have no payload. Clearing toSend drops data still waiting there, which is
// why Send sets its payload aside before BeginExchange.
void Session::BuildBreak() { typeSent = kBrk; toSend.clear(); }
void Session::BuildEot() { typeSent = kEot; toSend.clear(); }
void Session::BuildRequest() { typeSent = kReq; toSend.clear(); }

// ---- framing and sending ----

uint8_t Session::NextSequence() {
    // A packet that is no answer gets the next number, and the byte wraps: 255 is followed by 0.
    SequenceState& seq = link_->sequence();
    // An answer to a packet of the terminal echoes its sequence byte.
    if (state == kStateAnswered) seq.own = seq.received;
    else seq.own = static_cast<uint8_t>(seq.own + 1);
    return seq.own;
}

// On entry toSend is a bare payload, on success it is the finished frame, so this must run once
// per built packet. On failure toSend is left empty, and SendFramed would then send nothing.
bool Session::Frame() {
    address_.appNumber = config_.appNumber;
    address_.posNumber = config_.posNumber;
    const bool withSequence = static_cast<int16_t>(config_.protocol) >= kProtocolWithSequence;
    // Built into a kept buffer, which then trades places with the payload: neither is
    // allocated again for the next frame.
    const int error = BuildFrame(typeSent, toSend, address_, withSequence,
                                 [this] { return NextSequence(); }, frameOut_);
    if (error) {
        toSend.clear();
        log_.LogError(error, true);
        return false;
    }
    toSend.swap(frameOut_);
    return true;
}

bool Session::SendFramed() {
    if (toSend.empty()) return true;
    // Traced before sending, so an attempt that fails is in the logs as well.
    log_.LogPacket(toSend, true);
    log_.WriteRawBytes(toSend, true);
    // An earlier modem failure waits in linkError_. It takes the place of the send, is reported
    // once here and then cleared.
    int error = linkError_;
    if (!error) error = link_->SendFrame(toSend);
    if (error) {
        linkError_ = 0;
        log_.SetErrorDetail(error, link_->detail());
        log_.LogError(error, true);
        return false;
    }
    // toSend keeps the frame after a success, so that ReceiveReply can repeat it unchanged.
    return true;
}

void Session::SendAndWait(int mode) {
    // Callers can chain several steps without a test between them: after the first failure the
    // later ones fall through and the error stands.
    if (log_.LastError() || state == kStateTerminalError || BreakRequested()) return;
    if (!link_) {
        log_.LogError(kErrNoLinkKind, true);
        return;
    }
    if (!Frame() || !SendFramed()) return;
    // kSendOnly leaves the reply to the caller's own loop; kNoCheck waits for a reply but accepts
    // whatever type it has.
    if (mode == kSendOnly) return;
    ReceiveReply();
    if (log_.LastError() || state == kStateTerminalError) return;
    if (mode == kExpectAck) {
        // An EOT meets both tests, but without replace only the first error is recorded, so
        // kErrUnexpectedEot is the one that stays.
        if (typeReceived == kEot) log_.LogError(kErrUnexpectedEot, false);
        if (typeReceived != kAck) log_.LogError(kErrUnexpectedPacket, false);
    } else if (mode == kExpectEot) {
        if (typeReceived != kEot) log_.LogError(kErrUnexpectedPacket, false);
    }
}

void Session::ReceiveReply() {
    moreData = false;
    // Data held back by Send goes out before anything is awaited. Send clears `deferred` before it
    // sends, so this does not recurse.
    FlushDeferred();
    ReceivePacket();
    // One budget serves both waits below: each extra packet read because of a wait code or a
    // repeated number costs one.
    budget_ = config_.wack;
    // A break is the host's way out of a terminal that does not answer: its BRK is sent once.
    const int rounds = typeSent == kBrk ? 1 : config_.retry;
    // The first packet has been read already; a round accepts it or tries again. With a retry
    // count of 0 it stands as it came.
    for (int round = 0; round < rounds && !BreakRequested(); ++round) {
        if (log_.LastError()) {
            if (typeReceived == kErr) {
                // An ERR is answered with EOT instead of repeating our packet. It is framed before
                // the state changes, because NextSequence looks at the state to choose the number.
                BuildEot();
                Frame();
                state = kStateTerminalError;
                // The last error is cleared just below so that the EOT can go out. Send, Receive
                // and Test put this copy back as their result.
                keptError = log_.LastError();
            }
            // ReceivePacket returns at once while an error stands, so a retry has to start without
            // one.
            log_.SetLastError(0);
            // An acknowledgement is never repeated: the terminal's next packet is awaited.
            if (typeSent == kAck) toSend.clear();
            if (link_ && !toSend.empty()) SendFramed();
            if (link_) link_->text().clear();
            ReceivePacket();
            if (typeReceived == kLog || typeReceived == kErr || state == kStateTerminalError) break;
            continue;
        }
        // The terminal asks for time. With a budget of 3, up to three more packets are read until
        // another code comes; if it still asks to wait, the exchange counts as finished. A failed
        // read leaves ackCode at kAckOk and so ends this wait as well.
        if (ackCode == kAckWait) {
            while (budget_ > 0 && ackCode == kAckWait) {
                --budget_;
                ReceivePacket();
            }
            if (ackCode == kAckWait) {
                state = kStateFinished;
                break;
            }
        }
        if (static_cast<int16_t>(config_.protocol) >= kProtocolWithSequence && link_) {
            SequenceState& seq = link_->sequence();
            // The same number as the last accepted frame means a repetition, so it is dropped and
            // the next one read. If the budget runs out first, kErrRepeatedFrame is the result.
            while (seq.received == seq.previous && budget_ > 0) {
                --budget_;
                ReceivePacket();
                if (log_.LastError()) break;
            }
            if (seq.received == seq.previous && !log_.LastError()) {
                log_.LogError(kErrRepeatedFrame, true);
                break;
            }
            seq.previous = seq.received;
        }
        // The regular way out: packets other than ACK get here too, because ReceivePacket presets
        // ackCode to kAckOk.
        if ((ackCode == kAckOk || ackCode == kAckEnd) && !log_.LastError()) break;
        if (ackCode == kAckRepeat || ackCode == kAckRepeatToo) {
            BuildRequest();
            Frame();
            // Set on purpose: the error branch of the next round clears it, sends the REQ now in
            // toSend and reads the answer. If no round is left, it stays as the result.
            log_.SetLastError(kErrRepeatRequested);
        }
    }
}

void Session::ParseReceived(const Bytes& frame, int& error, std::string& detail) {
    // Taken even from a frame that fails its check, because ReceiveReply and ReceivePacket treat a
    // damaged ERR or ENQ differently from other types.
    if (frame.size() >= 2) typeReceived = static_cast<uint8_t>(frame[1]);
    std::string damage;
    const FrameView parsed =
        ViewFrame(std::span(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()), &damage);
    if (parsed.error) {
        error = parsed.error;
        detail = std::move(damage);
        return;
    }
    SequenceState& seq = link_->sequence();
    // Without numbering, a value field opens at this place, so another byte here is taken as a
    // sequence number.
    if (typeSent == kEnq && parsed.byte5 != kValueOpen) {
        // The terminal numbers its frames: so do we, from now on.
        config_.protocol = kProtocolWithSequence;
        // Our next packet continues from the terminal's number: after a 7 it carries 8.
        seq.own = parsed.byte5;
    }
    if (static_cast<int16_t>(config_.protocol) >= kProtocolWithSequence) seq.received = parsed.byte5;
    received += parsed.payload;
}

void Session::ReceivePacket() {
    // Preset so that a packet which is no ACK counts as accepted in ReceiveReply.
    ackCode = kAckOk;
    received.clear();
    if (log_.LastError() || BreakRequested()) return;
    if (!link_) {
        log_.LogError(kErrNoLinkKind, true);
        return;
    }
    // A kept buffer, so that its memory can be used again for the next frame.
    Bytes& frame = frameIn_;
    link_->clearDetail();
    // Read before the flag is updated below: it tells whether the bytes arriving now may be the
    // rest of an earlier damaged ENQ.
    const bool remains = link_->maskReceived;
    int error = link_->ReceiveFrame(frame);
    std::string detail = link_->detail();
    if (!error) ParseReceived(frame, error, detail);
    else if (frame.size() >= 2) typeReceived = static_cast<uint8_t>(frame[1]);
    // What was not read of an ENQ that failed its checks arrives next, and it may hold the
    // password: such bytes are traced masked until a frame arrives whole again.
    if (error && frame.size() >= 2 && static_cast<uint8_t>(frame[1]) == kEnq) link_->maskReceived = true;
    else if (!error) link_->maskReceived = false;
    Bytes& text = link_->text();
    if (remains) {
        // A whole frame at the end of the text does not belong to those remains. With 12 stray
        // bytes before a frame of 20, the first 12 become asterisks and the frame stays readable.
        const size_t whole = !error && text.ends_with(frame) ? frame.size() : 0;
        std::fill(text.begin(), text.end() - static_cast<std::ptrdiff_t>(whole), '*');
    }
    // The link's text is logged, not the frame, so that bytes outside a frame show up too. Both
    // calls run before either result is tested, so a failed trace does not keep the raw file from
    // being written.
    const bool traced = log_.LogPacket(text, false);
    const bool kept = log_.WriteRawBytes(text, false);
    text.clear();
    if (!traced || !kept) {
        // The received frame is not in the traces the host asked for: the receive fails.
        log_.LogError(kErrFileWhileReceiving, true);
        return;
    }
    if (error == kErrWaitStopped) {
        // The break that cut the wait short is logged when the exchange sends it.
        log_.SetLastError(error);
        return;
    }
    if (error) {
        if (!detail.empty()) log_.SetErrorDetail(error, detail);
        log_.LogError(error, true);
        return;
    }
    // Reached only by a frame that passed its checks and was logged. COMP and VAR bring new data,
    // so the cursor starts at the first field again.
    switch (typeReceived) {
    case kComp:
        config_.completePacket = true;
        cursor = 0;
        break;
    case kVar:
        cursor = 0;
        break;
    case kEot:
        log_.LogError(0, false);
        break;
    case kAck:
        // One digit after the value field's opening byte; anything else is no known code.
        ackCode = received.size() >= 2 ? static_cast<uint8_t>(received[1]) - '0' : -1;
        if (ackCode == kAckEnd) ++link_->sequence().own;
        break;
    case kErr:
    case kLog:
        log_.LogTerminalError(received);
        break;
    default:
        break;
    }
    UpdateState();
}

// Tests run from top to bottom and a later match overrides an earlier one: an ACK with the end
// code in reply to VAR sets kStateJobAcked first and then kStateDataAcked. While an error stands
// the state is left alone.
void Session::UpdateState() {
    if (log_.LastError()) return;
    const uint8_t r = typeReceived, s = typeSent;
    if (r == kEot) {
        // The terminal's error must survive the EOT that follows it, because the callers look for
        // this state to restore keptError.
        if (state == kStateTerminalError) return;
        state = kStateFinished;
    }
    if (s == kJob && r == kAck) state = kStateJobAcked;
    if (s == kEnq && r == kAck) state = kStateEnqAcked;
    if (r == kAck && ackCode == kAckEnd) state = kStateJobAcked;
    if ((s == kVar || s == kComp) && r == kAck) state = kStateDataAcked;
    if (r == kBrk || s == kBrk) state = kStateFinished;
    // The terminal went on with a packet after our ACK, so what we send next is an answer and
    // NextSequence echoes its number.
    if (s == kAck && (r == kEnq || r == kVar || r == kComp)) state = kStateAnswered;
}

// ---- exchanges ----

int Session::BeginExchange() {
    log_.ClearTerminalError();
    log_.RestartStopwatch();
    log_.WriteStartLine();
    log_.WriteConnLine();
    if (!link_) {
        log_.LogError(kErrNoLinkKind, true);
        state = kStateClosed;
        return kErrNoLinkKind;
    }
    // Only a link fresh from OpenLink needs opening here; otherwise the exchange runs on the port
    // as it is.
    if (state == kStateNoPort) {
        const int error = link_->Open();
        if (error) {
            link_->Close();
            log_.SetErrorDetail(error, link_->detail());
            log_.LogError(error, true);
            state = kStateClosed;
            return error;
        }
        state = kStateOpen;
        if (config_.modemYn) {
            DialModem();   // a failed dial surfaces at the first send
            WriteModemLog();
        }
    }
    // A number left from an earlier exchange must not make the first reply look like a repetition.
    link_->sequence().previous = 0;
    BuildEnq();
    SendAndWait(kExpectAck);
    // A refused ENQ gets one second chance: a BRK ends what the terminal may still have open, and
    // then the ENQ is sent again. The error is cleared before each step because SendAndWait would
    // otherwise do nothing; how the BRK went is ignored.
    if (log_.LastError() == kErrEnqRefused) {
        log_.SetLastError(0);
        BuildBreak();
        SendAndWait(kExpectAck);
        log_.SetLastError(0);
        BuildEnq();
        SendAndWait(kExpectAck);
    }
    if (log_.LastError()) return log_.LastError();
    BuildJob();
    SendAndWait(kExpectAck);
    if (log_.LastError() || state == kStateTerminalError) return log_.LastError();
    // HEAD goes out only in this mode, since complete packets bring a name with each value.
    if (jobMode == kJobHeadVar && !config_.jobOnly) {
        BuildHead();
        SendAndWait(kExpectAck);
        state = kStateHeadAcked;
    }
    BuildIndex();
    // An empty indexList leaves toSend empty, and then no IND packet is sent.
    if (!toSend.empty()) {
        SendAndWait(kExpectAck);
        state = kStateIndexAcked;
    }
    return log_.LastError();
}

void Session::FlushDeferred() {
    if (!deferred) return;
    // Cleared first, or Send would hold the payload back once more.
    moreData = false;
    Send();
}

int Session::Send() {
    // A small payload waits while more records are expected: toSend stays as it is, AddData
    // appends to it, and a later Send or FlushDeferred sends it.
    if (moreData && OneOf(job, kJobsWithRecordRuns) && toSend.size() < kDeferredPayloadLimit) {
        deferred = true;   // later records join this packet
        return log_.LastError();
    }
    deferred = false;
    if (state == kStateClosed && OpenLink(true)) return log_.LastError();
    if (state < kStateEnqAcked) {
        // BeginExchange builds its own packets in toSend, so the data already waiting there is set
        // aside and put back afterwards.
        Bytes saved = toSend;
        direction = kDirectionSend;
        jobMode = config_.completePacket ? kJobComplete : kJobHeadVar;
        BeginExchange();
        toSend = std::move(saved);
        // Such an exchange consists of the JOB alone: no data packet follows, only the EOT.
        if (config_.jobOnly) {
            BuildEot();
            SendAndWait(kExpectEot);
            return log_.LastError();
        }
    }
    typeSent = config_.completePacket ? kComp : kVar;
    SendAndWait(kExpectAck);
    // The next AddData must start a new payload and not append to the frame just sent.
    toSend.clear();
    ++packetCounter;
    cursor = 0;
    // ReceiveReply cleared the last error to get its EOT out, so the kept one is put back as the
    // result.
    if (state == kStateTerminalError) log_.SetLastError(keptError);
    return log_.LastError();
}

int Session::Receive() {
    // Data still held back must reach the terminal before anything is asked of it.
    FlushDeferred();
    if (moreData) {
        moreData = false;
        if (OneOf(job, kJobsWithRecordRuns)) {   // the next record stands in the same payload
            cursor = 0;
            return log_.LastError();
        }
    }
    if (state == kStateClosed && OpenLink(true)) return log_.LastError();
    // BuildJob reads this setting, so it is switched off before the exchange begins; it stays off
    // afterwards.
    if (OneOf(job, kJobsWithoutReport)) config_.printReport = false;
    // This ACK confirms the packet of the previous call, so the terminal sends the next one only
    // when the host asks for it.
    BuildAck(kAckOk);
    if (state < kStateEnqAcked) {
        direction = kDirectionReceive;
        jobMode = config_.completePacket ? kJobComplete : kJobHeadVar;
        BeginExchange();
        if (config_.jobOnly) {
            BuildEot();
            SendAndWait(kExpectEot);
            if (state == kStateTerminalError) log_.SetLastError(keptError);
            return log_.LastError();
        }
        // It has a second effect: if BeginExchange failed, SendAndWait returns at once, ackCode
        // still holds this value, and the branch below closes the link, unless the terminal itself
        // reported an error.
        BuildAck(kAckEnd);   // the first acknowledgement of an exchange carries 4
    }
    SendAndWait(kNoCheck);
    cursor = 0;
    ++packetCounter;
    if (ackCode == kAckEnd) {   // the terminal has no more data
        if (state == kStateTerminalError) {
            log_.SetLastError(keptError);
            return log_.LastError();
        }
        BuildEot();
        SendAndWait(kExpectEot);
        if (link_) link_->Close();
        state = kStateClosed;
    }
    if (state == kStateTerminalError) log_.SetLastError(keptError);
    return log_.LastError();
}

void Session::Close() {
    FlushDeferred();
    if (!link_) return;
    // An EOT makes sense only inside an open exchange; before the ENQ is acknowledged or after the
    // end the link is just closed.
    if (state >= kStateEnqAcked && state <= kStateAnswered) {
        BuildEot();
        SendAndWait(kExpectEot);
    }
    CloseLink();
}

void Session::Break() {
    // An exchange that has already closed its link has no terminal to tell.
    if (link_ && state != kStateClosed) {
        BuildBreak();
        SendAndWait(kExpectAck);
    }
    // Recorded with replace, so the call reports the break whatever the BRK itself brought.
    log_.LogError(kErrBreak, true);
}

void Session::StartCall() {
    // The old request is cleared before the new number is published. The other way round, a
    // request arriving between the two steps would be wiped out.
    breakFor_.store(0);
    call_.store(++calls_);
}

void Session::EndCall() { call_.store(0); }

// The request names the call it is meant for. If call 5 ends and call 6 starts in the meantime,
// breakFor_ holds 5 and BreakRequested stays false for call 6. The result false means that nothing
// was running and no request was left.
bool Session::RequestBreak() {
    const uint64_t running = call_.load();
    if (running) breakFor_.store(running);
    return running != 0;
}

bool Session::BreakRequested() const {
    const uint64_t running = call_.load();
    return running != 0 && breakFor_.load() == running;
}

int Session::FinishRequestedBreak() {
    // Must come first: SendAndWait does nothing while a break is requested, so the BRK would not
    // go out.
    breakFor_.store(0);
    // Whatever the interrupted wait left (a time-out) gives way to the break.
    log_.SetLastError(0);
    Break();
    return log_.LastError();
}

int Session::Test() {
    if (OpenLink(true)) return log_.LastError();
    const int error = link_->Open();
    // No early return is needed: with the error standing, SendAndWait below does nothing and the
    // link is closed as usual.
    if (error) {
        log_.SetErrorDetail(error, link_->detail());
        log_.LogError(error, true);
    }
    BuildEnq();
    SendAndWait(kExpectAck);
    // A terminal that answers the test with ERR has failed it: its code is the result, as
    // for a send or receive (the exchange loop clears the last error once EOT went out).
    if (state == kStateTerminalError) log_.SetLastError(keptError);
    CloseLink();
    return log_.LastError();
}

bool Session::IsFinished() const {
    // A standing error counts as the end too, so a loop that waits for the finish also stops after
    // a failure.
    return state == kStateFinished || state == kStateClosed || log_.LastError() != 0;
}

// ---- server role ----

int Session::ServerListen(uintptr_t hostWindow) {
    window = hostWindow;
    log_.SetLastError(0);
    // An EOT left from an earlier exchange would end the loop of ServeClient before its first
    // packet.
    typeReceived = 0;
    // Through the setter, so that the settings file can override them.
    config_.SetValue("TCP_IP_YN", "1");
    // Both settings precede OpenLink, which picks and configures the link from the settings as
    // they stand then.
    config_.SetValue("Protocol", std::to_string(kProtocolWithSequence));
    if (OpenLink(false)) return log_.LastError();
    // The watcher thread posts with the window and host of this listen, never touching the
    // session itself.
    HostWindow* host = host_;
    const uintptr_t target = window;
    const int error = link_->ServerListen([host, target] {
        if (target) host->Post(target, kMsgProgress, kServerConnected, 0);
    });
    if (error) {
        link_->ServerStop();
        log_.LogError(kErrListen, true);   // reported to the caller too, not only to the window
    }
    // Sent on success as well, with 0, so the window learns either outcome from one message.
    if (window) host_->Send(window, kMsgListenResult, error ? kErrListen : 0, 0);
    return log_.LastError();
}

void Session::ReadServerJob() {
    // Fields are taken from a copy, so received keeps the whole JOB payload.
    Bytes payload = received;
    const Bytes mode = TakeField(payload, kValueOpen, kValueClose);
    // A mode that matches none of the three leaves jobMode and the settings as they were.
    if (mode == Decimal(kJobComplete)) {
        config_.completePacket = true;
        jobMode = kJobComplete;
    } else if (mode == Decimal(kJobHeadVar)) {
        config_.completePacket = false;
        jobMode = kJobHeadVar;
    } else if (mode == Decimal(kJobOnly)) {
        config_.jobOnly = true;
        jobMode = kJobOnly;
    }
    job = std::atoi(TakeField(payload, kValueOpen, kValueClose).c_str());
    direction = std::atoi(TakeField(payload, kValueOpen, kValueClose).c_str());
    // The fourth field, the printout flags, is taken only to step over it to the option.
    TakeField(payload, kValueOpen, kValueClose);
    const Bytes optionText = TakeField(payload, kValueOpen, kValueClose);
    // A JOB that ends before the option leaves these settings unchanged.
    if (optionText.empty()) return;
    switch (std::atoi(optionText.c_str())) {
    case 0: config_.reportType = false; submode = 0; break;
    case kOptionReportType: config_.reportType = true; submode = 0; break;
    case kOptionSubmodeStep:
    case kOptionSubmodeStep + kOptionReportType: config_.reportType = false; submode = 1; break;
    case kOptionJobOnly: config_.jobOnly = true; break;
    case kOptionSend: config_.posClearBefore = false; break;
    case kOptionSendClearBefore: config_.posClearBefore = true; break;
    default: break;
    }
}

int Session::ServeClient() {
    log_.DeleteLogs();
    log_.RestartStopwatch();
    // A missing link is handled like a failed accept.
    const int accepted = link_ ? link_->ServerAccept() : kErrAccept;
    // With an accepted client this stores 0 and clears an older error, which would otherwise keep
    // the loop below from starting.
    log_.SetLastError(accepted);
    if (accepted) return accepted;
    const std::string peer = link_->PeerAddress();
    log_.AppendLogLine("Terminal connected from " + peer);
    // With a PASSWORD, nothing but an ENQ that presents it may open the exchange: a packet
    // before it would reach the host (data, questions) or change settings (JOB) unchecked.
    bool opened = config_.password.empty();
    while (typeReceived != kEot && !log_.LastError() && !BreakRequested()) {
        Pump();
        // Read before the receive, because ReceivePacket switches the setting on as soon as a COMP
        // arrives.
        const bool completeBefore = config_.completePacket;
        ReceiveReply();
        if (log_.LastError()) break;
        const char* refused = nullptr;
        if (!opened && typeReceived != kEnq) {
            config_.completePacket = completeBefore;   // a received COMP switches it on
            BuildError(kErrEnqRefused);
            refused = "no ENQ with the password";
        } else {
            switch (typeReceived) {
            case kEot:
                BuildEot();
                break;
            case kEnq: {
                // A set PASSWORD must be presented by the terminal before it may drive us.
                Bytes payload = received;
                const Bytes given = TakeField(payload, kValueOpen, kValueClose);
                if (!config_.password.empty() && given != config_.password) {
                    BuildError(kErrEnqRefused);
                    refused = "wrong password";
                } else {
                    BuildAck(kAckOk);
                    serverCallback = false;
                    opened = true;
                }
                break;
            }
            case kAck:
                // An ACK asks for our next data. Payload and type are prepared first, because the
                // host calls AddData while NotifyHost is still running. A non-zero answer means
                // there is no more, and the end acknowledgement replaces the data packet.
                toSend.clear();
                typeSent = jobMode == kJobComplete ? kComp : kVar;
                if (NotifyHost(kServerWantData, 0)) BuildAck(kAckEnd);
                break;
            case kJob:
                ReadServerJob();
                BuildAck(kAckOk);
                break;
            case kHead:
            case kInd:
                BuildAck(kAckOk);
                break;
            case kComp:
                // The reply is fixed before the host is told, and its answer is not looked at; for
                // VAR the answer decides between ACK and ERR.
                BuildAck(kAckOk);
                NotifyHost(kServerGotComplete, 0);
                break;
            case kVar:
                if (NotifyHost(kServerGotData, 0)) BuildError(kErrEnqRefused);
                else BuildAck(kAckOk);
                // GetData sets this flag while the host reads the packet, so it can be tested only
                // after the notice above. A non-zero answer to the second notice replaces the
                // reply already built with a request to repeat.
                if (serverCallback) {
                    serverCallback = false;
                    if (NotifyHost(kServerCallback, 0)) BuildAck(kAckRepeat);
                }
                break;
            default:
                BuildError(kErrEnqRefused);
                break;
            }
        }
        // Sends only: the terminal's next packet is read by ReceiveReply at the top of the next
        // round, which can also repeat this frame from toSend.
        SendAndWait(kSendOnly);
        if (refused) {
            log_.AppendLogLine("Terminal at " + peer + " refused: " + refused);
            // Recorded only after the refusal has gone out; an error set earlier would make
            // SendAndWait skip it.
            log_.LogError(kErrEnqRefused, true);
            break;
        }
    }
    return log_.LastError();
}

void Session::ServerStop() {
    if (!link_) return;
    if (state >= kStateEnqAcked && state <= kStateAnswered) {
        // In an open exchange the terminal has the next word, so its packet is read before the BRK
        // is sent.
        ReceiveReply();
        BuildBreak();
        SendAndWait(kExpectEot);
    }
    link_->ServerStop();
    link_.reset();
    state = kStateClosed;
}

// ---- modem ----

bool Session::IsModemReplyOk(const Bytes& reply) const {
    // Only the start of the answer counts. ReadModemReply drops spaces, so "CONNECT 9600" arrives
    // as "CONNECT9600" and passes, while "NOCARRIER" does not.
    size_t i = 0;
    while (i < reply.size() && (reply[i] == '\n' || reply[i] == '\r')) ++i;
    const std::string_view answer = std::string_view(reply).substr(i);
    return answer.starts_with("0") || answer.starts_with("OK") || answer.starts_with("CONNECT");
}

void Session::DialModem() {
    // Skipped when an earlier link error is still to be reported or the line is already up.
    if (linkError_ || ModemState() == kModemConnected || !link_) return;
    Bytes& text = link_->text();
    text.clear();
    Bytes reply;
    // Commands go out bare, without a frame. The result of the send is not looked at; a dial
    // command that did not get through shows as a missing reply.
    const auto command = [&](const std::string& line) {
        link_->SendFrame(line);
        text += line;
    };
    const std::string init = OneCommand(config_.modemInit);
    if (!init.empty()) {
        command(init + "\r");
        link_->ReadModemReply(reply, config_.modemWait);
    }
    command("ATDT" + OneCommand(config_.phoneNumber) + "\r");
    link_->ReadModemReply(reply, config_.modemWait);
    if (!IsModemReplyOk(reply)) {
        // Not reported here: ModemDialogue returns it, and in an exchange SendFramed raises it at
        // the first packet.
        linkError_ = kErrModemDial;
        return;
    }
    command("ATH1\r");
    ModemState() = kModemConnected;
}

void Session::HangUpModem() {
    if (!link_) return;
    // This changes the setting itself, so later modem waits use the new value as well.
    config_.modemWait = kModemLaterWaitSeconds;
    Bytes& text = link_->text();
    Bytes reply;
    // The escape sequence, sent without CR, brings the modem from data to command mode; only then
    // does it take ATH0 as a command. Waiting for a reply gives it time to switch.
    link_->SendFrame("+++");
    text = "+++";
    link_->ReadModemReply(reply, config_.modemWait);
    link_->SendFrame("ATH0\r");
    text += "ATH0\r";
    link_->ReadModemReply(reply, config_.modemWait);
    if (!IsModemReplyOk(reply)) {
        log_.SetLastError(kErrModemHangUp);
        linkError_ = kErrModemHangUp;
    }
    // Set even when the modem did not confirm, so that the connected state cannot suppress a later
    // dial.
    ModemState() = kModemHungUp;
}

void Session::WriteModemLog() {
    if (!link_) return;
    log_.LogModem(link_->text());
    // ReceivePacket logs the whole text, so modem bytes left here would turn up in the trace of
    // the first packet.
    link_->text().clear();
}

// With no exchange open, the link is created and opened just for this dialogue and closed again;
// otherwise the current link is used and stays open. The result is linkError_, 0 when the modem
// step succeeded.
int Session::ModemDialogue(bool dial) {
    if (state == kStateClosed) {
        if (OpenLink(true)) return kErrNoLinkKind;
        const bool opened = state == kStateNoPort;
        int error = 0;
        if (opened) {
            error = link_->Open();
            if (error) linkError_ = error;
        }
        if (!error) dial ? DialModem() : HangUpModem();
        if (opened) link_->Close();
        state = kStateClosed;
    } else {
        dial ? DialModem() : HangUpModem();
    }
    WriteModemLog();
    return linkError_;
}

int Session::ModemCall() { return ModemDialogue(true); }

int Session::ModemHangUp() {
    const int result = ModemDialogue(false);
    // Repeated here because ModemDialogue does not reach HangUpModem when the link cannot be
    // opened.
    ModemState() = kModemHungUp;
    return result;
}

// 0 means connected; idle and hung up both give 1.
int Session::ModemStatus() const { return ModemState() == kModemConnected ? 0 : 1; }

}  // namespace pos
