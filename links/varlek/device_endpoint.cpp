#include "links/varlek/device_endpoint.h"

#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace varlek {

std::string DeviceHandler::OnModemCommand(const std::string& line) {
    if (line.rfind("ATD", 0) == 0) return "CONNECT 9600";
    return "OK";
}

bool DeviceEndpoint::ServeOnce(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    if (p.revents & (POLLERR | POLLNVAL)) return false;
    uint8_t bytes[4096];
    ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n < 0) return errno == EAGAIN || errno == EINTR || errno == EIO;  // EIO: no client on the pty yet
    if (n == 0) return true;
    bytesIn_ += static_cast<uint64_t>(n);
    // A throttled line takes its time in both directions: what arrived needed n bytes of line
    // time before the register could act on it.
    if (int baud = faults_.baud.load(); baud > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(int64_t(n) * 10 * 1000000 / baud));
    decoder_.Feed({bytes, static_cast<size_t>(n)});
    while (auto frame = decoder_.Next()) {
        HandleModemText();
        if (frame->fromDevice()) continue;
        if (!handler_.LineOpen()) continue;   // no call up: the frame never reaches the register
        Handle(*frame);
    }
    HandleModemText();
    if (decoder_.Damaged() != damagedSeen_) {
        damagedSeen_ = decoder_.Damaged();
        if (!faults_.silent) {
            Frame nak;
            nak.flags = kFromDevice;
            nak.seq = 0xFF;
            nak.type = kNak;
            WriteAll(Encode(nak));
        }
    }
    return true;
}

void DeviceEndpoint::HandleModemText() {
    auto answer = [&](const std::string& command) {
        if (log_) std::fprintf(log_, "modem <- %s\n", command.c_str());
        std::string text = "\r\n" + handler_.OnModemCommand(command) + "\r\n";
        if (!faults_.silent) WriteAll({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    };
    for (char c : decoder_.TakeSkippedText()) {
        if (c == '\r' || c == '\n') {
            if (modemLine_.rfind("AT", 0) == 0) answer(modemLine_);
            modemLine_.clear();
        } else if (modemLine_.size() < 256) {
            modemLine_.push_back(c);
            // The escape has no line end: a modem takes "+++" after its guard time at once.
            if (modemLine_ == "+++") {
                answer(modemLine_);
                modemLine_.clear();
            }
        }
    }
}

void DeviceEndpoint::Handle(const Frame& request) {
    if (log_) std::fprintf(log_, "<- type %02X seq %u, %zu bytes\n", request.type, request.seq, request.payload.size());
    if (request.type == kAbort) {
        handler_.OnAbort();
        readData_.clear();
        return;
    }
    if (faults_.silent) return;
    if (request.seq == ignoredSeq_) return;
    if ((request.type == kWriteOpen || request.type == kReadOpen || request.type == kJournalOpen) &&
        request.seq != lastSeq_ && faults_.silentJobs.load() > 0) {
        --faults_.silentJobs;
        ignoredSeq_ = request.seq;
        return;
    }
    if (request.seq == lastSeq_ && request.type == lastType_ && request.payload == lastPayload_ &&
        !lastAnswer_.empty()) {
        // The host resends when our answer was lost: answer again, do not act again.
        if (log_) std::fprintf(log_, "   (a resending: the answer again)\n");
        SendAnswer(lastAnswer_, Targeted(request));
        return;
    }
    std::vector<uint8_t> answer = Answer(request);
    if (answer.empty()) return;  // nothing to say (unknown type, a malformed request)
    lastSeq_ = request.seq;
    lastType_ = request.type;
    lastPayload_ = request.payload;
    lastAnswer_ = answer;
    if (Targeted(request)) Work(request);
    SendAnswer(std::move(answer), Targeted(request));
}

bool DeviceEndpoint::Targeted(const Frame& request) const {
    const int only = faults_.onlyType.load();
    return only < 0 || only == request.type;
}

void DeviceEndpoint::Work(const Frame& request) {
    const int delay = faults_.delayMs.load();
    if (delay <= 0) return;
    Frame working;
    working.flags = kFromDevice;
    working.seq = request.seq;
    working.type = kWorking;
    const std::vector<uint8_t> bytes = Encode(working);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
    for (;;) {
        WriteAll(bytes);
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            left, std::chrono::milliseconds(kWorkingIntervalMs)));
        if (std::chrono::steady_clock::now() >= until) break;
    }
}

std::vector<uint8_t> DeviceEndpoint::Answer(const Frame& request) {
    Reader r(request.payload);
    Writer w;
    uint8_t replyType = 0;
    switch (request.type) {
        case kInit: {
            uint32_t number = 0, session = 0;
            uint16_t model = 0;
            uint8_t variant = 0;
            if (!r.u32(number) || !r.u16(model) || !r.u8(variant) || !r.u32(session)) return {};
            int32_t result = handler_.OnInit(number, model, variant);
            replyType = kInitReply;
            w.u8(static_cast<uint8_t>(result)).u16(model).u32(session);
            break;
        }
        case kIdent: {
            uint32_t number = 0, session = 0;
            uint8_t variant = 0;
            if (!r.u32(number) || !r.u8(variant) || !r.u32(session)) return {};
            if (!handler_.AnswersIdentAt(LineBaud())) return {};
            auto model = handler_.OnIdent(number, variant);
            if (!model) return {};
            replyType = kIdentReply;
            w.u16(*model).u32(number).u32(session);
            break;
        }
        case kWriteOpen: {
            uint8_t code = 0;
            uint32_t first = 0, count = 0;
            uint16_t size = 0;
            if (!r.u8(code) || !r.u32(first) || !r.u32(count) || !r.u16(size)) return {};
            OpenAnswer a = size == 0 ? OpenAnswer{kBadRecordSize, 0} : handler_.OnWriteOpen(code, first, count, size);
            recordSize_ = size;
            nextRecord_ = 0;
            replyType = kOpenReply;
            w.u8(static_cast<uint8_t>(a.result)).u16(a.deviceStatus);
            break;
        }
        case kWriteChunk: {
            uint32_t index = 0;
            uint16_t n = 0;
            std::span<const uint8_t> records;
            if (recordSize_ == 0 || !r.u32(index) || !r.u16(n) || !r.bytes(size_t(n) * recordSize_, records)) return {};
            std::string marks(n, '.');
            uint16_t device = handler_.OnWriteRecords(index, records, recordSize_, {marks.data(), marks.size()});
            nextRecord_ = index + n;
            replyType = kChunkReply;
            w.u32(index).u16(n).bytes({reinterpret_cast<const uint8_t*>(marks.data()), marks.size()}).u16(device);
            break;
        }
        case kWriteClose: {
            CloseAnswer a = handler_.OnWriteClose();
            recordSize_ = 0;
            replyType = kCloseReply;
            w.u8(static_cast<uint8_t>(a.result)).u16(a.deviceStatus).u8(static_cast<uint8_t>(a.finalStatus));
            break;
        }
        case kReadOpen:
        case kJournalOpen: {
            uint8_t code = 0;
            uint32_t first = 0, count = 0;
            if (!r.u8(code)) return {};
            ReadAnswer a;
            if (request.type == kReadOpen) {
                if (!r.u32(first) || !r.u32(count)) return {};
                a = handler_.OnReadOpen(code, first, count);
            } else {
                a = handler_.OnJournalOpen(code);
            }
            readData_ = a.result == kOk ? std::move(a.bytes) : std::vector<uint8_t>();
            replyType = kOpenReply;
            w.u8(static_cast<uint8_t>(a.result)).u16(a.deviceStatus).u32(static_cast<uint32_t>(readData_.size()));
            break;
        }
        case kReadChunk: {
            uint32_t offset = 0;
            uint16_t most = 0;
            if (!r.u32(offset) || !r.u16(most) || offset >= readData_.size()) return {};
            size_t n = std::min<size_t>({most, readData_.size() - offset, kMaxPayload - 4});
            replyType = kDataReply;
            w.u32(offset).bytes({readData_.data() + offset, n});
            break;
        }
        case kReadClose: {
            CloseAnswer a = handler_.OnReadClose();
            readData_.clear();
            replyType = kCloseReply;
            w.u8(static_cast<uint8_t>(a.result)).u16(a.deviceStatus).u8(static_cast<uint8_t>(a.finalStatus));
            break;
        }
        default:
            return {};
    }
    Frame reply;
    reply.flags = kFromDevice;
    reply.seq = request.seq;
    reply.type = replyType;
    reply.payload = w.take();
    return Encode(reply);
}

uint32_t DeviceEndpoint::LineBaud() const {
    // On a pseudo-terminal the master reports the settings the host made on the slave side.
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0) return 0;
    struct Rate {
        speed_t speed;
        uint32_t baud;
    };
    static constexpr Rate kRates[] = {
        {B1200, 1200},   {B2400, 2400},   {B4800, 4800},     {B9600, 9600},
        {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
    };
    const speed_t speed = ::cfgetospeed(&settings);
    for (const Rate& rate : kRates)
        if (rate.speed == speed) return rate.baud;
    return 0;
}

void DeviceEndpoint::SendAnswer(std::vector<uint8_t> bytes, bool targeted) {
    if (targeted && faults_.loseAnswers.load() > 0) {
        --faults_.loseAnswers;
        if (log_) std::fprintf(log_, "-> answer lost on purpose\n");
        return;
    }
    if (faults_.damageAnswers.load() > 0 && bytes.size() > kHeaderSize) {
        --faults_.damageAnswers;
        bytes[kHeaderSize - 1 + (bytes.size() - kHeaderSize) / 2] ^= 0x5A;
    }
    if (log_) std::fprintf(log_, "-> %zu bytes\n", bytes.size());
    WriteAll(bytes);
}

bool DeviceEndpoint::WriteAll(std::span<const uint8_t> bytes) {
    int baud = faults_.baud.load();
    // At a throttled rate, bytes go out in small slices with the time they take on the line.
    size_t slice = baud > 0 ? std::max<size_t>(1, static_cast<size_t>(baud) / 10 / 100) : bytes.size();
    size_t done = 0;
    while (done < bytes.size()) {
        size_t want = std::min(slice, bytes.size() - done);
        ssize_t n = ::write(fd_, bytes.data() + done, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
        bytesOut_ += static_cast<uint64_t>(n);
        if (baud > 0) std::this_thread::sleep_for(std::chrono::microseconds(int64_t(n) * 10 * 1000000 / baud));
    }
    return true;
}

}  // namespace varlek
