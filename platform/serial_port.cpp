#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

struct BaudRow {
    int baud;
    speed_t speed;
};

constexpr BaudRow kBaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedFor(int baud, speed_t* speed) {
    for (const auto& row : kBaudRates) {
        if (row.baud == baud) {
            *speed = row.speed;
            return true;
        }
    }
    return false;
}

std::string ErrnoText(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

// Time left of a wait that began at `start`, never negative.
int Remaining(Millis start, Millis timeout) {
    Millis left = timeout - (TickMs() - start);
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

std::atomic<SerialStep> theInjectedFault{SerialStep::None};

// True once for the step a test asked to fail.
bool InjectedFault(SerialStep step) {
    SerialStep expected = step;
    return step != SerialStep::None && theInjectedFault.compare_exchange_strong(expected, SerialStep::None);
}

}  // namespace

void FailNextSerialOpenAt(SerialStep step) { theInjectedFault.store(step); }

void SerialPort::Fail(int kind, std::string text) {
    lastErrno_ = kind;
    lastError_ = std::move(text);
    if (step_ != SerialStep::None) failedStep_ = step_;
}

void SerialPort::FailErrno(const std::string& what, int err) { Fail(err, ErrnoText(what, err)); }

bool IsSupportedBaud(int baud) {
    speed_t speed;
    return SpeedFor(baud, &speed);
}

SerialPort::~SerialPort() { Close(); }

std::string SerialPort::ResolveDevice(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    // Windows port names are case-insensitive: "com3" is COM3.
    if (name.size() < 4 || std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'M')
        return "";
    long number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return "";
        number = number * 10 + (name[i] - '0');
        if (number > 9999) return "";
    }
    if (number < 1) return "";
    std::string variable = "COM" + std::to_string(number) + "_DEVICE";
    if (const char* device = std::getenv(variable.c_str()); device && *device) return device;
    return "/dev/ttyS" + std::to_string(number - 1);
}

bool SerialPort::Open(const std::string& name, const SerialSettings& settings) {
    Close();
    lastError_.clear();
    lastErrno_ = 0;
    failedStep_ = SerialStep::None;
    step_ = SerialStep::Open;
    std::string device = ResolveDevice(name);
    if (device.empty()) {
        Fail(ENODEV, "not a port name: \"" + name + "\"");
        return false;
    }
    int fd = InjectedFault(SerialStep::Open) ? (errno = EIO, -1)
                                             : ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        FailErrno(device, err);
        return false;
    }
    // A file that opens but is no terminal has no line settings to read.
    step_ = SerialStep::ReadState;
    if (!isatty(fd)) {
        ::close(fd);
        Fail(ENOTTY, device + ": not a serial device");
        return false;
    }
    step_ = SerialStep::Open;
    // The lock is per open file, so it stops a second opener in this process as well as in
    // another one; TIOCEXCL alone would not stop a privileged one.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        // The lock held elsewhere is the same kind of refusal as another user's exclusive open.
        if (err == EWOULDBLOCK) Fail(EBUSY, device + ": port in use");
        else FailErrno(device, err);
        return false;
    }
    ioctl(fd, TIOCEXCL);
    fd_ = fd;
    device_ = device;
    if (!Configure(settings) || !SetTimeouts()) {
        const std::string reason = lastError_;
        const int kind = lastErrno_;
        const SerialStep failed = failedStep_;
        Close();
        Fail(kind, reason);
        failedStep_ = failed;
        return false;
    }
    step_ = SerialStep::None;
    tcflush(fd_, TCIOFLUSH);
    return true;
}

// Reads never wait in the driver (VMIN and VTIME 0): every wait is a poll with our own time
// limit. tcsetattr succeeds when any one of the changes took, so the values are read back.
bool SerialPort::SetTimeouts() {
    step_ = SerialStep::Timeouts;
    termios tio{};
    if (InjectedFault(SerialStep::Timeouts)) {
        FailErrno("read time-outs", EIO);
        return false;
    }
    if (tcgetattr(fd_, &tio) != 0) {
        FailErrno("read time-outs", errno);
        return false;
    }
    if (tio.c_cc[VMIN] == 0 && tio.c_cc[VTIME] == 0) return true;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &tio) != 0 || tcgetattr(fd_, &tio) != 0) {
        FailErrno("read time-outs", errno);
        return false;
    }
    if (tio.c_cc[VMIN] != 0 || tio.c_cc[VTIME] != 0) {
        Fail(EINVAL, "read time-outs: the port keeps its own");
        return false;
    }
    return true;
}

void SerialPort::Close() {
    if (fd_ < 0) return;
    // The exclusive flag belongs to the terminal, not to our descriptor: without clearing it a
    // terminal that stays open elsewhere (a pseudo-terminal's kept slave) refuses the next user.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    device_.clear();
}

bool SerialPort::Configure(const SerialSettings& settings) {
    // Settings the port cannot take fail as a write of its state would; the step Open was at
    // is its own again afterwards.
    struct StepBack {
        SerialStep& step;
        SerialStep before;
        ~StepBack() { step = before; }
    } stepBack{step_, step_};
    step_ = SerialStep::WriteState;
    if (fd_ < 0) {
        Fail(EBADF, "port not open");
        return false;
    }
    speed_t speed;
    if (!SpeedFor(settings.baud, &speed)) {
        Fail(EINVAL, "unsupported baud rate " + std::to_string(settings.baud));
        return false;
    }
    tcflag_t size;
    switch (settings.dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default:
        Fail(EINVAL, "unsupported data bits " + std::to_string(settings.dataBits));
        return false;
    }
    if (settings.stopBits != 1 && settings.stopBits != 2) {
        Fail(EINVAL, "unsupported stop bits " + std::to_string(settings.stopBits));
        return false;
    }
    termios tio{};
    step_ = SerialStep::ReadState;
    if (InjectedFault(SerialStep::ReadState) ? (errno = EIO, true) : tcgetattr(fd_, &tio) != 0) {
        FailErrno("tcgetattr", errno);
        return false;
    }
    step_ = SerialStep::WriteState;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= size | CLOCAL | CREAD;
    switch (settings.parity) {
    case Parity::None: break;
    case Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: tio.c_cflag |= PARENB; break;
    case Parity::Mark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
    }
    if (settings.stopBits == 2) tio.c_cflag |= CSTOPB;
    if (settings.hardwareFlow) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Reads never block in the driver; waits are done with poll and our own time-outs.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (InjectedFault(SerialStep::WriteState) ? (errno = EIO, true) : tcsetattr(fd_, TCSANOW, &tio) != 0) {
        FailErrno("tcsetattr", errno);
        return false;
    }
    settings_ = settings;
    return true;
}

int SerialPort::Write(std::span<const uint8_t> bytes, Millis timeout) {
    if (fd_ < 0) {
        Fail(EBADF, "port not open");
        return -1;
    }
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        Fail(EINVAL, "block too large");
        return -1;
    }
    const Millis start = TickMs();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            FailErrno("write", errno);
            return -1;
        }
        int left = Remaining(start, timeout);
        if (left == 0) {
            Fail(ETIMEDOUT, "write timed out");
            return -1;
        }
        pollfd p{fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno != EINTR) {
            FailErrno("poll", errno);
            return -1;
        }
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
            Fail(EIO, "line hung up");
            return -1;
        }
    }
    return static_cast<int>(done);
}

int SerialPort::Read(std::span<uint8_t> into, Millis timeout) {
    if (fd_ < 0) {
        Fail(EBADF, "port not open");
        return -1;
    }
    if (into.empty()) return 0;
    const size_t want = into.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : into.size();
    const Millis start = TickMs();
    bool hungUp = false;
    for (;;) {
        ssize_t n = ::read(fd_, into.data(), want);
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (errno == EIO) Fail(EIO, "line hung up");
            else FailErrno("read", errno);
            return -1;
        }
        // With VMIN and VTIME at 0 the terminal answers 0 both for "nothing yet" and after a
        // hang-up; only poll tells them apart, and what arrived before the hang-up comes first.
        if (hungUp) {
            Fail(EIO, "line hung up");
            return -1;
        }
        int left = Remaining(start, timeout);
        if (left == 0) return 0;
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno != EINTR) {
            FailErrno("poll", errno);
            return -1;
        }
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) hungUp = true;
    }
}

int SerialPort::Available() const {
    if (fd_ < 0) return 0;
    int count = 0;
    if (ioctl(fd_, FIONREAD, &count) != 0) return 0;
    return count;
}

namespace {

bool SetModemLine(int fd, int line, bool on) {
    if (fd < 0) return false;
    return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

}  // namespace

bool SerialPort::SetDtr(bool on) { return SetModemLine(fd_, TIOCM_DTR, on); }

bool SerialPort::SetRts(bool on) { return SetModemLine(fd_, TIOCM_RTS, on); }

void SerialPort::Purge() {
    if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

bool SerialPort::Drain(Millis timeout) {
    if (fd_ < 0) {
        Fail(EBADF, "port not open");
        return false;
    }
    // tcdrain cannot be given a time limit, so wait for the driver's queue to empty first and
    // leave tcdrain only the last character in the shift register.
    const Millis start = TickMs();
    for (;;) {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0) {
            FailErrno("TIOCOUTQ", errno);
            return false;
        }
        if (queued <= 0) break;
        if (Remaining(start, timeout) == 0) {
            Fail(ETIMEDOUT, "drain timed out");
            return false;
        }
        SleepMs(2);
    }
    while (tcdrain(fd_) != 0) {
        if (errno != EINTR) {
            FailErrno("tcdrain", errno);
            return false;
        }
    }
    return true;
}

}  // namespace platform
