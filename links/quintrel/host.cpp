#include "links/quintrel/host.h"

#include <algorithm>
#include <string>

namespace quintrel {

Host& TheHost() {
    static Host host;
    return host;
}

int32_t Host::Open(uint8_t port, uint16_t baud) {
    Close();
    if (port == 0) return kStatusPortFailed;
    if (!platform::IsSupportedBaud(baud)) return kStatusBadArguments;
    platform::SerialSettings settings;
    settings.baud = baud;
    if (!port_.Open("COM" + std::to_string(port), settings)) return kStatusPortFailed;
    port_.Purge();
    return kStatusOk;
}

int32_t Host::Close() {
    port_.Close();
    decoder_.Reset();
    requestPending_ = false;
    return kStatusOk;
}

platform::Millis Host::AnswerTimeout(size_t requestBytes) const {
    int baud = port_.IsOpen() ? port_.Settings().baud : 9600;
    if (baud <= 0) baud = 9600;
    // Ten bits a byte on an 8N1 line.
    auto lineTime = [baud](size_t bytes) { return static_cast<platform::Millis>(bytes * 10 * 1000 / baud); };
    return kAnswerBase + lineTime(requestBytes) + lineTime(kMaxFrame);
}

void Host::RequestStarted() {
    requestPending_ = true;
    requestStarted_ = platform::TickMs();
}

bool Host::RequestOverdue() const {
    return requestPending_ && platform::TickMs() - requestStarted_ > kRequestTimeout;
}

int32_t Host::Exchange(uint8_t op, const std::vector<uint8_t>& body, Answer& answer, uint32_t loginSession) {
    if (!port_.IsOpen()) return kStatusNotOpen;
    Frame request;
    request.seq = ++seq_;
    request.op = op;
    request.body = body;
    const std::vector<uint8_t> bytes = Encode(request);
    const platform::Millis timeout = AnswerTimeout(bytes.size());

    bool anySilent = false;
    bool working = false;   // the register said it acts on this request
    const platform::Millis firstSent = platform::TickMs();
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (port_.Write(bytes, timeout) != static_cast<int>(bytes.size())) return kStatusLineLost;
        const size_t damagedBefore = decoder_.Damaged();
        platform::Millis sentAt = platform::TickMs();
        bool resend = false;
        while (!resend) {
            const platform::Millis now = platform::TickMs();
            // A register that still works, or went silent after working, past the limit:
            // whether it acted is not known, and sending again would not tell.
            if (working && now - firstSent >= kMostWorkingMs) return kStatusNoAnswer;
            platform::Millis left = timeout - (now - sentAt);
            if (left <= 0) {
                anySilent = anySilent || decoder_.Damaged() == damagedBefore;
                break;
            }
            if (working) left = std::min<platform::Millis>(left, kMostWorkingMs - (now - firstSent));
            uint8_t in[512];
            int n = port_.Read(in, left);
            if (n < 0) return kStatusLineLost;
            decoder_.Feed({in, static_cast<size_t>(n)});
            while (auto frame = decoder_.Next()) {
                if (!frame->fromDevice()) continue;          // our own bytes echoed back
                if (frame->op == (kOpNak | kFromDevice)) { resend = true; continue; }
                if (frame->seq != seq_) continue;            // a late answer to an earlier request
                if (frame->op == (kOpWorking | kFromDevice)) {
                    // Its answer is worth waiting for: the time-out starts again.
                    working = true;
                    sentAt = platform::TickMs();
                    continue;
                }
                if (frame->op != (op | kFromDevice)) return kStatusBadAnswer;
                Reader r(frame->body);
                uint8_t session = 0;
                int32_t deviceCode = 0, reply = 0;
                if (!r.u8(session) || !r.i32(deviceCode) || !r.i32(reply)) return kStatusBadAnswer;
                std::span<const uint8_t> rest = r.rest();
                uint32_t echoed = 0;
                // A log-in answer of an earlier host process that used the same number.
                if (loginSession != 0 && (!Reader(rest).u32(echoed) || echoed != loginSession)) continue;
                answer.deviceCode = deviceCode;
                answer.reply = reply;
                answer.outputs.assign(rest.begin(), rest.end());
                return session == kSessionOk ? kStatusOk : kStatusNoSession;
            }
            // A damaged frame in the answer's place: ask again at once.
            if (decoder_.Damaged() != damagedBefore) resend = true;
        }
    }
    return anySilent ? kStatusNoAnswer : kStatusDamaged;
}

}  // namespace quintrel
