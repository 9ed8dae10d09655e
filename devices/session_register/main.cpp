// emu-session-register: an emulated second-family register on a pseudo-terminal.
//   emu-session-register --pty [--state DIR] [--baud N] [--verbose] [--number N]
//                        [--silent] [--damage N] [--lose N] [--delay MS] [--only OP]
//                        [--fault OP=CODE[,CODE...]] [--reply-word WORD:N] [--busy-polls N]
//                        [--refuse-delete TABLE:KEY] [--refuse-clear TABLE] [--lock-status N]
//                        [--memory-objects N] [--extra-journal-records N]
// The first line of standard output is the pseudo-terminal's path; it serves until stopped.
#include <strings.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devices/session_register/session_register.h"
#include "platform/pty.h"

namespace {

// Stop may run at any moment, so it does nothing but set this flag, whose type is the one the
// language allows a signal handler to write. The serve loop in main looks at it between calls to
// ServeOnce.
volatile std::sig_atomic_t stopped = 0;
void Stop(int) { stopped = 1; }

// The usage text: on stdout when asked for with --help, on stderr with the reason otherwise.
int Usage(const char* why, std::FILE* out = stderr) {
    if (why) std::fprintf(out, "emu-session-register: %s\n", why);
    std::fprintf(out,
                 "usage: emu-session-register --pty [--state DIR] [--baud N] [--verbose] [--number N]\n"
                 "  [--silent] [--damage N] [--lose N] [--delay MS] [--only OP] [--fault OP=CODE[,CODE...]]\n"
                 "  [--reply-word WORD:N] [--busy-polls N] [--refuse-delete TABLE:KEY] [--refuse-clear TABLE]\n"
                 "  [--lock-status N] [--memory-objects N] [--extra-journal-records N]\n");
    // Callers return this from main as the exit status: 2 for a bad command line, 0 when the help
    // text was asked for and no reason was given.
    return why ? 2 : 0;
}

// Takes the whole text as one decimal number within low to high, both included, and ends the
// program with status 2 otherwise. "12x" is refused because parsing stops at the x; an empty text
// needs its own test because there the end pointer already stands on the terminator.
long Number(const std::string& text, long low, long high, const std::string& option) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < low || v > high) {
        Usage(("bad value for " + option).c_str());
        std::exit(2);
    }
    return v;
}

// The operation number of a session library call named as in docs/quintrel.md.
int OpNumber(const std::string& name) {
    // Tries the numbers 1 to 126 and returns the first whose name matches without regard to case.
    // The -1 lets callers tell an unknown name from an operation.
    for (int op = 1; op < 0x7F; ++op)
        if (strcasecmp(quintrel::OpName(static_cast<uint8_t>(op)), name.c_str()) == 0) return op;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    emu::session::SessionRegisterOptions options;
    emu::session::SessionFaults faults;
    bool pty = false, verbose = false, silent = false;
    int baud = 0, delay = 0, damage = 0, lose = 0, memoryObjects = -1, onlyOp = -1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Captures i by reference, so taking the value also moves the argument loop past it. The
        // next argument is taken as it stands: "--state --verbose" names a directory "--verbose".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage(("missing value after " + arg).c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // Splits at the first separator, so "3:17" gives "3" and "17". A second separator stays in
        // the right half, where Number then refuses it.
        auto pair = [&](std::string text, char sep) {
            size_t at = text.find(sep);
            if (at == std::string::npos) {
                Usage(("bad value for " + arg).c_str());
                std::exit(2);
            }
            return std::pair{text.substr(0, at), text.substr(at + 1)};
        };
        if (arg == "--help" || arg == "-h") return Usage(nullptr, stdout);
        if (arg == "--pty") pty = true;
        else if (arg == "--verbose") verbose = true;
        else if (arg == "--silent") silent = true;
        else if (arg == "--state") options.state = value();
        else if (arg == "--baud") baud = static_cast<int>(Number(value(), 50, 4000000, arg));
        else if (arg == "--number") options.number = static_cast<uint32_t>(Number(value(), 0, 99999999, arg));
        else if (arg == "--damage") damage = static_cast<int>(Number(value(), 0, 1000000, arg));
        else if (arg == "--lose") lose = static_cast<int>(Number(value(), 0, 1000000, arg));
        else if (arg == "--delay") delay = static_cast<int>(Number(value(), 0, 600000, arg));
        else if (arg == "--only") {
            const std::string name = value();
            onlyOp = OpNumber(name);
            if (onlyOp < 0) return Usage(("unknown operation " + name).c_str());
        } else if (arg == "--busy-polls") faults.busyPolls = static_cast<int>(Number(value(), 0, 1000000, arg));
        else if (arg == "--lock-status") faults.lockStatus = static_cast<uint32_t>(Number(value(), 0, 4294967295L, arg));
        else if (arg == "--memory-objects") memoryObjects = static_cast<int>(Number(value(), 0, 2048, arg));
        else if (arg == "--extra-journal-records")
            faults.extraJournalRecords = static_cast<int>(Number(value(), 0, 1000, arg));
        else if (arg == "--refuse-clear") faults.unclearable.insert(static_cast<int>(Number(value(), 0, 255, arg)));
        else if (arg == "--refuse-delete") {
            auto [table, key] = pair(value(), ':');
            faults.undeletable.insert({static_cast<int>(Number(table, 0, 255, arg)),
                                       static_cast<uint64_t>(Number(key, 0, 4294967295L, arg))});
        } else if (arg == "--reply-word") {
            auto [word, calls] = pair(value(), ':');
            // The word may be negative. The number after the colon is how many answers carry it,
            // counted down in SessionRegister::Done.
            faults.replyWord = static_cast<int32_t>(Number(word, -2147483647L, 2147483647L, arg));
            faults.replyCalls = static_cast<int>(Number(calls, 0, 1000000, arg));
        } else if (arg == "--fault") {
            auto [name, codes] = pair(value(), '=');
            int op = OpNumber(name);
            if (op < 0) return Usage(("unknown operation " + name).c_str());
            size_t at = 0;
            // "5,0,7" queues 5, 0 and 7 for that operation, and a repeated --fault for it adds to
            // the same queue. The test uses <= so that the empty rest after a trailing comma still
            // reaches Number and is refused.
            while (at <= codes.size()) {
                size_t comma = codes.find(',', at);
                std::string code = codes.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                faults.deviceCodes[static_cast<uint8_t>(op)].push_back(static_cast<int32_t>(Number(code, 0, 2147483647L, arg)));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
        } else return Usage(("unknown option " + arg).c_str());
    }
    if (!pty) return Usage("--pty is required");
    // Zero can only mean that the option was absent, since accepted rates start at 50. The
    // register then keeps the port rate its options begin with.
    if (baud > 0) options.portBaud = static_cast<uint32_t>(baud);

    platform::PseudoTerminal terminal;
    if (!terminal.Open()) {
        std::fprintf(stderr, "emu-session-register: cannot open a pseudo-terminal\n");
        return 1;
    }
    emu::session::SessionRegister device(options);
    // Faults are set before the endpoint exists, so they already hold for the first call that
    // arrives.
    device.SetFaults(faults);
    // The marker for an absent option is -1 because 0 is a real choice: it makes the register
    // refuse to read any memory object.
    if (memoryObjects >= 0) device.SetMemoryObjects(memoryObjects);
    quintrel::SessionEndpoint endpoint(terminal.MasterFd(), device);
    endpoint.Faults().silent = silent;
    endpoint.Faults().baud = baud;
    endpoint.Faults().delayMs = delay;
    endpoint.Faults().damageAnswers = damage;
    endpoint.Faults().loseAnswers = lose;
    endpoint.Faults().onlyOp = onlyOp;
    if (verbose) endpoint.SetLog(stderr);

    // The handlers go in before the path is printed. A parent that stops the program right after
    // reading the path still gets the Save below.
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::printf("%s\n", terminal.SlavePath().c_str());
    // Standard output to a pipe is buffered, so without the flush a parent waiting for the path
    // would not see it while the loop runs.
    std::fflush(stdout);
    // A false return from ServeOnce ends the loop just as a signal does, and both ways lead
    // through Save.
    while (!stopped)
        if (!endpoint.ServeOnce(100)) break;
    device.Save();
    return 0;
}
