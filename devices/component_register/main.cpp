// emu-component-register: an emulated component-family register on a pseudo-terminal, for the
// register library's communication component.
//   emu-component-register --pty [--state DIR] [--baud N] [--verbose] [--model N] [--number N]
//                          [--silent] [--delay MS] [--damage N] [--lose N] [--only METHOD]
//                          [--answer METHOD:STATUS[:HRESULT[:COUNT]]] ...
// The first line of standard output is the pseudo-terminal's path; it serves until stopped.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devices/component_register/component_endpoint.h"
#include "links/component/wire.h"
#include "platform/pty.h"

namespace {

volatile std::sig_atomic_t stopped = 0;
void Stop(int) { stopped = 1; }

// The usage text: on stdout when asked for with --help, on stderr with the reason otherwise.
int Usage(const char* why, std::FILE* out = stderr) {
    if (why) std::fprintf(out, "emu-component-register: %s\n", why);
    std::fprintf(out,
                 "usage: emu-component-register --pty [--state DIR] [--baud N] [--verbose] [--model N] [--number N]\n"
                 "  [--silent] [--delay MS] [--damage N] [--lose N] [--only METHOD]\n"
                 "  [--answer METHOD:STATUS[:HRESULT[:COUNT]]] ...\n"
                 "  --answer makes METHOD (a name such as Connect or SendCommand, or its number) answer STATUS\n"
                 "  (and HRESULT) instead of acting, COUNT times (every time when left out); numbers may be hex (0x...)\n");
    return why ? 2 : 0;
}

bool ParseNumber(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 0);
    return *end == '\0' && out >= low && out <= high;
}

// "Connect:0x42000005", "SendCommand:0x44142001:0:1"
bool ParseAnswer(const std::string& text, emu::component::ComponentRegister& device) {
    std::string parts[4];
    int count = 0;
    size_t start = 0;
    for (; count < 4; ++count) {
        const auto colon = text.find(':', start);
        parts[count] = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (colon == std::string::npos) {
            ++count;
            break;
        }
        start = colon + 1;
        if (count == 3) return false;
    }
    if (count < 2) return false;
    const int method = kelvox::wire::MethodByName(parts[0]);
    long long status = 0, hresult = 0, times = -1;
    if (method < 0 || !ParseNumber(parts[1], INT32_MIN, UINT32_MAX, status)) return false;
    if (count > 2 && !ParseNumber(parts[2], INT32_MIN, UINT32_MAX, hresult)) return false;
    if (count > 3 && !ParseNumber(parts[3], 1, 1000000, times)) return false;
    device.SetFault(static_cast<uint8_t>(method), static_cast<int32_t>(static_cast<uint32_t>(status)),
                    static_cast<int32_t>(static_cast<uint32_t>(hresult)), static_cast<int>(times));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    emu::component::ComponentRegisterOptions options;
    bool pty = false, verbose = false, silent = false;
    long long baud = 0, delay = 0, damage = 0, lose = 0;
    int onlyMethod = -1;
    std::vector<std::string> answers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage(("missing value after " + arg).c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&](long long low, long long high) {
            long long v = 0;
            if (!ParseNumber(value(), low, high, v)) {
                Usage(("bad value for " + arg).c_str());
                std::exit(2);
            }
            return v;
        };
        if (arg == "--help" || arg == "-h") return Usage(nullptr, stdout);
        if (arg == "--pty") pty = true;
        else if (arg == "--verbose") verbose = true;
        else if (arg == "--silent") silent = true;
        else if (arg == "--state") options.state = value();
        else if (arg == "--baud") baud = number(50, 4000000);
        else if (arg == "--model") options.model = static_cast<int32_t>(number(1, 65535));
        else if (arg == "--number") options.ecrNumber = static_cast<int32_t>(number(1, 99999999));
        else if (arg == "--delay") delay = number(0, 600000);
        else if (arg == "--damage") damage = number(0, 1000000);
        else if (arg == "--lose") lose = number(0, 1000000);
        else if (arg == "--only") {
            const std::string name = value();
            onlyMethod = kelvox::wire::MethodByName(name);
            if (onlyMethod < 0) return Usage(("unknown method " + name).c_str());
        }
        else if (arg == "--answer") answers.push_back(value());
        else return Usage(("unknown option " + arg).c_str());
    }
    if (!pty) return Usage("--pty is required");

    platform::PseudoTerminal terminal;
    if (!terminal.Open()) {
        std::fprintf(stderr, "emu-component-register: cannot open a pseudo-terminal\n");
        return 1;
    }
    emu::component::ComponentRegister device(options);
    for (const auto& answer : answers)
        if (!ParseAnswer(answer, device)) return Usage(("bad --answer " + answer).c_str());
    if (verbose) device.SetLog(stderr);
    emu::component::ComponentEndpoint endpoint(terminal.MasterFd(), device);
    endpoint.Faults().silent = silent;
    endpoint.Faults().baud = static_cast<int>(baud);
    endpoint.Faults().delayMs = static_cast<int>(delay);
    endpoint.Faults().damageAnswers = static_cast<int>(damage);
    endpoint.Faults().loseAnswers = static_cast<int>(lose);
    endpoint.Faults().onlyMethod = onlyMethod;

    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::printf("%s\n", terminal.SlavePath().c_str());
    std::fflush(stdout);
    while (!stopped)
        if (!endpoint.ServeOnce(100)) break;
    return 0;
}
