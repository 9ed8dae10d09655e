// Connection settings as the configuration reaches them, and the modem steps that need no
// modem.
#include <gtest/gtest.h>

#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"

using namespace ecr;

// One connection serves the whole table, so the row order matters: each row starts from the port
// the row before it left. A refused text must not disturb the stored port, which is why "COM256"
// answers kSetOutOfRange while Port() still gives the 12 stored earlier.
TEST(ConnectionSettings, PortForms) {
    CEcrConnection connection;
    struct Case { const char* text; int result; int port; };
    const Case cases[] = {
        {"COM3", kSetStored, 3}, {"com7", kSetStored, 7}, {"cOm9", kSetStored, 9}, {"12", kSetStored, 12},
        {"COM", kSetNotNumber, 12}, {"", kSetNotNumber, 12}, {"C", kSetNotNumber, 12},
        {"CXM1", kSetNotNumber, 12}, {"COM0", kSetOutOfRange, 12}, {"0", kSetOutOfRange, 12},
        {"COM256", kSetOutOfRange, 12}, {"255", kSetStored, 255}, {"COM1x", kSetNotNumber, 255},
        {"/dev/ttyS0", kSetNotNumber, 255}, {"COM99999999999999999999", kSetOutOfRange, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(connection.SetPort(c.text), c.result) << c.text;
        EXPECT_EQ(connection.Port(), c.port) << c.text;
    }
    // The last accepted text was "255" without a prefix, yet the port reads back with "COM" in
    // front.
    EXPECT_EQ(connection.PortText(), "COM255");
}

TEST(ConnectionSettings, ModemSwitchesAndWait) {
    CEcrConnection connection;
    EXPECT_EQ(connection.SetModemOn(), kSetStored);
    EXPECT_TRUE(connection.ModemOn());
    EXPECT_FALSE(connection.RegisterModemOn());
    EXPECT_EQ(connection.ModemText(), "1");
    EXPECT_EQ(connection.SetModemOff(), kSetStored);
    EXPECT_EQ(connection.ModemText(), "0");
    EXPECT_EQ(connection.SetModemWait("9999"), kSetStored);
    // Neither refused text replaces the 9999 stored before. A minus sign counts as a non-digit, so
    // "-1" is not a number here rather than a number out of range.
    EXPECT_EQ(connection.SetModemWait(""), kSetNotNumber);
    EXPECT_EQ(connection.SetModemWait("-1"), kSetNotNumber);
    EXPECT_EQ(connection.ModemWait(), 9999);
}

// SetModemOn is not called, and with the modem off each step answers 0.
TEST(ConnectionSettings, ModemOffAnswersWithoutTouchingAPort) {
    CEcrConnection connection;
    CEcrConfig config(connection);
    EXPECT_EQ(connection.DialUp("123", config), 0);
    EXPECT_EQ(connection.HangUp(config), 0);
    EXPECT_EQ(connection.GetModemStatus(config), 0);
}

// The second argument picks the wider rule for initialisation strings, so "T 02/123" passes only
// there. Semicolons and control characters fail under both rules, and an empty text passes both.
TEST(ConnectionSettings, DialTextRules) {
    struct Case { const char* text; bool number; bool init; };
    const Case cases[] = {
        {"0905123456", true, true}, {"T 02/123", false, true}, {"W,P!@", true, true},
        {"ATX0V0F1E0&A0", false, true}, {"1;2", false, false}, {"1\r2", false, false},
        {"1\n", false, false}, {"\x7F", false, false}, {"", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CEcrConnection::IsDialText(c.text, false), c.number) << c.text;
        EXPECT_EQ(CEcrConnection::IsDialText(c.text, true), c.init) << c.text;
    }
}
