#pragma once
// The component's side of the line to the register: the serial port named by the "port"
// setting, one request at a time, each answered within a time-out or sent again. While it
// waits it pumps the caller's window messages, so a host window stays alive and its Abort
// can end the wait.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "links/component/wire.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace kelvox {

// "COM3:38400,n,8,1": port name, rate, parity (n, o, e, m, s), data bits, stop bits. The rate
// and the rest may be left out ("COM3" is 9600,n,8,1). False for anything else.
bool ParsePortText(const std::string& text, std::string& port, platform::SerialSettings& settings);

class RegisterLink {
public:
    // Without an answer within this time (counted from the last byte that arrived, a working
    // frame's too) a request is sent again, at most kResends times.
    static constexpr platform::Millis kAnswerTimeout = 1500;
    static constexpr int kResends = 2;

    RegisterLink();
    RegisterLink(const RegisterLink&) = delete;
    RegisterLink& operator=(const RegisterLink&) = delete;

    // 0, or kStatusPortNotOpen.
    int32_t Open(const std::string& port, const platform::SerialSettings& settings);
    void Close();
    bool IsOpen() const { return port_.IsOpen(); }
    const std::string& LastError() const { return port_.LastError(); }

    // Sends one request and waits for its answer: 0 with the answer's payload, or a status of
    // the line (kStatusNoAnswer, kStatusDamaged, kStatusAborted, kStatusBusy,
    // kStatusNotConnected).
    int32_t Call(uint8_t method, const std::vector<uint8_t>& payload, std::vector<uint8_t>& answer);

    // Ends a waiting Call with kStatusAborted; returns whether one was waiting.
    bool RequestAbort();
    bool Waiting() const { return waiting_; }

private:
    // GaveUp: the register worked, or went silent after working, past kMostWorkingMs.
    enum class Wait { Answer, Damaged, Silent, GaveUp, Aborted, LineLost };
    Wait AwaitAnswer(uint16_t seq, uint8_t method, platform::Millis firstSent, std::vector<uint8_t>& answer);

    platform::SerialPort port_;
    wire::Decoder decoder_;
    uint16_t seq_;
    bool waiting_ = false;
    bool abort_ = false;
};

}  // namespace kelvox
