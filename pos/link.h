#pragma once
// Links to a terminal. Two layers:
//  - Link: a byte transport (serial port, TCP stream, pseudo-terminal master). The emulator
//    serves the terminal's side over the same transports.
//  - PosLink: the library's side of one exchange over a transport: open, send a frame, read
//    one frame with the time rules of its link kind, read a modem answer, and the server
//    operations of the TCP link. A new PosLink is made for every exchange.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>

#include "platform/clock.h"
#include "pos/frame.h"

namespace pos {

using platform::Millis;

class Link {
public:
    virtual ~Link() = default;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Writes every byte within `timeout`: the count written, or -1 (error or time ran out).
    virtual int write(std::span<const uint8_t> bytes, Millis timeout) = 0;
    // Reads what arrives within `timeout`, at most into.size() bytes: the count, 0 when
    // nothing came in time, -1 when the peer is gone or the read failed.
    virtual int read(std::span<uint8_t> into, Millis timeout) = 0;
};

// A transport over a file descriptor it owns (a socket or a pseudo-terminal master).
class FdLink : public Link {
public:
    explicit FdLink(int fd = -1);
    ~FdLink() override { close(); }
    bool open() override { return fd_ >= 0; }
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    int write(std::span<const uint8_t> bytes, Millis timeout) override;
    int read(std::span<uint8_t> into, Millis timeout) override;
    // Sockets: receives what is waiting, or waits up to `timeout` for the first bytes, in one
    // call; recv()'s result (0 when the peer closed; -1 with errno, EAGAIN when time ran out).
    ssize_t receive(std::span<uint8_t> into, Millis timeout);
    int fd() const { return fd_; }
    // Gives up the descriptor without closing it.
    int release() { int fd = fd_; fd_ = -1; return fd; }

protected:
    int fd_;
    bool socket_ = false;   // sockets are written with send(), without SIGPIPE
    // Sockets are read blocking, bounded by the socket's receive time-out (set only when it
    // changes), so a read that has to wait costs one call and not a poll() and a read.
    bool blocking_ = false;
    Millis receiveTimeout_ = -1;
};

// Link error numbers raised by the links (the frame codec's are in frame.h).
constexpr int kErrNoAnswer = 6;          // no STX within TIMEOUT (serial)
constexpr int kErrWriteStalled = 17;     // a write moved no bytes
constexpr int kErrSocketCreate = 24;
constexpr int kErrTcpNoAnswer = 25;      // connect refused or timed out, no STX/head in time
constexpr int kErrAccept = 26;
constexpr int kErrListen = 28;
constexpr int kErrModemDial = 30;
constexpr int kErrModemHangUp = 33;
constexpr int kErrIncomplete = 35;       // frame read incomplete
constexpr int kErrTcpRead = 36;          // read failed before any byte
constexpr int kErrPortOpen = 51;
constexpr int kErrPortTimeouts = 52;
constexpr int kErrPortState = 54;
constexpr int kErrPortConfigure = 55;
// A wait for the terminal that the host's break cut short (the session's break code).
constexpr int kErrWaitStopped = 16;

// A wait that a break may cut short is taken in slices of this length, so a break from the
// host's pump hook or from another thread ends it within one slice.
constexpr Millis kWaitSlice = 20;

// What a link reads from the configuration when it is created.
struct LinkSettings {
    int timeout = 1000;              // TIMEOUT, ms
    // serial (COM_YN and LPT_YN)
    std::string comPort = "COM2";
    int baud = 115200;
    int dataBits = 8;
    int parity = 0;                  // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::string stopBit = "1";       // "1", "2"; anything else means one and a half
    // TCP
    std::string tcpHost = "127.0.0.1";
    int tcpPort = 0;
    // modem
    int modemWait = 30;              // seconds
    // keep the raw bytes received in text() (packet or byte logging on)
    bool keepText = false;
};

struct SequenceState {
    uint8_t own = 0;
    uint8_t received = 0;
    uint8_t previous = 0;
};

class PosLink {
public:
    explicit PosLink(LinkSettings settings) : settings_(std::move(settings)) {}
    virtual ~PosLink() = default;

    // 0 or the error of opening (51, 52, 54, 55 serial; 24, 25 or a socket code TCP).
    virtual int Open() = 0;
    virtual void Close() = 0;
    // Sends the bytes as they are: 0 or a link error (17).
    virtual int SendFrame(std::string_view frame) = 0;
    // Reads one whole frame (STX to the last check byte) into `frame`: 0 or a link error
    // (6, 21, 2, 25, 35, 36), with a detail text in detail().
    virtual int ReceiveFrame(Bytes& frame) = 0;
    // Reads a modem's answer, polling up to modemWait seconds in TIMEOUT steps and leaving
    // at the first read that brings bytes: every byte goes to text(), the printable ones
    // (0x21..0x7F) to `printable`.
    virtual void ReadModemReply(Bytes& printable, int modemWaitSeconds);
    // Server operations of the TCP link; the serial link has none. `onPending` is called
    // (from a watcher thread) once when a terminal is waiting to be accepted.
    virtual int ServerListen(std::function<void()> onPending) { (void)onPending; return 0; }
    virtual void ServerStop() {}
    virtual int ServerAccept() { return 0; }
    virtual bool IsListening() const { return false; }
    // The peer's address of an accepted connection, for the log.
    virtual std::string PeerAddress() const { return {}; }

    const LinkSettings& settings() const { return settings_; }
    SequenceState& sequence() { return sequence_; }
    // Raw bytes received (with keepText) and the modem dialogue.
    Bytes& text() { return text_; }
    const std::string& detail() const { return detail_; }
    void clearDetail() { detail_.clear(); }

    // Called once after every read and write, so the host's windows stay alive.
    std::function<void()> pump;
    // True once the host asked to break the exchange: a wait for the terminal then ends with
    // kErrWaitStopped. May be called from the link's thread only; it reads what other threads
    // set.
    std::function<bool()> stopWaiting;
    // Writes one line to the day's log (TCP noise lines); may be empty.
    std::function<void(const std::string&)> logLine;
    // Set by the session while the rest of a damaged ENQ may still be arriving: it can hold
    // a password, so bytes outside a whole frame (noise, error details) are logged masked
    // until a frame arrives whole again.
    bool maskReceived = false;

protected:
    void Pump() { if (pump) pump(); }
    bool Stopped() const { return stopWaiting && stopWaiting(); }
    // The part of a wait of `left` to take before looking at Stopped() again.
    Millis Slice(Millis left) const { return stopWaiting ? std::min(left, kWaitSlice) : left; }
    void Keep(const uint8_t* bytes, size_t n) {
        if (settings_.keepText) text_.append(reinterpret_cast<const char*>(bytes), n);
    }
    // The transport the base's ReadModemReply reads from.
    virtual Link* transport() = 0;

    LinkSettings settings_;
    SequenceState sequence_;
    Bytes text_;
    std::string detail_;
};

}  // namespace pos
