// Receive job of many data lines through the library's exports against the emulated
// terminal, over loopback TCP and over a pty whose terminal side writes at 115,200 baud.
// The same frames are then echoed over the same link without any protocol (each side
// writes its next frame once it has read the other's), which is the ceiling the protocol
// is compared with. Each figure is the best of a few runs, as the machine may be busy.
//   pos_receive_bench [--lines N] [--link tcp|pty]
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
    auto write = [](pos::Link& link, const pos::Bytes& bytes, int rate) {
        link.write(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 5000);
        if (rate > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(
                static_cast<long long>(bytes.size()) * 10 * 1000000 / rate));
    };
    const size_t turns = std::min(pcFrames.size(), terminalFrames.size());
    std::thread peer([&] {
        for (size_t i = 0; i < turns; ++i) {
            if (!readExactly(terminalSide, pcFrames[i].size())) return;
            write(terminalSide, terminalFrames[i], baud);
        }
    });
    const auto start = Clock::now();
    for (size_t i = 0; i < turns; ++i) {
        write(pc, pcFrames[i], 0);
        if (!readExactly(pc, terminalFrames[i].size())) break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peer.join();
    return seconds;
}

void Print(const char* link, const Result& r, double echoSeconds) {
    const double fps = r.frames / r.seconds, bps = r.bytes / r.seconds;
    const double echoFps = r.frames / echoSeconds;
    std::printf("%-22s %zu lines, %zu frames, %zu bytes in %.3f s: %.0f frames/s, %.0f bytes/s\n", link, r.lines,
                r.frames, r.bytes, r.seconds, fps, bps);
    std::printf("%-22s plain echo of the same frames: %.3f s, %.0f frames/s; ratio %.2f (target 0.80)\n", "",
                echoSeconds, echoFps, fps / echoFps);
}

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

constexpr int kRuns = 5;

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
    // Protocol and echo runs alternate, so that both meet the same load of the machine.
    double best = 1e9, echo = 1e9;
    size_t got = 0;
    std::vector<pos::Bytes> pcFrames, terminalFrames;
    for (int run = 0; run < kRuns; ++run) {
        terminal.ClearReceived();
        const auto start = Clock::now();
        got = ReceiveJob();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        if (run == 0) {
            pcFrames = terminal.ReceivedFrames();
            terminalFrames = terminal.SentFrames();
        }
        const int echoServer = ListenLoopback(port);
        pos::FdLink pc(ConnectLoopback(port));
        pos::FdLink peer(accept(echoServer, nullptr, nullptr));
        close(echoServer);
        echo = std::min(echo, Echo(pc, peer, pcFrames, terminalFrames, 0));
    }
    serve.join();
    close(server);
    const Result r = Totals(terminal, best, got);
    Print("loopback TCP:", r, echo);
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
    char label[64];
    std::snprintf(label, sizeof label, "pty at %d baud:", baud);
    Print(label, r, Echo(pc, master, terminal.ReceivedFrames(), terminal.SentFrames(), baud));
}

}  // namespace

int main(int argc, char** argv) {
    int lines = 10000;
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--lines") == 0) lines = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--link") == 0) only = argv[i + 1];
    }
    // The library keeps its logs in the working folder: give it one of its own.
    char folder[] = "/tmp/pos-bench-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) return 1;
    POS_ConfigSet("TIMEOUT", "2000");
    if (only.empty() || only == "tcp") BenchTcp(lines);
    if (only.empty() || only == "pty") BenchPty(lines, 115200);
    std::error_code ec;
    std::filesystem::current_path("/tmp", ec);
    std::filesystem::remove_all(folder, ec);
    return 0;
}
