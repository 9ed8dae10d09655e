#include "pos/link.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
    const Millis start = platform::TickMs();
    size_t done = 0;
    bool wait = !socket_;   // sockets: write at once, wait for room only when the buffer is full
    while (done < bytes.size()) {
        if (wait) {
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

int FdLink::read(std::span<uint8_t> into, Millis timeout) {
    if (fd_ < 0) return -1;
    if (into.empty()) return 0;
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
