// The terminal family's constant tables against the catalogue they serve.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ecr/terminal/terminal_tables.h"
#include "ecr/terminal/terminal_frame_tables.h"
#include "ecr/frame/catalogue.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/default_heads.h"
#include "ecr/frame/type_tables.h"

using namespace ecr;

TEST(TerminalTables, EveryJobServesACatalogueTableOnce) {
    std::set<int32_t> ids;
    for (const auto& row : TerminalJobTable()) {
        EXPECT_NE(FindTableDef(row.tableId), nullptr) << row.tableId;
        EXPECT_TRUE(ids.insert(row.tableId).second) << "table " << row.tableId << " twice";
        EXPECT_GE(row.job, 20) << row.tableId;
        EXPECT_LE(row.job, 68) << row.tableId;
    }
    EXPECT_EQ(ids.size(), 41u);
    // Tables that share a job: a clearing goes where its table goes, journals and receipts cross.
    struct Case { int32_t table; int32_t job; };
    const Case cases[] = {{0, 20}, {20, 20}, {10, 31}, {12, 31}, {21, 31}, {22, 32}, {100, 26},
                          {119, 68}, {202, 62}, {205, 62}, {203, 61}, {204, 61}, {138, 67}};
    for (const auto& c : cases) EXPECT_EQ(TerminalJobFor(c.table), c.job) << c.table;
    EXPECT_FALSE(TerminalJobFor(106).has_value());
    EXPECT_FALSE(TerminalJobFor(170).has_value()) << "the terminal has no online receipt table";
}

TEST(TerminalTables, KeysTheTerminalLinkNamesOtherwiseOrNeverGets) {
    EXPECT_EQ(TerminalKeyFor("SELL_REPORT"), "REPORT_TYPE");
    EXPECT_EQ(TerminalKeyFor("CLEAR_BEFORE"), "POS_CLEAR_BEFORE");
    EXPECT_EQ(TerminalKeyFor("TIMEOUT"), "TIMEOUT");
    // The PC-side modem's switches and timings stay here; the dial number must reach the
    // terminal link, whose own dial step uses it.
    for (const char* key : {"MODEM_YN", "MODEM_ECR_YN", "MODEM_INIT", "MODEM_TIMEOUT", "MODEM_WAIT"})
        EXPECT_TRUE(IsKeptBackKey(key)) << key;
    EXPECT_EQ(KeptBackKeys().size(), 5u);
    EXPECT_FALSE(IsKeptBackKey("PHONE_NUMBER"));
}

TEST(TerminalTables, ReportRenamesArePairsOfDistinctNames) {
    EXPECT_EQ(ReportFieldRenames(10).size(), 34u);
    EXPECT_EQ(ReportFieldRenames(11).size(), 26u);
    EXPECT_TRUE(ReportFieldRenames(0).empty());
    for (int32_t table : {10, 11}) {
        std::set<std::string> hosts, terminals;
        for (const auto& pair : ReportFieldRenames(table)) {
            EXPECT_TRUE(hosts.insert(pair.hostName).second) << pair.hostName;
            EXPECT_TRUE(terminals.insert(pair.terminalName).second) << pair.terminalName;
            EXPECT_EQ(UpperCp1250(pair.hostName), pair.hostName);
            EXPECT_EQ(UpperCp1250(pair.terminalName), pair.terminalName);
        }
        // A name is never both: renaming there and back restores every head.
        for (const auto& name : hosts) EXPECT_EQ(terminals.count(name), 0u) << name;
    }
    // The daily counters the terminal family's default heads name are renamed.
    EXPECT_NE(std::string(DefaultHeadList(10, kTerminalCatalogueHeads)).find("Cash_Drawer"), std::string::npos);
}
