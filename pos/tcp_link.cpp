/*
 * Carries frames to and from the terminal over one TCP connection held in client_, which comes
 * either from Open or from ServerListen followed by ServerAccept. ReceiveFrame gets the head from
 * WaitForStx, the length from CheckHead and the rest from ReadBytes. The reads go through
 * ReceiveTimed, which empties inbox_ before it touches the socket. One timeLeft, started at
 * settings_.timeout, is passed down the whole chain. Results are 0 or an error code, with more
 * text in detail_ for some failures.
 */
#include "pos/tcp_link.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pos {

namespace {

std::string AddressText(const sockaddr_in& a) {
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(a.sin_port));
}

bool Resolve(const std::string& host, int port, sockaddr_in& out) {
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Reached only when the host is no dotted IPv4 address. The AF_INET hint makes the cast of the
    // first result valid. The address is copied before the list is freed, and the port stays the
    // one set above.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    out.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

std::string Printable(const uint8_t* bytes, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (bytes[i] < 0x20 || bytes[i] >= 0x80) ? '.' : char(bytes[i]);
    return s;
}

}  // namespace

int WinsockCodeOf(int error) {
    switch (error) {
    case ECONNREFUSED: return 10061;
    case ETIMEDOUT: return 10060;
    case EHOSTUNREACH: return 10065;
    case ENETUNREACH: return 10051;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ECONNRESET: return 10054;
    default: return kErrTcpNoAnswer;
    }
}

TcpLink::TcpLink(LinkSettings settings) : PosLink(std::move(settings)) {}

// Close joins the watcher thread; destroying a std::thread that is still joinable would end the
// process.
TcpLink::~TcpLink() { Close(); }

int TcpLink::Open() {
    Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return kErrSocketCreate;
    client_ = std::make_unique<FdLink>(fd);
    sockaddr_in address{};
    if (!Resolve(settings_.tcpHost, settings_.tcpPort, address)) {
        client_.reset();
        return kErrTcpNoAnswer;
    }
    int result = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        result = errno == EINPROGRESS ? 0 : WinsockCodeOf(errno);
        if (errno == EINPROGRESS) {
            // Up to 1000 rounds of one pump pass and a 1 ms wait for the connect to finish.
            result = kErrTcpNoAnswer;
            for (int round = 0; round < 1000; ++round) {
                Pump();
                pollfd p{fd, POLLOUT, 0};
                // A nonblocking connect signals its end as POLLOUT whether it worked or not, so
                // SO_ERROR has to be read for the outcome. If no round sees an end,
                // kErrTcpNoAnswer stands.
                if (::poll(&p, 1, 1) > 0) {
                    int error = 0;
                    socklen_t size = sizeof error;
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                    result = error ? WinsockCodeOf(error) : 0;
                    break;
                }
            }
        }
    }
    if (result == 10061) result = kErrTcpNoAnswer;
    // SendFrame and ReceiveFrame take a null client_ as no connection, so a failed open has to
    // leave it null.
    if (result) client_.reset();
    else peer_ = AddressText(address);
    return result;
}

void TcpLink::Close() {
    if (listenFd_ >= 0) ServerStop();
    client_.reset();
    // Bytes left from the old connection must not be read as the start of a frame on the next.
    inboxStart_ = inboxEnd_ = 0;
}

int TcpLink::SendFrame(std::string_view frame) {
    if (frame.empty()) return 0;
    if (!client_) return kErrWriteStalled;
    // Every byte must leave within TIMEOUT; a short or failed send is a link error.
    const int sent = client_->write(
        std::span(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()), settings_.timeout);
    Pump();
    return sent == static_cast<int>(frame.size()) ? 0 : kErrWriteStalled;
}

// Returns the number of bytes copied, 0 when the peer has closed, and -errno or -2 otherwise. One
// receive may bring more than `count`: if 20 bytes arrive for a request of 1, the other 19 wait in
// inbox_, and later calls take them without using up timeLeft.
int TcpLink::ReceiveTimed(Millis& timeLeft, uint8_t* into, size_t count) {
    if (timeLeft < 0) timeLeft = settings_.timeout;
    auto take = [&] {
        const size_t n = std::min(count, inboxEnd_ - inboxStart_);
        std::memcpy(into, inbox_ + inboxStart_, n);
        inboxStart_ += n;
        return static_cast<int>(n);
    };
    if (inboxStart_ < inboxEnd_) {
        Pump();
        return take();
    }
    const Millis start = platform::TickMs();
    Pump();
    if (!client_ || client_->fd() < 0) return -2;
    // Take everything that is waiting, or wait within the time left for the first bytes: one
    // call either way, unless a break may cut the wait short: then one call per slice.
    ssize_t n;
    int error;
    for (;;) {
        const Millis left = std::max<Millis>(0, timeLeft - (platform::TickMs() - start));
        n = client_->receive(std::span(inbox_, sizeof inbox_), Slice(left));
        // Saved at once, because Pump may change errno before the tests below use it.
        error = errno;
        Pump();
        const bool timedOut = n < 0 && (error == EAGAIN || error == EWOULDBLOCK);
        // One slice timing out is not the end: the loop goes on until data, a close or another
        // error comes, Stopped() holds or timeLeft has passed.
        if (!timedOut || Stopped() || platform::TickMs() - start >= timeLeft) break;
    }
    timeLeft = std::max<Millis>(0, timeLeft - (platform::TickMs() - start));
    if (n <= 0) return n < 0 ? -error : 0;
    inboxStart_ = 0;
    inboxEnd_ = static_cast<size_t>(n);
    return take();
}

// `total` is the position to reach in buffer_, not a count, and must not be below `position`, as
// the unsigned difference would wrap. At most maxRounds + 1 receives are made, and `position`
// keeps partial progress for the caller.
int TcpLink::ReadBytes(size_t& position, size_t total, Millis& timeLeft, int maxRounds, bool& peerClosed) {
    int rounds = 0;
    for (;;) {
        const size_t asked = total - position;
        const int got = ReceiveTimed(timeLeft, buffer_ + position, asked);
        if (got <= 0 && Stopped()) {
            detail_.clear();
            return kErrWaitStopped;
        }
        std::string e;
        if (got < 0) e = "(" + std::to_string(got) + ") " + std::to_string(got <= -4 ? -got : errno);
        if (got >= 1 && static_cast<size_t>(got) <= asked) {
            position += static_cast<size_t>(got);
        }
        ++rounds;
        // Tested before the limits, so data completed in the last 100 ms still counts. Otherwise a
        // timeout ends as kErrIncomplete with a detail such as " 5/20".
        if (position == total) return 0;
        if (got == 0) peerClosed = true;
        if (rounds > maxRounds || got == 0 || timeLeft < 100) {
            detail_ = " " + std::to_string(position) + "/" + std::to_string(total);
            return kErrIncomplete;
        }
        if (got < 0) {
            if (position > 0) {
                detail_ = " " + std::to_string(position) + " + " + std::to_string(got) + "/" +
                          std::to_string(total) + " #" + std::to_string(rounds) + " [" + e + "]";
                return kErrIncomplete;
            }
            detail_ = e + " {" + std::to_string(position) + "/" + std::to_string(total) + "} #" +
                      std::to_string(rounds);
            return kErrTcpRead;
        }
    }
}

int TcpLink::WaitForStx(Millis& timeLeft) {
    std::string noise;
    Millis first = -1, last = -1;
    const Millis start = platform::TickMs();
    bool found = false, peerClosed = false;
    while (!found) {
        size_t position = 0;
        buffer_[0] = 0;
        const int error = ReadBytes(position, 1, timeLeft, 1, peerClosed);
        if (error == kErrWaitStopped) return error;
        if (error == 0) {
            if (buffer_[0] == kStx) {
                found = true;
                break;
            }
            noise += char(buffer_[0]);
            last = platform::TickMs() - start;
            if (first < 0) first = last;
        }
        if (peerClosed || timeLeft <= 100) break;
    }
    // Masking comes before both log lines and keeps the length, so a hidden byte shows as 2a and
    // '*'. Unmasked, the bytes 15 and 41 hex are logged as "15,41," and ".A".
    if (maskReceived) noise.assign(noise.size(), '*');
    if (!noise.empty() && settings_.keepText && logLine) {
        char head[64];
        if (first < 0) std::snprintf(head, sizeof head, "-> #Data# %dB: ", int(noise.size()));
        else if (first == last || noise.size() == 1)
            std::snprintf(head, sizeof head, "-> #Data# (%4d) %dB: ", int(first), int(noise.size()));
        else
            std::snprintf(head, sizeof head, "-> #Data# (%4d)/(%4d) %dB: ", int(first), int(last), int(noise.size()));
        std::string line = head;
        for (char c : noise) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%x,", unsigned(uint8_t(c)));
            line += hex;
        }
        logLine(line);
        logLine(Printable(reinterpret_cast<const uint8_t*>(noise.data()), noise.size()));
    }
    // The STX already lies in buffer_[0], so reading goes on from 1 until the head is complete.
    size_t position = 1;
    const int error = found ? ReadBytes(position, kHeadSize, timeLeft, 1, peerClosed) : kErrTcpNoAnswer;
    if (error == 0 || error == kErrWaitStopped) {
        detail_.clear();
        return error;
    }
    detail_.clear();
    if (position > 0 && found) {
        std::string head(reinterpret_cast<const char*>(buffer_), position);
        if (maskReceived) head.replace(1, std::string::npos, head.size() - 1, '*');
        detail_ = " (" + head + ") ";
    }
    return kErrTcpNoAnswer;
}

int TcpLink::ReceiveFrame(Bytes& frame) {
    frame.clear();
    if (!client_) return kErrTcpNoAnswer;
    Millis timeLeft = settings_.timeout;
    if (int error = WaitForStx(timeLeft)) return error;
    Keep(buffer_, kHeadSize);
    // From here on a failure leaves just the head in `frame`, while earlier ones leave it empty. n
    // counts from the start of the head, so ReadBytes can take it as its total.
    frame.assign(reinterpret_cast<const char*>(buffer_), kHeadSize);
    size_t n = 0;
    if (int error = CheckHead(std::span(buffer_, kHeadSize), n)) return error;
    size_t position = kHeadSize;
    bool peerClosed = false;
    const int error = ReadBytes(position, n, timeLeft, 10, peerClosed);
    Keep(buffer_ + kHeadSize, position - kHeadSize);
    if (error) return error;
    frame.assign(reinterpret_cast<const char*>(buffer_), n);
    return 0;
}

// onPending runs on the watcher thread, at most once per listen. It must not call ServerStop, or a
// method that leads to it, on that thread, because ServerStop joins it.
int TcpLink::ServerListen(std::function<void()> onPending) {
    ServerStop();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return kErrListen;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(settings_.tcpPort));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 5) != 0) {
        ::close(fd);
        return kErrListen;
    }
    listenFd_ = fd;
    if (::pipe2(stopPipe_, O_CLOEXEC) == 0 && onPending) {
        // A watcher posts the "terminal connected" notification into the host's queue, so a
        // host that only pumps its messages learns of the waiting terminal.
        const int stop = stopPipe_[0];
        watcher_ = std::thread([fd, stop, onPending] {
            pollfd p[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
            for (;;) {
                const int ready = ::poll(p, 2, -1);
                if (ready < 0 && errno == EINTR) continue;
                if (ready > 0 && (p[0].revents & POLLIN) && !(p[1].revents & POLLIN)) onPending();
                return;
            }
        });
    }
    return 0;
}

// The order matters: the byte in the pipe ends the watcher's unlimited poll, the join waits for
// the thread, and only then are the descriptors it polls closed. The members are reset, so a
// second call does nothing.
void TcpLink::ServerStop() {
    if (stopPipe_[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] ssize_t ignored = ::write(stopPipe_[1], &stop, 1);
    }
    if (watcher_.joinable()) watcher_.join();
    for (int& fd : stopPipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

int TcpLink::ServerAccept() {
    if (client_) Close();
    if (listenFd_ < 0) return kErrAccept;
    sockaddr_in address{};
    socklen_t size = sizeof address;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &size,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    // The listening socket does not block, so this fails at once when no terminal is waiting.
    // Close then ends the listening too, and ServerListen has to be called again.
    if (fd < 0) {
        Close();
        return kErrAccept;
    }
    client_ = std::make_unique<FdLink>(fd);
    inboxStart_ = inboxEnd_ = 0;
    maskReceived = false;
    peer_ = AddressText(address);
    ServerStop();   // one terminal per listen
    return 0;
}

int TcpLink::ListeningPort() const {
    if (listenFd_ < 0) return 0;
    sockaddr_in address{};
    socklen_t size = sizeof address;
    // Asks the socket and not settings_, so with a tcpPort of 0 the result is the port the system
    // picked.
    if (getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ntohs(address.sin_port);
}

}  // namespace pos
