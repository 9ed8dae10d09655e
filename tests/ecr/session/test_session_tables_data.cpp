// Invariants of the second family's tables kept as data: the device tables, the dispatch of
// table ids and the settings-object lists.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ecr/session/session_device_tables.h"
#include "ecr/session/session_tables_data.h"
#include "ecr/session/tlv_codec.h"
#include "ecr/frame/catalogue.h"

using namespace ecr;

TEST(SessionTablesData, DeviceTablesAreWellFormed) {
    const auto tables = session::DeviceTables();
    ASSERT_EQ(tables.size(), 20u);
    std::set<int> numbers;
    for (const auto& t : tables) {
        // The insert reports false for a number already in the set, so a table number used twice
        // fails here.
        EXPECT_TRUE(numbers.insert(t.number).second) << t.name;
        // Has to stop the test, because the key is read from fields[0] next.
        ASSERT_FALSE(t.fields.empty()) << t.name;
        // The key is a whole number of 1, 2 or 4 bytes.
        const auto key = t.fields[0];
        EXPECT_TRUE(key.type == kTlvByte || key.type == kTlvWord || key.type == kTlvLong) << t.name;
        for (const auto& f : t.fields) {
            EXPECT_LE(f.type, kTlvHighestType) << t.name << "." << f.name;
            // A fixed length of 0 stands for a type whose width may vary, so any length is
            // accepted; for the others the table must give exactly the type's width.
            const uint16_t fixed = TlvFixedLength(f.type);
            EXPECT_TRUE(fixed == 0 || fixed == f.length) << t.name << "." << f.name;
        }
        // One whole record fits a message.
        EXPECT_LE(6u + 6u + session::RecordValueBytes(t), kTlvMessageSize) << t.name;
        // Ties the device table to the catalogue: its tableId must lead to a definition with the
        // same name.
        const EcrTableDef* def = FindTableDef(t.tableId);
        ASSERT_NE(def, nullptr) << t.name;
        EXPECT_STREQ(def->name, t.name);
    }
    // Pairs of table number and field count. A number added here must exist in DeviceTables,
    // because the lookup result is used directly.
    const struct {
        int table;
        size_t fields;
    } counts[] = {{0, 31}, {1, 15}, {2, 14}, {3, 35}, {4, 81}, {6, 13}, {10, 8}, {24, 14}, {27, 6}};
    for (const auto& c : counts) EXPECT_EQ(session::FindDeviceTable(c.table)->fields.size(), c.fields) << c.table;
    // The result is the position of the field in the table, counted from 0.
    EXPECT_EQ(session::FindDeviceField(*session::FindDeviceTable(2), "TYPE_ADD_ON"), 4) << "names match without case";
    // With 105 names the last index is 104, which the check on Invalid_Rcp_Amount uses.
    EXPECT_EQ(session::ReportNames(false).size(), 105u);
    EXPECT_STREQ(session::ReportNames(true)[103], "Neg_Items_Count");
    EXPECT_STREQ(session::ReportNames(false)[104], "Invalid_Rcp_Amount");
}

TEST(SessionTablesData, EveryDispatchedTableHasWhatItsStepsNeed) {
    const auto rows = SessionDispatchTable();
    ASSERT_EQ(rows.size(), 61u);
    std::set<int32_t> ids;
    for (const auto& row : rows) {
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_NE(FindTableDef(row.id), nullptr) << row.id;
        // Receiving and sending have a step and an argument of their own, so both pairs go through
        // the same checks.
        for (auto [step, arg] : {std::pair{row.receive, row.receiveArg}, std::pair{row.send, row.sendArg}}) {
            if (step == SessionStep::DeviceTable) {
                const auto* table = session::FindDeviceTable(arg);
                ASSERT_NE(table, nullptr) << row.id;
                // The argument is a device table number, and that table must point back to the
                // row's id; otherwise a row would transfer the records of another table.
                EXPECT_EQ(table->tableId, row.id);
            }
            // Object lists are found by the row's id and not by the argument, so a new row with
            // this step also needs an entry in ObjectListOf.
            if (step == SessionStep::Objects) {
                EXPECT_FALSE(ObjectEntries(ObjectListOf(row.id)).empty()) << row.id;
            }
        }
    }
}

TEST(SessionTablesData, ObjectListsHaveTheirSizes) {
    // Pairs of table id and number of entries. An entry id of 0 is accepted just for the first
    // entry of table 3; elsewhere it fails as an unset row.
    const struct {
        int32_t table;
        size_t entries;
    } lists[] = {{6, 16},  {112, 18}, {101, 27}, {102, 5},  {110, 6},   {132, 6},  {133, 6},
                 {135, 6}, {134, 6},  {165, 6},  {164, 6},  {122, 3},   {111, 16}, {114, 6},
                 {147, 12}, {163, 197}, {126, 197}, {200, 76}, {3, 5}};
    for (const auto& l : lists) {
        const auto entries = ObjectEntries(ObjectListOf(l.table));
        EXPECT_EQ(entries.size(), l.entries) << l.table;
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_TRUE(entries[i].id != 0 || (i == 0 && l.table == 3)) << l.table << " entry " << i;
    }
    EXPECT_EQ(ObjectListOf(126), ObjectListOf(163)) << "INFO uses the FLAGS list";
    // An id without a list gives null, so callers can tell it from a list.
    EXPECT_EQ(ObjectListOf(999), nullptr);
}
