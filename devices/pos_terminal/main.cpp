// emu-pos-terminal: an emulated POS terminal over a pseudo-terminal or TCP.
//   --pty                 open a pseudo-terminal, print its path as the first line, serve it
//   --listen HOST:PORT    accept the library's connections (the library as TCP client)
//   --connect HOST:PORT   connect to the library's server role and run one exchange
//   --state DIR           tables, logo, memory image kept as text files in DIR
//   --baud N              pace both directions at N bits per second (10 bits a byte)
//   --verbose             frames received and sent on standard error
//   --sequence            number our frames (protocol 20 and up)
//   --password TEXT       an ENQ must carry it
//   --app N, --pos N      the address block
//   --modem               answer AT commands; --dial-answer TEXT (default CONNECT 9600)
//   --fault SPEC          kind[:count[:arg[:text1[:text2]]]], kinds: silence err log ack wait
//                         pass badcheck badetx badlight partial partialclose noise split repeat
//   --job N               with --connect: the job whose table rows are sent (default 21)
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "devices/pos_terminal/pos_terminal.h"
#include "platform/pty.h"

namespace {

volatile std::sig_atomic_t stopped = 0;
posemu::PosTerminal* theTerminal = nullptr;

void OnSignal(int) {
    stopped = 1;
    if (theTerminal) theTerminal->Stop();
}

// Without SA_RESTART, so that a blocking accept returns when we are asked to stop.
void CatchStop(int signal) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

bool SplitHostPort(const std::string& text, sockaddr_in& address) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(text.c_str() + colon + 1)));
    std::string host = text.substr(0, colon);
    if (host.empty() || host == "*") host = "0.0.0.0";
    if (host == "localhost") host = "127.0.0.1";
    return inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

// The usage text: on stdout when asked for with --help, on stderr after a wrong option.
int Usage(std::ostream& out = std::cerr) {
    out << "usage: emu-pos-terminal (--pty | --listen HOST:PORT | --connect HOST:PORT) "
                 "[--state DIR] [--baud N] [--verbose] [--sequence] [--password TEXT] [--app N] "
                 "[--pos N] [--modem] [--dial-answer TEXT] [--fault SPEC]... [--job N]\n";
    return &out == &std::cerr ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    posemu::TerminalOptions options;
    std::string listen, connect;
    bool pty = false;
    int job = 21;
    std::vector<posemu::Fault> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) return {};
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") return Usage(std::cout);
        if (arg == "--pty") pty = true;
        else if (arg == "--listen") listen = value();
        else if (arg == "--connect") connect = value();
        else if (arg == "--state") options.stateDir = value();
        else if (arg == "--baud") options.baud = std::atoi(value().c_str());
        else if (arg == "--verbose") options.verbose = true;
        else if (arg == "--sequence") options.sequence = true;
        else if (arg == "--password") options.password = value();
        else if (arg == "--app") options.address.appNumber = value();
        else if (arg == "--pos") options.address.posNumber = value();
        else if (arg == "--modem") options.modem = true;
        else if (arg == "--dial-answer") options.dialAnswer = "\r\n" + value() + "\r\n";
        else if (arg == "--job") job = std::atoi(value().c_str());
        else if (arg == "--fault") {
            posemu::Fault fault;
            if (!posemu::ParseFault(value(), fault)) return Usage();
            faults.push_back(fault);
        } else return Usage();
    }
    if (int(pty) + int(!listen.empty()) + int(!connect.empty()) != 1) return Usage();
    if (!connect.empty()) options.sequence = true;   // the library's server role numbers frames
    posemu::PosTerminal terminal(options);
    theTerminal = &terminal;
    CatchStop(SIGINT);
    CatchStop(SIGTERM);
    std::signal(SIGPIPE, SIG_IGN);

    for (const auto& f : faults) terminal.InjectFault(f);

    if (pty) {
        platform::PseudoTerminal terminalPty;
        if (!terminalPty.Open()) {
            std::cerr << "emu-pos-terminal: cannot open a pseudo-terminal\n";
            return 1;
        }
        std::cout << terminalPty.SlavePath() << std::endl;
        pos::FdLink link(dup(terminalPty.MasterFd()));
        while (!stopped) {
            terminal.Serve(link);
            if (!stopped) usleep(10000);
        }
        return 0;
    }
    sockaddr_in address{};
    if (!SplitHostPort(listen.empty() ? connect : listen, address)) return Usage();
    if (!connect.empty()) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::cerr << "emu-pos-terminal: cannot connect to " << connect << "\n";
            return 1;
        }
        pos::FdLink link(fd);
        std::vector<std::pair<uint8_t, pos::Bytes>> packets;
        packets.push_back({pos::kEnq, {}});
        pos::Bytes jobPayload;
        for (const char* v : {"1", "", "0", "0", "5"}) pos::AppendValue(jobPayload, *v ? v : std::to_string(job));
        packets.push_back({pos::kJob, jobPayload});
        for (const auto& row : terminal.GetTable(job).rows) {
            pos::Bytes p;
            for (const auto& v : row) pos::AppendValue(p, v);
            packets.push_back({pos::kVar, p});
        }
        packets.push_back({pos::kEot, {}});
        const auto answers = terminal.RunClient(link, packets, 5000);
        for (const auto& a : answers) std::cout << (a.size() > 1 ? pos::TraceName(uint8_t(a[1])) : "none") << "\n";
        return 0;
    }
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(server, 5) != 0) {
        std::cerr << "emu-pos-terminal: cannot listen on " << listen << "\n";
        return 1;
    }
    socklen_t size = sizeof address;
    getsockname(server, reinterpret_cast<sockaddr*>(&address), &size);
    char host[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    std::cout << host << ":" << ntohs(address.sin_port) << std::endl;
    while (!stopped) {
        const int fd = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        pos::FdLink link(fd);
        terminal.Serve(link);
    }
    close(server);
    return 0;
}
