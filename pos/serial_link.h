#pragma once
// The serial link: COM_PORT through the platform's serial port, for the serial line and for
// the parallel-port choice alike.
#include <memory>

#include "platform/serial_port.h"
#include "pos/link.h"

namespace pos {

// A byte transport over a serial port.
class SerialPortLink : public Link {
public:
    SerialPortLink(std::string name, platform::SerialSettings settings)
        : name_(std::move(name)), settings_(settings) {}
    bool open() override { return port_.IsOpen() || port_.Open(name_, settings_); }
    void close() override { port_.Close(); }
    bool isOpen() const override { return port_.IsOpen(); }
    int write(std::span<const uint8_t> bytes, Millis timeout) override { return port_.Write(bytes, timeout); }
    int read(std::span<uint8_t> into, Millis timeout) override { return port_.Read(into, timeout); }
    platform::SerialPort& port() { return port_; }

private:
    std::string name_;
    platform::SerialSettings settings_;
    platform::SerialPort port_;
};

// Stop bits of COM_STOP_BIT: "1" one, "2" two; anything else asks for one and a half, which a
// termios port cannot do, so it gets two (the nearest longer stop time).
int StopBitsOf(const std::string& stopBit);
platform::Parity ParityOf(int code);
// The error of an open that failed at `failed`: 51 the device, 54 reading its state, 55
// writing it, 52 its time-outs.
int OpenErrorOf(platform::SerialStep failed);

class SerialLink : public PosLink {
public:
    explicit SerialLink(LinkSettings settings);
    ~SerialLink() override;
    int Open() override;
    void Close() override;
    int SendFrame(std::string_view frame) override;
    int ReceiveFrame(Bytes& frame) override;

protected:
    Link* transport() override { return transport_.get(); }

private:
    // Reads exactly n bytes within TIMEOUT: 0 or kErrIncomplete with the detail " got/n".
    int ReadBytes(uint8_t* into, size_t n);

    std::unique_ptr<SerialPortLink> transport_;
};

}  // namespace pos
