// The emulated modem's answers, as the dialer and the tests rely on them.
#include <gtest/gtest.h>

#include "devices/modem/modem_emulator.h"

namespace {

using devices::DialAnswer;
using devices::ModemEmulator;
using devices::ModemOptions;

TEST(ModemEmulator, AnswersVerballyOrNumerically) {
    ModemEmulator modem;
    EXPECT_EQ(modem.Feed("AT\r"), "\r\nOK\r\n");
    // V0 turns the worded, CR LF framed answer into a bare digit and CR, and the setting outlasts
    // this line, so the dial below answers 1 instead of CONNECT.
    EXPECT_EQ(modem.Feed("ATX0V0F1E0&A0\r"), "0\r");
    EXPECT_EQ(modem.Feed("ATDT555\r"), "1\r");
    EXPECT_TRUE(modem.Connected());
    EXPECT_EQ(modem.LastNumber(), "555");
    // In a call everything is data until the escape.
    EXPECT_EQ(modem.Feed("ATH0\r"), "");
    EXPECT_TRUE(modem.Connected());
    // The escape only returns the modem to command mode. The ATH0 that was swallowed as data above
    // is now obeyed, and it is what ends the call.
    EXPECT_EQ(modem.Feed("+++"), "0\r");
    EXPECT_EQ(modem.Feed("ATH0\r"), "0\r");
    EXPECT_FALSE(modem.Connected());
    EXPECT_EQ(modem.Feed("ATV1 Q1\r"), "") << "quiet mode answers nothing";
    EXPECT_EQ(modem.Feed("AT&\r"), "");
    // Settings apply from left to right: Q0 lifts quiet mode before the bare & fails, so this
    // error is heard, and in words because V1 still holds.
    EXPECT_EQ(modem.Feed("ATQ0&\r"), "\r\nERROR\r\n");
}

TEST(ModemEmulator, DialOutcomesByOptionAndLastDigit) {
    struct Case {
        DialAnswer answer;
        const char* number;
        const char* reply;
        bool connected;
    };
    // Numbers ending in 1 match neither special digit, so the option decides; 5557 and 5558 end in
    // one and override Connect.
    const Case cases[] = {
        {DialAnswer::Connect, "5551", "\r\nCONNECT 9600\r\n", true},
        {DialAnswer::Connect, "5557", "\r\nBUSY\r\n", false},
        {DialAnswer::Connect, "5558", "\r\nNO CARRIER\r\n", false},
        {DialAnswer::NoCarrier, "5551", "\r\nNO CARRIER\r\n", false},
        {DialAnswer::Busy, "5551", "\r\nBUSY\r\n", false},
        {DialAnswer::NoAnswer, "5551", "\r\nNO ANSWER\r\n", false},
        {DialAnswer::Silent, "5551", "", false},
    };
    for (const Case& c : cases) {
        ModemOptions options;
        options.dialAnswer = c.answer;
        options.busyDigit = '7';
        options.noCarrierDigit = '8';
        ModemEmulator modem(options);
        EXPECT_EQ(modem.Feed(std::string("ATDT") + c.number + "\r"), c.reply) << c.number;
        EXPECT_EQ(modem.Connected(), c.connected) << c.number;
    }
}

TEST(ModemEmulator, DroppingDtrEndsTheCallAndSilentModemsSayNothing) {
    ModemEmulator modem;
    modem.Feed("ATDT1\r");
    ASSERT_TRUE(modem.Connected());
    modem.DropDtr();
    EXPECT_FALSE(modem.Connected());
    EXPECT_EQ(modem.Feed("AT\r"), "\r\nOK\r\n") << "back in command mode";

    ModemOptions silent;
    silent.silent = true;
    ModemEmulator mute(silent);
    // A silent modem still takes in both lines, which is why two commands are recorded.
    EXPECT_EQ(mute.Feed("ATE1\rATDT1\r"), "");
    EXPECT_EQ(mute.Commands().size(), 2u);
}

TEST(ModemEmulator, EchoAndStrayBytesBeforeACommand) {
    ModemEmulator modem;
    // Echo was off while this line arrived, so only the next one comes back ahead of its answer.
    EXPECT_EQ(modem.Feed("ATE1\r"), "\r\nOK\r\n");
    EXPECT_EQ(modem.Feed("AT\r"), "AT\r\r\nOK\r\n");
    ModemEmulator plain;
    // Outside a call the plus signs are dropped, and the recorded command starts at AT.
    EXPECT_EQ(plain.Feed("+++ATH0\r"), "\r\nOK\r\n");
    EXPECT_EQ(plain.Commands().back(), "ATH0");
    EXPECT_EQ(plain.Feed("hello\r"), "") << "a line without AT is no command";
}

}  // namespace
