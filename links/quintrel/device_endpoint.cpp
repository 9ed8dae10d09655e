/*
 * Plays the register's side of a session line on a file descriptor, with faults that can be
 * switched on for the host to cope with. ServeOnce reads what has arrived, lets the decoder cut it
 * into requests, and passes each through Answer, where Body parses it and calls the handler. The
 * answer then goes out through Work, Send and WriteLine, which add delay, loss, damage and line
 * speed. The last request and its answer are remembered, so a repeated request is answered without
 * calling the handler again.
 */
#include "links/quintrel/device_endpoint.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace quintrel {

namespace {

// Device codes the endpoint answers itself for requests it cannot parse.
constexpr int32_t kCodeInvalidCommand = 12321;
constexpr int32_t kCodeInvalidLength = 12322;

// Counts ten bits per byte, as with a start bit, eight data bits and a stop bit: 96 bytes at 9600
// baud take 100 ms. A baud of 0 or less means no throttling.
void SleepLineTime(int baud, size_t bytes) {
    if (baud > 0) std::this_thread::sleep_for(std::chrono::microseconds(int64_t(bytes) * 10 * 1000000 / baud));
}

}  // namespace

// Waits up to timeoutMs for input and handles all whole requests it completes. True means the
// caller can go on calling, also after a timeout or an interrupted wait; false means the
// descriptor can no longer be served.
bool SessionEndpoint::ServeOnce(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    if (p.revents & (POLLERR | POLLNVAL)) return false;
    uint8_t bytes[4096];
    ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n < 0) return errno == EAGAIN || errno == EINTR || errno == EIO;  // EIO: no client on the pty yet
    if (n == 0) return true;
    // A throttled line: what arrived took its line time before the register could act on it.
    SleepLineTime(faults_.baud.load(), static_cast<size_t>(n));
    decoder_.Feed({bytes, static_cast<size_t>(n)});
    // One read can complete several requests or none; a partial one stays in the decoder until the
    // next call.
    while (auto frame = decoder_.Next()) {
        // Frames marked as coming from a device are not requests and get no answer.
        if (frame->fromDevice()) continue;
        // A silent register drops the request before Answer, so the handler does not act and the
        // request is not remembered as the last one.
        if (faults_.silent) {
            if (log_) std::fprintf(log_, "<- %s seq %u (silent)\n", OpName(frame->op), frame->seq);
            continue;
        }
        bool resent = false;
        std::vector<uint8_t> answer = Answer(*frame, &resent);
        if (answer.empty()) continue;
        // The handler has already acted by now; Work only puts off the answer. A resent request
        // skips this delay, as its answer is ready.
        if (!resent && Targeted(*frame)) Work(*frame);
        Send(std::move(answer), Targeted(*frame));
    }
    // However many damaged frames one read brought, a single nak answers them. The count is noted
    // even in silence, so no late nak follows once the silence ends.
    if (decoder_.Damaged() != damagedSeen_) {
        damagedSeen_ = decoder_.Damaged();
        if (!faults_.silent) {
            if (log_) std::fprintf(log_, "<- damaged request, nak\n");
            Frame nak;
            nak.flags = kFromDevice;
            nak.op = kOpNak | kFromDevice;
            // Passed as not targeted, so the setting that loses answers does not touch it.
            Send(Encode(nak), false);
        }
    }
    return true;
}

// Returns the encoded answer and sets resent when it comes from memory. A repeat must match in
// sequence number, op and whole body, so a new request that happens to reuse a number is still
// carried out.
std::vector<uint8_t> SessionEndpoint::Answer(const Frame& request, bool* resent) {
    if (request.seq == lastSeq_ && request.op == lastOp_ && request.body == lastBody_ && !lastAnswer_.empty()) {
        // The host resends when our answer was lost: answer again, do not act again.
        if (log_) std::fprintf(log_, "<- %s seq %u again\n", OpName(request.op), request.seq);
        if (resent) *resent = true;
        return lastAnswer_;
    }
    Frame reply;
    reply.flags = kFromDevice;
    reply.seq = request.seq;
    reply.op = static_cast<uint8_t>(request.op | kFromDevice);
    reply.body = Body(request);
    // Stored together with the answer and only after Body has run, so the remembered request and
    // answer belong to each other.
    lastSeq_ = request.seq;
    lastOp_ = request.op;
    lastBody_ = request.body;
    lastAnswer_ = Encode(reply);
    return lastAnswer_;
}

// A negative onlyOp aims the delay and the lost answers at every request; otherwise only requests
// with that op are affected.
bool SessionEndpoint::Targeted(const Frame& request) const {
    const int only = faults_.onlyOp.load();
    return only < 0 || only == request.op;
}

// Sends a working frame at once and then one per interval until the delay is over. With a delay of
// two and a half intervals on an unthrottled line, frames go out at 0, 1 and 2 intervals, and the
// answer follows after the last half.
void SessionEndpoint::Work(const Frame& request) {
    const int delay = faults_.delayMs.load();
    if (delay <= 0) return;
    Frame working;
    working.flags = kFromDevice;
    // Carries the request's number, which ties the frame to the request still being worked on.
    working.seq = request.seq;
    working.op = kOpWorking | kFromDevice;
    const std::vector<uint8_t> bytes = Encode(working);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
    for (;;) {
        WriteLine(bytes);
        const auto left = until - std::chrono::steady_clock::now();
        // On a slow line, writing the frame may itself use up the delay.
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            left, std::chrono::milliseconds(kWorkingIntervalMs)));
        // Leaves before another working frame goes out when the delay is over.
        if (std::chrono::steady_clock::now() >= until) break;
    }
}

// Takes its own copy of the bytes, so damage done here does not reach the remembered answer, and a
// resend can bring it intact. Each lost or damaged answer uses up one from its counter.
void SessionEndpoint::Send(std::vector<uint8_t> bytes, bool targeted) {
    if (targeted && faults_.loseAnswers.load() > 0) {
        --faults_.loseAnswers;
        if (log_) std::fprintf(log_, "-> answer lost on purpose\n");
        return;
    }
    if (faults_.damageAnswers.load() > 0 && bytes.size() > kHeaderSize) {
        --faults_.damageAnswers;
        // Flips bits in a byte about halfway through what follows the header: with 20 such bytes,
        // the tenth. XOR with a nonzero value changes the byte whatever it held.
        bytes[kHeaderSize - 1 + (bytes.size() - kHeaderSize) / 2] ^= 0x5A;
        if (log_) std::fprintf(log_, "-> answer damaged on purpose\n");
    }
    WriteLine(bytes);
}

// Writes all bytes, going on after a partial write and retrying when interrupted or when the
// descriptor is not ready. On another error the rest is dropped without a report to the caller.
void SessionEndpoint::WriteLine(std::span<const uint8_t> bytes) {
    const int baud = faults_.baud.load();
    size_t at = 0;
    while (at < bytes.size()) {
        // A throttled line hands the answer over in small pieces at the line rate.
        size_t piece = baud > 0 ? std::min<size_t>(16, bytes.size() - at) : bytes.size() - at;
        // The wait comes before the write, so a piece shows up only after the time it would have
        // spent on the line.
        SleepLineTime(baud, piece);
        ssize_t n = ::write(fd_, bytes.data() + at, piece);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            return;
        }
        at += static_cast<size_t>(n);
    }
}

// Reads the address every request starts with, then the op's own fields, and calls the matching
// handler method. The op's outputs are gathered apart, because the result that stands before them
// is known only after the call. A request that does not parse never reaches the handler.
std::vector<uint8_t> SessionEndpoint::Body(const Frame& request) {
    Reader r(request.body);
    Writer outputs;
    CallResult result;
    uint32_t address = 0;
    bool parsed = r.u32(address);
    // Clears whatever was gathered, so a refused request carries a code and no outputs.
    auto bad = [&](int32_t code) {
        result = CallResult{};
        result.deviceCode = code;
        outputs = Writer{};
    };
    if (!parsed) {
        bad(kCodeInvalidLength);
    } else {
        switch (request.op) {
            // The session number is not passed to the handler; it is read from the request and
            // returned in the answer.
            case kOpLogin: {
                std::span<const uint8_t> protocol, name;
                uint32_t session = 0;
                if (!r.bytes(kLoginTextSize, protocol) || !r.bytes(kLoginTextSize, name) || !r.u32(session)) {
                    bad(kCodeInvalidLength);
                    break;
                }
                result = handler_.Login(address, protocol, name);
                outputs.u32(session);
                break;
            }
            case kOpLogout: result = handler_.Logout(address); break;
            case kOpOpenTable: {
                uint16_t table = 0;
                std::span<const uint8_t> a, b;
                // The two texts are read to check the length of the request. The handler gets
                // zeroed arrays of the same sizes, and these go back in full.
                if (!r.u16(table) || !r.bytes(kTableText1Size, a) || !r.bytes(kTableText2Size, b)) {
                    bad(kCodeInvalidLength);
                    break;
                }
                std::array<uint8_t, kTableText1Size> text1{};
                std::array<uint8_t, kTableText2Size> text2{};
                result = handler_.OpenTable(address, table, text1, text2);
                outputs.bytes(text1).bytes(text2);
                break;
            }
            case kOpCloseTable: result = handler_.CloseTable(address); break;
            case kOpClearTable: result = handler_.ClearTable(address); break;
            case kOpRequestRange: {
                uint8_t count = 0;
                std::vector<Condition> conditions;
                size_t length = 0;
                if (!r.u8(count) || !ParseConditions(r.rest(), count, conditions, length)) { bad(kCodeInvalidLength); break; }
                result = handler_.RequestRange(address, conditions);
                break;
            }
            case kOpStartTransfer: {
                int32_t count = 0;
                std::array<uint32_t, 4> block{};
                bool ok = r.i32(count);
                // Once one read fails, ok stays false and the remaining words are not read.
                for (auto& word : block) ok = ok && r.u32(word);
                if (!ok) { bad(kCodeInvalidLength); break; }
                result = handler_.StartTransfer(address, count, block);
                // Count and block go back in the order they came, with the values they have after
                // the call.
                outputs.i32(count);
                for (uint32_t word : block) outputs.u32(word);
                break;
            }
            case kOpSetWriteFields:
            case kOpSetReadFields: {
                const bool write = request.op == kOpSetWriteFields;
                uint16_t n = 0;
                // A write field takes three 16-bit numbers and a read field one, so three write
                // fields need exactly 18 bytes. With the size proven here, the reads below cannot
                // fail and their results need no check.
                if (!r.u16(n) || r.remaining() != size_t(n) * (write ? 6 : 2)) { bad(kCodeInvalidLength); break; }
                if (write) {
                    std::vector<FieldSpec> fields(n);
                    for (auto& f : fields) r.u16(f.field), r.u16(f.type), r.u16(f.length);
                    result = handler_.SetWriteFields(address, fields);
                } else {
                    std::vector<uint16_t> fields(n);
                    for (auto& f : fields) r.u16(f);
                    result = handler_.SetReadFields(address, fields);
                }
                break;
            }
            case kOpDeleteRecord: {
                auto key = ReadItem(r.rest(), 0);
                // The key must fill the rest of the body exactly; bytes left behind it make the
                // request invalid.
                if (!key || key->size() != r.remaining()) { bad(kCodeInvalidLength); break; }
                result = handler_.DeleteRecord(address, *key);
                break;
            }
            case kOpPutRecord: {
                std::span<const uint8_t> message = r.rest();
                // The message starts with its own total length, low byte first, so one of 300
                // bytes begins 2C 01. The minimum size is tested before those two bytes are looked
                // at.
                if (message.size() < kRecordMessageHead || message.size() > kMessageSize ||
                    static_cast<size_t>(message[0] | (message[1] << 8)) != message.size()) {
                    bad(kCodeInvalidLength);
                    break;
                }
                result = handler_.PutRecord(address, message);
                break;
            }
            case kOpReadFirst:
            // Both ops share one layout; the flag passed to ReadRecords tells the handler whether
            // to begin anew or go on.
            case kOpReadNext: {
                int32_t count = 0;
                std::array<uint32_t, 4> block{};
                bool ok = r.i32(count);
                for (auto& word : block) ok = ok && r.u32(word);
                if (!ok) { bad(kCodeInvalidLength); break; }
                std::vector<uint8_t> message;
                result = handler_.ReadRecords(address, request.op == kOpReadFirst, count, block, message);
                // Cut before the length is written, so the length always matches the bytes that
                // follow it.
                if (message.size() > kMessageSize) message.resize(kMessageSize);
                outputs.i32(count);
                for (uint32_t word : block) outputs.u32(word);
                outputs.u16(static_cast<uint16_t>(message.size())).bytes(message);
                break;
            }
            case kOpOpenJob: {
                uint16_t job = 0;
                if (!r.u16(job)) { bad(kCodeInvalidLength); break; }
                result = handler_.OpenJob(address, job);
                break;
            }
            case kOpCloseJob: result = handler_.CloseJob(address); break;
            case kOpRequest: {
                uint16_t code = 0;
                // The items after the code must together fill the body; rest() does not move the
                // reader, so the same bytes are then passed on.
                if (!r.u16(code) || ItemRunLength(r.rest()) != r.remaining()) { bad(kCodeInvalidLength); break; }
                result = handler_.Request(address, code, r.rest());
                break;
            }
            case kOpPoll: {
                uint32_t progress = 0;
                result = handler_.Poll(address, progress);
                outputs.u32(progress);
                break;
            }
            case kOpFetch: {
                int32_t count = 0;
                std::vector<uint8_t> answer;
                // The request holds nothing beyond the address, so the count starts at 0 and comes
                // back as the handler leaves it.
                result = handler_.Fetch(address, count, answer);
                if (answer.size() > kMessageSize) answer.resize(kMessageSize);
                outputs.i32(count).u16(static_cast<uint16_t>(answer.size())).bytes(answer);
                break;
            }
            case kOpReadObject: {
                uint16_t id = 0;
                if (!r.u16(id)) { bad(kCodeInvalidLength); break; }
                std::vector<uint8_t> item;
                result = handler_.ReadObject(address, id, item);
                if (item.size() > kMessageSize) item.resize(kMessageSize);
                outputs.u16(static_cast<uint16_t>(item.size())).bytes(item);
                break;
            }
            case kOpWriteObject: {
                uint16_t id = 0;
                if (!r.u16(id)) { bad(kCodeInvalidLength); break; }
                auto item = ReadItem(r.rest(), 0);
                if (!item || item->size() != r.remaining()) { bad(kCodeInvalidLength); break; }
                result = handler_.WriteObject(address, id, *item);
                break;
            }
            default: bad(kCodeInvalidCommand); break;
        }
    }
    if (log_)
        std::fprintf(log_, "<- %s seq %u, %zu bytes -> code %d reply %d%s\n", OpName(request.op), request.seq,
                     request.body.size(), result.deviceCode, result.reply, result.noSession ? " (no session)" : "");
    // Every answer body starts with the session byte, the device code and the reply, nine bytes in
    // all, also when the request was refused. The outputs of the op follow.
    Writer body;
    body.u8(result.noSession ? kNoSession : kSessionOk).i32(result.deviceCode).i32(result.reply);
    body.bytes(outputs.take());
    return body.take();
}

}  // namespace quintrel
