// The emulated terminal itself: what it keeps under --state, the terminal's side of the
// logo and memory-image jobs, fault specifications, and the program over a pty.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>

#include "support/temp_dir.h"
#include "terminal_fixture.h"

using namespace pos;
using namespace postest;

TEST(Emulator, KeepsTablesLogoAndMemoryUnderItsStateFolder) {
    testsupport::TempDir dir;
    posemu::TerminalOptions options;
    options.stateDir = dir.path().string();
    {
        TcpTerminal t(options);
        CPosConfig config;
        RecordingLog log;
        Session session(config, log);
        t.Configure(config);
        session.job = 10;
        session.head = {"PLU_ID", "NAME"};
        session.toSend = Values({"1", "a\\b\nc"});
        AppendUtf16Value(session.toSend, Cp1250ToUtf16Be("\xE8" "aj"));   // čaj
        ASSERT_EQ(session.Send(), 0);
        session.Close();
        t.terminal.SetLogoRows({"A5C3", "0F00"});
        t.terminal.SetMemoryImage(Bytes("\x00\x01\xFE", 3));
    }
    posemu::PosTerminal reloaded(options);
    const auto table = reloaded.GetTable(10);
    EXPECT_EQ(table.names, (std::vector<std::string>{"PLU_ID", "NAME", "F3"}));
    EXPECT_EQ(table.rows, (std::vector<std::vector<std::string>>{{"1", "a\\b\nc", "\xE8" "aj"}}));
    EXPECT_EQ(reloaded.LogoRows(), (std::vector<std::string>{"A5C3", "0F00"}));
    EXPECT_EQ(reloaded.MemoryImage(), Bytes("\x00\x01\xFE", 3));
    EXPECT_NE(testsupport::ReadFile(dir / "job10.txt").find("PLU_ID\tNAME"), std::string::npos);
}

TEST(Emulator, ServesLogoRowsAndMemoryImageInPackets) {
    posemu::TerminalOptions options;
    options.rowsPerPacket = 2;
    TcpTerminal t(options);
    t.terminal.SetLogoRows({"00", "11", "22"});
    CPosConfig config;
    RecordingLog log;
    Session session(config, log);
    t.Configure(config);
    session.job = 43;
    ASSERT_EQ(session.Receive(), 0);
    EXPECT_EQ(session.jobMode, kJobOnly);   // no HEAD for the logo job
    EXPECT_EQ(session.received, Values({"0", "00", "1", "11"}));
    ASSERT_EQ(session.Receive(), 0);
    EXPECT_EQ(session.received, Values({"2", "22"}));
    ASSERT_EQ(session.Receive(), 0);
    EXPECT_EQ(session.state, kStateClosed);

    t.terminal.SetMemoryImage(Bytes(70, '\x5A'));
    session.job = 71;
    ASSERT_EQ(session.Receive(), 0);
    Bytes payload = session.received;
    std::string sixtyFour;
    for (int i = 0; i < 64; ++i) sixtyFour += "5A";
    EXPECT_EQ(TakeField(payload, kValueOpen, kValueClose), sixtyFour);   // 64 bytes per field
    EXPECT_EQ(TakeField(payload, kValueOpen, kValueClose), "5A5A5A5A5A5A");
}

TEST(Emulator, FaultSpecifications) {
    struct Case { const char* text; bool ok; posemu::Fault::Kind kind; int count; int code; size_t bytes; };
    const Case cases[] = {
        {"silence", true, posemu::Fault::Silence, 1, 0, 0},
        {"silence:3", true, posemu::Fault::Silence, 3, 0, 0},
        {"err:1:63:A:B", true, posemu::Fault::Err, 1, 63, 63},
        {"partialclose:1:10", true, posemu::Fault::PartialClose, 1, 10, 10},
        {"wait:0", true, posemu::Fault::Wait, 1, 0, 0},
        {"explode", false, posemu::Fault::Silence, 1, 0, 0},
        {"", false, posemu::Fault::Silence, 1, 0, 0},
    };
    for (const auto& c : cases) {
        posemu::Fault f;
        EXPECT_EQ(posemu::ParseFault(c.text, f), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(f.kind, c.kind) << c.text;
        EXPECT_EQ(f.count, c.count) << c.text;
        EXPECT_EQ(f.code, c.code) << c.text;
        EXPECT_EQ(f.bytes, c.bytes) << c.text;
    }
    posemu::Fault err;
    ASSERT_TRUE(posemu::ParseFault("err:1:63:A:B", err));
    EXPECT_EQ(err.text1, "A");
    EXPECT_EQ(err.text2, "B");
}

TEST(Emulator, ProgramServesAPtyAndWritesItsState) {
    testsupport::TempDir dir;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(MORVANE_BIN_DIR "/emu-pos-terminal", "emu-pos-terminal", "--pty", "--state",
              dir.path().c_str(), "--fault", "err:1:63:A:B", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string path;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') path += c;
    close(out[0]);
    ASSERT_TRUE(path.starts_with("/dev/")) << path;

    CPosConfig config;
    config.comPort = path;
    config.timeout = 500;
    RecordingLog log;
    Session session(config, log);
    // The first answer is the injected ERR: the test of the link reports the terminal's code.
    EXPECT_EQ(session.Test(), 63);
    EXPECT_EQ(session.Test(), 0);
    session.job = 10;
    session.head = {"PLU_ID"};
    session.toSend = Values({"42"});
    EXPECT_EQ(session.Send(), 0);
    session.Close();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "job10.txt"), "PLU_ID\n42\n");
}

TEST(Emulator, ServesJournalLinesAsValuesWithoutHead) {
    testsupport::TempDir dir;
    posemu::TerminalOptions options;
    options.stateDir = dir.path().string();
    TcpTerminal t(options);
    t.terminal.SetTable(62, {{}, {{"1;15032024101500;12;7", "A", "B"}, {"\xA7\xA7\xA7"}}});
    CPosConfig config;
    RecordingLog log;
    Session session(config, log);
    t.Configure(config);
    session.job = 62;
    session.head = {"LINE"};
    ASSERT_EQ(session.Receive(), 0);
    EXPECT_EQ(session.received, Values({"1;15032024101500;12;7", "A", "B"}));
    ASSERT_EQ(session.Receive(), 0);
    // Bytes from 0x80 up travel in the UTF-16 form, and read back as they were.
    Bytes marker = session.received;
    EXPECT_EQ(marker[0], 0x0C);
    EXPECT_EQ(TakeField(marker, kValueOpen, kValueClose), "\xA7\xA7\xA7");
    const auto frames = t.terminal.ReceivedFrames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(Types(frames).at(2), kAck);   // journals go without a HEAD packet
    EXPECT_EQ(PayloadOf(frames[1]), Values({"2", "62", "1", "0", "0"}));
    // The journal is kept as a readable file of the state folder.
    EXPECT_NE(testsupport::ReadFile(dir / "job62.txt").find("1;15032024101500;12;7\tA\tB"), std::string::npos);
}

namespace {

// Starts emu-pos-terminal with `args`; returns its pid and the first line it prints (when
// asked for: with --connect it prints only when its exchange is over).
pid_t StartProgram(std::vector<std::string> args, std::string* firstLine) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        std::vector<char*> argv{const_cast<char*>("emu-pos-terminal")};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(MORVANE_BIN_DIR "/emu-pos-terminal", argv.data());
        _exit(127);
    }
    close(out[1]);
    char c;
    while (firstLine && read(out[0], &c, 1) == 1 && c != '\n') *firstLine += c;
    close(out[0]);
    return pid;
}

int Finish(pid_t pid, bool stop) {
    if (stop) kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Emulator, ProgramInBothTcpRoles) {
    {   // The terminal listens; the library connects as the client.
        std::string address;
        const pid_t pid = StartProgram({"--listen", "127.0.0.1:0"}, &address);
        ASSERT_TRUE(address.starts_with("127.0.0.1:")) << address;
        CPosConfig config;
        config.comYn = false;
        config.tcpIpYn = true;
        config.tcpIpPort = std::atoi(address.c_str() + address.find(':') + 1);
        RecordingLog log;
        Session session(config, log);
        EXPECT_EQ(session.Test(), 0);
        EXPECT_EQ(Finish(pid, true), 0);
    }
    {   // The terminal connects to the library's server role and plays its job.
        testsupport::TempDir dir;
        {
            std::ofstream table(dir / "job21.txt");
            table << "PLU_ID\tNAME\n1\tChlieb\n";
        }
        struct Host : HostWindow {
            std::atomic<bool> connected{false};
            void Post(uintptr_t, uint32_t, uintptr_t wparam, intptr_t) override {
                if (wparam == kServerConnected) connected = true;
            }
            void Pump() override {}
        } host;
        CPosConfig config;
        RecordingLog log;
        Session session(config, log);
        session.SetHostWindow(&host);
        config.tcpIpPort = FreePort();
        ASSERT_EQ(session.ServerListen(1), 0);
        const pid_t pid = StartProgram(
            {"--connect", "127.0.0.1:" + std::to_string(config.tcpIpPort), "--state", dir.path().string()}, nullptr);
        for (int i = 0; i < 400 && !host.connected; ++i) platform::SleepMs(5);
        EXPECT_EQ(session.ServeClient(), 0);
        EXPECT_EQ(log.last, 0);
        EXPECT_EQ(session.job, 21);
        EXPECT_EQ(Finish(pid, false), 0);
        session.ServerStop();
    }
}

// The line's pace: bytes handed over at once count as carried only after ten bit times each,
// one chunk after another; no pace at all without a rate. Only lower bounds are checked: a busy
// machine may add time, never take it away.
TEST(Emulator, LineClockCarriesBytesAtTheLineRate) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    posemu::LineClock line(9600);   // 1.04 ms a byte
    auto start = Clock::now();
    line.carry(48);
    EXPECT_GE(ms(Clock::now() - start), 50.0);
    start = Clock::now();
    line.carry(48);                 // right after the first: waits its own full time
    line.carry(48);
    EXPECT_GE(ms(Clock::now() - start), 100.0);

    posemu::LineClock unpaced(0);
    start = Clock::now();
    unpaced.carry(1000000);
    EXPECT_LT(ms(Clock::now() - start), 50.0);
}
