#pragma once
// An emulated AT-command modem for the PC-side dialer: it answers commands with OK, CONNECT,
// NO CARRIER, BUSY or ERROR (verbal, or numeric after ATV0), or stays silent, as its options
// and the number dialled say. ModemEmulator is the protocol alone (bytes in, bytes out);
// ModemPtyServer serves it on the master side of a pseudo-terminal in a thread of its own.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/pty.h"

namespace devices {

enum class DialAnswer { Connect, NoCarrier, Busy, NoAnswer, Silent };

struct ModemOptions {
    DialAnswer dialAnswer = DialAnswer::Connect;
    char busyDigit = '\0';       // a number ending in this digit answers BUSY
    char noCarrierDigit = '\0';  // a number ending in this digit answers NO CARRIER
    bool silent = false;         // answers nothing at all
    bool echo = false;           // echo commands (ATE1 / ATE0 switch it)
    std::string connectText = "CONNECT 9600";
};

class ModemEmulator {
public:
    explicit ModemEmulator(ModemOptions options = {});

    // Bytes from the PC side in; the modem's answer out ("" when it says nothing).
    std::string Feed(std::string_view bytes);
    // The PC dropped DTR: the call ends and the modem returns to command mode.
    void DropDtr();
    // A call kept from an earlier run (state folder): connected, in command mode.
    void Restore(bool connected, const std::string& number);

    bool Connected() const { return connected_; }
    bool OnlineData() const { return online_; }
    const std::string& LastNumber() const { return lastNumber_; }
    // Every command line received (without the CR), in order.
    const std::vector<std::string>& Commands() const { return commands_; }

    // Result codes: verbal text and number.
    static std::string ResultText(int code);

private:
    std::string Result(int code) const;
    std::string RunCommandLine(const std::string& line);
    std::string Dial(const std::string& number);

    ModemOptions options_;
    bool verbal_ = true;
    bool quiet_ = false;
    bool connected_ = false;
    bool online_ = false;  // data mode: only "+++" is looked at
    std::string line_;
    std::string plusRun_;
    std::string lastNumber_;
    std::vector<std::string> commands_;
};

class ModemPtyServer {
public:
    explicit ModemPtyServer(ModemOptions options = {}, bool verbose = false);
    ~ModemPtyServer();
    ModemPtyServer(const ModemPtyServer&) = delete;
    ModemPtyServer& operator=(const ModemPtyServer&) = delete;

    // Before Start: answers leave at `baud` (0: at once); the state folder keeps the commands
    // received ("commands.txt", appended) and the call ("state.txt": connected, last number),
    // read back at start.
    void SetBaud(int baud) { baud_ = baud; }
    void SetStateDir(const std::string& dir) { stateDir_ = dir; }

    bool Start();  // opens the pseudo-terminal and starts serving; false on failure
    void Stop();
    const std::string& SlavePath() const { return pty_.SlavePath(); }

    // Thread-safe views of the emulator.
    bool Connected();
    std::vector<std::string> Commands();
    void DropDtr();

private:
    void Serve();
    void LoadState();
    void SaveState(size_t commandsBefore);
    void WriteAnswer(int fd, const std::string& answer);

    platform::PseudoTerminal pty_;
    ModemEmulator modem_;
    bool verbose_;
    int baud_ = 0;
    std::string stateDir_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace devices
