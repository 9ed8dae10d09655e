/*
 * Gives tests a live peer for a pos::Session and a way to see what passed between them. A terminal
 * object starts serving on its own thread as soon as it is constructed, and its Configure then
 * points a config at that link and switches the other link kinds off. The session reports into a
 * RecordingLog, whose public fields the test reads afterwards. The helpers at the end build
 * payloads and take captured frames apart, so that expectations can be written as plain values.
 * Destroying a terminal object stops its serving loop and joins the thread.
 */
#pragma once
// An emulated terminal served on a thread, over loopback TCP or a pseudo-terminal, and a
// session log that records what the engine reports.
#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "devices/pos_terminal/pos_terminal.h"
#include "platform/pty.h"
#include "pos/session.h"
#include "pos/settings.h"

namespace postest {

// Keeps reports in memory in the order they came; the overrides with empty bodies drop calls that
// leave nothing to check.
class RecordingLog : public pos::SessionLog {
public:
    int LastError() const override { return last; }
    void SetLastError(int code) override { last = code; }
    void LogError(int code, bool replace) override {
        // Without replace the first error wins: after 5, logging 7 leaves last at 5, while logged
        // holds both.
        if (replace || last == 0) last = code;
        logged.push_back(code);
    }
    void LogTerminalError(const pos::Bytes& payload) override {
        // TakeField consumes what it reads, so it works on a copy, and the second call yields the
        // next field. A payload with the fields 63 and A gives code 63 and terminalText A.
        pos::Bytes p = payload;
        const int code = std::atoi(pos::TakeField(p, pos::kValueOpen, pos::kValueClose).c_str());
        terminalText = pos::TakeField(p, pos::kValueOpen, pos::kValueClose);
        if (!ignoreTerminal) last = code;
        terminalCodes.push_back(code);
    }
    void ClearTerminalError() override {}
    void SetErrorDetail(int code, const std::string& text) override { details[code] = text; }
    std::string ErrorText(int code) override { return "text " + std::to_string(code); }
    void RestartStopwatch() override {}
    void WriteStartLine() override {}
    void WriteConnLine() override {}
    bool LogPacket(const pos::Bytes& frame, bool sent) override {
        (sent ? tracedSent : tracedReceived).push_back(frame);
        return true;
    }
    bool WriteRawBytes(const pos::Bytes&, bool) override { return true; }
    void LogModem(const std::string& text) override { modem.push_back(text); }
    void AppendLogLine(const std::string& line) override { lines.push_back(line); }
    int DeleteLogs() override { return 0; }

    int last = 0;
    bool ignoreTerminal = false;
    std::vector<int> logged;
    std::vector<int> terminalCodes;
    std::string terminalText;
    std::map<int, std::string> details;
    std::vector<pos::Bytes> tracedSent, tracedReceived;
    std::vector<std::string> modem, lines;
};

// A loopback port nobody listens on (bound and released).
inline int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which lets the kernel pick a free one; getsockname
    // then tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
}

// The terminal listening on loopback; serves one connection after another.
class TcpTerminal {
public:
    explicit TcpTerminal(posemu::TerminalOptions options = {}) : terminal(std::move(options)) {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 5);
        socklen_t size = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        // Started last, when the socket is already listening and port is filled in, so a client
        // may connect as soon as the constructor returns.
        thread_ = std::thread([this] {
            for (;;) {
                const int fd = accept(listen_, nullptr, nullptr);
                // Accept fails once the destructor has shut the socket down; a connection that
                // slips in during the stop is closed unserved.
                if (fd < 0 || stopping_) {
                    if (fd >= 0) close(fd);
                    return;
                }
                pos::FdLink link(fd);
                terminal.Serve(link);
            }
        });
    }
    ~TcpTerminal() {
        // The flag is set before anything wakes the thread, so that it leaves its loop instead of
        // serving again. Stop is for a Serve in progress, shutdown for a blocked accept, and the
        // join keeps the members alive until the thread is done with them.
        stopping_ = true;
        terminal.Stop();
        shutdown(listen_, SHUT_RDWR);
        close(listen_);
        thread_.join();
    }
    void Configure(pos::CPosConfig& config) const {
        config.comYn = config.lptYn = false;
        config.tcpIpYn = true;
        config.tcpIp = "127.0.0.1";
        config.tcpIpPort = port;
    }

    posemu::PosTerminal terminal;
    int port = 0;

private:
    int listen_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The terminal on the master side of a pseudo-terminal; the library opens the slave path.
class PtyTerminal {
public:
    explicit PtyTerminal(posemu::TerminalOptions options = {}) : terminal(std::move(options)) {
        pty_.Open();
        // The link gets its own duplicate of the descriptor, leaving the master held by pty_
        // untouched.
        link_ = std::make_unique<pos::FdLink>(dup(pty_.MasterFd()));
        thread_ = std::thread([this] {
            while (!stopping_) terminal.Serve(*link_);
        });
    }
    ~PtyTerminal() {
        // Set before Stop, or the loop could enter Serve once more and the join would wait on it.
        stopping_ = true;
        terminal.Stop();
        thread_.join();
    }
    void Configure(pos::CPosConfig& config) const {
        config.comYn = true;
        config.lptYn = config.tcpIpYn = false;
        config.comPort = pty_.SlavePath();
    }

    posemu::PosTerminal terminal;

private:
    platform::PseudoTerminal pty_;
    std::unique_ptr<pos::FdLink> link_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

inline pos::Bytes Values(std::initializer_list<std::string> values) {
    pos::Bytes out;
    for (const auto& v : values) pos::AppendValue(out, v);
    return out;
}

// The type is the second byte of a frame; one too short to have it gives 0. The cast keeps bytes
// from 0x80 up positive.
inline uint8_t TypeOf(const pos::Bytes& frame) { return frame.size() > 1 ? uint8_t(frame[1]) : 0; }

inline pos::Bytes PayloadOf(const pos::Bytes& frame) {
    return pos::ParseFrame(std::span(reinterpret_cast<const uint8_t*>(frame.data()), frame.size())).payload;
}

// Keeps one entry per frame in the same order, so an index here also fits the frame list.
inline std::vector<uint8_t> Types(const std::vector<pos::Bytes>& frames) {
    std::vector<uint8_t> out;
    for (const auto& f : frames) out.push_back(TypeOf(f));
    return out;
}

// Short time-outs keep the silent-terminal cases quick.
inline void FastTimeouts(pos::CPosConfig& config) {
    config.timeout = 300;
    config.retry = 2;
    config.wack = 3;
}

}  // namespace postest
