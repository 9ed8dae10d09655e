#pragma once
// The session engine: the one terminal session of the process. It holds what the exports
// read and write (job, HEAD list, index list, payloads, cursor), owns the link of the current
// exchange and runs the packet exchange with its retries, time-outs and states.
//
// The exports (exports.cpp) call the steps below; the logo and memory-image transfers call
// the lower steps (OpenLink, BeginExchange, SendAndWait, BuildAck ...) directly.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pos/frame.h"
#include "pos/link.h"

namespace pos {

class CPosConfig;

// Session states.
enum SessionState : int {
    kStateNoPort = 0,       // link object created, port not opened
    kStateOpen = 1,         // link open (and dialled)
    kStateEnqAcked = 2,
    kStateJobAcked = 3,     // or ACK code 4 received
    kStateHeadAcked = 4,
    kStateIndexAcked = 5,
    kStateTerminalError = 6,  // the terminal sent ERR; EOT went out
    kStateDataAcked = 7,
    kStateAnswered = 8,     // the PC acknowledged a packet of the terminal
    kStateFinished = 9,
    kStateClosed = 10,
};

// SendAndWait modes.
enum WaitMode : int { kExpectAck = 0, kExpectEot = 1, kNoCheck = 2, kSendOnly = 4 };

// JOB modes.
enum JobMode : int { kJobComplete = 0, kJobHeadVar = 1, kJobOnly = 2 };

// ACK codes, carried by ACK packets both ways.
enum AckCode : int {
    kAckOk = 0,
    kAckRepeat = 1,         // 1 and 2: the other side asks for the last packet again
    kAckRepeatToo = 2,
    kAckWait = 3,           // the terminal asks the PC to wait
    kAckEnd = 4,            // no more data; also the PC's first ACK of a receive exchange
};

// Who sends the data of an exchange.
enum Direction : int { kDirectionReceive = 0, kDirectionSend = 1 };

// The option field of a JOB packet. A receive sends REPORT_TYPE + kOptionSubmodeStep x
// submode, so 0 to 3.
enum JobOption : int {
    kOptionReportType = 1,
    kOptionSubmodeStep = 2,
    kOptionJobOnly = 4,
    kOptionSend = 5,
    kOptionSendClearBefore = 6,
};

// From this protocol number on, frames carry sequence numbers.
constexpr long kProtocolWithSequence = 20;

// The job a session starts with.
constexpr int kDefaultJob = 21;
// Jobs that run in JOB mode 2 (job only) whatever JOB_ONLY says.
constexpr int kJobOnlyJobs[] = {40, 41, 43, 61, 62, 71, 84, 85};
// Jobs whose receive never prints a report.
constexpr int kJobsWithoutReport[] = {22, 39, 42, 43, 44, 45, 47, 48, 49, 50, 51,
                                      52, 53, 54, 55, 56, 60, 61, 62, 63, 69};
// Jobs whose records follow each other in one payload (the more-data flag).
constexpr int kJobsWithRecordRuns[] = {60, 67};
// A payload of those jobs is held back while it is smaller than this.
constexpr size_t kDeferredPayloadLimit = 1500;

// The PC-side modem of the process.
enum ModemLineState : int { kModemIdle = 0, kModemConnected = 1, kModemHungUp = 2 };
// After a hang-up, modem answers are awaited this many seconds, for the rest of the process.
constexpr int kModemLaterWaitSeconds = 4;

// Error numbers raised by the session itself.
constexpr int kErrEnqRefused = 7;       // also the ERR code of an unknown packet in the server role
constexpr int kErrRepeatRequested = 8;
constexpr int kErrNoLinkKind = 9;
constexpr int kErrFileWhileReceiving = 10;
constexpr int kErrUnexpectedEot = 13;
constexpr int kErrBreak = 16;
constexpr int kErrUnexpectedPacket = 19;
constexpr int kErrRepeatedFrame = 76;

// Window messages to the host.
constexpr uint32_t kMsgProgress = 0x400 + 10;      // WM_USER+10
constexpr uint32_t kMsgListenResult = 0x400 + 14;  // WM_USER+14
constexpr uintptr_t kProgressStep = 0;
constexpr uintptr_t kProgressTotal = 0x40C;
constexpr uintptr_t kServerConnected = 101;
constexpr uintptr_t kServerWantData = 102;     // the terminal acknowledged: add values to send
constexpr uintptr_t kServerGotData = 103;      // a VAR arrived: read it; non-zero refuses it
constexpr uintptr_t kServerGotComplete = 104;
constexpr uintptr_t kServerCallback = 105;

// What the session needs from the library's log (logs.*): the last error, error lines,
// traces and the terminal's reported error. Implemented by the log of the library; tests
// may record.
class SessionLog {
public:
    virtual ~SessionLog() = default;
    virtual int LastError() const = 0;
    virtual void SetLastError(int code) = 0;                 // no log line
    virtual void LogError(int code, bool replace) = 0;       // error line, last error
    // Takes over an ERR or LOG payload of the terminal (code, texts) and logs it.
    virtual void LogTerminalError(const Bytes& payload) = 0;
    virtual void ClearTerminalError() = 0;
    virtual void SetErrorDetail(int code, const std::string& text) = 0;
    virtual std::string ErrorText(int code) = 0;             // for the ERR packets we build
    virtual void RestartStopwatch() = 0;
    virtual void WriteStartLine() = 0;
    virtual void WriteConnLine() = 0;
    // Packet trace of a frame (sent: the frame built; received: the raw bytes read); both
    // false when their file could not be written.
    virtual bool LogPacket(const Bytes& frame, bool sent) = 0;
    virtual bool WriteRawBytes(const Bytes& frame, bool sent) = 0;
    virtual void LogModem(const std::string& text) = 0;
    virtual void AppendLogLine(const std::string& line) = 0;  // to the day's log
    virtual int DeleteLogs() = 0;
};

// Messages to the host window. The default goes through platform/messages.h.
class HostWindow {
public:
    virtual ~HostWindow() = default;
    // A synchronous question: the host's handler has run when it returns; the answer is 0
    // when no window is set or the window's handler gives none.
    virtual intptr_t Send(uintptr_t window, uint32_t message, uintptr_t wparam, intptr_t lparam);
    virtual void Post(uintptr_t window, uint32_t message, uintptr_t wparam, intptr_t lparam);
    virtual void Pump();
};

// Makes the link of the configured kind; tests may replace it.
using LinkFactory = std::function<std::unique_ptr<PosLink>(const CPosConfig&)>;
std::unique_ptr<PosLink> MakeConfiguredLink(const CPosConfig& config);
LinkSettings LinkSettingsFrom(const CPosConfig& config);

class Session {
public:
    Session(CPosConfig& config, SessionLog& log);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- exchange steps (the exports call these) ----
    int OpenLink(bool deleteLogs);     // 0 or kErrNoLinkKind
    int BeginExchange();               // ENQ, JOB, HEAD, IND
    void SendAndWait(int mode);
    void ReceiveReply();
    void ReceivePacket();
    void UpdateState();
    int Send();                        // POS_Send (not job 43); the last error
    int Receive();                     // POS_Receive (not jobs 43, 61, 62, 71); the last error
    void FlushDeferred();
    void Close();                      // POS_Close (the exports reset the journal store)
    void Break();                      // POS_Break
    // POS_Break while a device export of this session runs, from the host's own code inside
    // it (its window handler or pump hook) or from another thread: the link is in use, so the
    // break is only asked for. The running wait ends within a slice (kWaitSlice), no wait
    // starts any more, and the export then ends the exchange with FinishRequestedBreak: BRK,
    // error 16. A break asked for belongs to the export that was running: one asked for too
    // late never hits the next. Safe from any thread.
    void StartCall();                  // an outermost device export begins
    void EndCall();                    // ... and ends
    bool RequestBreak();               // false when no device export runs
    bool BreakRequested() const;
    int FinishRequestedBreak();
    int Test();                        // POS_Test
    void CloseLink();                  // closes and deletes the link
    bool IsFinished() const;           // POS_IsFinish

    // Server role (TCP).
    int ServerListen(uintptr_t window);
    int ServeClient();
    void ServerStop();

    // Modem dialogue (POS_ModemCall / POS_ModemHangUp / POS_ModemStatus).
    int ModemCall();
    int ModemHangUp();
    int ModemStatus() const;

    // ---- packet builders: replace the payload to send, set the type sent ----
    void BuildEnq();
    void BuildJob();
    void BuildHead();
    void BuildIndex();
    void BuildAck(int code);
    void BuildError(int code);
    void BuildBreak();
    void BuildEot();
    void BuildRequest();

    // Notifications; nothing is sent while no window is set.
    intptr_t NotifyHost(uintptr_t wparam, intptr_t lparam, bool post = false);

    // ---- the data model the exports read and write ----
    bool moreData = false;         // jobs 60/67: another record follows in the payload
    bool deferred = false;         // a data packet of job 60/67 is held back
    bool serverCallback = false;   // job 61: callback record; job 62: journal end marker
    int ackCode = kAckOk;
    int jobMode = kJobHeadVar;
    uint8_t typeSent = 0;
    uint8_t typeReceived = 0;
    int submode = 0;
    int packetCounter = 0;
    Bytes received;                // payload of the last received packet
    std::string indexValue;
    std::vector<std::string> head;
    std::vector<std::string> indexList;
    int state = kStateClosed;
    int job = kDefaultJob;
    Bytes toSend;                  // payload to send; after framing, the whole frame
    int direction = kDirectionReceive;
    // Position in the HEAD list, advanced by every value taken or added. Wider than a byte: a
    // packet may hold more than 255 values, and a wrap would end the reading at the 256th.
    uint32_t cursor = 0;
    uintptr_t window = 0;
    int keptError = 0;

    PosLink* link() const { return link_.get(); }
    CPosConfig& config() { return config_; }
    SessionLog& log() { return log_; }

    // Test seams.
    void SetLinkFactory(LinkFactory factory) { factory_ = std::move(factory); }
    void SetHostWindow(HostWindow* host) { host_ = host ? host : &defaultHost_; }

private:
    bool Frame();                  // frames toSend in place; false on a link error
    bool SendFramed();             // sends toSend (the frame), traces it
    uint8_t NextSequence();
    void ParseReceived(const Bytes& frame, int& error, std::string& detail);
    int ModemDialogue(bool dial);
    void ReadServerJob();
    void DialModem();
    void HangUpModem();
    bool IsModemReplyOk(const Bytes& reply) const;
    void WriteModemLog();
    void Pump();

    CPosConfig& config_;
    SessionLog& log_;
    std::unique_ptr<PosLink> link_;
    LinkFactory factory_;
    HostWindow defaultHost_;
    HostWindow* host_ = &defaultHost_;
    int budget_ = 0;               // WACK reads left in this ReceiveReply
    int linkError_ = 0;            // a failed dial waits here for the first send
    // See RequestBreak: the number of the running device export (0 none) and the number a
    // break was asked for.
    std::atomic<uint64_t> call_{0};
    std::atomic<uint64_t> breakFor_{0};
    uint64_t calls_ = 0;
    Bytes frameIn_;                // the frame being read, kept so its buffer is reused
    Bytes frameOut_;               // the frame being built, likewise
    FrameAddress address_;
};

// The modem state of the process (ModemLineState), kModemIdle at load.
int& ModemState();

}  // namespace pos
