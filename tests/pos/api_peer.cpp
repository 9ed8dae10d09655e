/*
 * Plays the remote end of a link for the tests: it builds and parses STX-framed packets and serves
 * them from a background thread over loopback TCP or a pseudo-terminal, or sends a list of packets
 * as a TCP client. When serving, a received frame is parsed, stored under the mutex, handed to the
 * script, and the script's replies are written back. Tests read the stored frames from their own
 * thread. Start one role per object: a second start would assign over a thread that is still
 * joinable, which terminates the process.
 */
#include "api_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace apitest {
namespace {

// Steady rather than wall-clock time, so a clock change cannot stretch or cut a deadline.
int64_t Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Appends to `out` and takes no byte beyond `n`, so a following frame stays in the descriptor. On
// false, the bytes read so far remain in `out` and are gone from the stream.
bool ReadExact(int fd, std::string& out, size_t n, int64_t deadline) {
    while (n > 0) {
        const int64_t left = deadline - Now();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check instead of failing.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[4096];
        const ssize_t got = ::read(fd, buf, n < sizeof buf ? n : sizeof buf);
        if (got <= 0) return false;
        out.append(buf, static_cast<size_t>(got));
        n -= static_cast<size_t>(got);
    }
    return true;
}

// Short writes are continued; an error ends the call silently, so the caller sees it only as a
// missing answer.
void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::string Val(const std::string& text) { return "\x0A" + text + "\x0B"; }
std::string Name(const std::string& text) { return "\x08" + text + "\x09"; }

// Collects the texts between 0A and 0B and skips whatever lies outside such pairs. An empty pair
// gives an empty string, and an opening 0A without its 0B ends the search.
std::vector<std::string> Values(std::string payload) {
    std::vector<std::string> out;
    size_t pos = 0;
    while ((pos = payload.find('\x0A', pos)) != std::string::npos) {
        const size_t end = payload.find('\x0B', pos + 1);
        if (end == std::string::npos) break;
        out.push_back(payload.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    return out;
}

// A negative `seq` leaves the sequence byte out. The length counts the whole frame, from STX
// through the two trailing check bytes.
std::string MakeFrame(uint8_t type, const std::string& payload, int seq) {
    std::string padding;
    while (true) {
        // The literal is split before the 1 because "\x0A1" would be read as one longer hex
        // escape.
        const std::string body = "\x0A" + padding + "999\x0B\x0A" "1\x0B\x14" + payload;
        // Eight bytes surround the body: STX, type, two length bytes, header check, ETX and two
        // check bytes. Ack(0, -1) has a 12-byte body, so n is 20 and the header check is
        // 02^06^00^14 = 10 hex.
        const size_t n = body.size() + (seq >= 0 ? 9 : 8);
        std::string f;
        f.push_back('\x02');
        f.push_back(static_cast<char>(type));
        f.push_back(static_cast<char>(n >> 8));
        f.push_back(static_cast<char>(n & 0xFF));
        f.push_back(static_cast<char>(f[0] ^ f[1] ^ f[2] ^ f[3]));
        if (seq >= 0) f.push_back(static_cast<char>(seq));
        f += body;
        f.push_back('\x03');
        uint8_t even = 0, odd = 0;
        for (size_t i = 0; i < f.size(); ++i) (i % 2 ? odd : even) ^= static_cast<uint8_t>(f[i]);
        // Check bytes that would form one of these control pairs are avoided: a zero goes before
        // 999, making 0999, and the frame is rebuilt, since both the length and the checks change.
        if ((even == 0x0C && odd == 0x0D) || ((even == 0x08 || even == 0x0A) && (odd == 0x09 || odd == 0x0B))) {
            padding += '0';
            continue;
        }
        f.push_back(static_cast<char>(even));
        f.push_back(static_cast<char>(odd));
        return f;
    }
}

std::string Ack(int code, int seq) { return MakeFrame(6, Val(std::to_string(code)), seq); }
std::string Eot(int seq) { return MakeFrame(4, "", seq); }
std::string Var(const std::vector<std::string>& values, int seq) {
    std::string p;
    for (const auto& v : values) p += Val(v);
    return MakeFrame(25, p, seq);
}
std::string Err(int code, const std::string& text1, const std::string& text2, int seq) {
    return MakeFrame(14, Val(std::to_string(code)) + Val(text1) + Val(text2), seq);
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    // Unsigned, so that a byte above 7F prints as two digits and is not sign-extended beyond the
    // buffer.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// Blanks between pairs are optional, and a lone last digit is dropped: "0A 1" gives just the byte
// 0A. A pair that does not start with a hex number makes std::stoi throw.
std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// `timeoutMs` covers only the wait for STX; other bytes before it are discarded. The check bytes
// are not compared here but stay available in `raw`.
bool ReadFrame(int fd, Frame& frame, int timeoutMs) {
    const int64_t deadline = Now() + timeoutMs;
    std::string head;
    while (true) {
        head.clear();
        if (!ReadExact(fd, head, 1, deadline)) return false;
        if (head[0] == '\x02') break;
    }
    // Once a frame has begun, the rest gets time of its own: a frame is never cut in two.
    const int64_t rest = Now() + 2000;
    if (!ReadExact(fd, head, 4, rest)) return false;
    // The casts keep a length byte above 7F from turning negative: 01 2C gives 300. The lower
    // bound below guarantees that raw[5] exists and that n - 5 does not wrap.
    const size_t n = (static_cast<uint8_t>(head[2]) << 8) | static_cast<uint8_t>(head[3]);
    if (n < 8 || n > 2048) return false;
    std::string raw = head;
    if (!ReadExact(fd, raw, n - 5, rest)) return false;
    frame = Frame{};
    frame.raw = raw;
    frame.type = static_cast<uint8_t>(raw[1]);
    size_t at = 5;
    // A body opens with 0A, so any other byte here is the sequence number. The search for 14 then
    // starts after it, or a sequence number of 20 would pass for the separator.
    if (raw[5] != '\x0A') {
        frame.seq = static_cast<uint8_t>(raw[5]);
        at = 6;
    }
    const size_t dc4 = raw.find('\x14', at);
    // n - 3 is the index of ETX. In the 20-byte Ack(0, -1) the separator is at 13, which leaves
    // the three payload bytes 0A 30 0B.
    if (dc4 != std::string::npos && dc4 < n - 3) frame.payload = raw.substr(dc4 + 1, n - 3 - dc4 - 1);
    return true;
}

Peer::~Peer() { Stop(); }

// The thread is joined before the descriptors are closed, because it still polls and reads them.
// Resetting them to -1 lets the destructor run after an explicit Stop without closing anything
// twice. The join can wait for a frame that has already begun.
void Peer::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    if (master_ >= 0) ::close(master_);
    if (keepSlave_ >= 0) ::close(keepSlave_);
    listenFd_ = master_ = keepSlave_ = -1;
}

// On timeout it returns what has arrived, so the result may be shorter than `count`; it may also
// be longer.
std::vector<Frame> Peer::WaitFrames(size_t count, int timeoutMs) {
    const int64_t deadline = Now() + timeoutMs;
    while (Now() < deadline) {
        {
            // The inner scope frees the mutex before the sleep, so the serving thread can store
            // frames, and before Frames() locks it again.
            std::lock_guard<std::mutex> lock(mutex_);
            if (frames_.size() >= count) break;
        }
        ::usleep(5000);
    }
    return Frames();
}

std::vector<Frame> Peer::Frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

void Peer::ServeFd(int fd, const Script& script) {
    while (!stop_) {
        Frame frame;
        // The short timeout brings the loop back to `stop_` while the line is quiet.
        if (!ReadFrame(fd, frame, 100)) {
            pollfd p{fd, POLLIN, 0};
            // A closed connection polls readable and reads 0.
            if (::poll(&p, 1, 0) > 0) {
                char c;
                // Peeking leaves a waiting byte in place for the next ReadFrame.
                if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return;
            }
            continue;
        }
        int index;
        {
            // Stored before the reply goes out, so a client that has its answer already finds its
            // frame here. The index starts at 0 and runs on across connections. The script runs
            // after the lock is released.
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back(frame);
            index = static_cast<int>(frames_.size()) - 1;
        }
        for (const auto& reply : script(frame, index)) WriteAll(fd, reply);
    }
}

void Peer::ListenTcp(Script script) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the system picks a free one; getsockname then reports it, and `port_`
    // is set before the thread starts.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 5) != 0)
        throw std::runtime_error("listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this, script] {
        while (!stop_) {
            pollfd p{listenFd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0) continue;
            ++connections_;
            // Connections are served one after another; a second client waits in the backlog until
            // the first one closes.
            ServeFd(fd, script);
            ::close(fd);
        }
    });
}

void Peer::ServePty(Script script) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("pty");
    slave_ = ::ptsname(master_);
    // Holding the slave open keeps the master readable when the program under test closes its own
    // end or has not opened it yet.
    keepSlave_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode turns off echo and line-end translation, which would otherwise alter the binary
    // frames.
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    if (keepSlave_ >= 0) {
        ::tcgetattr(keepSlave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(keepSlave_, TCSANOW, &t);
    }
    thread_ = std::thread([this, script] {
        // A pty master never reads 0 while the kept slave is open: serve until stopped.
        while (!stop_) {
            Frame frame;
            // ServeFd cannot be used here, as its recv check works on sockets only.
            if (!ReadFrame(master_, frame, 100)) continue;
            int index;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                frames_.push_back(frame);
                index = static_cast<int>(frames_.size()) - 1;
            }
            for (const auto& reply : script(frame, index)) WriteAll(master_, reply);
        }
    });
}

// Returns at once; the exchange runs in the thread. A packet goes out only after the previous one
// was answered, and a missing answer ends the sequence.
void Peer::ConnectAndPlay(int port, std::vector<std::string> packets) {
    thread_ = std::thread([this, port, packets] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            // A refused connection shows only in `connections_` and the frames staying unchanged.
            return;
        }
        ++connections_;
        for (const auto& packet : packets) {
            if (stop_) break;
            WriteAll(fd, packet);
            Frame answer;
            if (!ReadFrame(fd, answer, 3000)) break;
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back(answer);
        }
        // Give the server time to finish before the connection goes.
        for (int i = 0; i < 20 && !stop_; ++i) ::usleep(10000);
        ::close(fd);
    });
}

}  // namespace apitest
