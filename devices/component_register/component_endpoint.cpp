/*
 * Serves requests on one descriptor: ServeOnce polls, reads and feeds the decoder, Answer gets or
 * repeats a reply, and WriteAll sends it. All of it runs on the calling thread, so a delay or a
 * throttled rate also holds up the next read. The counted faults go down as answers are lost or
 * damaged.
 */
#include "devices/component_register/component_endpoint.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace emu::component {

using namespace kelvox;

bool ComponentEndpoint::ServeOnce(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    // POLLHUP is not tested here: it goes on to the read, where EIO counts as a line still in use.
    if (p.revents & (POLLERR | POLLNVAL)) return false;
    uint8_t buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) return errno == EAGAIN || errno == EINTR || errno == EIO;   // EIO: nobody has the slave open
    decoder_.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
    while (auto frame = decoder_.Next()) {
        if (frame->fromRegister()) continue;   // our own answer, echoed back
        if (faults_.silent) continue;
        Answer(*frame);
    }
    return true;
}

void ComponentEndpoint::Answer(const wire::Frame& request) {
    std::vector<uint8_t> bytes;
    const int only = faults_.onlyMethod;
    const bool targeted = only < 0 || only == request.method;
    // Sequence number, method and payload must all match, and only the latest request is
    // remembered, so an older one sent again is acted on again.
    if (request.seq == lastSeq_ && request.method == lastMethod_ && request.payload == lastPayload_) {
        bytes = lastAnswer_;   // a resending: the answer is ready
    } else {
        wire::Frame answer;
        answer.flags = wire::kFromRegister;
        answer.seq = request.seq;
        answer.method = request.method;
        answer.payload = device_.Handle(request.method, request.payload);
        bytes = wire::Encode(answer);
        lastSeq_ = request.seq;
        lastMethod_ = request.method;
        lastPayload_ = request.payload;
        // Stored before the faults below touch the bytes, so a resending after a lost or damaged
        // answer starts from the intact one.
        lastAnswer_ = bytes;
        if (targeted) Work(request);
    }
    if (targeted && faults_.loseAnswers > 0) {
        --faults_.loseAnswers;
        return;
    }
    if (faults_.damageAnswers > 0 && bytes.size() > wire::kHeaderSize) {
        --faults_.damageAnswers;
        // Changes the byte just before the trailer after encoding. Handle puts at least a result
        // and a status in the payload, so the payload is what gets hit.
        bytes[bytes.size() - wire::kTrailerSize - 1] ^= 0x5A;
    }
    WriteAll(bytes);
}

void ComponentEndpoint::Work(const wire::Frame& request) {
    const int delay = faults_.delayMs;
    if (delay <= 0) return;
    wire::Frame working;
    working.flags = wire::kFromRegister;
    working.seq = request.seq;
    working.method = wire::kWorking;
    const std::vector<uint8_t> bytes = wire::Encode(working);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
    for (;;) {
        WriteAll(bytes);
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        // The last sleep is cut to the time left, so the delay does not stretch to a full
        // interval.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            left, std::chrono::milliseconds(wire::kWorkingIntervalMs)));
        if (std::chrono::steady_clock::now() >= until) break;
    }
}

bool ComponentEndpoint::WriteAll(std::span<const uint8_t> bytes) {
    const int baud = faults_.baud;
    // At a throttled rate the answer leaves in small pieces, each after its line time.
    const size_t piece = baud > 0 ? std::max<size_t>(1, static_cast<size_t>(baud) / 100) : bytes.size();
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t length = std::min(piece, bytes.size() - done);
        const ssize_t n = ::write(fd_, bytes.data() + done, length);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
        // Counts ten bits a byte: at 9600 baud a piece is 96 bytes and takes 96 * 10000000 / 9600
        // = 100000 microseconds, a tenth of a second.
        if (baud > 0) std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(n) * 10000000 / baud));
    }
    return true;
}

}  // namespace emu::component
