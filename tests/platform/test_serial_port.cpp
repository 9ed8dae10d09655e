/*
 * Drives SerialPort over a pseudo terminal, so no hardware is needed: the port opens the slave
 * path while the test plays the device on the master descriptor. ReadMaster and WriteMaster move
 * bytes on the master side, and Pattern supplies blocks big enough to fill the buffers between the
 * two. Read and Write give a byte count or -1, and Read gives 0 on a timeout; after a failure
 * LastError and LastErrno tell why. The tests cover transfer, timeouts, exclusive use, device
 * names, refused settings and hang-ups.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/pty.h"
#include "platform/serial_port.h"

using namespace platform;

namespace {

// Reads from the master side until `count` bytes arrived or `timeout` ms passed.
std::vector<uint8_t> ReadMaster(int fd, size_t count, Millis timeout) {
    // The result may be shorter than `count` after a timeout, or longer, because each read takes
    // up to 4096 bytes. Callers therefore compare the whole vector.
    std::vector<uint8_t> got;
    const Millis start = TickMs();
    while (got.size() < count && TickMs() - start < timeout) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of 50 ms brings the loop back to its deadline check, so a silent line
        // overruns the timeout by about one slice at most.
        if (poll(&p, 1, 50) <= 0) continue;
        uint8_t buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

// Repeats partial writes until all bytes are handed over. An interrupted or momentarily full
// descriptor is tried again; another error ends the call silently, and the test sees it as missing
// bytes on the port's side.
void WriteMaster(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN) return;
    }
}

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    // i * 7 alone would repeat every 256 bytes; adding i / 256 shifts each such block by one, so a
    // lost or swapped block shows. Byte 1 is 7, while byte 257 is (1799 + 1) & 0xFF = 8.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// Sets a variable for one test and removes it at the end of the scope, whether or not it had a
// value before. The name is kept as a pointer, so it must outlive the object, as the string
// literals used here do.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { unsetenv(name_); }

private:
    const char* name_;
};

}  // namespace

TEST(SerialPort, BytesRoundTripBothWaysIncludingBlocksLargerThanThePtyBuffer) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath(), {115200, 8, Parity::Even, 1, false})) << port.LastError();
    EXPECT_EQ(port.Settings().baud, 115200);

    // Every byte value, so no translation of CR, LF, XON or the erase characters slips in.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(port.Write(all, 1000), 256);
    EXPECT_EQ(ReadMaster(pty.MasterFd(), 256, 2000), all);

    WriteMaster(pty.MasterFd(), all);
    std::vector<uint8_t> got;
    uint8_t buffer[100];
    // One Read may bring fewer bytes than the buffer holds, and never more than its 100, so the
    // 256 bytes are collected over several calls.
    while (got.size() < all.size()) {
        int n = port.Read(buffer, 1000);
        ASSERT_GT(n, 0);
        ASSERT_LE(n, 100);
        got.insert(got.end(), buffer, buffer + n);
    }
    EXPECT_EQ(got, all);

    // Far beyond what a pty buffers: Write must wait for room and still deliver everything.
    const auto block = Pattern(256 * 1024);
    std::vector<uint8_t> received;
    // The master must be emptied while Write runs, or Write would stall on the full buffer until
    // its timeout. `received` belongs to this thread until join.
    std::thread reader([&] { received = ReadMaster(pty.MasterFd(), block.size(), 10000); });
    EXPECT_EQ(port.Write(block, 10000), static_cast<int>(block.size())) << port.LastError();
    reader.join();
    EXPECT_EQ(received, block);

    // And the other way: the emulator side writes a big block while the port reads.
    std::thread writer([&] { WriteMaster(pty.MasterFd(), block); });
    got.clear();
    std::vector<uint8_t> chunk(3000);
    while (got.size() < block.size()) {
        int n = port.Read(chunk, 2000);
        // Leaves the loop instead of asserting: a fatal assertion would return from the test with
        // the writer still joinable, and destroying such a thread ends the process.
        if (n <= 0) break;
        got.insert(got.end(), chunk.begin(), chunk.begin() + n);
    }
    writer.join();
    EXPECT_EQ(got, block);
}

TEST(SerialPort, ReadTimesOutWithZeroAfterAboutTheTimeout) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath(), {}));
    uint8_t buffer[16];
    const Millis start = TickMs();
    EXPECT_EQ(port.Read(buffer, 200), 0);
    const Millis took = TickMs() - start;
    // The bounds are loose on purpose: 10 ms below the timeout for clock rounding, and far above
    // it for a busy machine.
    EXPECT_GE(took, 190);
    EXPECT_LT(took, 1000);
    EXPECT_EQ(port.Available(), 0);

    WriteMaster(pty.MasterFd(), {1, 2, 3});
    // Bytes written to the master may take a moment to reach the slave's input queue, so the test
    // polls for up to about half a second.
    for (int i = 0; i < 100 && port.Available() < 3; ++i) SleepMs(5);
    EXPECT_EQ(port.Available(), 3);
    port.Purge();
    EXPECT_EQ(port.Available(), 0);
    EXPECT_EQ(port.Read(buffer, 50), 0);
}

TEST(SerialPort, WriteTimesOutWhenNobodyReads) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath(), {}));
    const auto block = Pattern(1024 * 1024);
    const Millis start = TickMs();
    // A block that cannot be finished in time gives -1, not the number of bytes the pty had
    // already taken.
    EXPECT_EQ(port.Write(block, 300), -1);
    EXPECT_LT(TickMs() - start, 2000);
    EXPECT_FALSE(port.LastError().empty());
}

TEST(SerialPort, SecondOpenFailsUntilTheFirstCloses) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    SerialPort first;
    ASSERT_TRUE(first.Open(pty.SlavePath(), {}));
    SerialPort second;
    EXPECT_FALSE(second.Open(pty.SlavePath(), {}));
    EXPECT_FALSE(second.LastError().empty());

    // Another process is refused too.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SerialPort other;
        // The child reports through its exit status, 0 meaning refused, because a failed
        // expectation there would not reach the parent. _exit skips the exit handlers and
        // destructors copied from the parent by fork.
        _exit(other.Open(pty.SlavePath(), {}) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process opened the port";

    // Once closed, the port is free again (the exclusive flag must not outlive the user).
    first.Close();
    EXPECT_TRUE(second.Open(pty.SlavePath(), {})) << second.LastError();
}

TEST(SerialPort, ComNamesMapToTheirDevice) {
    // The variable COM7_DEVICE decides for COM7 in either letter case. Without a variable, COMn
    // becomes /dev/ttyS(n-1), so COM12 gives ttyS11. An absolute path is returned as it is, and a
    // name that fits neither form gives an empty string.
    ScopedEnv env("COM7_DEVICE", "/tmp/some-pty");
    EXPECT_EQ(SerialPort::ResolveDevice("COM7"), "/tmp/some-pty");
    EXPECT_EQ(SerialPort::ResolveDevice("com7"), "/tmp/some-pty");
    EXPECT_EQ(SerialPort::ResolveDevice("COM1"), "/dev/ttyS0");
    EXPECT_EQ(SerialPort::ResolveDevice("COM12"), "/dev/ttyS11");
    EXPECT_EQ(SerialPort::ResolveDevice("/dev/ttyUSB0"), "/dev/ttyUSB0");
    for (const char* bad : {"", "COM", "COM0", "COMX", "COM1 ", "LPT1", "ttyS0", "COM-1"})
        EXPECT_EQ(SerialPort::ResolveDevice(bad), "") << bad;
}

TEST(SerialPort, OpensAComNameThroughItsVariable) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    ScopedEnv env("COM9_DEVICE", pty.SlavePath());
    SerialPort port;
    ASSERT_TRUE(port.Open("COM9", {9600, 7, Parity::Mark, 2, true})) << port.LastError();
    EXPECT_EQ(port.DevicePath(), pty.SlavePath());
    const uint8_t hello[] = {'h', 'i'};
    EXPECT_EQ(port.Write(hello, 500), 2);
    EXPECT_EQ(ReadMaster(pty.MasterFd(), 2, 1000), std::vector<uint8_t>({'h', 'i'}));
    // ReadMaster has already taken both bytes, so no output is left for Drain to wait on.
    EXPECT_TRUE(port.Drain(500)) << port.LastError();
    // A pty has no modem lines; asking must not hurt the port.
    port.SetDtr(true);
    port.SetRts(false);
    EXPECT_TRUE(port.IsOpen());
}

TEST(SerialPort, RefusesWhatItCannotSet) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    SerialPort port;
    EXPECT_FALSE(port.Open(pty.SlavePath(), {12345, 8, Parity::None, 1, false}));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Open(pty.SlavePath(), {9600, 9, Parity::None, 1, false}));
    EXPECT_FALSE(port.Open(pty.SlavePath(), {9600, 8, Parity::None, 3, false}));
    EXPECT_FALSE(port.Open("/nonexistent/tty", {}));
    EXPECT_FALSE(port.Open("/dev/null", {}));   // not a terminal
    EXPECT_FALSE(port.Open("NUL", {}));
    // A refused open leaves the port free for a good one.
    ASSERT_TRUE(port.Open(pty.SlavePath(), {}));
    // A refused Configure leaves the port open with its former settings, here the default of 8
    // data bits.
    EXPECT_FALSE(port.Configure({9600, 4, Parity::None, 1, false}));
    EXPECT_EQ(port.Settings().dataBits, 8);
    for (int baud : {50, 300, 9600, 115200, 4000000}) EXPECT_TRUE(IsSupportedBaud(baud)) << baud;
    for (int baud : {0, -9600, 9601, 5000000}) EXPECT_FALSE(IsSupportedBaud(baud)) << baud;
    uint8_t buffer[4];
    port.Close();
    EXPECT_EQ(port.Read(buffer, 10), -1);
    EXPECT_EQ(port.Write(buffer, 10), -1);
}

TEST(SerialPort, ReadReportsAHangUp) {
    // Held by pointer so the test can destroy the terminal while the port is still open.
    auto pty = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(pty->Open());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty->SlavePath(), {}));
    pty.reset();
    uint8_t buffer[4];
    // Losing the master is an error, -1, and must stay distinct from the 0 of a timeout.
    EXPECT_EQ(port.Read(buffer, 500), -1);
}

TEST(PseudoTerminal, TheMasterSeesNoHangUpBetweenClients) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    ASSERT_GE(pty.MasterFd(), 0);
    ASSERT_FALSE(pty.SlavePath().empty());
    for (int client = 0; client < 2; ++client) {
        SerialPort port;
        ASSERT_TRUE(port.Open(pty.SlavePath(), {})) << port.LastError();
        const uint8_t byte[] = {static_cast<uint8_t>('0' + client)};
        ASSERT_EQ(port.Write(byte, 500), 1);
        EXPECT_EQ(ReadMaster(pty.MasterFd(), 1, 1000), std::vector<uint8_t>(byte, byte + 1));
        port.Close();
        pollfd p{pty.MasterFd(), POLLIN, 0};
        // poll reports POLLHUP even though only POLLIN was requested, so 0 means neither data nor
        // a hang-up came within 50 ms. On Linux a master hangs up once no slave descriptor is
        // open.
        EXPECT_EQ(poll(&p, 1, 50), 0) << "revents " << p.revents;
    }
    pty.Close();
    EXPECT_EQ(pty.MasterFd(), -1);
    EXPECT_TRUE(pty.SlavePath().empty());
}

// Code decides on the kind of a failure (LastErrno), never on its text, which follows the
// process's locale.
TEST(SerialPort, FailuresKeepTheirKind) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    SerialPort holder;
    ASSERT_TRUE(holder.Open(pty.SlavePath(), {}));
    // A writable array, since mkstemp puts the final name in place of the X's. The file stays on
    // disk after close, as a regular file that exists but is no terminal.
    char file[] = "/tmp/serial-port-kind-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);

    struct Case {
        std::string name;
        SerialSettings settings;
        int kind;
    };
    // Each case fails for a different reason: a missing path, a file that is no terminal, a name
    // with no device, and a port that `holder` still has open.
    const Case cases[] = {
        {"/nonexistent/ttyX", {}, ENOENT},
        {file, {}, ENOTTY},
        {"LPT1", {}, ENODEV},
        {pty.SlavePath(), {}, EBUSY},
    };
    for (const Case& c : cases) {
        // A new port per case, so an error kept from the case before cannot satisfy the check.
        SerialPort port;
        EXPECT_FALSE(port.Open(c.name, c.settings)) << c.name;
        EXPECT_EQ(port.LastErrno(), c.kind) << c.name << ": " << port.LastError();
        EXPECT_FALSE(port.LastError().empty());
    }
    unlink(file);

    // The holder has to let go first, or the next Open would fail with EBUSY like the last case.
    holder.Close();
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath(), {}));
    EXPECT_EQ(port.LastErrno(), 0);
    EXPECT_FALSE(port.Configure({12345, 8, Parity::None, 1, false}));
    EXPECT_EQ(port.LastErrno(), EINVAL);
    port.Close();
    uint8_t byte = 0;
    EXPECT_EQ(port.Read({&byte, 1}, 10), -1);
    // Reading a closed port records its own kind, replacing the EINVAL left by Configure.
    EXPECT_EQ(port.LastErrno(), EBADF);
}
