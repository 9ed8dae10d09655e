// The server role: a terminal connects to the library and drives the exchange; the host is
// asked through window messages.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

#include "terminal_fixture.h"

using namespace pos;
using namespace postest;

namespace {

// Stands in for the host's window: it records what the session sends and gives prepared answers.
// The lock and the atomic flag allow messages to arrive on another thread than the one running the
// test.
class FakeHost : public HostWindow {
public:
    intptr_t Send(uintptr_t, uint32_t message, uintptr_t wparam, intptr_t lparam) override {
        std::lock_guard lock(mutex);
        sent.push_back({message, wparam, lparam});
        // The answer decides the fate of the received data: with 0 the terminal gets an ACK, with
        // 1 an ERR.
        if (message == kMsgProgress && wparam == kServerGotData) return answer103;
        if (message == kMsgProgress && wparam == kServerWantData) {
            // Runs while the mutex is held, so the callback must not call Got or Send on this
            // host: std::mutex is not recursive. answer102 is read afterwards, which lets the
            // callback set the answer to the question being asked.
            if (onWantData) onWantData();
            return answer102;
        }
        return 0;
    }
    void Post(uintptr_t, uint32_t message, uintptr_t wparam, intptr_t) override {
        // Only the connected notice is kept, and without the lock, since the flag is atomic. Other
        // posted messages leave no trace for Got to find.
        if (message == kMsgProgress && wparam == kServerConnected) connected = true;
    }
    void Pump() override {}
    bool Got(uint32_t message, uintptr_t wparam) {
        std::lock_guard lock(mutex);
        for (const auto& m : sent)
            if (m.message == message && m.wparam == wparam) return true;
        return false;
    }
    // Waits at most 500 x 5 ms, about 2.5 seconds, and returns either way. A test that depends on
    // the connection has to check the flag itself.
    void WaitConnected() {
        for (int i = 0; i < 500 && !connected; ++i) platform::SleepMs(5);
    }

    struct Message { uint32_t message; uintptr_t wparam; intptr_t lparam; };
    std::mutex mutex;
    std::vector<Message> sent;
    std::atomic<bool> connected{false};
    intptr_t answer103 = 0, answer102 = 0;
    std::function<void()> onWantData;
};

struct Server {
    CPosConfig config;
    RecordingLog log;
    Session session{config, log};
    FakeHost host;
    int port = FreePort();
    // The port member is initialised before this body runs, so the configuration gets the same
    // number that the tests pass to Terminal.
    Server() {
        session.SetHostWindow(&host);
        config.tcpIpPort = port;
        config.timeout = 1000;
    }
};

// The terminal's side: connects and plays the packets, collecting the answers.
std::future<std::vector<Bytes>> Terminal(int port, std::vector<std::pair<uint8_t, Bytes>> packets,
                                         Millis timeout = 3000) {
    posemu::TerminalOptions options;
    options.sequence = true;   // the server role runs with sequence bytes
    // Captures by value because the task goes on after this function has returned and its locals
    // are gone. A separate thread is needed, as ServeClient occupies the test's own thread for the
    // whole exchange.
    return std::async(std::launch::async, [port, packets, options, timeout] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        // A failed connect gives an empty list, so the test fails on its answer checks instead of
        // waiting for packets.
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return std::vector<Bytes>{};
        FdLink link(fd);
        posemu::PosTerminal terminal(options);
        return terminal.RunClient(link, packets, timeout);
    });
}

// The shortest exchange in which the terminal delivers data. The ENQ payload is left to the caller
// because that is where the password travels.
std::vector<std::pair<uint8_t, Bytes>> EnqJobVarEot(Bytes enqPayload = {}) {
    return {{kEnq, enqPayload}, {kJob, Values({"1", "21", "0", "0", "5"})}, {kVar, Values({"1", "Chlieb"})},
            {kEot, {}}};
}

}  // namespace

TEST(SessionServer, AnswersATerminalsExchangeAndAsksTheHostAboutData) {
    for (intptr_t refuse : {0, 1}) {
        Server s;
        s.host.answer103 = refuse;
        ASSERT_EQ(s.session.ServerListen(7), 0);
        EXPECT_TRUE(s.host.Got(kMsgListenResult, 0));
        // Listening itself changes the configuration: it turns on the sequence-numbered protocol
        // and the TCP switch, neither of which the test has set.
        EXPECT_EQ(s.config.protocol, 20);
        EXPECT_TRUE(s.config.tcpIpYn);
        auto answers = Terminal(s.port, EnqJobVarEot());
        // ServeClient does not wait for a caller but fails at once when nobody has connected, so
        // the connection must be there first.
        s.host.WaitConnected();
        ASSERT_TRUE(s.host.connected);
        EXPECT_EQ(s.session.ServeClient(), 0);
        const auto got = answers.get();
        ASSERT_EQ(got.size(), 4u);
        // Only the answer to VAR depends on the host. A refusal does not break off the exchange:
        // the terminal's EOT is still answered and ServeClient returns 0.
        EXPECT_EQ(Types(got), (std::vector<uint8_t>{kAck, kAck, refuse ? kErr : kAck, kEot}));
        EXPECT_EQ(PayloadOf(got[0]), Values({"0"}));
        if (refuse) {
            // The ERR packet carries 7 and its text, not the 1 that the host returned.
            EXPECT_EQ(PayloadOf(got[2]), Values({"7", "text 7"}));
        }
        EXPECT_TRUE(s.host.Got(kMsgProgress, kServerGotData));
        // The terminal's JOB set the job and the packet mode.
        EXPECT_EQ(s.session.job, 21);
        EXPECT_EQ(s.session.jobMode, kJobHeadVar);
        EXPECT_FALSE(s.config.completePacket);
        s.session.ServerStop();
    }
}

TEST(SessionServer, TerminalWithoutTheSetPasswordIsRefusedAndLogged) {
    Server s;
    s.config.password = "pw";
    ASSERT_EQ(s.session.ServerListen(7), 0);
    // After the refusal the remaining packets get no answer, so the short 300 ms timeout keeps the
    // test from waiting the default 3 seconds for them.
    auto refused = Terminal(s.port, EnqJobVarEot(Values({"wrong"})), 300);
    s.host.WaitConnected();
    EXPECT_EQ(s.session.ServeClient(), kErrEnqRefused);
    const auto got = refused.get();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(TypeOf(got[0]), kErr);
    // The list still has entries for the packets without an answer; they are empty, so the loop
    // checks content and not size.
    for (size_t i = 1; i < got.size(); ++i) EXPECT_TRUE(got[i].empty());   // nothing more answered
    bool peerLogged = false;
    for (const auto& line : s.log.lines) peerLogged |= line.find("127.0.0.1") != std::string::npos;
    EXPECT_TRUE(peerLogged);
    s.session.ServerStop();

    // The right password is accepted.
    Server ok;
    ok.config.password = "pw";
    ASSERT_EQ(ok.session.ServerListen(7), 0);
    auto accepted = Terminal(ok.port, EnqJobVarEot(Values({"pw"})));
    ok.host.WaitConnected();
    EXPECT_EQ(ok.session.ServeClient(), 0);
    EXPECT_EQ(Types(accepted.get()), (std::vector<uint8_t>{kAck, kAck, kAck, kEot}));
    ok.session.ServerStop();
}

TEST(SessionServer, ListenAndAcceptFailuresAreReported) {
    Server first;
    ASSERT_EQ(first.session.ServerListen(7), 0);
    // Nobody is waiting: accepting fails at once.
    EXPECT_EQ(first.session.ServeClient(), kErrAccept);

    Server second;
    second.config.tcpIpPort = first.port;   // already listened on
    // The first session can listen again after its failed accept. This takes the port before the
    // second session tries it.
    ASSERT_EQ(first.session.ServerListen(7), 0);
    EXPECT_EQ(second.session.ServerListen(9), kErrListen);
    EXPECT_TRUE(second.host.Got(kMsgListenResult, kErrListen));
    // A failed listen leaves nothing to accept from, so serving reports kErrAccept and not the
    // earlier listen error.
    EXPECT_EQ(second.session.ServeClient(), kErrAccept);
    first.session.ServerStop();
}

TEST(SessionServer, TerminalAsksForDataAndSendsCompletePackets) {
    Server s;
    int asked = 0;
    // Called once for each ACK with which the terminal asks for data. The first time it supplies a
    // record, sent as VAR; the second time answer102 = 1 makes the server reply with ACK 4, its
    // sign for no more data.
    s.host.onWantData = [&] {
        // The host adds the values to send while it is asked; the second time it has none.
        if (++asked == 1) s.session.toSend = Values({"5", "Data"});
        else s.host.answer102 = 1;
    };
    ASSERT_EQ(s.session.ServerListen(7), 0);
    Bytes comp;
    AppendName(comp, "PLU_ID");
    AppendValue(comp, "9");
    auto answers = Terminal(s.port, {{kEnq, {}}, {kJob, Values({"1", "21", "1", "0", "0"})}, {kAck, Values({"0"})},
                                     {kAck, Values({"0"})}, {kComp, comp}, {kReq, {}}, {kEot, {}}});
    s.host.WaitConnected();
    EXPECT_EQ(s.session.ServeClient(), 0);
    const auto got = answers.get();
    // The answers pair up with the packets above: the two data requests give VAR and ACK, COMP
    // gives ACK, and REQ gives ERR because the server role does not fulfil it. The exchange still
    // goes on to EOT.
    ASSERT_EQ(Types(got), (std::vector<uint8_t>{kAck, kAck, kVar, kAck, kAck, kErr, kEot}));
    EXPECT_EQ(PayloadOf(got[2]), Values({"5", "Data"}));
    EXPECT_EQ(PayloadOf(got[3]), Values({"4"}));   // the host had nothing more
    EXPECT_EQ(PayloadOf(got[5]), Values({"7", "text 7"}));
    EXPECT_TRUE(s.host.Got(kMsgProgress, kServerGotComplete));
    EXPECT_TRUE(s.config.completePacket);   // a COMP packet switches the packet kind
    s.session.ServerStop();
}
