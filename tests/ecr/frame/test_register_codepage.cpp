// The registers' own character codes on the way to and from a register.
#include <gtest/gtest.h>

#include <string>

#include "ecr/frame/config.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/register_codepage.h"
#include "ecr/serial/serial_frame_tables.h"
#include "ecr/session/session_frame_tables.h"

using namespace ecr;

namespace {

struct CharsetFixture : ::testing::Test {
    CEcrConnection connection;
    CEcrConfig config{connection, &FamilyDriverOf};
    void Type(const char* row) { ASSERT_EQ(config.Set("ECR_TYPE", row), kSetStored); }
    std::string To(std::string_view text) { return ToDeviceCharset(text, config); }
    std::string From(std::string_view text) { return FromDeviceCharset(text, config); }
};

// Rows of the plain table: 22 session family (table A), 9 serial group 3 (table A, limit
// 122), 0 serial group 4 (table B), 23 terminal, 31 component.
}  // namespace

using RegisterCharset = CharsetFixture;

TEST_F(RegisterCharset, SlovakAndCzechColumns) {
    Type("22");
    EXPECT_EQ(To("\xE8"), "\x7F");    // č
    EXPECT_EQ(From("\x7F"), "\xE8");
    EXPECT_EQ(From("\x7D"), "\xE4");  // ä
    config.SetLanguage(1029);
    EXPECT_EQ(From("\x7D"), "\xF9");  // ů
    EXPECT_EQ(To("\xF9"), "\x7D");
}

TEST_F(RegisterCharset, CharactersTheRegisterCannotShow) {
    Type("22");
    EXPECT_EQ(To("{"), " ") << "123 is a register letter";
    EXPECT_EQ(To("\t"), " ");
    EXPECT_EQ(To("\xDF"), " ");  // ß has no row
    EXPECT_EQ(To("Abc 1"), "Abc 1");
    config.SetUnknownCharacter('?');
    EXPECT_EQ(To("{\t"), "??");
    config.SetUnknownCharacter('\0');
    EXPECT_EQ(To("{\t\xDF"), "{\t\xDF") << "nothing replaced while not set";
}

TEST_F(RegisterCharset, RowOrderDecides) {
    Type("22");
    EXPECT_EQ(To("~"), " ");
    EXPECT_EQ(To("\x80"), "\x5C");  // €
    EXPECT_EQ(From("\x5C"), "B") << "a one-way row comes first in table A";
    config.SetUnknownCharacter('\0');
    EXPECT_EQ(To("~"), "\x9E");

    Type("0");
    EXPECT_EQ(To("~"), "~");
    config.SetUnknownCharacter(' ');
    EXPECT_EQ(To("~"), " ");
    EXPECT_EQ(To("\x80"), "\x5C");
    EXPECT_EQ(From("\x5C"), "\x80");
    EXPECT_EQ(From("\x88"), "\xC4");  // Ä in table B
}

TEST_F(RegisterCharset, LimitOfTheModelGroup) {
    Type("9");
    EXPECT_EQ(To("z"), "z");
    EXPECT_EQ(To("|"), " ") << "above z for this group";
    Type("0");
    EXPECT_EQ(To("|"), "|");
}

TEST_F(RegisterCharset, OtherFamiliesPassUnchanged) {
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    for (const char* row : {"23", "31"}) {
        Type(row);
        EXPECT_EQ(To(all), all) << row;
        EXPECT_EQ(From(all), all) << row;
    }
    config.SetTypeIndex(8);  // a hidden row
    EXPECT_EQ(To(all), all);
}

TEST(RegisterCharsetTables, EveryTwoWayRowRoundTrips) {
    for (auto choice : {SessionCharset(), SerialCharset(4), SerialCharset(3)}) {
        for (bool czech : {false, true}) {
            for (size_t i = 0; i < choice.rows.size(); ++i) {
                const auto& row = choice.rows[i];
                // A register code that an earlier row already reads (the euro sign after a
                // one-way letter in table A) cannot come back as the same character.
                bool shadowed = false;
                for (size_t j = 0; j < i; ++j) shadowed |= choice.rows[j].device == row.device;
                if (row.oneWay || shadowed) continue;
                const std::string pc(1, static_cast<char>(czech ? row.czech : row.slovak));
                const std::string device = ToDeviceCharset(pc, choice, czech, '\0');
                EXPECT_EQ(device.size(), 1u);
                EXPECT_EQ(FromDeviceCharset(device, choice, czech), pc)
                    << "row " << int(row.device) << (czech ? " cz" : " sk");
            }
        }
    }
    EXPECT_EQ(CharsetTableA().size(), 44u);
    EXPECT_EQ(CharsetTableB().size(), 42u);
}
