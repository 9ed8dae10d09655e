/*
 * Carries whole frames over a serial port. Open checks the settings, opens the port and raises DTR
 * and RTS; without it a send or receive has no transport and fails. SendFrame writes until the
 * frame is out, while ReceiveFrame hunts for the start byte, reads the head to learn the length
 * and then fetches the rest through ReadBytes. The loops call Pump between steps so that the
 * host's messages keep moving, and a stop request ends a read early.
 */
#include "pos/serial_link.h"

#include <array>

namespace pos {

int StopBitsOf(const std::string& stopBit) {
    if (stopBit.starts_with("1")) return 1;
    return 2;
}

// Codes outside 1 to 4, 0 included, mean no parity.
platform::Parity ParityOf(int code) {
    switch (code) {
    case 1: return platform::Parity::Odd;
    case 2: return platform::Parity::Even;
    case 3: return platform::Parity::Mark;
    case 4: return platform::Parity::Space;
    default: return platform::Parity::None;
    }
}

int OpenErrorOf(platform::SerialStep failed) {
    switch (failed) {
    case platform::SerialStep::ReadState: return kErrPortState;
    case platform::SerialStep::WriteState: return kErrPortConfigure;
    case platform::SerialStep::Timeouts: return kErrPortTimeouts;
    default: return kErrPortOpen;
    }
}

SerialLink::SerialLink(LinkSettings settings) : PosLink(std::move(settings)) {}

SerialLink::~SerialLink() { Close(); }

int SerialLink::Open() {
    // Releases a port left from an earlier Open, so that the same device is not held twice.
    Close();
    if (platform::SerialPort::ResolveDevice(settings_.comPort).empty()) return kErrPortOpen;
    if (!platform::IsSupportedBaud(settings_.baud) || settings_.dataBits < 5 || settings_.dataBits > 8)
        return kErrPortConfigure;
    platform::SerialSettings s;
    s.baud = settings_.baud;
    s.dataBits = settings_.dataBits;
    s.parity = ParityOf(settings_.parity);
    s.stopBits = StopBitsOf(settings_.stopBit);
    s.hardwareFlow = false;
    transport_ = std::make_unique<SerialPortLink>(settings_.comPort, s);
    if (!transport_->open()) {
        // The error text and the failed step are read first, because the reset below destroys the
        // port that holds them.
        detail_ = " (" + transport_->port().LastError() + ")";
        const platform::SerialStep failed = transport_->port().FailedStep();
        transport_.reset();
        return OpenErrorOf(failed);
    }
    transport_->port().SetDtr(true);
    transport_->port().SetRts(true);
    return 0;
}

void SerialLink::Close() {
    if (transport_) transport_->close();
    transport_.reset();
}

int SerialLink::SendFrame(std::string_view frame) {
    if (!transport_) return kErrWriteStalled;
    const size_t n = std::min(frame.size(), kMaxFrame + 0);
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(frame.data()), n);
    size_t done = 0;
    while (done < n) {
        // A write may take only part of the bytes, so the next one starts at `done`. The time-out
        // applies to each write, not to the whole frame.
        const int written = transport_->write(bytes.subspan(done), settings_.timeout);
        Pump();
        if (written <= 0) return kErrWriteStalled;
        done += static_cast<size_t>(written);
    }
    return 0;
}

// The n bytes share one time limit counted from entry. The wait is cut into slices so that a stop
// request is noticed between them.
int SerialLink::ReadBytes(uint8_t* into, size_t n) {
    const Millis start = platform::TickMs();
    if (n) into[0] = 0;
    size_t got = 0;
    while (got < n) {
        // At least 1 ms remains, so even a TIMEOUT of 0 makes one attempt.
        const Millis left = std::max<Millis>(1, settings_.timeout - (platform::TickMs() - start));
        const int r = transport_ ? transport_->read(std::span(into + got, n - got), Slice(left)) : -1;
        Pump();
        // A stop wins over bytes that arrived in the same round; they are neither kept nor
        // counted.
        if (Stopped()) {
            detail_.clear();
            return kErrWaitStopped;
        }
        if (r > 0) {
            Keep(into + got, static_cast<size_t>(r));
            got += static_cast<size_t>(r);
            continue;
        }
        // Tested only after a round that brought nothing, so data already flowing is not cut off.
        if (platform::TickMs() - start >= settings_.timeout) break;
        if (r < 0) platform::SleepMs(1);   // a hung-up line fails at once; do not spin
    }
    if (got == n) return 0;
    detail_ = " " + std::to_string(got) + "/" + std::to_string(n);
    return kErrIncomplete;
}

int SerialLink::ReceiveFrame(Bytes& frame) {
    frame.clear();
    std::array<uint8_t, kMaxFrame> buffer{};
    const Millis start = platform::TickMs();
    for (;;) {
        const int error = ReadBytes(buffer.data(), 1);
        if (error == kErrWaitStopped) return error;
        // Noise would let the one-byte reads succeed without end, so the hunt for STX has its own
        // limit.
        if (platform::TickMs() - start > settings_.timeout) {
            detail_.clear();
            return kErrNoAnswer;
        }
        if (!error && buffer[0] == kStx) break;   // noise before STX is dropped
    }
    detail_.clear();
    if (int error = ReadBytes(buffer.data() + 1, 4)) return error;
    // Handed out before the head is checked: if the rest fails, the caller can still read the
    // packet type from frame[1].
    frame.assign(reinterpret_cast<const char*>(buffer.data()), kHeadSize);
    size_t n = 0;
    // n comes back as the length of the whole frame, head included.
    if (int error = CheckHead(std::span(buffer.data(), kHeadSize), n)) return error;
    if (int error = ReadBytes(buffer.data() + kHeadSize, n - kHeadSize)) return error;
    frame.assign(reinterpret_cast<const char*>(buffer.data()), n);
    return 0;
}

// The base's modem reading serves every link that has a transport.
void PosLink::ReadModemReply(Bytes& printable, int modemWaitSeconds) {
    printable.clear();
    Link* t = transport();
    if (!t) return;
    const int timeout = settings_.timeout;
    // Turns the wait into a number of reads: 30 seconds with a TIMEOUT of 500 give 30000 / 500 =
    // 60 polls. The first read that brings data ends the loop.
    const long polls = timeout > 0 ? std::max<long>(1, long(modemWaitSeconds) * 1000 / timeout) : 1;
    std::array<uint8_t, kMaxFrame> buffer{};
    int got = 0;
    for (long poll = 0; poll < polls; ++poll) {
        got = t->read(std::span(buffer), std::max(timeout, 1));
        Pump();
        if (got > 0 || Stopped()) break;
        // A failing read may return at once; the sleep keeps the polls from being used up early.
        if (got < 0) platform::SleepMs(std::max(timeout, 1));
    }
    for (int i = 0; i < got; ++i) {
        // The log text gets all bytes, the reply only 21 to 7F hex: CR LF "OK" CR LF is returned
        // as "OK", and spaces are dropped too.
        text_ += char(buffer[i]);
        if (buffer[i] >= 0x21 && buffer[i] <= 0x7F) printable += char(buffer[i]);
    }
}

}  // namespace pos
