// Receive job of many data lines through the library's exports against the emulated
// terminal, each beside the same frames echoed without any protocol (each side writes its next
// frame once it has read the other's): the floor the protocol is compared with.
//  - loopback TCP: the protocol against an echo over plain blocking sockets (write/read), by
//    turns, the first run of the process beside the medians of the others;
//  - a pty at 115,200 baud, the emulator pacing both directions at the line rate (what the PC
//    writes arrives at the line's pace, what the terminal writes leaves at it): the protocol
//    against the same frames echoed with the same pacing, and against the two-way line limit
//    (every byte of both directions, ten bits a byte, one direction at a time).
//   pos_receive_bench [--lines N] [--pty-lines N] [--link tcp|pty]
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "devices/pos_terminal/pos_terminal.h"
#include "platform/pty.h"
#include "platform/serial_port.h"
#include "pos.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
    double seconds = 0;
    size_t frames = 0;
    size_t bytes = 0;
    size_t lines = 0;
};

posemu::Table MakeTable(int lines) {
    posemu::Table table;
    table.names = {"PLU_ID", "NAME", "PRICE"};
    for (int i = 1; i <= lines; ++i)
        table.rows.push_back({std::to_string(i), "Article number " + std::to_string(i), std::to_string(i % 1000) + ".50"});
    return table;
}

// One receive job through the exports; returns the data lines read.
size_t ReceiveJob() {
    POS_Clear();
    POS_SetJob(21, 0);
    POS_HeadRemoveAll();
    for (const char* name : {"PLU_ID", "NAME", "PRICE"}) POS_HeadAdd(name);
    static char value[POS_VALUE_BUFFER], name[POS_VALUE_BUFFER];
    size_t lines = 0;
    for (;;) {
        const int rc = POS_Receive();
        if (rc != 0) {
            std::fprintf(stderr, "receive failed: %d %s\n", rc, POS_ErrorText(rc));
            break;
        }
        if (POS_IsFinish()) break;
        int fields = 0;
        while (POS_GetDataA(value, name) > 0) ++fields;
        if (fields) ++lines;
    }
    POS_Close();
    return lines;
}

Result Totals(const posemu::PosTerminal& terminal, double seconds, size_t lines) {
    Result r;
    r.seconds = seconds;
    r.lines = lines;
    for (const auto& f : terminal.SentFrames()) r.bytes += f.size(), ++r.frames;
    for (const auto& f : terminal.ReceivedFrames()) r.bytes += f.size(), ++r.frames;
    return r;
}

// Both sides play the recorded frames in turn: the PC side writes its frame and reads the
// terminal's answer of known length; the terminal side reads the PC's frame and answers.
double Echo(pos::Link& pc, pos::Link& terminalSide, const std::vector<pos::Bytes>& pcFrames,
            const std::vector<pos::Bytes>& terminalFrames, int baud) {
    auto readExactly = [](pos::Link& link, size_t n) {
        std::vector<uint8_t> buffer(n);
        size_t got = 0;
        while (got < n) {
            const int r = link.read(std::span(buffer.data() + got, n - got), 5000);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    };
    auto write = [](pos::Link& link, const pos::Bytes& bytes) {
        link.write(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 5000);
    };
    const size_t turns = std::min(pcFrames.size(), terminalFrames.size());
    // The peer paces both directions as the emulated terminal does.
    std::thread peer([&] {
        posemu::LineClock in(baud), out(baud);
        for (size_t i = 0; i < turns; ++i) {
            if (!readExactly(terminalSide, pcFrames[i].size())) return;
            in.carry(pcFrames[i].size());
            write(terminalSide, terminalFrames[i]);
            out.carry(terminalFrames[i].size());
        }
    });
    const auto start = Clock::now();
    for (size_t i = 0; i < turns; ++i) {
        write(pc, pcFrames[i]);
        if (!readExactly(pc, terminalFrames[i].size())) break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peer.join();
    return seconds;
}

// The same frames over plain blocking sockets: write() all of a frame, read() until the other's
// frame is in.
double PlainEcho(int pc, int peer, const std::vector<pos::Bytes>& pcFrames, const std::vector<pos::Bytes>& terminalFrames) {
    auto writeAll = [](int fd, const pos::Bytes& b) {
        for (size_t done = 0; done < b.size();) {
            const ssize_t n = ::write(fd, b.data() + done, b.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    };
    auto readAll = [](int fd, size_t n) {
        char buffer[4096];
        while (n > 0) {
            const ssize_t r = ::read(fd, buffer, std::min(n, sizeof buffer));
            if (r <= 0) return false;
            n -= static_cast<size_t>(r);
        }
        return true;
    };
    const size_t turns = std::min(pcFrames.size(), terminalFrames.size());
    std::thread other([&] {
        for (size_t i = 0; i < turns; ++i)
            if (!readAll(peer, pcFrames[i].size()) || !writeAll(peer, terminalFrames[i])) return;
    });
    const auto start = Clock::now();
    for (size_t i = 0; i < turns; ++i)
        if (!writeAll(pc, pcFrames[i]) || !readAll(pc, terminalFrames[i].size())) break;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    other.join();
    return seconds;
}

struct Series {
    std::vector<double> s;
    double first() const { return s.front(); }
    double median() const {
        std::vector<double> v(s.begin() + (s.size() > 1 ? 1 : 0), s.end());
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

int ListenLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 5);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
    return fd;
}

int ConnectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

// A run takes a fifth of a second: fifteen of each keep the warm medians steady on a shared
// machine whose load changes from second to second.
constexpr int kRuns = 15;

void BenchTcp(int lines) {
    posemu::PosTerminal terminal;
    terminal.SetTable(21, MakeTable(lines));
    int port = 0;
    const int server = ListenLoopback(port);
    std::thread serve([&] {
        for (int run = 0; run < kRuns; ++run) {
            const int fd = accept(server, nullptr, nullptr);
            if (fd < 0) return;
            pos::FdLink link(fd);
            terminal.Serve(link);
        }
    });
    POS_ConfigSet("COM_LPT_TCP", "2");
    POS_ConfigSet("TCP_IP", "127.0.0.1");
    POS_ConfigSet("TCP_IP_PORT", std::to_string(port).c_str());
    // Protocol and echo runs by turns, each first every other round, so that both meet the
    // same load of the machine.
    Series protocol, echo;
    size_t got = 0;
    std::vector<pos::Bytes> pcFrames, terminalFrames;
    auto runProtocol = [&] {
        terminal.ClearReceived();
        const auto start = Clock::now();
        got = ReceiveJob();
        protocol.s.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (pcFrames.empty()) {
            pcFrames = terminal.ReceivedFrames();
            terminalFrames = terminal.SentFrames();
        }
    };
    auto runEcho = [&] {
        int echoPort = 0;
        const int echoServer = ListenLoopback(echoPort);
        const int pc = ConnectLoopback(echoPort);
        const int peer = accept(echoServer, nullptr, nullptr);
        close(echoServer);
        echo.s.push_back(PlainEcho(pc, peer, pcFrames, terminalFrames));
        close(pc);
        close(peer);
    };
    for (int run = 0; run < kRuns; ++run) {
        if (run % 2 == 0 || pcFrames.empty()) {
            runProtocol();
            runEcho();
        } else {
            runEcho();
            runProtocol();
        }
    }
    serve.join();
    close(server);
    const Result r = Totals(terminal, protocol.median(), got);
    const double ratio = echo.median() / protocol.median();
    // The ratio of each round's pair of warm runs, to show how far single rounds spread.
    std::vector<double> rounds;
    for (size_t i = 1; i < protocol.s.size() && i < echo.s.size(); ++i) rounds.push_back(echo.s[i] / protocol.s[i]);
    std::sort(rounds.begin(), rounds.end());
    std::printf("loopback TCP: %zu lines, %zu frames, %zu bytes\n", r.lines, r.frames, r.bytes);
    std::printf("  protocol            first %.3f s, median %.3f s: %.0f frames/s\n", protocol.first(), protocol.median(),
                r.frames / protocol.median());
    std::printf("  plain-socket echo   first %.3f s, median %.3f s: %.0f frames/s\n", echo.first(), echo.median(),
                r.frames / echo.median());
    std::printf("  protocol / echo throughput %.2f (target >= 0.90: %s)\n", ratio, ratio >= 0.9 ? "met" : "MISSED");
    if (!rounds.empty())
        std::printf("  single rounds %.2f-%.2f (median %.2f, %zu rounds)\n", rounds.front(), rounds.back(),
                    rounds[rounds.size() / 2], rounds.size());
}

void BenchPty(int lines, int baud) {
    posemu::TerminalOptions options;
    options.baud = baud;
    posemu::PosTerminal terminal(options);
    terminal.SetTable(21, MakeTable(lines));
    platform::PseudoTerminal pty;
    if (!pty.Open()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return;
    }
    pos::FdLink master(dup(pty.MasterFd()));
    std::thread serve([&] { terminal.Serve(master); });
    POS_ConfigSet("COM_LPT_TCP", "0");
    POS_ConfigSet("COM_PORT", pty.SlavePath().c_str());
    POS_ConfigSet("COM_BAUD", std::to_string(baud).c_str());
    const auto start = Clock::now();
    const size_t got = ReceiveJob();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    terminal.Stop();
    serve.join();
    const Result r = Totals(terminal, seconds, got);

    platform::SerialSettings settings;
    settings.baud = baud;
    platform::SerialPort port;
    if (!port.Open(pty.SlavePath(), settings)) {
        std::fprintf(stderr, "cannot open %s: %s\n", pty.SlavePath().c_str(), port.LastError().c_str());
        return;
    }
    struct PortLink : pos::Link {
        platform::SerialPort& p;
        explicit PortLink(platform::SerialPort& port) : p(port) {}
        bool open() override { return true; }
        void close() override {}
        bool isOpen() const override { return true; }
        int write(std::span<const uint8_t> b, pos::Millis t) override { return p.Write(b, t); }
        int read(std::span<uint8_t> b, pos::Millis t) override { return p.Read(b, t); }
    } pc(port);
    const double echoSeconds = Echo(pc, master, terminal.ReceivedFrames(), terminal.SentFrames(), baud);
    const double limit = static_cast<double>(r.bytes) * 10 / baud;
    std::printf("pty at %d baud, both directions paced: %zu lines, %zu frames, %zu bytes\n", baud, r.lines, r.frames, r.bytes);
    std::printf("  protocol            %.3f s: %.0f bytes/s\n", r.seconds, r.bytes / r.seconds);
    std::printf("  paced echo          %.3f s: %.0f bytes/s\n", echoSeconds, r.bytes / echoSeconds);
    std::printf("  two-way line limit  %.3f s: %.0f bytes/s (%d baud, 10 bits a byte)\n", limit, r.bytes / limit, baud);
    const double overEcho = r.seconds / echoSeconds - 1;
    std::printf("  protocol over the paced echo %+.1f %% (target within 2 %%: %s); over the line limit %+.1f %%\n",
                overEcho * 100, overEcho <= 0.02 ? "met" : "MISSED", (r.seconds / limit - 1) * 100);
}

}  // namespace

int main(int argc, char** argv) {
    int lines = 10000, ptyLines = 1000;
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--lines") == 0) lines = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--pty-lines") == 0) ptyLines = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--link") == 0) only = argv[i + 1];
    }
    // The library keeps its logs in the working folder: give it one of its own.
    char folder[] = "/tmp/pos-bench-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) return 1;
    POS_ConfigSet("TIMEOUT", "2000");
    if (only.empty() || only == "tcp") BenchTcp(lines);
    if (only.empty() || only == "pty") BenchPty(ptyLines, 115200);
    std::error_code ec;
    std::filesystem::current_path("/tmp", ec);
    std::filesystem::remove_all(folder, ec);
    return 0;
}
