// Range checks of record values before a send or update.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"
#include "ecr/frame/value_checks.h"
#include "ecr/serial/serial_frame_tables.h"
#include "ecr/session/session_frame_tables.h"
#include "ecr/terminal/terminal_frame_tables.h"

using namespace ecr;

namespace {

// Runs one record at a time through CheckRecordValues against a real configuration. The members
// are built in declaration order, and each later one takes an earlier one: config takes
// connection, record takes config. Changing their order would use an object before it is
// constructed. The written list holds the codes reported by the latest Check only.
struct ChecksFixture : ::testing::Test {
    CEcrConnection connection;
    CEcrConfig config{connection, &FamilyDriverOf};
    CEcrRecord record{config};
    std::vector<int> written;

    // Heads arrive as one text separated by semicolons, and values pair with them by position, so
    // passing fewer values leaves the last heads without one. The old heads, data and key text are
    // cleared first; otherwise the key text of an earlier failing case could satisfy the next one.
    // The returned code and the codes passed to the callback are separate results, and tests
    // compare both.
    int Check(const char* type, int table, const char* heads, std::initializer_list<const char*> values) {
        EXPECT_EQ(config.Set("ECR_TYPE", type), kSetStored);
        config.SetTableId(table);
        record.RemoveAllHeads();
        record.RemoveAllData();
        record.SetKeyText("");
        record.AddHeads(heads);
        for (const char* v : values) record.AddValue(v);
        written.clear();
        return CheckRecordValues(record, config, [this](int code) { written.push_back(code); });
    }
};

}  // namespace

using ValueChecks = ChecksFixture;

// Row 0 is a serial-family type, 22 a session-family one, 23 a terminal, 31 the component family.
TEST_F(ValueChecks, EachKindOfRule) {
    // An error of 0 means the value is accepted. Many cases come in pairs around a limit: a PLU
    // name of 20 characters passes and one of 21 fails, and PLU_ID 65535 passes where 65536 fails.
    // SOLE is compared as text, since "1" passes and "01" does not, while PLU_ID tolerates leading
    // blanks and trailing letters. The lower-case plu_id and the free text in NUMBER must pass
    // too.
    struct Case { const char* type; int table; const char* head; const char* value; int error; };
    const Case cases[] = {
        {"0", kTablePlu, "NAME", "123456789012345678901", kErrRangeText},
        {"0", kTablePlu, "NAME", "12345678901234567890", 0},
        {"0", kTablePlu, "PLU_ID", "0", kErrRangeInteger64},
        {"0", kTablePlu, "PLU_ID", "65536", kErrRangeInteger64},
        {"0", kTablePlu, "PLU_ID", "65535", 0},
        {"0", kTablePlu, "plu_id", "  12abc", 0},
        {"0", kTablePlu, "UNIT_ID", "9", kErrRangeInteger},
        {"0", kTablePlu, "UNIT_ID", "4294967297", kErrRangeInteger},  // must not wrap to 1
        {"0", kTablePlu, "PRICE", "21474836.99", 0},
        {"0", kTablePlu, "PRICE", "21474837", kErrRangeNumber},
        {"0", kTablePlu, "PRICE", "-21474837", kErrRangeNumber},
        {"0", kTablePlu, "SOLE", "1", 0},
        {"0", kTablePlu, "SOLE", "01", kErrRangeBoolean},
        {"0", kTablePlu, "SOLE", "", kErrRangeBoolean},
        {"0", kTablePlu, "NUMBER", "anything", 0},
        {"0", kTableDpt, "NAME", "123456789012345", kErrRangeText},
        {"0", 170, "TYPE", "14", kErrRangeInteger},
        {"23", kTablePlu, "DESC", "2", kErrRangeBoolean},
        {"23", kTablePlu, "PLU_ID", "9223372036854775807", 0},
        {"23", kTablePlu, "PLU_ID", "0", kErrRangeInteger64},
        {"22", kTablePlu, "TAX_ID", "7", kErrRangeInteger},
        {"22", 4, "PASSWORD", "2147483648", kErrRangeInteger64},
        {"31", kTablePlu, "NAME", "123456789012345678901234567890", 0},
    };
    for (const auto& c : cases) {
        const int error = Check(c.type, c.table, c.head, {c.value});
        EXPECT_EQ(error, c.error) << c.type << " " << c.table << " " << c.head << "=" << c.value;
        // A refused value must be reported exactly once, and the key text must then name the head
        // that failed.
        if (c.error) {
            EXPECT_EQ(written, std::vector<int>{c.error});
            EXPECT_EQ(record.KeyText(), record.GetHead(0)) << c.head;
        } else {
            EXPECT_TRUE(written.empty());
        }
    }
}

// PLU_ID 0 and SOLE 2 fail, while NAME and TAX_ID pass. The codes come in head order, and the
// later failure replaces both the result and the key text. The valid TAX_ID after it must not
// reset either of them.
TEST_F(ValueChecks, EveryFailingFieldIsWrittenAndTheLastOneStays) {
    const int error = Check("0", kTablePlu, "PLU_ID;NAME;SOLE;TAX_ID",
                            {"0", "ok", "2", "3"});
    EXPECT_EQ(written, (std::vector<int>{kErrRangeInteger64, kErrRangeBoolean}));
    EXPECT_EQ(error, kErrRangeBoolean);
    EXPECT_EQ(record.KeyText(), "SOLE");
}

// NAME takes the only value, so PLU_ID has none. It must fail its range check rather than be
// skipped.
TEST_F(ValueChecks, AHeadWithoutAValueIsCheckedAsEmpty) {
    EXPECT_EQ(Check("0", kTablePlu, "NAME;PLU_ID", {"x"}), kErrRangeInteger64);
    EXPECT_EQ(record.KeyText(), "PLU_ID");
}

TEST_F(ValueChecks, UnknownTableUsesThePluRules) {
    EXPECT_EQ(Check("0", 9999, "PLU_ID", {"0"}), kErrRangeInteger64);
}

TEST(ValueRules, TablesAreWellFormed) {
    const std::pair<const char*, std::span<const ValueRule>> tables[] = {
        {"serial", SerialValueRules()}, {"session", SessionValueRules()}, {"terminal", TerminalValueRules()}};
    for (const auto& [family, rules] : tables) {
        EXPECT_FALSE(rules.empty()) << family;
        for (const auto& rule : rules) {
            // Each rule refers to its table by name, so the name has to resolve to a known table
            // id.
            EXPECT_NE(FindTableId(rule.table), -1) << family << " " << rule.table;
            EXPECT_LE(rule.kind, 6u);
            // Kinds 1 and 3 are exempt from the order of limits. For the others, a minimum above
            // the maximum would leave no value in range.
            if (rule.kind != 1 && rule.kind != 3) {
                EXPECT_LE(rule.minimum, rule.maximum) << rule.field;
            }
        }
    }
    // The exact count makes a dropped or added serial rule show up, which the checks on single
    // rules above cannot do.
    EXPECT_EQ(SerialValueRules().size(), 48u);
    // A row without a driver of its own and the component family's rows check nothing.
    EXPECT_TRUE(IFamilyDriver{}.ValueRules().empty());
    EXPECT_TRUE(FamilyDriverOf(kFamilyComponent).ValueRules().empty());
}
