// Link kinds through the exports: the serial link on a pseudo-terminal, switching between
// serial, parallel-port choice and TCP in one process, and the server role over TCP.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "api_fixture.h"
#include "platform/messages.h"

using namespace apitest;

namespace {

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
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
    POS_ConfigSet("COM_LPT_TCP", "2");
    EXPECT_EQ(POS_Test(), 0);
    EXPECT_EQ(tcp.WaitFrames(1).size(), 1u);
    // The parallel-port choice is served by the serial link on COM_PORT.
    POS_ConfigSet("LPT_YN", "1");
    EXPECT_EQ(POS_Test(), 0);
    EXPECT_EQ(serial.WaitFrames(2).size(), 2u);
    EXPECT_EQ(tcp.Frames().size(), 1u);
    EXPECT_EQ(Hex(serial.Frames()[1].raw), "02 05 00 11 16 0A 39 39 39 0B 0A 31 0B 14 03 16 09");
}

TEST_F(PosApi, SilentSerialTerminalTimesOut) {
    Peer serial;
    serial.ServePty([](const Frame&, int) { return std::vector<std::string>{}; });
    POS_ConfigSet("COM_PORT", serial.SlavePath().c_str());
    POS_ConfigSet("TIMEOUT", "200");
    POS_ConfigSet("RETRY", "1");
    EXPECT_EQ(POS_Test(), 6);
    EXPECT_EQ(Text(POS_ErrorText(6)), "No respond, timeout");
    EXPECT_EQ(serial.WaitFrames(2).size(), 2u);

    POS_ConfigSet("COM_PORT", "/nonexistent/tty");
    EXPECT_EQ(POS_Test(), 51);
}

TEST_F(PosApi, ServerRoleAnswersATerminalThatCalls) {
    const int port = FreePort();
    POS_ConfigSet("TCP_IP_PORT", std::to_string(port).c_str());
    POS_ConfigSet("TIMEOUT", "1000");
    Messages messages;
    ASSERT_EQ(POS_Server_Listen(messages.window), 0);
    EXPECT_EQ(Text(POS_ConfigGet("PROTOCOL")), "20");
    Peer terminal;
    terminal.ConnectAndPlay(port, {MakeFrame(5, "", 1),
                                   MakeFrame(15, Val("1") + Val("21") + Val("0") + Val("1") + Val("5"), 2),
                                   MakeFrame(25, Val("1") + Val("Chlieb"), 3), MakeFrame(4, "", 4)});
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
    EXPECT_EQ(seen[0], "1038/0/0");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "1034/103/0"), seen.end());
}

TEST_F(PosApi, ServerRoleTakesTheHostsAnswers) {
    // The host refuses every question it is asked: the terminal hears it in the answers.
    struct Refusing {
        std::vector<uintptr_t> asked;
        static intptr_t Answer(void* self, platform::WindowHandle, uint32_t message, uintptr_t wparam, intptr_t) {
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
    POS_Server_Stop();
    platform::UnregisterWindow(window);
    ASSERT_FALSE(host.asked.empty());
    ASSERT_FALSE(answers.empty());
    std::string seen;
    for (const auto& a : answers) seen += std::to_string(a.type) + ":" + (Values(a.payload).empty() ? "" : Values(a.payload)[0]) + " ";
    // ENQ and JOB get ACK 0; the values (VAR) are refused by the host's answer to 103 with
    // ERR 7, where a host answering 0 gives ACK 0; EOT ends it.
    EXPECT_EQ(seen, "6:0 6:0 14:7 4: ");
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
    const auto answers = terminal.WaitFrames(2, 1500);
    ASSERT_GE(answers.size(), 1u);
    EXPECT_EQ(answers[0].type, 14);   // ERR, and nothing more is served
    EXPECT_EQ(answers.size(), 1u);
    const std::string log = DayLog();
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
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::listen(fd, 1);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    POS_ConfigSet("TCP_IP_PORT", std::to_string(ntohs(addr.sin_port)).c_str());
    Messages messages;
    EXPECT_EQ(POS_Server_Listen(messages.window), 28);
    EXPECT_EQ(messages.Pumped(), std::vector<std::string>{"1038/28/0"});
    ::close(fd);

    POS_ConfigSet("TCP_IP_PORT", std::to_string(FreePort()).c_str());
    ASSERT_EQ(POS_Server_Listen(0), 0);
    EXPECT_EQ(POS_Server_Connect(), 26);   // nobody is waiting
    POS_Server_Stop();
}
