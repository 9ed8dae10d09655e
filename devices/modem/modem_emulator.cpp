/*
 * Plays the modem's side of an AT-command line in two layers. ModemEmulator is a state machine
 * without input or output: bytes go into Feed, complete lines are run as commands, and the bytes
 * to send back are returned. ModemPtyServer runs it on a thread that reads the pseudo-terminal,
 * feeds what arrives, saves the state and writes the answer. The mutex guards the emulator, since
 * other threads may ask for its state while the serving thread runs. Being connected (a call is
 * up) and online (bytes are data) are separate, so a call can stay up in command mode.
 */
#include "devices/modem/modem_emulator.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <poll.h>
#include <unistd.h>

namespace devices {
namespace {

// These values are what the host sees as digits once V0 has switched the worded results off.
enum Result { kOk = 0, kConnect = 1, kNoCarrier = 3, kError = 4, kBusy = 7, kNoAnswer = 8 };

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

ModemEmulator::ModemEmulator(ModemOptions options) : options_(std::move(options)) {}

std::string ModemEmulator::ResultText(int code) {
    switch (code) {
        case kOk: return "OK";
        case kConnect: return "CONNECT";
        case kNoCarrier: return "NO CARRIER";
        case kError: return "ERROR";
        case kBusy: return "BUSY";
        case kNoAnswer: return "NO ANSWER";
        default: return "ERROR";
    }
}

// Busy, for example, is sent as BUSY between two CR LF pairs, as "7" and a CR after V0, and as
// nothing after Q1. The configured connect text replaces the worded form only; the digit stays 1.
std::string ModemEmulator::Result(int code) const {
    if (options_.silent || quiet_) return "";
    if (!verbal_) return std::to_string(code) + "\r";
    const std::string text = code == kConnect ? options_.connectText : ResultText(code);
    return "\r\n" + text + "\r\n";
}

// Ends the call and discards a half-typed command or escape. The echo, result settings and last
// number stay as they were.
void ModemEmulator::DropDtr() {
    connected_ = false;
    online_ = false;
    plusRun_.clear();
    line_.clear();
}

// A restored call comes back in command mode, even if it was in data mode before, so the host
// needs ATO to go on with it.
void ModemEmulator::Restore(bool connected, const std::string& number) {
    DropDtr();
    connected_ = connected;
    lastNumber_ = number;
}

// Input may be split anywhere between calls: a partial command waits in line_ and a partial escape
// in plusRun_. One call can also hold several commands, whose answers are joined in order.
std::string ModemEmulator::Feed(std::string_view bytes) {
    std::string answer;
    for (char c : bytes) {
        if (online_) {
            // Data mode: the escape "+++" returns to command mode with the call kept.
            plusRun_ = c == '+' ? plusRun_ + c : std::string();
            // The three plus signs must follow each other directly, but no pause around them is
            // needed: "a+++" escapes, while "++a+" does not, since any other byte empties the run.
            if (plusRun_ == "+++") {
                plusRun_.clear();
                online_ = false;
                answer += Result(kOk);
            }
            // Data bytes are neither echoed nor answered.
            continue;
        }
        // Echoed before the byte is looked at, so the echo of a command, with its CR, precedes the
        // result. Silent mode suppresses this as well.
        if (options_.echo && !options_.silent) answer.push_back(c);
        if (c == '\r') {
            std::string line;
            // Empties line_ whatever becomes of the command, so the next one starts afresh.
            line.swap(line_);
            // Stray characters before "AT" (such as a "+++" sent while no call was up) are
            // not part of the command.
            const std::string upper = Upper(line);
            const size_t at = upper.find("AT");
            // A line without "AT" gets no answer at all, not even ERROR.
            if (at == std::string::npos) continue;
            // The position found in the upper-case copy fits the original because Upper keeps the
            // length: "+++atdt5" becomes "atdt5", with its own case kept.
            line = line.substr(at);
            // Recorded before it runs, so commands that end in an error are listed too.
            commands_.push_back(line);
            answer += RunCommandLine(line);
        } else if (c != '\n') {
            // Bounds the memory a line without a CR can take. Further characters are dropped, and
            // the first 1024 are still run when the CR comes.
            if (line_.size() < 1024) line_.push_back(c);
        }
    }
    return answer;
}

// Runs the commands of a line from left to right, each taking effect at once, and gives one result
// for the whole line. "ATE0V0" turns the echo off, then the worded results, and so answers "0" and
// a CR. An error stops the line but does not undo what came before it.
std::string ModemEmulator::RunCommandLine(const std::string& line) {
    const std::string upper = Upper(line);
    size_t i = 2;  // after "AT"
    while (i < upper.size()) {
        const char c = upper[i++];
        if (c == ' ') continue;
        if (c == 'D') {
            // The rest of the line is the number; T (tone) or P (pulse) may come first.
            std::string number = line.substr(i);
            if (!number.empty() && (std::toupper(static_cast<unsigned char>(number[0])) == 'T' ||
                                    std::toupper(static_cast<unsigned char>(number[0])) == 'P'))
                number.erase(0, 1);
            return Dial(number);
        }
        // Moves the shared index i past the digits. No digits count as 0, so "E" means the same as
        // "E0".
        auto readNumber = [&]() {
            int value = 0;
            bool any = false;
            while (i < upper.size() && std::isdigit(static_cast<unsigned char>(upper[i]))) {
                // Long digit runs are read to their end but the value stops growing.
                if (value < 100000) value = value * 10 + (upper[i] - '0');
                ++i;
                any = true;
            }
            return any ? value : 0;
        };
        if (c == '&') {
            // Commands with "&" need a letter after it; they are read with their number and have
            // no effect.
            if (i >= upper.size() || !std::isalpha(static_cast<unsigned char>(upper[i]))) return Result(kError);
            ++i;
            readNumber();
            continue;
        }
        // Register commands such as "S0=1" or "S7?" are accepted but nothing is stored, and a
        // query is answered with the line's result alone.
        if (c == 'S') {
            readNumber();
            if (i < upper.size() && upper[i] == '=') {
                ++i;
                readNumber();
            } else if (i < upper.size() && upper[i] == '?') {
                ++i;
            }
            continue;
        }
        // Catches what is left, such as "+" or a digit without a command before it.
        if (!std::isalpha(static_cast<unsigned char>(c))) return Result(kError);
        const int value = readNumber();
        switch (c) {
            // Overwrites the start option, so a later Z does not bring the original echo setting
            // back.
            case 'E': options_.echo = value != 0; break;
            case 'V': verbal_ = value != 0; break;
            case 'Q': quiet_ = value != 0; break;
            case 'H':
                // H0 (or H) hangs up; H1 takes the line off the hook and keeps a call up.
                if (value == 0) {
                    connected_ = false;
                    online_ = false;
                }
                break;
            case 'O':
                if (!connected_) return Result(kNoCarrier);
                online_ = true;
                // Returns at once, because the following bytes are data; anything left on the line
                // is ignored.
                return Result(kConnect);
            case 'Z':
                // Restores the result settings and ends the call, then goes on with the rest of
                // the line.
                verbal_ = true;
                quiet_ = false;
                connected_ = false;
                online_ = false;
                break;
            default: break;  // X, F, L, M, W ... settings without effect here
        }
    }
    return Result(kOk);
}

std::string ModemEmulator::Dial(const std::string& number) {
    lastNumber_ = number;
    while (!lastNumber_.empty() && lastNumber_.back() == ' ') lastNumber_.pop_back();
    DialAnswer answer = options_.dialAnswer;
    const char last = lastNumber_.empty() ? '\0' : lastNumber_.back();
    // The last character of the number can override the configured answer. With 7 as the busy
    // digit, "5517 " loses its trailing blank first and then gives BUSY. A zero digit means the
    // rule is off, and busy wins if both digits are equal.
    if (options_.busyDigit && last == options_.busyDigit) answer = DialAnswer::Busy;
    else if (options_.noCarrierDigit && last == options_.noCarrierDigit) answer = DialAnswer::NoCarrier;
    switch (answer) {
        case DialAnswer::Connect:
            connected_ = true;
            online_ = true;
            return Result(kConnect);
        case DialAnswer::NoCarrier: return Result(kNoCarrier);
        case DialAnswer::Busy: return Result(kBusy);
        case DialAnswer::NoAnswer: return Result(kNoAnswer);
        // Sends no bytes, so the host sees what looks like a modem that does not respond to the
        // dialing.
        case DialAnswer::Silent: return "";
    }
    return "";
}

ModemPtyServer::ModemPtyServer(ModemOptions options, bool verbose)
    : modem_(std::move(options)), verbose_(verbose) {}

// Stopping here matters because destroying a std::thread that is still joinable ends the program.
ModemPtyServer::~ModemPtyServer() { Stop(); }

// A second call while the thread exists does nothing and succeeds. The state is loaded before the
// thread starts, so this needs no lock.
bool ModemPtyServer::Start() {
    if (thread_.joinable()) return true;
    if (!pty_.Open()) return false;
    LoadState();
    stop_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// The thread is joined before the terminal is closed, as Serve uses its descriptor until it
// returns. Calling it again does no harm to the thread, which is then no longer joinable.
void ModemPtyServer::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    pty_.Close();
}

bool ModemPtyServer::Connected() {
    std::lock_guard lock(mutex_);
    return modem_.Connected();
}

// Returns a copy made under the lock, so the caller can read it while the thread adds more
// commands.
std::vector<std::string> ModemPtyServer::Commands() {
    std::lock_guard lock(mutex_);
    return modem_.Commands();
}

void ModemPtyServer::DropDtr() {
    std::lock_guard lock(mutex_);
    modem_.DropDtr();
}

// Makes control bytes visible in the verbose log: a CR shows as \r and a byte of value 7 as \x07.
static std::string Printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 32 || c > 126) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else out.push_back(static_cast<char>(c));
    }
    return out;
}

// A missing file leaves the defaults, no call and an empty number. The 10 and 12 below are the
// lengths of the two prefixes.
void ModemPtyServer::LoadState() {
    if (stateDir_.empty()) return;
    std::ifstream in(stateDir_ + "/state.txt");
    std::string line;
    bool connected = false;
    std::string number;
    while (std::getline(in, line)) {
        if (line.rfind("connected=", 0) == 0) connected = line.substr(10) == "1";
        else if (line.rfind("last_number=", 0) == 0) number = line.substr(12);
    }
    modem_.Restore(connected, number);
}

// Commands from index commandsBefore on are new and are appended to the log: with 3 before and 5
// now, entries 3 and 4 are written. Serve holds mutex_ during the call, so modem_ is read
// directly.
void ModemPtyServer::SaveState(size_t commandsBefore) {
    if (stateDir_.empty()) return;
    const auto& commands = modem_.Commands();
    if (commands.size() > commandsBefore) {
        std::ofstream log(stateDir_ + "/commands.txt", std::ios::app);
        for (size_t i = commandsBefore; i < commands.size(); ++i) log << commands[i] << "\n";
    }
    // Replaced whole, so a reader never sees a half-written file.
    const std::string path = stateDir_ + "/state.txt";
    {
        // The inner block closes the stream, which flushes it, before the rename below puts the
        // file in place.
        std::ofstream state(path + ".new", std::ios::trunc);
        state << "connected=" << (modem_.Connected() ? 1 : 0) << "\nlast_number=" << modem_.LastNumber() << "\n";
    }
    std::rename((path + ".new").c_str(), path.c_str());
}

// The result OK with its CR LF pairs is 6 bytes, so at 9600 baud the wait is 60,000,000 / 9600 =
// 6250 microseconds. A rate of 0 means no wait.
void ModemPtyServer::WriteAnswer(int fd, const std::string& answer) {
    // At a line rate an answer takes ten bit times per byte (start, eight data bits, stop);
    // it is handed over whole once that time has passed, as a modem sends a result at once.
    if (baud_ > 0 && !answer.empty())
        std::this_thread::sleep_for(std::chrono::microseconds(10'000'000LL * static_cast<long long>(answer.size()) / baud_));
    size_t done = 0;
    while (done < answer.size()) {
        // A write may take only part of the bytes, so the loop goes on from there; on an error the
        // rest of the answer is dropped.
        const ssize_t w = ::write(fd, answer.data() + done, answer.size() - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
}

void ModemPtyServer::Serve() {
    const int fd = pty_.MasterFd();
    char buffer[512];
    while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        // The 50 ms limit lets the loop look at stop_ regularly even when nothing arrives.
        const int ready = ::poll(&p, 1, 50);
        if (ready <= 0 || !(p.revents & POLLIN)) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) continue;
        std::string answer;
        {
            std::lock_guard lock(mutex_);
            // Taken before Feed so that SaveState can tell which commands this input added.
            const size_t before = modem_.Commands().size();
            answer = modem_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
            SaveState(before);
        }
        if (verbose_)
            std::fprintf(stderr, "emu-modem: got \"%s\" answer \"%s\"\n",
                         Printable({buffer, static_cast<size_t>(n)}).c_str(), Printable(answer).c_str());
        // Written after the lock is released, so the wait for a slow line does not hold up
        // Connected or Commands. The state is saved earlier, so a host that has seen the answer
        // finds the files already updated.
        WriteAnswer(fd, answer);
    }
}

}  // namespace devices
