#include "pos/link.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace pos {

namespace {

bool IsSocket(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

FdLink::FdLink(int fd) : fd_(fd), socket_(fd >= 0 && IsSocket(fd)) {}

void FdLink::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int FdLink::write(std::span<const uint8_t> bytes, Millis timeout) {
    if (fd_ < 0) return -1;
    // The clock is read once there is something to wait for: a socket with room for the bytes
    // is written without it.
    Millis start = socket_ ? -1 : platform::TickMs();
    size_t done = 0;
    bool wait = !socket_;   // sockets: write at once, wait for room only when the buffer is full
    while (done < bytes.size()) {
        if (wait) {
            if (start < 0) start = platform::TickMs();
            const Millis left = timeout - (platform::TickMs() - start);
            if (left < 0) return -1;
            pollfd p{fd_, POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::min<Millis>(left, 1 << 30)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || (p.revents & (POLLERR | POLLNVAL))) return -1;
            if (ready == 0) continue;
        }
        const ssize_t n = socket_ ? ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                                  : ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait = true;
                continue;
            }
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int>(done);
}

ssize_t FdLink::receive(std::span<uint8_t> into, Millis timeout) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    if (!blocking_) {
        // Writes stay non-blocking (send() with MSG_DONTWAIT); only receives wait.
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ((flags & O_NONBLOCK) && ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)) return -1;
        blocking_ = true;
    }
    const Millis start = platform::TickMs();
    for (bool first = true;; first = false) {
        const Millis left = first ? timeout : timeout - (platform::TickMs() - start);
        int flags = MSG_DONTWAIT;   // no time left: take only what is waiting
        if (left > 0) {
            // A zero receive time-out would mean "wait for ever": left is at least 1 ms here.
            if (left != receiveTimeout_) {
                const timeval tv{static_cast<time_t>(left / 1000), static_cast<suseconds_t>(left % 1000 * 1000)};
                if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return -1;
                receiveTimeout_ = left;
            }
            flags = 0;
        }
        const ssize_t n = ::recv(fd_, into.data(), into.size(), flags);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        // The receive time-out ends the wait with EAGAIN; the clock decides whether it ran out.
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && flags == 0 && platform::TickMs() - start < timeout) continue;
        return -1;
    }
}

int FdLink::read(std::span<uint8_t> into, Millis timeout) {
    if (fd_ < 0) return -1;
    if (into.empty()) return 0;
    if (socket_) {
        const ssize_t n = receive(into, timeout);
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return -1;   // the peer is gone
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
    const Millis start = platform::TickMs();
    for (;;) {
        const Millis left = std::max<Millis>(0, timeout - (platform::TickMs() - start));
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<Millis>(left, 1 << 30)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return -1;
        if (ready == 0) return 0;
        const ssize_t n = ::read(fd_, into.data(), into.size());
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return -1;   // the peer is gone
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
            if (platform::TickMs() - start >= timeout) return 0;
            continue;
        }
        return -1;
    }
}

}  // namespace pos
