// The head and data record: what hosts and drivers see when they fill and read it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/default_heads.h"
#include "ecr/frame/family_driver.h"
#include "ecr/frame/record.h"

using namespace ecr;

namespace {

using Texts = std::vector<std::string>;

// The configuration gets the lookup of family drivers as well, since several tests set ECR_TYPE
// and depend on what that model allows. Each test starts with a new, empty record.
struct RecordFixture : ::testing::Test {
    CEcrConnection connection;
    CEcrConfig config{connection, &FamilyDriverOf};
    CEcrRecord record{config};
};

}  // namespace

using Record = RecordFixture;

TEST_F(Record, AddHeadsSplitsByItsOwnRules) {
    struct Case { const char* text; Texts heads; };
    // A separator at the end adds no empty head. Text that begins with a separator is kept whole
    // as one head: in A;;B;C the head A is split off first, and the rest, ;B;C, is not split
    // further.
    const Case cases[] = {
        {"Type;PLU_id;Price;Name", {"TYPE", "PLU_ID", "PRICE", "NAME"}},
        {"A;B;", {"A", "B"}},
        {"A;;B;C", {"A", ";B;C"}},
        {";A;B", {";A;B"}},
        {"", {}},
        {";", {";"}},
        {"\xe8\x61s", {"\xc8\x41S"}},  // accented letters are upper-cased too
    };
    for (const auto& c : cases) {
        // The record is shared by all cases and AddHeads appends, so the heads of the case before
        // must go first.
        record.RemoveAllHeads();
        record.AddHeads(c.text);
        EXPECT_EQ(record.Heads(), c.heads) << c.text;
    }
}

TEST_F(Record, HeadsByIndexAndName) {
    record.AddHeads("PLU_ID;NAME;NAME");
    EXPECT_EQ(record.GetHead(-1), "");
    EXPECT_EQ(record.GetHead(3), "");
    EXPECT_EQ(record.GetHead(1), "NAME");
    EXPECT_EQ(record.FindHead("name"), 1) << "the first equal head";
    EXPECT_EQ(record.FindHead("PRICE"), -1);
    // SetHead replaces existing heads only. Index 3 is one past the last head and does not append,
    // so the count stays at 3.
    record.SetHead(3, "X");
    record.SetHead(-1, "X");
    EXPECT_EQ(record.GetHeadCount(), 3);
    record.SetHead(2, "PRICE");
    EXPECT_EQ(record.GetHead(2), "PRICE");
}

TEST_F(Record, AddValueFillsHeadsAndCapturesTheKey) {
    // The configured index counts from 1: with 2 the key is the second value, so it is still empty
    // after 17 and becomes Rozok with the next one.
    config.SetIndex(2);
    record.AddHeads("PLU_ID;NAME");
    EXPECT_TRUE(record.AddValue("17"));
    EXPECT_EQ(record.KeyText(), "");
    EXPECT_TRUE(record.AddValue("Rozok"));
    EXPECT_EQ(record.KeyText(), "Rozok");
    EXPECT_FALSE(record.AddValue("extra")) << "no head left";
    EXPECT_EQ(record.GetValueCount(), 2);
    // The second argument lifts the limit set by the number of heads, and the value lands behind
    // the last head.
    EXPECT_TRUE(record.AddValue("extra", true));
    EXPECT_EQ(record.GetValue(2), "extra");
    EXPECT_EQ(record.GetValue(3), "");
    EXPECT_EQ(record.GetValue(-1), "");

    // The message table takes values by position whatever the heads.
    record.RemoveAllData();
    record.RemoveAllHeads();
    // Both heads and values were cleared before this, so a value accepted now has no head to
    // belong to.
    config.SetTableId(kTableMsg);
    EXPECT_TRUE(record.AddValue("line 1"));
    EXPECT_EQ(record.GetValueCount(), 1);
}

TEST_F(Record, LongNamesAreCutOnlyWhereAsked) {
    // With 25 letters the name is longer than every limit used below, so the stored length shows
    // which limit was applied.
    const std::string longName(25, 'N');
    record.AddHeads("PLU_ID;NAME");
    config.SetTableId(kTablePlu);
    ASSERT_EQ(config.Set("ECR_TYPE", "24"), kSetStored);  // a serial model with 18-character names

    EXPECT_TRUE(record.SetValue("NAME", longName)) << "no cut without AUTO_CUT_LONG_NAME";
    EXPECT_EQ(record.GetValue(1).size(), 25u);

    config.SetAutoCutLongName(true);
    // False reports that the name was cut. The value is stored all the same, in its shortened
    // form.
    EXPECT_FALSE(record.SetValue("name", longName));
    EXPECT_EQ(record.GetValue(1), std::string(18, 'N'));

    // The limit depends on the table as well as the model: the same serial model allows 18
    // characters for an article and 14 for a department.
    config.SetTableId(kTableDpt);
    EXPECT_FALSE(record.SetValue("NAME", longName));
    EXPECT_EQ(record.GetValue(1).size(), 14u) << "serial models keep department names to 14";

    ASSERT_EQ(config.Set("ECR_TYPE", "23"), kSetStored);  // a terminal with 18-character names
    // AddValue appends, so the values are cleared to make its second call land under NAME. It cuts
    // by the same rule as SetValue, and here the department table takes the terminal's 18
    // characters.
    record.RemoveAllData();
    record.AddValue("1");
    EXPECT_FALSE(record.AddValue(longName));
    EXPECT_EQ(record.GetValue(1).size(), 18u);

    // Cutting is still switched on here, so the full 25 characters come from the choice of table
    // alone.
    config.SetTableId(3);
    EXPECT_TRUE(record.SetValue("NAME", longName)) << "other tables keep long names";
    EXPECT_EQ(record.GetValue(1).size(), 25u);
}

TEST_F(Record, SetValueUnderUnknownHeadNeedsAutoAdd) {
    record.AddHeads("PLU_ID;NAME");
    // True does not mean stored: without automatic adding an unknown head is passed over, and
    // neither heads nor values change.
    EXPECT_TRUE(record.SetValue("PRICE", "1.00"));
    EXPECT_EQ(record.GetHeadCount(), 2);
    EXPECT_EQ(record.GetValueCount(), 0);

    record.SetAutoAdd(true);
    // PRICE will be the third head, so its value also becomes the key. The two places before it
    // are filled with empty values.
    config.SetIndex(3);
    record.SetValue("price", "1.00");
    EXPECT_EQ(record.Heads(), (Texts{"PLU_ID", "NAME", "PRICE"}));
    EXPECT_EQ(record.Values(), (Texts{"", "", "1.00"}));
    EXPECT_EQ(record.KeyText(), "1.00");

    // More values than heads: empty heads are added before the new one.
    record.AddValue("a", true);
    record.AddValue("b", true);
    // There are five values by now and three heads. Two empty heads bring the lists level, so that
    // TAX_ID and its value both land at position 5 and no existing value slips under the new head.
    record.SetValue("TAX_ID", "2");
    EXPECT_EQ(record.Heads(), (Texts{"PLU_ID", "NAME", "PRICE", "", "", "TAX_ID"}));
    EXPECT_EQ(record.GetValueByName("TAX_ID", false), "2");
}

TEST_F(Record, SetValuePadsToTheHeadsPosition) {
    record.AddHeads("A;B;C");
    // Values are matched to heads by position alone, so setting the third one first needs two
    // empty values before it. Setting A later replaces its empty value and inserts nothing.
    record.SetValue("C", "3");
    EXPECT_EQ(record.Values(), (Texts{"", "", "3"}));
    record.SetValue("A", "1");
    EXPECT_EQ(record.Values(), (Texts{"1", "", "3"}));
}

TEST_F(Record, RemovingValuesAndFields) {
    record.AddHeads("A;B;C;D");
    for (const char* v : {"1", "2", "3", "4"}) record.AddValue(v);
    // The count may run past the end: from position 2 just the two remaining values go.
    record.RemoveValues(2, 10);
    EXPECT_EQ(record.Values(), (Texts{"1", "2"}));
    // A start behind the values, a negative start and a negative count each leave the values
    // untouched.
    record.RemoveValues(5, 1);
    record.RemoveValues(-1, 1);
    record.RemoveValues(0, -3);
    EXPECT_EQ(record.Values(), (Texts{"1", "2"}));
    // The head and the value at its position go together, so the values that follow stay under
    // their own heads. Here 2 goes with B.
    EXPECT_TRUE(record.RemoveField("b"));
    EXPECT_EQ(record.Heads(), (Texts{"A", "C", "D"}));
    EXPECT_EQ(record.Values(), (Texts{"1"}));
    EXPECT_TRUE(record.RemoveField("D")) << "a head without a value goes too";
    EXPECT_FALSE(record.RemoveField("X"));
}

TEST_F(Record, ValuesByNameWithDefaults) {
    config.SetTableId(kTablePlu);
    record.AddHeads("PLU_ID;SALE");
    record.AddValue("5");
    EXPECT_EQ(record.GetValueByName("plu_id", true), "5");
    // The second argument asks for the table's default when there is no value. The default does
    // not need the head to be present, as HALO shows.
    EXPECT_EQ(record.GetValueByName("SALE", true), "3") << "head without a value";
    EXPECT_EQ(record.GetValueByName("SALE", false), "");
    EXPECT_EQ(record.GetValueByName("HALO", true), "8") << "no such head";

    // Defaults belong to a table and a field together: SALE gives 3 in the article table but
    // nothing in table 50. A field without a default gives an empty text.
    struct Case { int table; const char* field; const char* value; };
    const Case defaults[] = {
        {0, "DISCOUNT", "1"}, {0, "PLU_ID", ""}, {1, "JOIN_DPT_ID", "1"}, {2, "MAXDISC", "10000"},
        {3, "VALUE", "1"}, {4, "RIGHTS_Z", "1"}, {4, "RightsB_Open", "1"}, {4, "DRAWER", "1"},
        {4, "LOGIN", ""}, {6, "UP5", "Dakujeme"}, {6, "DOWN3", "za navstevu"}, {100, "NEG", "1"},
        {101, "INTERRUPT_REPORT", "Interrupt Report"}, {102, "ECR_NAME", "ECR0"},
        {102, "NAME_CURR", "$"}, {105, "PRINT_ROUND", "1"}, {106, "ANYTHING", ""},
        {107, "CREDIT_LIMIT", "1000"}, {111, "BILL_HAND_IN", "Bill_Hand_in"}, {119, "RECOUNT", "0"},
        {132, "PORT", "COM1"}, {165, "BAUD", "38400"}, {147, "TIMEIN", "1000"}, {170, "NUMBER", "1"},
        {170, "DPT_ID", "1"}, {50, "SALE", ""},
    };
    for (const auto& d : defaults) {
        config.SetTableId(d.table);
        EXPECT_EQ(record.GetDefaultValue(d.field), d.value) << d.table << " " << d.field;
    }
    config.SetTableId(6);
    EXPECT_FALSE(record.GetDefaultValue("UP1").empty());
}

TEST_F(Record, InvertFlag) {
    record.AddHeads("A;B;C;D");
    // The fourth head is left without a value on purpose, to cover InvertFlag on a missing value.
    for (const char* v : {"1", "0", "2"}) record.AddValue(v);
    EXPECT_TRUE(record.InvertFlag("a"));
    EXPECT_TRUE(record.InvertFlag("B"));
    // Only 0 and 1 can be turned over. Another value, a head without a value and an unknown head
    // answer false and change nothing.
    EXPECT_FALSE(record.InvertFlag("C"));
    EXPECT_FALSE(record.InvertFlag("D"));
    EXPECT_FALSE(record.InvertFlag("X"));
    EXPECT_EQ(record.Values(), (Texts{"0", "1", "2"}));
}

TEST_F(Record, SavedCopies) {
    record.AddHeads("A;B;C");
    record.AddValue("1");
    record.AddValue("2");

    // Moving empties the record, while the copy keeps three heads and only two values.
    record.MoveToSaved();
    EXPECT_EQ(record.GetHeadCount(), 0);
    EXPECT_EQ(record.SavedHeads(), (Texts{"A", "B", "C"}));

    record.AddHeads("C;B");
    // Saved values are matched by name and not by position: B gets its 2 at the new place, and C
    // stays empty because it had no value when saved.
    record.ApplySaved();
    EXPECT_EQ(record.Values(), (Texts{"", "2"})) << "only heads present take saved values";
    EXPECT_EQ(record.SavedValues().size(), 2u) << "ApplySaved keeps the copy";

    // With false the copy is thrown away and the current record stays. With true, further down,
    // the copy replaces the record, including the head X added in between.
    record.RestoreSaved(false);
    EXPECT_EQ(record.Heads(), (Texts{"C", "B"}));
    EXPECT_TRUE(record.SavedHeads().empty());

    record.RemoveAllHeads();
    record.RemoveAllData();
    record.AddHeads("A;B;C");
    record.AddValue("1");
    record.AddValue("2");
    record.MoveToSaved();
    record.AddHeads("X");
    record.RestoreSaved(true);
    EXPECT_EQ(record.Heads(), (Texts{"A", "B", "C"}));
    EXPECT_EQ(record.Values(), (Texts{"1", "2"}));

    // This call copies where MoveToSaved moves, so the record can still be used afterwards. The
    // later call with true brings the copy back and then empties it.
    EXPECT_TRUE(record.SaveRestore(false));
    EXPECT_EQ(record.SavedHeads(), (Texts{"A", "B", "C"}));
    EXPECT_EQ(record.Heads(), (Texts{"A", "B", "C"})) << "SaveRestore(false) keeps the record";
    record.RemoveAllHeads();
    record.RemoveAllData();
    EXPECT_TRUE(record.SaveRestore(true));
    EXPECT_EQ(record.Heads(), (Texts{"A", "B", "C"}));
    EXPECT_EQ(record.Values(), (Texts{"1", "2"}));
    EXPECT_TRUE(record.SavedHeads().empty());
}

// A step that reads into the record (an update's read of the keyed record) gives the host its
// heads and values back however it ends: returning early, finishing, or thrown out of.
TEST_F(Record, SavedRecordComesBackOnEveryWayOut) {
    enum class Exit { Early, Restored, Thrown };
    // The same record goes through all three ways out, so heads and values are set up again each
    // time. The automatic adding that each step switches on has to be off again before the next
    // round.
    for (const Exit exit : {Exit::Early, Exit::Restored, Exit::Thrown}) {
        record.RemoveAllHeads();
        record.RemoveAllData();
        record.AddHeads("PLU_ID;NAME");
        record.AddValue("12");
        record.AddValue("Rozok");
        try {
            // The guard lives inside the try block, so it is destroyed before the checks below on
            // every way out, the thrown one included.
            CSavedRecord saved(record);
            EXPECT_EQ(record.GetHeadCount(), 0) << "set aside while the step runs";
            // The heads have been set aside, so STOCK is unknown to the record and would not be
            // stored without automatic adding.
            record.SetAutoAdd(true);
            record.SetValue("STOCK", "5");  // what the device's record brought
            if (exit == Exit::Restored) {
                saved.Restore();
                EXPECT_EQ(record.Heads(), (Texts{"PLU_ID", "NAME"}));
                // Clearing after Restore makes a second restore visible: if the guard acted again
                // at its end, 12 and Rozok would be back.
                record.RemoveAllData();  // a finished update clears the values afterwards
            }
            if (exit == Exit::Thrown) throw std::runtime_error("the step failed");
        } catch (const std::runtime_error&) {
        }
        const int way = static_cast<int>(exit);
        EXPECT_EQ(record.Heads(), (Texts{"PLU_ID", "NAME"})) << way;
        if (exit != Exit::Restored) EXPECT_EQ(record.Values(), (Texts{"12", "Rozok"})) << way;
        else EXPECT_TRUE(record.Values().empty()) << "restored once, not again at the end";
        EXPECT_FALSE(record.AutoAdd()) << way;
        EXPECT_TRUE(record.SavedHeads().empty()) << way;
    }
}

namespace {
// A family whose PLU table of model group 4 starts with two heads of its own.
class ModelListFamily : public IFamilyDriver {
public:
    // A null pointer means that the family has no list for this table and group, and the reset
    // then leaves the record without heads.
    const char* DefaultHeads(int32_t tableId, int32_t group) const override {
        return tableId == kTablePlu && group == 4 ? "Model_A;Model_B" : nullptr;
    }
};
}  // namespace

TEST_F(Record, HeadResetTakesTheListOfTheFamily) {
    const ModelListFamily family;
    ASSERT_EQ(config.Set("ECR_TYPE", "0"), kSetStored);  // model group 4
    config.SetTableId(kTablePlu);
    record.AddHeads("OLD");
    // The old heads are replaced, not added to, and the family's names are upper-cased like those
    // given to AddHeads.
    record.ResetHeadsForTable(family);
    EXPECT_EQ(record.Heads(), (Texts{"MODEL_A", "MODEL_B"}));
    config.SetTableId(kTableDpt);  // the family has no list: no heads
    record.ResetHeadsForTable(family);
    EXPECT_EQ(record.GetHeadCount(), 0);
    record.AddHeads("OLD");
    config.SetTableId(kTablePlu);
    // The base class can be used as it is and offers no list, so the heads are cleared even for
    // the article table.
    record.ResetHeadsForTable(IFamilyDriver{});  // a row without a driver of its own
    EXPECT_EQ(record.GetHeadCount(), 0);
}

TEST_F(Record, DeviceTextsPassThroughTheRegistersCharacterTable) {
    ASSERT_EQ(config.Set("ECR_TYPE", "22"), kSetStored);  // session family
    record.AddHeads("NAME");
    // The record keeps the PC code: 0x7F from the register is stored as 0xE8. The plain getter
    // returns that, and the getters for the device turn it back into 0x7F.
    record.SetValueFromDevice("NAME", "\x7F");
    EXPECT_EQ(record.GetValue(0), "\xE8");
    EXPECT_EQ(record.GetValueForDevice(0), "\x7F");
    EXPECT_EQ(record.GetValueByNameForDevice("NAME", false), "\x7F");
}
