// The links on their own: which link a configuration makes, port settings, connect and send
// failures, and the TCP link's noise lines.
#include <gtest/gtest.h>

#include "pos/serial_link.h"
#include "pos/tcp_link.h"
#include "terminal_fixture.h"

using namespace pos;
using namespace postest;

// Each step turns one link switch on with the one before it cleared, so the dynamic_cast shows
// which switch chose the link. The configuration ends with all three off, and the session below
// relies on that state.
TEST(Links, ConfigurationPicksTheLinkAndTheSerialSettings) {
    CPosConfig config;
    config.comYn = true;
    EXPECT_NE(dynamic_cast<SerialLink*>(MakeConfiguredLink(config).get()), nullptr);
    config.comYn = false;
    config.lptYn = true;   // the parallel-port choice is served on COM_PORT
    EXPECT_NE(dynamic_cast<SerialLink*>(MakeConfiguredLink(config).get()), nullptr);
    config.lptYn = false;
    config.tcpIpYn = true;
    EXPECT_NE(dynamic_cast<TcpLink*>(MakeConfiguredLink(config).get()), nullptr);
    config.tcpIpYn = false;
    // With the three switches off the result is a null pointer, not an error code. The session
    // turns that into kErrNoLinkKind for both OpenLink and Send and stays closed.
    EXPECT_EQ(MakeConfiguredLink(config), nullptr);

    RecordingLog log;
    Session session(config, log);
    EXPECT_EQ(session.OpenLink(false), kErrNoLinkKind);
    EXPECT_EQ(session.state, kStateClosed);
    EXPECT_EQ(session.Send(), kErrNoLinkKind);

    struct Stop { const char* text; int bits; };
    // Among these texts only "1" gives one stop bit. "5" and the unreadable "x" both end at 2, so
    // a bad setting is not reported here.
    for (const auto& c : {Stop{"1", 1}, Stop{"2", 2}, Stop{"5", 2}, Stop{"x", 2}})
        EXPECT_EQ(StopBitsOf(c.text), c.bits) << c.text;
    EXPECT_EQ(ParityOf(0), platform::Parity::None);
    EXPECT_EQ(ParityOf(2), platform::Parity::Even);
    EXPECT_EQ(ParityOf(4), platform::Parity::Space);
}

TEST(Links, LptChoiceOpensComPortAndAMissingPortFails) {
    PtyTerminal t;
    CPosConfig config;
    t.Configure(config);
    config.comYn = false;
    config.lptYn = true;
    RecordingLog log;
    Session session(config, log);
    EXPECT_EQ(session.Test(), 0);
    EXPECT_EQ(Types(t.terminal.ReceivedFrames()), std::vector<uint8_t>{kEnq});

    // A port named COM<n> is the device its COM<n>_DEVICE names.
    const std::string path = config.comPort;
    // The path was copied first because comPort is about to be replaced by the name COM7. The
    // variable stays set for the rest of the test process.
    setenv("COM7_DEVICE", path.c_str(), 1);
    config.comPort = "COM7";
    EXPECT_EQ(session.Test(), 0);

    config.comPort = "/nonexistent/tty0";
    EXPECT_EQ(session.Test(), kErrPortOpen);
}

TEST(Links, TcpConnectAndSendFailures) {
    LinkSettings settings;
    settings.tcpPort = FreePort();
    settings.timeout = 300;
    TcpLink refused(settings);
    // FreePort yields a port with no listener, so the connect fails. The send that follows runs on
    // a link that did not open and must return an error as well.
    EXPECT_EQ(refused.Open(), kErrTcpNoAnswer);
    EXPECT_EQ(refused.SendFrame("x"), kErrWriteStalled);

    // A peer that accepts and goes away: sending fails instead of passing for success.
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address leaves the port at 0, so the system picks a free one and getsockname
    // below reads it back.
    bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(server, 1);
    socklen_t size = sizeof a;
    getsockname(server, reinterpret_cast<sockaddr*>(&a), &size);
    settings.tcpPort = ntohs(a.sin_port);
    TcpLink link(settings);
    // The connect completes through the listen backlog before accept is called, which is why one
    // thread can play both sides.
    ASSERT_EQ(link.Open(), 0);
    close(accept(server, nullptr, nullptr));
    close(server);
    int result = 0;
    // The first sends may still succeed, because the system buffers them until the peer's close
    // takes effect. Up to 50 rounds with 5 ms pauses give the failure time to show.
    for (int i = 0; i < 50 && result == 0; ++i) {
        result = link.SendFrame(Bytes(100, 'x'));
        platform::SleepMs(5);
    }
    EXPECT_EQ(result, kErrWriteStalled);
    Bytes frame;
    EXPECT_EQ(link.ReceiveFrame(frame), kErrTcpNoAnswer);
}

TEST(Links, TcpNoiseBeforeStxIsDroppedAndLogged) {
    TcpTerminal t;
    // One answer is preceded by two noise bytes, 0x55 each. They appear in the log as "2B: 55,55,"
    // and again as the text "UU", since 0x55 is the letter U.
    t.terminal.InjectFault({posemu::Fault::Noise, 1, 2});
    LinkSettings settings;
    settings.tcpPort = t.port;
    settings.keepText = true;
    TcpLink link(settings);
    std::vector<std::string> lines;
    link.logLine = [&](const std::string& line) { lines.push_back(line); };
    ASSERT_EQ(link.Open(), 0);
    Bytes enq;
    BuildFrame(kEnq, "", FrameAddress{}, false, {}, enq);
    ASSERT_EQ(link.SendFrame(enq), 0);
    Bytes frame;
    ASSERT_EQ(link.ReceiveFrame(frame), 0);
    EXPECT_EQ(TypeOf(frame), kAck);
    EXPECT_EQ(link.text(), frame);   // the trace holds the frame, not the noise
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("-> #Data# (")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" 2B: 55,55,")) << lines[0];
    EXPECT_EQ(lines[1], "UU");
}

TEST(Links, SerialFrameThatStopsHalfwayIsIncomplete) {
    PtyTerminal t;
    t.terminal.InjectFault({posemu::Fault::Partial, 1, 10});
    LinkSettings settings;
    CPosConfig config;
    t.Configure(config);
    settings.comPort = config.comPort;
    settings.timeout = 200;
    SerialLink link(settings);
    ASSERT_EQ(link.Open(), 0);
    Bytes enq;
    BuildFrame(kEnq, "", FrameAddress{}, false, {}, enq);
    ASSERT_EQ(link.SendFrame(enq), 0);
    Bytes frame;
    EXPECT_EQ(link.ReceiveFrame(frame), kErrIncomplete);
    EXPECT_EQ(link.detail(), " 5/15");   // 10 of 20 bytes: 5 of the 15 after the head
}
