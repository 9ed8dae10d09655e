#pragma once
// The PC-side modem dialer: dials and hangs up an AT-command modem on the PC's serial port
// before and after an exchange. The port is open only for the dialogue, so that the link can
// open it for the exchange itself. Owned by the connection settings (connection.h), which
// decides when to call it and turns its results into error numbers.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace ecr {

// Results of Dial and HangUp.
inline constexpr int kModemDone = 0;
inline constexpr int kModemErrorPending = 9;   // an error was pending; nothing was done
inline constexpr int kModemDialFailed = 30;    // the dial reply was no success
inline constexpr int kModemHangUpFailed = 33;  // the hang-up reply was no success
inline constexpr int kModemPortError = 51;     // the port could not be opened or set up
inline constexpr int kModemTimeoutsError = 52;  // reported by Dial and HangUp as 51

// Longest command the dialer writes (init text or "ATDT" + number, with the CR); a longer
// one is refused, never cut, so a cut cannot change what the modem is told.
inline constexpr size_t kModemCommandMax = 1024;

struct ModemSettings {
    std::string portName;   // "COM<n>"
    uint32_t baud = 0;
    int waitSeconds = 30;   // MODEM_WAIT
    int replyTimeoutMs = 1000;
    // An error already pending when a dial starts: nothing is done (kModemErrorPending).
    bool errorPending = false;
    // Where each command sent and each reply read is logged; none when empty.
    std::function<void(const std::string&)> log;
};

class CModemLine {
public:
    CModemLine() = default;
    virtual ~CModemLine();
    CModemLine(const CModemLine&) = delete;
    CModemLine& operator=(const CModemLine&) = delete;

    int Dial(const ModemSettings& settings, std::string_view number, std::string_view init);
    int HangUp(const ModemSettings& settings);

    // 0 after construction, 1 after a successful dial, 2 after a hang-up.
    int State() const { return state_; }
    bool IsConnected() const { return (state_ & 1) != 0; }
    const std::string& CommandText() const { return command_; }
    const std::string& ReplyText() const { return reply_; }

    // A reply that begins with "0", "1", "OK" or "CONNECT" (numeric and verbal results).
    static bool IsSuccessReply(std::string_view reply);

private:
    int OpenPort(const ModemSettings& settings);
    void ClosePort();
    bool WriteCommand(const std::string& command, const ModemSettings& settings, int timeoutMs);
    void ReadReply(int waitSeconds, const ModemSettings& settings);

    platform::SerialPort port_;
    int state_ = 0;
    std::string command_;
    std::string reply_;
};

}  // namespace ecr
