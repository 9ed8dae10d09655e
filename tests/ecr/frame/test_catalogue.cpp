#include "ecr/frame/catalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "ecr/frame/default_heads.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/serial_frame_tables.h"
#include "ecr/session/session_frame_tables.h"
#include "ecr/terminal/terminal_frame_tables.h"

namespace {

using namespace ecr;

constexpr int kTypeCount = 35;
constexpr int32_t kOtherLanguage = 1051;
constexpr int kAllOps[] = {kOpUpdate, kOpReadAction, kOpWriteAction, kOpReceive, kOpSend,
                           kOpAnySupport};

bool Supported(int row, const char* table, int op, bool fiscal = false,
               int32_t language = kOtherLanguage, FamilyTableQuery query = nullptr) {
    return IsTableSupportedByName(language, fiscal, kTypeCount, row, table, op, query);
}

TEST(Catalogue, EntriesNamesAndMasksAreWellFormed) {
    const auto catalog = TableCatalog();
    ASSERT_EQ(catalog.size(), static_cast<size_t>(kCatalogEntryCount + 1));
    EXPECT_EQ(catalog.back().id, -1);
    std::set<std::string> names;
    int previousId = -1;
    for (const auto& entry : catalog.first(kCatalogEntryCount)) {
        ASSERT_NE(entry.name, nullptr);
        const std::string name = entry.name;
        SCOPED_TRACE(name);
        EXPECT_FALSE(name.empty());
        for (char c : name) EXPECT_TRUE(std::isupper(c) || std::isdigit(c) || c == '_');
        EXPECT_TRUE(names.insert(name).second) << "name repeats";
        EXPECT_GE(entry.id, previousId) << "catalogue order";
        previousId = entry.id;
        const bool componentOnly = entry.id >= 217 && entry.id <= 226;
        if (componentOnly) {
            EXPECT_EQ(entry.mask, nullptr);
        } else {
            ASSERT_NE(entry.mask, nullptr);
            EXPECT_EQ(std::strlen(entry.mask), 33u);
            for (const char* p = entry.mask; *p; ++p)
                EXPECT_NE(std::strchr("*xXSWwrRZzE. ", *p), nullptr) << "letter '" << *p << "'";
        }
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kCatalogEntryCount));
}

TEST(Catalogue, FindByNameAndId) {
    EXPECT_EQ(FindTableId("PLU"), 0);
    EXPECT_EQ(FindTableId("plu"), 0);
    EXPECT_EQ(FindTableId("Daily_Clr"), 21);
    EXPECT_EQ(FindTableId("FM_SRVCMSG"), 226);
    EXPECT_EQ(FindTableId("ONLINE"), 170);
    EXPECT_EQ(FindTableId("ONLINE_"), -1);
    EXPECT_EQ(FindTableId(""), -1);
    EXPECT_EQ(FindTableId("NOPE"), -1);
    // Id 213 answers to two names; by id the first entry is found.
    EXPECT_EQ(FindTableId("FISC_INFO"), 213);
    EXPECT_EQ(FindTableId("fiscal_info"), 213);
    EXPECT_STREQ(FindTableDef(213)->name, "FISC_INFO");
    EXPECT_EQ(FindTableIndex(213), FindTableIndex(212) + 1);
    // An unknown id falls back on the PLU entry unless the caller wants to know.
    EXPECT_EQ(FindTableIndex(0), 0);
    EXPECT_EQ(FindTableIndex(7), 0);
    EXPECT_EQ(FindTableIndex(7, true), -1);
    EXPECT_EQ(FindTableIndex(-1, true), -1);  // the end entry is no entry
    EXPECT_EQ(FindTableDef(7), nullptr);
    EXPECT_EQ(FindTableDefByName("nope"), nullptr);
    EXPECT_STREQ(TableCatalog()[FindTableIndex(127)].name, "MSG");
}

TEST(Catalogue, LettersAllowOperationsWithTheirCase) {
    struct Allowed { int op; const char* letters; };
    constexpr Allowed kAllowed[] = {
        {kOpUpdate, "*xXSWw"},      {kOpReadAction, "*xXrZ"}, {kOpWriteAction, "*xZz"},
        {kOpReceive, "*xXrRZWwz"}, {kOpSend, "*xXESWw"},
    };
    const std::string every = "*xXSWwrRZzE. ";
    for (const auto& a : kAllowed)
        for (char letter : every)
            EXPECT_EQ(CapabilityAllows(a.op, letter), std::strchr(a.letters, letter) != nullptr)
                << "op " << a.op << " letter '" << letter << "'";
    // The online job (and the question whether a table is served at all) takes any letter but
    // ".", a blank included.
    for (char letter : every)
        EXPECT_EQ(CapabilityAllows(kOpAnySupport, letter), letter != '.') << "'" << letter << "'";
    for (int op : {0, 2, 5, 9, -1})
        for (char letter : every) EXPECT_FALSE(CapabilityAllows(op, letter)) << op;
}

TEST(Catalogue, DptLetterDecidesPerOperation) {
    // Row 22 (session family) has "x": everything; row 0 has "X": no write action.
    for (int op : kAllOps) EXPECT_TRUE(Supported(22, "DPT", op)) << op;
    EXPECT_TRUE(Supported(0, "DPT", kOpReadAction));
    EXPECT_TRUE(Supported(0, "DPT", kOpSend));
    EXPECT_TRUE(Supported(0, "dpt", kOpReceive));
    EXPECT_FALSE(Supported(0, "DPT", kOpWriteAction));
    EXPECT_TRUE(IsTableSupported(kOtherLanguage, false, kTypeCount, 0, kTableDpt, kOpUpdate));
    EXPECT_FALSE(IsTableSupported(kOtherLanguage, false, kTypeCount, 0, kTableDpt, kOpWriteAction));
}

TEST(Catalogue, BlankLetterAllowsOnlyTheOnlineJob) {
    for (const char* table : {"OPEN_DRAWER", "FISC_INFO", "FISCAL_INFO"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(CapabilityLetter(*FindTableDefByName(table), 25), ' ');
        EXPECT_TRUE(Supported(25, table, kOpAnySupport));
        for (int op : {kOpUpdate, kOpReadAction, kOpWriteAction, kOpReceive, kOpSend})
            EXPECT_FALSE(Supported(25, table, op)) << op;
    }
    EXPECT_FALSE(Supported(0, "OPEN_DRAWER", kOpAnySupport));  // "."
    EXPECT_TRUE(Supported(1, "OPEN_DRAWER", kOpSend));         // "S"
}

TEST(Catalogue, RowsBeyondTheConsultedLettersGetNoSupport) {
    const EcrTableDef& plu = *FindTableDef(kTablePlu);
    EXPECT_EQ(CapabilityLetter(plu, 30), 'x');
    for (int row : {31, 32, 33, 34, 100, -1}) EXPECT_EQ(CapabilityLetter(plu, row), '\0') << row;
    EXPECT_EQ(CapabilityLetter(*FindTableDef(217), 0), '\0');  // no mask
    // Row 34 is a hidden row in the plain table; in the fiscal table rows 31-34 are component
    // rows, which never read the mask.
    for (int op : kAllOps) {
        EXPECT_FALSE(Supported(34, "UNITS", op)) << op;
        EXPECT_FALSE(Supported(33, "UNITS", op, true)) << op;
    }
}

TEST(Catalogue, HiddenOrMissingRowsAndUnknownTablesGetNoSupport) {
    for (int op : kAllOps) {
        SCOPED_TRACE(op);
        EXPECT_FALSE(Supported(8, "GT", op));        // placeholder row, mask says "r"
        EXPECT_FALSE(Supported(0, "DPT", op, true)); // hidden in the fiscal table
        EXPECT_FALSE(Supported(-1, "DPT", op));
        EXPECT_FALSE(Supported(35, "DPT", op));
        // Past the end of the Czech fiscal table, though TypeCount is 35.
        EXPECT_FALSE(Supported(29, "DPT", op, true, kLanguageCzech));
        EXPECT_FALSE(Supported(0, "NOPE", op));
        EXPECT_FALSE(IsTableSupported(kOtherLanguage, false, kTypeCount, 0, 7, op));
        // Component-only tables: no mask for families 1, 2 and 4.
        for (int row : {0, 22, 23}) EXPECT_FALSE(Supported(row, "FM_HEADER", op)) << row;
    }
    EXPECT_TRUE(Supported(29, "DPT", kOpSend, true, kOtherLanguage));
    // The same row index follows the table in force.
    EXPECT_TRUE(Supported(0, "DPT", kOpSend, false, kLanguageCzech));
    EXPECT_FALSE(Supported(0, "DPT", kOpSend, true, kLanguageCzech));
}

int32_t queriedTable = -2;
int32_t queriedGroup = -2;
// Queries as the registry answers them: the component family answers for its rows, every
// other family's rows read the letters.
std::optional<bool> ComServesEverything(int32_t family, int32_t tableId, int32_t modelGroup) {
    if (family != kFamilyComponent) return std::nullopt;
    queriedTable = tableId;
    queriedGroup = modelGroup;
    return true;
}
std::optional<bool> ComServesNothing(int32_t family, int32_t, int32_t) {
    if (family != kFamilyComponent) return std::nullopt;
    return false;
}

TEST(Catalogue, ComponentRowsAskTheComponentInsteadOfTheMask) {
    // Plain row 31 is a component model of group 16; its PLU letter would be "." at index 31.
    EXPECT_TRUE(Supported(31, "FM_HEADER", kOpWriteAction, false, kOtherLanguage,
                          ComServesEverything));
    EXPECT_EQ(queriedTable, 217);
    EXPECT_EQ(queriedGroup, 16);
    EXPECT_TRUE(Supported(33, "plu", kOpSend, true, kOtherLanguage, ComServesEverything));
    EXPECT_EQ(queriedTable, kTablePlu);
    EXPECT_EQ(queriedGroup, 19);
    EXPECT_FALSE(Supported(31, "PLU", kOpAnySupport, false, kOtherLanguage, ComServesNothing));
    // Rows of the other families keep the letters: row 0's "X" allows no write action.
    EXPECT_FALSE(Supported(0, "DPT", kOpWriteAction, false, kOtherLanguage, ComServesEverything));
    EXPECT_TRUE(Supported(0, "DPT", kOpUpdate, false, kOtherLanguage, ComServesNothing));
    // Without a family to ask, the row reads the letters, and no mask covers a component row.
    EXPECT_FALSE(Supported(31, "PLU", kOpAnySupport));
    // Unknown tables and hidden component rows never reach the component.
    queriedTable = -2;
    EXPECT_FALSE(Supported(31, "NOPE", kOpSend, false, kOtherLanguage, ComServesEverything));
    EXPECT_FALSE(Supported(31, "PLU", kOpSend, false, kLanguageCzech, ComServesEverything));
    EXPECT_EQ(queriedTable, -2);
}

TEST(Catalogue, SpotLettersOfTheOnlineAndJournalTables) {
    struct Case { int row; const char* table; int op; bool fiscal; bool expected; };
    constexpr Case kCases[] = {
        {0, "ONLINE", kOpSend, false, true},
        {2, "ONLINE", kOpAnySupport, false, false},
        {22, "ONLINE", kOpAnySupport, false, false},
        {1, "JOURNAL", kOpReadAction, false, true},   // "Z"
        {1, "JOURNAL", kOpWriteAction, false, true},  // "Z"
        {23, "JOURNAL", kOpReadAction, false, false}, // "z": write action and receive only
        {23, "JOURNAL", kOpWriteAction, false, true},
        {23, "JOURNAL", kOpReceive, false, true},
        {17, "HOURLY", kOpReadAction, false, true},   // "r"
        {17, "HOURLY", kOpReceive, false, true},
        {17, "HOURLY", kOpSend, false, false},
        {22, "TABLE", kOpReceive, false, true},       // "R" receives but is no read action
        {22, "TABLE", kOpReadAction, false, false},
        {22, "CLIENT", kOpWriteAction, false, true},  // "x"
        {23, "PLU_ADD", kOpUpdate, false, true},      // "S"
        {23, "PLU_ADD", kOpReceive, false, false},
        {20, "PLU_CLR", kOpSend, false, true},        // "E"
        {20, "PLU_CLR", kOpUpdate, false, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Supported(c.row, c.table, c.op, c.fiscal), c.expected)
            << "row " << c.row << " " << c.table << " op " << c.op;
}

}  // namespace

// The integrator's list of tables (docs/ecr-tables.md) names every table of the catalogue with
// its number and the default heads of each family.
TEST(Catalogue, TheGuideListsEveryTableWithItsHeads) {
    std::ifstream file(std::string(MORVANE_SOURCE_DIR) + "/docs/ecr-tables.md");
    ASSERT_TRUE(file.good());
    const std::string guide((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const EcrTableDef& table : TableCatalog()) {
        if (table.id < 0) break;
        const std::string title = "### " + std::string(table.name) + " (" + std::to_string(table.id) + ")\n";
        const size_t at = guide.find(title);
        ASSERT_NE(at, std::string::npos) << table.name;
        const std::string entry = guide.substr(at, guide.find("\n###", at + 1) - at);
        const std::pair<HeadsColumn, const char*> families[] = {
            {kSerialCatalogueHeads, "First family: "}, {kSessionCatalogueHeads, "Second family: "},
            {kTerminalCatalogueHeads, "Terminals: "}};
        for (const auto& [column, label] : families) {
            const char* heads = DefaultHeadList(table.id, column);
            if (!heads || !*heads) continue;
            std::string listed = label;
            for (const char* p = heads; *p; ++p) listed += *p == ';' ? std::string(", ") : std::string(1, *p);
            EXPECT_NE(entry.find(listed + "."), std::string::npos) << table.name << " " << label;
        }
    }
}
