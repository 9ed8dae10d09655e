// Link kinds through the exports: the serial link on a pseudo-terminal, switching between
// serial, parallel-port choice and TCP in one process, and the server role over TCP.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "api_fixture.h"
#include "platform/messages.h"
#include "platform/serial_port.h"

using namespace apitest;

namespace {

// These tests drive the exports over the links other than a plain outgoing TCP call: a Peer on a
// pseudo-terminal stands for a serial terminal, and in the server role the terminal connects to
// the library. A server test takes a port from FreePort, writes it to the settings and calls
// POS_Server_Listen before any terminal connects. POS_Server_Connect then serves the waiting
// terminal, and POS_Server_Stop ends the role. What the host is told or asked arrives as window
// messages, which a recording or an answering window collects.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks an unused one at bind, and getsockname then reads back
    // which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace

// No link kind is set at first: the settings restored before each test already choose the serial
// link.
TEST_F(PosApi, SwitchingBetweenSerialParallelChoiceAndTcp) {
    Peer serial, tcp;
    serial.ServePty(Agreeable());
    tcp.ListenTcp(Agreeable());
    POS_ConfigSet("COM_PORT", serial.SlavePath().c_str());
    POS_ConfigSet("COM_BAUD", "115200");
    POS_ConfigSet("TIMEOUT", "500");
    POS_ConfigSet("TCP_IP_PORT", std::to_string(tcp.Port()).c_str());

    EXPECT_EQ(POS_Test(), 0);
    EXPECT_EQ(serial.WaitFrames(1).size(), 1u);
    // Choosing 2 here selects TCP, as TCP_IP_YN would, and the serial settings stay as they are
    // for later use.
    POS_ConfigSet("COM_LPT_TCP", "2");
    EXPECT_EQ(POS_Test(), 0);
    EXPECT_EQ(tcp.WaitFrames(1).size(), 1u);
    // The parallel-port choice is served by the serial link on COM_PORT.
    POS_ConfigSet("LPT_YN", "1");
    EXPECT_EQ(POS_Test(), 0);
    // A Peer keeps its frames for its whole life, so the count includes the ENQ of the first
    // serial test call.
    ASSERT_EQ(serial.WaitFrames(2).size(), 2u);
    // The TCP count has not moved, which shows that the third call really left the TCP link.
    EXPECT_EQ(tcp.Frames().size(), 1u);
    EXPECT_EQ(Hex(serial.Frames()[1].raw), "02 05 00 11 16 0A 39 39 39 0B 0A 31 0B 14 03 16 09");
}

TEST_F(PosApi, SilentSerialTerminalTimesOut) {
    Peer serial;
    serial.ServePty([](const Frame&, int) { return std::vector<std::string>{}; });
    POS_ConfigSet("COM_PORT", serial.SlavePath().c_str());
    POS_ConfigSet("TIMEOUT", "200");
    POS_ConfigSet("RETRY", "1");
    // On TCP a silent terminal gives 25, but here the port itself did open and only the answer is
    // missing, so the code is 6. With RETRY at 1 the terminal sees the ENQ twice.
    EXPECT_EQ(POS_Test(), 6);
    EXPECT_EQ(Text(POS_ErrorText(6)), "No respond, timeout");
    EXPECT_EQ(serial.WaitFrames(2).size(), 2u);

    POS_ConfigSet("COM_PORT", "/nonexistent/tty");
    // A port that cannot be opened has its own code, distinct from a terminal that does not
    // answer.
    EXPECT_EQ(POS_Test(), 51);
}

// Each step of opening the port that fails has its own code, the exchange sends nothing, and
// the port is free again for the next exchange.
TEST_F(PosApi, SerialPortFailingPartWayGivesTheCodeOfItsStep) {
    Peer serial;
    serial.ServePty(Agreeable());
    const std::string notATerminal = (dir_.path() / "plain.txt").string();
    testsupport::WriteFile(notATerminal, "");
    struct Case {
        const char* what;
        std::string port;
        platform::SerialStep fault;
        int code;
    };
    // The plain file fails without an injected fault: it opens like any file, but has no terminal
    // state to read, and so shares code 54 with the injected read failure.
    const Case cases[] = {
        {"device not opened", serial.SlavePath(), platform::SerialStep::Open, 51},
        {"a file that is no terminal", notATerminal, platform::SerialStep::None, 54},
        {"state not read", serial.SlavePath(), platform::SerialStep::ReadState, 54},
        {"state not written", serial.SlavePath(), platform::SerialStep::WriteState, 55},
        {"time-outs not set", serial.SlavePath(), platform::SerialStep::Timeouts, 52},
    };
    POS_ConfigSet("TIMEOUT", "300");
    for (const Case& c : cases) {
        POS_ConfigSet("COM_PORT", c.port.c_str());
        // The fault applies to the next opening of the port, so it is set anew in each round; None
        // lets the real calls decide.
        platform::FailNextSerialOpenAt(c.fault);
        EXPECT_EQ(POS_Test(), c.code) << c.what;
        EXPECT_EQ(POS_ErrorCode(), c.code) << c.what;
        // The same Peer serves all the rounds and its frames add up, so this also proves that no
        // earlier round sent anything.
        EXPECT_TRUE(serial.Frames().empty()) << c.what;
        const std::string log = DayLog();
        EXPECT_NE(log.find(Text(POS_ErrorText(c.code))), std::string::npos) << c.what << "\n" << log;
    }
    platform::FailNextSerialOpenAt(platform::SerialStep::None);
    POS_ConfigSet("COM_PORT", serial.SlavePath().c_str());
    // Had a failed opening kept hold of the port, this exchange on the same path could not
    // succeed.
    EXPECT_EQ(POS_Test(), 0);
    EXPECT_EQ(serial.WaitFrames(1).size(), 1u);
}

TEST_F(PosApi, ServerRoleAnswersATerminalThatCalls) {
    const int port = FreePort();
    POS_ConfigSet("TCP_IP_PORT", std::to_string(port).c_str());
    POS_ConfigSet("TIMEOUT", "1000");
    Messages messages;
    // Listening comes before the terminal is started, since the terminal can only connect to a
    // port that is already open. It also switches PROTOCOL to 20, as the next check shows.
    ASSERT_EQ(POS_Server_Listen(messages.window), 0);
    EXPECT_EQ(Text(POS_ConfigGet("PROTOCOL")), "20");
    Peer terminal;
    // The terminal plays the sending side: ENQ, a JOB for job 21 whose third value 0 marks a send,
    // one VAR record and EOT.
    terminal.ConnectAndPlay(port, {MakeFrame(5, "", 1),
                                   MakeFrame(15, Val("1") + Val("21") + Val("0") + Val("1") + Val("5"), 2),
                                   MakeFrame(25, Val("1") + Val("Chlieb"), 3), MakeFrame(4, "", 4)});
    // POS_Server_Connect does not wait for a caller and gives 26 when there is none, so the
    // terminal gets time to connect first.
    usleep(100000);
    EXPECT_EQ(POS_Server_Connect(), 0);
    const auto answers = terminal.WaitFrames(4, 2000);
    ASSERT_EQ(answers.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(answers[i].type, 6) << i;
        EXPECT_EQ(Values(answers[i].payload), std::vector<std::string>{"0"}) << i;
    }
    EXPECT_EQ(answers[3].type, 4);
    POS_Server_Stop();
    const auto seen = messages.Pumped();
    ASSERT_FALSE(seen.empty());
    // The first message reports how the listen went, with the error code in its first parameter: 0
    // here, 28 when the port is taken.
    EXPECT_EQ(seen[0], "1038/0/0");
    // 1034 is 40A hex, the message that puts a question to the host; 103 is the question about
    // received values.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "1034/103/0"), seen.end());
}

TEST_F(PosApi, ServerRoleTakesTheHostsAnswers) {
    // The host refuses every question it is asked: the terminal hears it in the answers.
    struct Refusing {
        std::vector<uintptr_t> asked;
        static intptr_t Answer(void* self, platform::WindowHandle, uint32_t message, uintptr_t wparam, intptr_t) {
            // Questions of kinds 102 to 105 are noted, while the 1 below is returned for every
            // message the window gets.
            if (message == 0x40A && wparam >= 102 && wparam <= 105) static_cast<Refusing*>(self)->asked.push_back(wparam);
            return 1;
        }
    } host;
    const platform::WindowHandle window = platform::RegisterAnsweringWindow(&Refusing::Answer, &host);
    const int port = FreePort();
    POS_ConfigSet("TCP_IP_PORT", std::to_string(port).c_str());
    POS_ConfigSet("TIMEOUT", "1000");
    ASSERT_EQ(POS_Server_Listen(window), 0);
    Peer terminal;
    terminal.ConnectAndPlay(port, {MakeFrame(5, "", 1),
                                   MakeFrame(15, Val("1") + Val("21") + Val("0") + Val("1") + Val("5"), 2),
                                   MakeFrame(25, Val("1") + Val("Chlieb"), 3), MakeFrame(4, "", 4)});
    usleep(100000);
    POS_Server_Connect();
    const auto answers = terminal.WaitFrames(4, 2000);
    // The server stops before the window goes, so that no question can reach a window that is
    // already gone.
    POS_Server_Stop();
    platform::UnregisterWindow(window);
    ASSERT_FALSE(host.asked.empty());
    ASSERT_FALSE(answers.empty());
    std::string seen;
    for (const auto& a : answers) seen += std::to_string(a.type) + ":" + (Values(a.payload).empty() ? "" : Values(a.payload)[0]) + " ";
    // ENQ and JOB get ACK 0; the values (VAR) are refused by the host's answer to 103 with
    // ERR 7, where a host answering 0 gives ACK 0; EOT ends it.
    EXPECT_EQ(seen, "6:0 6:0 14:7 4: ");
    // One question in the whole exchange: neither the ENQ nor the JOB was put to the host.
    EXPECT_EQ(host.asked, std::vector<uintptr_t>{103});
}

TEST_F(PosApi, ServerRoleRefusesAWrongPassword) {
    const int port = FreePort();
    POS_ConfigSet("TCP_IP_PORT", std::to_string(port).c_str());
    POS_ConfigSet("PASSWORD", "pw");
    POS_ConfigSet("LOG_TO_FILE_PACKET", "1");
    POS_ConfigSet("LOG_TO_FILE_BYTE", "1");
    ASSERT_EQ(POS_Server_Listen(0), 0);
    Peer terminal;
    terminal.ConnectAndPlay(port, {MakeFrame(5, Val("guess"), 1), MakeFrame(15, Val("1") + Val("21"), 2)});
    usleep(100000);
    POS_Server_Connect();
    // Two answers are asked for though one is expected, which gives a wrong second answer time to
    // show up.
    const auto answers = terminal.WaitFrames(2, 1500);
    ASSERT_GE(answers.size(), 1u);
    EXPECT_EQ(answers[0].type, 14);   // ERR, and nothing more is served
    EXPECT_EQ(answers.size(), 1u);
    const std::string log = DayLog();
    // The log names the address of the caller, so a refused terminal can be found.
    EXPECT_NE(log.find("127.0.0.1"), std::string::npos) << log;
    EXPECT_EQ(log.find("guess"), std::string::npos) << log;
    EXPECT_NE(log.find("->ENQ_"), std::string::npos) << log;   // traced, masked
    const std::string received = File("RecPOS.dat");
    EXPECT_FALSE(received.empty());
    EXPECT_EQ(received.find("guess"), std::string::npos);
    POS_Server_Stop();
}

TEST_F(PosApi, ServerFailuresAreReported) {
    // A port that is taken: the listen fails and the export says so.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Taking the port on every local address makes the listen fail whichever address the library
    // binds.
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::listen(fd, 1);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    POS_ConfigSet("TCP_IP_PORT", std::to_string(ntohs(addr.sin_port)).c_str());
    Messages messages;
    EXPECT_EQ(POS_Server_Listen(messages.window), 28);
    // The window hears the same code that the export returned, and nothing else.
    EXPECT_EQ(messages.Pumped(), std::vector<std::string>{"1038/28/0"});
    ::close(fd);

    POS_ConfigSet("TCP_IP_PORT", std::to_string(FreePort()).c_str());
    // A failed listen leaves nothing behind that would stop the next one on another port.
    ASSERT_EQ(POS_Server_Listen(0), 0);
    EXPECT_EQ(POS_Server_Connect(), 26);   // nobody is waiting
    POS_Server_Stop();
}

namespace {

// How a password could show in a log: its bytes, its UTF-16 form, either as the packet
// trace's "%x," hexadecimal or as its dotted character line.
std::vector<std::string> ReadableForms(const std::string& password) {
    // For "pw" this gives 00 70 00 77. A zero high byte is right for ASCII and for the one
    // accented letter used here, E9.
    std::string wide;
    for (char c : password) wide += std::string(1, '\0') + c;
    std::vector<std::string> forms = {password, wide};
    for (const std::string& bytes : {password, wide}) {
        std::string hex, dotted;
        char buf[8];
        // The loop takes unsigned bytes, as a plain char of E9 could be negative and would print
        // as ffffffe9. For "pw" the forms are "70,77," and "pw", and for its UTF-16 bytes
        // "0,70,0,77," and ".p.w".
        for (unsigned char c : bytes) {
            std::snprintf(buf, sizeof buf, "%x,", c);
            hex += buf;
            dotted += c < 0x20 || c >= 0x80 ? '.' : char(c);
        }
        forms.push_back(hex);
        forms.push_back(dotted);
    }
    return forms;
}

// A terminal that connects to the server role and writes raw bytes, damaged or not.
class RawTerminal {
public:
    explicit RawTerminal(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        // The system completes the connection as soon as the port listens, before the server takes
        // it. When the constructor is done the terminal is therefore already waiting, and no pause
        // is needed before POS_Server_Connect.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawTerminal() { ::close(fd_); }
    bool Write(const std::string& bytes) {
        // A partial write counts as a failure, since the damage must reach the server exactly as
        // built.
        return connected_ && ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

}  // namespace

TEST_F(PosApi, ServerRoleNeverLogsThePasswordOfADamagedEnq) {
    // A terminal that knows the password, on a line that damages its ENQ.
    struct Case {
        const char* name;
        std::string password;   // Windows-1250; with a byte from 0x80 it travels as UTF-16
        std::string (*damage)(std::string frame);
    };
    auto utf16 = [](const std::string& text) {
        std::string wide;
        for (char c : text) wide += std::string(1, '\0') + c;
        return wide;
    };
    // Each entry breaks one part of a good ENQ. The length entry makes the frame claim six bytes
    // fewer and recomputes the light check over the changed header, so the false length gets past
    // that check and the rest of the password lies beyond the claimed end.
    const Case cases[] = {
        {"light check", "s3cretpw", [](std::string f) { f[4] ^= 0x40; return f; }},
        {"odd check", "s3cretpw", [](std::string f) { f.back() ^= 0x40; return f; }},
        {"even check", "s3cretpw", [](std::string f) { f[f.size() - 2] ^= 0x40; return f; }},
        {"ETX", "s3cretpw", [](std::string f) { f[f.size() - 3] = 0x05; return f; }},
        {"length", "s3cretpw", [](std::string f) { f[3] = char(f[3] - 6); f[4] = char(f[0] ^ f[1] ^ f[2] ^ f[3]); return f; }},
        {"noise, then light check", "s3cretpw", [](std::string f) { f[4] ^= 0x40; return "\x11\x22" + f; }},
        {"light check, UTF-16 password", "tajn\xE9pw", [](std::string f) { f[4] ^= 0x40; return f; }},
    };
    POS_ConfigSet("LOG_TO_FILE_PACKET", "1");
    POS_ConfigSet("LOG_TO_FILE_BYTE", "1");
    POS_ConfigSet("TIMEOUT", "300");
    POS_ConfigSet("RETRY", "1");
    for (const auto& c : cases) {
        const int port = FreePort();
        POS_ConfigSet("TCP_IP_PORT", std::to_string(port).c_str());
        POS_ConfigSet("PASSWORD", c.password.c_str());
        ASSERT_EQ(POS_Server_Listen(0), 0) << c.name;
        // Looking at byte 4 is enough for these passwords: in the accented one that is where E9
        // stands, and in the other it is a plain "e". A new password needs more than four
        // characters and its high byte in this place.
        const bool wide = static_cast<unsigned char>(c.password[4]) >= 0x80;
        // The UTF-16 field is put together by hand with 0C in front and 00 0D behind, the form in
        // which the library itself sends such text.
        const std::string field = wide ? "\x0C" + utf16(c.password) + std::string(1, '\0') + "\x0D" : Val(c.password);
        RawTerminal terminal(port);
        ASSERT_TRUE(terminal.Write(c.damage(MakeFrame(5, field, 1)))) << c.name;
        EXPECT_NE(POS_Server_Connect(), 0) << c.name;
        POS_Server_Stop();
        const std::string log = DayLog(), received = File("RecPOS.dat");
        // Without this, a server that traced nothing would pass the searches below.
        EXPECT_NE(log.find("->"), std::string::npos) << c.name << ": nothing traced\n" << log;
        for (const auto& form : ReadableForms(c.password)) {
            EXPECT_EQ(log.find(form), std::string::npos) << c.name << ": " << Hex(form) << " in\n" << log;
            EXPECT_EQ(received.find(form), std::string::npos) << c.name << ": " << Hex(form) << " in RecPOS.dat";
        }
    }
}

TEST_F(PosApi, ServerRoleWithAPasswordServesNothingBeforeACorrectEnq) {
    struct Host {
        std::vector<uintptr_t> asked;
        static intptr_t Answer(void* self, platform::WindowHandle, uint32_t message, uintptr_t wparam, intptr_t) {
            if (message == 0x40A && wparam >= 102 && wparam <= 105) static_cast<Host*>(self)->asked.push_back(wparam);
            return 0;
        }
    } host;
    const platform::WindowHandle window = platform::RegisterAnsweringWindow(&Host::Answer, &host);
    POS_ConfigSet("PASSWORD", "pw");
    POS_ConfigSet("TIMEOUT", "1000");
    // Runs one terminal from listen to stop on a fresh port and returns the answers as text, each
    // as its type, a colon and the first value, so that ERR 7 reads "14:7 ". The server's own
    // result goes out through the second parameter.
    auto serve = [&](const std::vector<std::string>& packets, int& result) {
        const int port = FreePort();
        POS_ConfigSet("TCP_IP_PORT", std::to_string(port).c_str());
        EXPECT_EQ(POS_Server_Listen(window), 0);
        Peer terminal;
        terminal.ConnectAndPlay(port, packets);
        usleep(100000);
        result = POS_Server_Connect();
        const auto answers = terminal.WaitFrames(packets.size(), 2000);
        POS_Server_Stop();
        std::string seen;
        for (const auto& a : answers)
            seen += std::to_string(a.type) + ":" + (Values(a.payload).empty() ? "" : Values(a.payload)[0]) + " ";
        return seen;
    };
    struct Case { const char* name; std::string packet; };
    const Case first[] = {
        {"VAR", MakeFrame(25, Val("1") + Val("Chlieb"), 1)},
        {"COMP", MakeFrame(23, Name("PLU_ID") + Val("1"), 1)},
        {"JOB", MakeFrame(15, Val("0") + Val("21") + Val("0") + Val("1") + Val("6"), 1)},
        {"HEAD", MakeFrame(24, Name("PLU_ID"), 1)},
        {"IND", MakeFrame(27, Val("PLU_ID") + Val("1"), 1)},
        {"ACK", MakeFrame(6, Val("0"), 1)},
        {"ENQ without the password", MakeFrame(5, "", 1)},
    };
    for (const auto& c : first) {
        // The start value -1 differs from both results expected here, 0 and 7, so a result that
        // was never set would be noticed.
        int result = -1;
        EXPECT_EQ(serve({c.packet}, result), "14:7 ") << c.name;
        EXPECT_EQ(result, 7) << c.name;
    }
    // The refusals came from the server alone: the host was not asked about any of these packets.
    EXPECT_TRUE(host.asked.empty());
    // A refused JOB changed none of the settings it carries.
    EXPECT_EQ(Text(POS_ConfigGet("COMPLETE_PACKET")), "0");
    EXPECT_EQ(Text(POS_ConfigGet("POS_CLEAR_BEFORE")), "0");

    // The terminal that opens with the password is served.
    int result = -1;
    EXPECT_EQ(serve({MakeFrame(5, Val("pw"), 1),
                     MakeFrame(15, Val("1") + Val("21") + Val("0") + Val("1") + Val("5"), 2),
                     MakeFrame(25, Val("1") + Val("Chlieb"), 3), MakeFrame(4, "", 4)},
                    result),
              "6:0 6:0 6:0 4: ");
    EXPECT_EQ(result, 0);
    // Only the VAR of the accepted exchange led to a question, and the host's 0 let it be answered
    // with ACK 0.
    EXPECT_EQ(host.asked, std::vector<uintptr_t>{103});
    platform::UnregisterWindow(window);
}
