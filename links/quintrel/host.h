#pragma once
// The host side of the session link: one port, one exchange at a time. Each call sends one
// request frame and waits for its answer within a time-out that allows for the line rate,
// resending up to twice. The C functions of quintrel.h call the one process-wide Host.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "links/quintrel/protocol.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace quintrel {

// What one exchange brought back: the register's code and reply word, and the operation's
// outputs after the answer head.
struct Answer {
    int32_t deviceCode = 0;
    int32_t reply = kReplyAccepted;
    std::vector<uint8_t> outputs;
};

class Host {
public:
    int32_t Open(uint8_t port, uint16_t baud);
    int32_t Close();
    bool IsOpen() const { return port_.IsOpen(); }

    // One request and its answer. The status is kStatusOk when an answer to this request came
    // back and the register has a session; `answer` then holds its head and outputs. A
    // `session` other than 0 is a log-in's: only an answer whose outputs start with it is its.
    int32_t Exchange(uint8_t op, const std::vector<uint8_t>& body, Answer& answer, uint32_t session = 0);

    // A request started and not yet fetched: Poll gives up after kRequestTimeout.
    void RequestStarted();
    void RequestEnded() { requestPending_ = false; }
    bool RequestOverdue() const;

    // Answer time-out of one exchange: a base plus the line time of a request and of the
    // largest answer at the port's rate.
    platform::Millis AnswerTimeout(size_t requestBytes) const;

private:
    platform::SerialPort port_;
    Decoder decoder_;
    uint8_t seq_ = 0;
    bool requestPending_ = false;
    platform::Millis requestStarted_ = 0;
};

Host& TheHost();

// Time limits of the link (docs/quintrel.md).
constexpr platform::Millis kAnswerBase = 500;
constexpr int kTries = 3;                          // first sending plus two resendings
constexpr platform::Millis kRequestTimeout = 30000;

}  // namespace quintrel
