// Reading and writing a socket through FdLink: the wait is bounded by the time-out given to
// each read (also when it changes from read to read), no time left never means "wait for
// ever", what is waiting comes in one read, and writes stay bounded after reads have waited.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "pos/link.h"

using namespace pos;

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Both ends of a stream socket pair: fds[0] for the link, fds[1] for the peer.
struct Fds {
    int fds[2] = {-1, -1};
    explicit Fds(int extraFlags) { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | extraFlags, 0, fds), 0); }
};

struct SocketPair {
    Fds made;
    FdLink link;
    int peer;
    explicit SocketPair(int extraFlags = 0) : made(extraFlags), link(made.fds[0]), peer(made.fds[1]) {}
    ~SocketPair() {
        if (peer >= 0) ::close(peer);
    }
    void Send(const std::string& bytes) const {
        ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

}  // namespace

TEST(FdLinkSocket, ReadWaitsForTheTimeOutGivenToEachRead) {
    SocketPair s;
    uint8_t buffer[64];
    // A long wait that data ends early, then a short one that runs out: the second must not
    // inherit the first read's time-out.
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.Send("A");
    });
    auto start = Clock::now();
    EXPECT_EQ(s.link.read(std::span(buffer, sizeof buffer), 3000), 1);
    late.join();
    EXPECT_LT(MsSince(start), 2000);
    start = Clock::now();
    EXPECT_EQ(s.link.read(std::span(buffer, sizeof buffer), 150), 0);
    const long waited = MsSince(start);
    EXPECT_GE(waited, 140);
    EXPECT_LT(waited, 1500);
    // receive() tells the time running out apart from the peer closing.
    errno = 0;
    EXPECT_EQ(s.link.receive(std::span(buffer, sizeof buffer), 50), -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
}

TEST(FdLinkSocket, NoTimeLeftTakesOnlyWhatIsWaiting) {
    SocketPair s;
    uint8_t buffer[64];
    // Bytes arrive only after two seconds: a read with no time left must not wait for them.
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        s.Send("late");
    });
    const auto start = Clock::now();
    EXPECT_EQ(s.link.read(std::span(buffer, sizeof buffer), 0), 0);
    EXPECT_EQ(s.link.read(std::span(buffer, sizeof buffer), -5), 0);
    EXPECT_LT(MsSince(start), 1000);
    late.join();
    s.Send("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s.link.read(std::span(buffer, sizeof buffer), 0), 5);   // "late" and "x"
}

TEST(FdLinkSocket, WhatIsWaitingComesInOneReadAndAClosedPeerEndsReading) {
    SocketPair s;
    const std::string frame(300, 'F');
    s.Send(frame);
    s.Send(frame);
    uint8_t buffer[4096];
    EXPECT_EQ(s.link.read(std::span(buffer, sizeof buffer), 1000), 600);
    uint8_t small[10];
    s.Send("0123456789abc");
    EXPECT_EQ(s.link.read(std::span(small, sizeof small), 1000), 10);   // never past the buffer
    EXPECT_EQ(s.link.read(std::span(small, sizeof small), 1000), 3);
    ::close(s.peer);
    s.peer = -1;
    const auto start = Clock::now();
    EXPECT_EQ(s.link.read(std::span(buffer, sizeof buffer), 3000), -1);
    EXPECT_LT(MsSince(start), 1000);
}

TEST(FdLinkSocket, ANonBlockingDescriptorStillWaitsAndWritesStayBounded) {
    SocketPair s(SOCK_NONBLOCK);
    uint8_t buffer[64];
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.Send("B");
    });
    EXPECT_EQ(s.link.read(std::span(buffer, sizeof buffer), 3000), 1);
    late.join();
    // The peer reads nothing: once the socket's buffers are full the write gives up within
    // its time-out instead of blocking.
    const std::string lots(16 << 20, 'x');
    const auto start = Clock::now();
    EXPECT_EQ(s.link.write(std::span(reinterpret_cast<const uint8_t*>(lots.data()), lots.size()), 200), -1);
    EXPECT_LT(MsSince(start), 2000);
}
