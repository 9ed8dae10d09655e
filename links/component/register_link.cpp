#include "links/component/register_link.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "links/component/comm_lib.h"
#include "links/component/statuses.h"
#include "platform/messages.h"

namespace kelvox {

namespace {

// Each read waits this long at most, so the caller's messages are pumped often enough.
constexpr platform::Millis kReadSlice = 20;
constexpr platform::Millis kPumpBudget = 50;
// A register that keeps sending bytes without ever completing the answer is given up on.
constexpr platform::Millis kLongestAnswer = 60000;

bool ParseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParsePortText(const std::string& text, std::string& port, platform::SerialSettings& settings) {
    settings = platform::SerialSettings{};
    const auto colon = text.find(':');
    port = text.substr(0, colon);
    if (port.empty()) return false;
    if (colon == std::string::npos) return true;
    std::vector<std::string> parts;
    std::string rest = text.substr(colon + 1);
    size_t start = 0;
    for (;;) {
        const auto comma = rest.find(',', start);
        parts.push_back(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() > 4) return false;
    if (!ParseInt(parts[0], settings.baud) || !platform::IsSupportedBaud(settings.baud)) return false;
    if (parts.size() > 1) {
        if (parts[1].size() != 1) return false;
        switch (std::tolower(static_cast<unsigned char>(parts[1][0]))) {
            case 'n': settings.parity = platform::Parity::None; break;
            case 'o': settings.parity = platform::Parity::Odd; break;
            case 'e': settings.parity = platform::Parity::Even; break;
            case 'm': settings.parity = platform::Parity::Mark; break;
            case 's': settings.parity = platform::Parity::Space; break;
            default: return false;
        }
    }
    if (parts.size() > 2 && (!ParseInt(parts[2], settings.dataBits) || settings.dataBits < 5 || settings.dataBits > 8))
        return false;
    if (parts.size() > 3 && (!ParseInt(parts[3], settings.stopBits) || settings.stopBits < 1 || settings.stopBits > 2))
        return false;
    return true;
}

// Sequence numbers start somewhere else in every process, so a register that still remembers
// the last request of an earlier host does not take a new request for a resending of it.
RegisterLink::RegisterLink()
    : seq_(static_cast<uint16_t>((static_cast<uint32_t>(getpid()) * 7919u + static_cast<uint32_t>(platform::TickMs())) & 0xFFFF)) {}

int32_t RegisterLink::Open(const std::string& port, const platform::SerialSettings& settings) {
    Close();
    if (!port_.Open(port, settings)) return kStatusPortNotOpen;
    port_.Purge();
    decoder_.Reset();
    return kStatusOk;
}

void RegisterLink::Close() {
    port_.Close();
    decoder_.Reset();
}

bool RegisterLink::RequestAbort() {
    if (!waiting_) return false;
    abort_ = true;
    return true;
}

int32_t RegisterLink::Call(uint8_t method, const std::vector<uint8_t>& payload, std::vector<uint8_t>& answer) {
    if (!port_.IsOpen()) return kStatusNotConnected;
    // A host window that calls the component again while a call waits gets a refusal instead
    // of a second request in the middle of the first one's answer.
    if (waiting_) return kStatusBusy;
    waiting_ = true;
    abort_ = false;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{waiting_};

    wire::Frame request;
    request.seq = ++seq_;
    request.method = method;
    request.payload = payload;
    const std::vector<uint8_t> bytes = wire::Encode(request);
    if (bytes.empty()) return kStatusBadValue;
    bool damaged = false;
    const platform::Millis firstSent = platform::TickMs();
    for (int sending = 0; sending <= kResends; ++sending) {
        const platform::Millis timeout = kAnswerTimeout + static_cast<platform::Millis>(bytes.size()) * 10000 /
                                                              std::max(port_.Settings().baud, 1);
        if (port_.Write(bytes, timeout) < 0) return kStatusNoAnswer;
        switch (AwaitAnswer(request.seq, method, firstSent, answer)) {
            case Wait::Answer: return kStatusOk;
            case Wait::Aborted: return kStatusAborted;
            case Wait::LineLost: return kStatusNoAnswer;
            // Whether the register acted is not known, and sending again would not tell.
            case Wait::GaveUp: return kStatusNoAnswer;
            case Wait::Damaged: damaged = true; break;
            case Wait::Silent: break;
        }
    }
    return damaged ? kStatusDamaged : kStatusNoAnswer;
}

RegisterLink::Wait RegisterLink::AwaitAnswer(uint16_t seq, uint8_t method, platform::Millis firstSent,
                                             std::vector<uint8_t>& answer) {
    uint8_t buffer[4096];
    const platform::Millis start = platform::TickMs();
    platform::Millis lastByte = start;
    const size_t damagedBefore = decoder_.Damaged();
    bool working = false;
    for (;;) {
        while (auto frame = decoder_.Next()) {
            // Echoes of our own requests and late answers to earlier ones are not this answer.
            if (!frame->fromRegister() || frame->seq != seq) continue;
            if (frame->method == wire::kWorking) {
                working = true;   // the register acts on it: its answer is worth waiting for
                continue;
            }
            if (frame->method != method) continue;
            answer = std::move(frame->payload);
            return Wait::Answer;
        }
        if (decoder_.Damaged() != damagedBefore) return Wait::Damaged;
        platform::PumpMessages(kPumpBudget);
        if (abort_) return Wait::Aborted;
        // Once an answer is on its way, only the time between its bytes counts.
        if (working && decoder_.Buffered() == 0 && platform::TickMs() - firstSent >= wire::kMostWorkingMs)
            return Wait::GaveUp;
        const int n = port_.Read(buffer, kReadSlice);
        if (n < 0) return Wait::LineLost;
        const platform::Millis now = platform::TickMs();
        if (n > 0) {
            decoder_.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
            lastByte = now;
        } else if (now - lastByte >= kAnswerTimeout) {
            return Wait::Silent;
        }
        if (now - start >= kLongestAnswer) return Wait::Silent;
    }
}

}  // namespace kelvox
