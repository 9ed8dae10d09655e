// emu-modem: an emulated AT-command modem on a pseudo-terminal, for the register library's
// PC-side dialer. Prints the slave path as the first line of standard output and serves
// until it is stopped.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "devices/modem/modem_emulator.h"

namespace {

// A signal handler may do very little, so it only sets this flag and the loop in main does the
// stopping. This type can be written in a handler without being seen half-changed.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// The usage text: on stdout when asked for with --help, on stderr after a wrong option.
void Usage(std::FILE* out = stderr) {
    std::fprintf(out,
                 "usage: emu-modem --pty [--verbose] [--state DIR] [--baud N]\n"
                 "                 [--dial-answer connect|nocarrier|busy|noanswer|silent]\n"
                 "                 [--busy-digit D] [--no-carrier-digit D] [--silent] [--echo]\n"
                 "                 [--connect-text TEXT]\n");
}

// Leaves answer untouched and returns false on an unknown word, which main turns into the usage
// text.
bool ParseAnswer(const std::string& text, devices::DialAnswer& answer) {
    if (text == "connect") answer = devices::DialAnswer::Connect;
    else if (text == "nocarrier") answer = devices::DialAnswer::NoCarrier;
    else if (text == "busy") answer = devices::DialAnswer::Busy;
    else if (text == "noanswer") answer = devices::DialAnswer::NoAnswer;
    else if (text == "silent") answer = devices::DialAnswer::Silent;
    else return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    devices::ModemOptions options;
    bool pty = false;
    bool verbose = false;
    std::string stateDir;
    int baud = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument as the option's value and moves i past it, so the loop does
        // not read it as an option. Null means the command line ended.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") return Usage(stdout), 0;
        if (arg == "--pty") pty = true;
        else if (arg == "--verbose") verbose = true;
        else if (arg == "--silent") options.silent = true;
        else if (arg == "--echo") options.echo = true;
        else if (arg == "--state") {
            const char* v = next();
            if (!v) return Usage(), 2;
            stateDir = v;
        } else if (arg == "--baud") {
            const char* v = next();
            // atoi gives 0 for text without a leading number, so "abc" is refused along with 0 and
            // negative rates.
            if (!v || std::atoi(v) <= 0) return Usage(), 2;
            baud = std::atoi(v);
        } else if (arg == "--dial-answer") {
            const char* v = next();
            if (!v || !ParseAnswer(v, options.dialAnswer)) return Usage(), 2;
        } else if (arg == "--busy-digit" || arg == "--no-carrier-digit") {
            const char* v = next();
            // Exactly one character is wanted, because Dial compares it with the last character of
            // the number.
            if (!v || std::strlen(v) != 1) return Usage(), 2;
            (arg == "--busy-digit" ? options.busyDigit : options.noCarrierDigit) = v[0];
        } else if (arg == "--connect-text") {
            const char* v = next();
            if (!v) return Usage(), 2;
            options.connectText = v;
        } else {
            Usage();
            return 2;
        }
    }
    if (!pty) {
        Usage();
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    devices::ModemPtyServer server(options, verbose);
    // Rate and state folder must be set before Start, which loads the state and launches the
    // thread that uses both.
    server.SetBaud(baud);
    server.SetStateDir(stateDir);
    // Exit status 1 means the terminal could not be opened; 2 is kept for wrong usage.
    if (!server.Start()) {
        std::fprintf(stderr, "emu-modem: cannot open a pseudo-terminal\n");
        return 1;
    }
    std::printf("%s\n", server.SlavePath().c_str());
    // Standard output to a pipe is buffered, so without the flush a program waiting for the path
    // would not receive it while the modem runs.
    std::fflush(stdout);
    while (!gStop) ::usleep(100 * 1000);
    // Reached up to about 100 ms after the signal, once the sleep ends. It waits for the serving
    // thread before the terminal is closed.
    server.Stop();
    return 0;
}
