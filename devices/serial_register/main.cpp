// emu-serial-register: an emulated first-family register on a pseudo-terminal.
//   emu-serial-register --pty [--state DIR] [--baud N] [--verbose] [--number N] [--model N]
//                       [--silent] [--silent-jobs N] [--refuse-init 1|2|3] [--device-status N] [--final-status N]
//                       [--last-error N] [--fault-jobs N] [--silent-jobs N] [--tax-order 0|1|2]
//                       [--delay MS] [--damage N] [--lose N] [--only TYPE] [--group N] [--plu-capacity N]
//                       [--cashiers N] [--ident-baud N] [--behind-modem]
// The first line of standard output is the pseudo-terminal's path; it serves until stopped.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/serial_register/serial_register.h"
#include "platform/pty.h"

namespace {

// Written by the signal handler and read by the serving loop. A volatile sig_atomic_t is a type
// that a handler may portably set.
volatile std::sig_atomic_t stopped = 0;
// Only sets the flag; the loop in main sees it between two ServeOnce calls, so the program ends by
// the normal return.
void Stop(int) { stopped = 1; }

// The usage text: on stdout when asked for with --help, on stderr with the reason otherwise.
int Usage(const char* why, std::FILE* out = stderr) {
    if (why) std::fprintf(out, "emu-serial-register: %s\n", why);
    std::fprintf(out, "usage: emu-serial-register --pty [--state DIR] [--baud N] [--verbose]\n"
                 "  [--number N] [--model N] [--silent] [--silent-jobs N] [--refuse-init 1|2|3] [--device-status N]\n"
                 "  [--final-status N] [--last-error N] [--fault-jobs N] [--tax-order 0|1|2] [--delay MS]\n"
                 "  [--damage N] [--lose N] [--only TYPE] [--group N] [--plu-capacity N] [--cashiers N]\n"
                 "  [--ident-baud N] [--behind-modem]\n");
    // With a reason the exit code is 2, for a wrong command line; without one it is 0, for --help.
    return why ? 2 : 0;
}

}  // namespace

// Reads the whole command line first, then opens the terminal, builds the device and its endpoint,
// prints the path and serves. Exit codes are 2 for a bad command line, 1 when no terminal can be
// opened and 0 after serving.
int main(int argc, char** argv) {
    emu::SerialRegisterOptions options;
    emu::JobFaults faults;
    bool pty = false, verbose = false, silent = false;
    // onlyType starts at -1, outside the 0 to 255 that --only accepts, so an option that was not
    // given stays distinct from type 0.
    int baud = 0, delay = 0, damage = 0, silentJobs = 0, lose = 0, onlyType = -1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Reads the value after the current option and moves i onto it, so the loop does not take
        // the value for an option. It exits on bad input because any long it returned would look
        // like a valid value.
        auto number = [&](long low, long high) -> long {
            if (i + 1 >= argc) { Usage(("missing value after " + arg).c_str()); std::exit(2); }
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            // Trailing characters are refused, as in 12x. A number too large for long is clamped
            // by strtol and then fails the range check.
            if (*end || v < low || v > high) { Usage(("bad value for " + arg).c_str()); std::exit(2); }
            return v;
        };
        // Returns at once, so help needs no --pty and later arguments are not checked.
        if (arg == "--help" || arg == "-h") return Usage(nullptr, stdout);
        if (arg == "--pty") pty = true;
        else if (arg == "--verbose") verbose = true;
        else if (arg == "--silent") silent = true;
        else if (arg == "--state" && i + 1 < argc) options.state = argv[++i];
        else if (arg == "--baud") baud = static_cast<int>(number(50, 4000000));
        else if (arg == "--number") options.number = static_cast<uint32_t>(number(1, 99999999));
        else if (arg == "--model") options.model = static_cast<uint16_t>(number(1, 65535));
        else if (arg == "--refuse-init") faults.refuseInit = static_cast<int>(number(1, 3));
        else if (arg == "--device-status") faults.deviceStatus = static_cast<int>(number(0, 65535));
        else if (arg == "--final-status") faults.finalStatus = static_cast<int>(number(0, 10));
        else if (arg == "--last-error") faults.lastError = static_cast<int>(number(0, 255));
        else if (arg == "--fault-jobs") faults.jobs = static_cast<int>(number(1, 1000000));
        else if (arg == "--silent-jobs") silentJobs = static_cast<int>(number(0, 1000000));
        else if (arg == "--tax-order") options.receipt.taxOrder = static_cast<int>(number(0, 2));
        else if (arg == "--delay") delay = static_cast<int>(number(0, 600000));
        else if (arg == "--damage") damage = static_cast<int>(number(0, 1000000));
        else if (arg == "--lose") lose = static_cast<int>(number(0, 1000000));
        else if (arg == "--only") onlyType = static_cast<int>(number(0, 255));
        else if (arg == "--group") options.group = static_cast<int>(number(0, 99));
        else if (arg == "--plu-capacity") options.pluCapacity = static_cast<int32_t>(number(0, 65535));
        else if (arg == "--cashiers") options.cashiers = static_cast<int32_t>(number(0, 65535));
        else if (arg == "--ident-baud") options.identBaud = static_cast<uint32_t>(number(0, 4000000));
        else if (arg == "--behind-modem") options.behindModem = true;
        else return Usage(("unknown option " + arg).c_str());
    }
    if (!pty) return Usage("--pty is required");

    platform::PseudoTerminal terminal;
    if (!terminal.Open()) {
        std::fprintf(stderr, "emu-serial-register: cannot open a pseudo-terminal\n");
        return 1;
    }
    // The options must be complete by now, since they are handed over at construction.
    emu::SerialRegister device(options);
    device.Faults() = faults;
    // Declared after the terminal and the device it works with, so it is destroyed before both.
    varlek::DeviceEndpoint endpoint(terminal.MasterFd(), device);
    // These faults are set on the endpoint; the ones collected in JobFaults went to the device
    // above.
    endpoint.Faults().silent = silent;
    endpoint.Faults().baud = baud;
    endpoint.Faults().delayMs = delay;
    endpoint.Faults().damageAnswers = damage;
    endpoint.Faults().loseAnswers = lose;
    endpoint.Faults().onlyType = onlyType;
    endpoint.Faults().silentJobs = silentJobs;
    if (verbose) endpoint.SetLog(stderr);

    // The handlers are in place before the path is printed, so a caller that reads the path and
    // sends a signal straight away still gets an orderly exit.
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::printf("%s\n", terminal.SlavePath().c_str());
    // When standard output is a pipe it is buffered, and without the flush a waiting caller would
    // not see the path while the loop runs.
    std::fflush(stdout);
    // Ends on a signal or when ServeOnce returns false; both lead to exit code 0.
    while (!stopped)
        if (!endpoint.ServeOnce(100)) break;
    return 0;
}
