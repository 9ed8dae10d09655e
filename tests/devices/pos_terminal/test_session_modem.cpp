// The modem dialogue over a pseudo-terminal whose other end answers AT commands.
#include <gtest/gtest.h>

#include "terminal_fixture.h"

using namespace pos;
using namespace postest;

namespace {

struct ModemEngine {
    CPosConfig config;
    RecordingLog log;
    Session session{config, log};
    explicit ModemEngine(const PtyTerminal& t) {
        ModemState() = 0;
        t.Configure(config);
        config.timeout = 200;
        config.modemWait = 1;
        config.phoneNumber = "5551234";
    }
};

posemu::TerminalOptions Modem(const char* dialAnswer = "\r\nCONNECT 9600\r\n") {
    posemu::TerminalOptions o;
    o.modem = true;
    o.dialAnswer = dialAnswer;
    return o;
}

// Commands sent without awaiting an answer reach the emulator a moment later.
std::vector<std::string> CommandsOnceThere(const PtyTerminal& t, size_t count) {
    for (int i = 0; i < 200 && t.terminal.ModemCommands().size() < count; ++i) platform::SleepMs(5);
    return t.terminal.ModemCommands();
}

}  // namespace

TEST(SessionModem, DialsOnceAndHangsUp) {
    PtyTerminal t(Modem());
    ModemEngine e(t);
    EXPECT_EQ(e.session.ModemCall(), 0);
    EXPECT_EQ(e.session.ModemStatus(), 0);
    EXPECT_EQ(CommandsOnceThere(t, 3), (std::vector<std::string>{"ATE0V1", "ATDT5551234", "ATH1"}));
    // Connected: a second call dials nothing.
    EXPECT_EQ(e.session.ModemCall(), 0);
    platform::SleepMs(50);
    EXPECT_EQ(t.terminal.ModemCommands().size(), 3u);
    EXPECT_EQ(e.session.state, kStateClosed);

    EXPECT_EQ(e.session.ModemHangUp(), 0);
    EXPECT_EQ(e.session.ModemStatus(), 1);
    EXPECT_EQ(e.config.modemWait, 4);
    const auto commands = CommandsOnceThere(t, 5);
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[3], "+++");
    EXPECT_EQ(commands[4], "ATH0");
}

TEST(SessionModem, RefusedDialAndCommandTexts) {
    {
        PtyTerminal t(Modem("\r\nNO CARRIER\r\n"));
        ModemEngine e(t);
        e.config.modemInit = "";   // the dial is the first command
        EXPECT_EQ(e.session.ModemCall(), kErrModemDial);
        EXPECT_EQ(e.session.ModemStatus(), 1);
        EXPECT_EQ(t.terminal.ModemCommands(), (std::vector<std::string>{"ATDT5551234"}));
    }
    {   // A phone number cannot carry a second command.
        PtyTerminal t(Modem());
        ModemEngine e(t);
        e.config.modemInit = "";
        e.config.phoneNumber = "123\rATZ\n";
        EXPECT_EQ(e.session.ModemCall(), 0);
        EXPECT_EQ(CommandsOnceThere(t, 2), (std::vector<std::string>{"ATDT123ATZ", "ATH1"}));
    }
}

TEST(SessionModem, ExchangeDialsFirstWhenTheModemIsOn) {
    PtyTerminal t(Modem());
    ModemEngine e(t);
    e.config.modemYn = true;
    e.session.job = 10;
    e.session.head = {"PLU_ID"};
    e.session.toSend = Values({"7"});
    EXPECT_EQ(e.session.Send(), 0);
    e.session.Close();
    EXPECT_EQ(CommandsOnceThere(t, 3), (std::vector<std::string>{"ATE0V1", "ATDT5551234", "ATH1"}));
    EXPECT_EQ(Types(t.terminal.ReceivedFrames()), (std::vector<uint8_t>{kEnq, kJob, kHead, kVar, kEot}));
    ASSERT_FALSE(e.log.modem.empty());
    EXPECT_NE(e.log.modem[0].find("ATDT5551234\r"), std::string::npos);
    EXPECT_NE(e.log.modem[0].find("CONNECT 9600"), std::string::npos);

    // A refused dial surfaces at the first send of the exchange.
    PtyTerminal refusing(Modem("\r\nBUSY\r\n"));
    ModemEngine r(refusing);
    r.config.modemYn = true;
    r.session.job = 10;
    r.session.toSend = Values({"7"});
    EXPECT_EQ(r.session.Send(), kErrModemDial);
    EXPECT_TRUE(refusing.terminal.ReceivedFrames().empty());
}

TEST(SessionModem, SilentModemIsPolledForModemWaitSeconds) {
    PtyTerminal t;   // no modem behind the line: nothing answers
    ModemEngine e(t);
    e.config.modemWait = 1;
    e.config.timeout = 200;   // five reads of 200 ms per answer
    const Millis start = platform::TickMs();
    EXPECT_EQ(e.session.ModemCall(), kErrModemDial);
    const Millis spent = platform::TickMs() - start;
    EXPECT_GE(spent, 1900);   // the initialisation's answer and the dial's, a second each
    EXPECT_LT(spent, 3500);
}
