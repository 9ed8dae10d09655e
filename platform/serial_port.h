#pragma once
// A serial port on termios. Names of the form "COM<n>" map to the device named by the
// environment variable COM<n>_DEVICE when it is set, else to /dev/ttyS<n-1>; any other name
// that starts with "/" is taken as a device path.
#include <cstdint>
#include <span>
#include <string>

#include "platform/api.h"
#include "platform/clock.h"

namespace platform {

enum class Parity { None, Odd, Even, Mark, Space };

// The steps of opening a port, in order; a failed Open names the one that failed.
enum class SerialStep {
    None,         // nothing failed
    Open,         // the device could not be opened or locked for exclusive use
    ReadState,    // its line settings could not be read (no terminal device)
    WriteState,   // the line settings could not be written
    Timeouts,     // the driver's read time-outs could not be set
};

struct SerialSettings {
    int baud = 9600;          // any standard rate from 50 to 4000000
    int dataBits = 8;         // 5 to 8
    Parity parity = Parity::None;
    int stopBits = 1;         // 1 or 2
    bool hardwareFlow = false;  // RTS/CTS
};

class PLATFORM_API SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // "COM3" -> $COM3_DEVICE or /dev/ttyS2; "/dev/x" -> "/dev/x"; anything else -> "".
    static std::string ResolveDevice(const std::string& name);

    // Opens for exclusive use (TIOCEXCL plus an advisory lock, so a second opener in this or
    // another process fails), raw mode, the given settings. On failure returns false and
    // leaves a readable reason in LastError() and its kind in LastErrno() (EBUSY: another
    // user holds the port).
    bool Open(const std::string& name, const SerialSettings& settings);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    bool Configure(const SerialSettings& settings);  // change settings of an open port
    const SerialSettings& Settings() const { return settings_; }

    // Writes all bytes within `timeout` ms: returns the count written (all of them), or -1 on
    // an error or when the time ran out before everything was written.
    int Write(std::span<const uint8_t> bytes, Millis timeout);
    // Reads what arrives within `timeout` ms, at most into.size() bytes: returns the count
    // (0 when nothing came in time) or -1 on an error (port closed, line hung up).
    int Read(std::span<uint8_t> into, Millis timeout);
    // Bytes waiting to be read now, without blocking.
    int Available() const;

    bool SetDtr(bool on);   // best effort: a pseudo-terminal has no modem lines
    bool SetRts(bool on);
    void Purge();           // drop unread input and unsent output
    bool Drain(Millis timeout);  // wait until the output has left

    int Fd() const { return fd_; }
    // The reason of the last failure, for people: its wording follows the process's locale.
    const std::string& LastError() const { return lastError_; }
    // The kind of the last failure as an errno value, for code to decide on: EBUSY another user
    // holds the port; ENOENT, EACCES, ENODEV (not a port name), ENOTTY (not a serial device)
    // and the like: no usable port; EINVAL a setting the port cannot take; EBADF not open;
    // ETIMEDOUT time ran out; EIO the line hung up. 0 after a successful Open.
    int LastErrno() const { return lastErrno_; }
    const std::string& DevicePath() const { return device_; }
    // The step at which the last Open failed; None after a successful one.
    SerialStep FailedStep() const { return failedStep_; }

private:
    int fd_ = -1;
    SerialSettings settings_;
    std::string device_;
    std::string lastError_;
    int lastErrno_ = 0;
    SerialStep failedStep_ = SerialStep::None;
    SerialStep step_ = SerialStep::None;   // the step Open is at

    void Fail(int kind, std::string text);
    void FailErrno(const std::string& what, int err);
    bool SetTimeouts();
};

// For tests of what callers do with a port that fails part-way: the next Open in this process
// that reaches `step` fails there with EIO, once. SerialStep::None takes back a fault that has
// not fired.
PLATFORM_API void FailNextSerialOpenAt(SerialStep step);

// True when `baud` is a rate termios can set.
PLATFORM_API bool IsSupportedBaud(int baud);

}  // namespace platform
