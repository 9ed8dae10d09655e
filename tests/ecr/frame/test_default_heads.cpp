/*
 * Checks the built-in column heads, kept as one ";"-separated text per table and driver family.
 * One test walks the whole catalogue and examines every list for empty, padded, unprintable or
 * repeated names. The others ask DefaultHeadList for a table id and a family's column and compare
 * the text, or the names split from it, with fixed expectations. Names and Upper are the shared
 * helpers, and Names deliberately keeps empty parts so that stray separators show up.
 */
#include "ecr/frame/default_heads.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ecr/frame/catalogue.h"
#include "ecr/serial/serial_frame_tables.h"
#include "ecr/session/session_frame_tables.h"
#include "ecr/terminal/terminal_frame_tables.h"

namespace {

using namespace ecr;

// The loop also runs when start equals the length, so a closing ";" yields a final empty name and
// an empty list yields one empty name. For "a;" the first pass takes "a" and the second an empty
// text. std::min turns the "not found" position into the end of the list.
std::vector<std::string> Names(std::string_view list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(';', start), list.size());
        names.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string Upper(std::string s) {
    // The inner cast is needed because toupper is undefined for negative values, which a plain
    // char may hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The record splits a list at ";" with rules of its own (a doubled or leading ";" keeps the
// separator in a name), so a list that relies on them would give other heads than it shows.
TEST(DefaultHeads, EveryListIsWellFormed) {
    // One counter per column, filled by position: headsFamily4 is the third column and so counts
    // in lists[2]. The totals at the end are exact, so adding or removing a list means updating
    // them.
    int lists[3] = {0, 0, 0};
    for (const auto& entry : TableCatalog().first(kCatalogEntryCount)) {
        int family = 0;
        for (const char* list : {entry.headsFamily1, entry.headsFamily2, entry.headsFamily4}) {
            ++family;
            // A table may have no list for a family; such a column is skipped and not counted.
            if (!list) continue;
            ++lists[family - 1];
            SCOPED_TRACE(std::string(entry.name) + ": " + std::string(list).substr(0, 40));
            std::vector<std::string> names = Names(list);
            // One list ends with ";", which adds no head.
            if (names.size() > 1 && names.back().empty()) names.pop_back();
            std::set<std::string> seen;
            for (const auto& name : names) {
                EXPECT_FALSE(name.empty());
                EXPECT_FALSE(std::isspace(static_cast<unsigned char>(name.front())));
                EXPECT_FALSE(std::isspace(static_cast<unsigned char>(name.back())));
                for (unsigned char c : name) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << name;
                // Names are compared in capitals, so two heads that differ only in case count as a
                // repeat.
                EXPECT_TRUE(seen.insert(Upper(name)).second) << "repeated head " << name;
            }
        }
    }
    // Lists per family 1, 2 and 4: none lost.
    EXPECT_EQ(lists[0], 36);
    EXPECT_EQ(lists[1], 53);
    EXPECT_EQ(lists[2], 36);
}

TEST(DefaultHeadList, ChoosesTheFamilysColumnOfTheTable) {
    EXPECT_STREQ(DefaultHeadList(kTableDpt, kSerialCatalogueHeads),
                 "DPT_id;Name;TAX_id;Sole;Sale;Neg;Halo;Price;DNumber;DAmount;PNumber;PAmount");
    EXPECT_STREQ(DefaultHeadList(kTableDpt, kTerminalCatalogueHeads), "DPT_id;Name;Valid;DNumber;DAmount;PNumber;PAmount");
    EXPECT_STREQ(DefaultHeadList(FindTableId("UNITS"), kSessionCatalogueHeads), "Unit_id;Name");
    EXPECT_STREQ(DefaultHeadList(kTableJournal, kSessionCatalogueHeads), "Line");
    EXPECT_STREQ(DefaultHeadList(kTablePluClr, kSerialCatalogueHeads), "Print");
    // No list in the column, or no column (a family without lists): an empty head.
    EXPECT_STREQ(DefaultHeadList(kTablePluClr, kSessionCatalogueHeads), "");
    EXPECT_STREQ(DefaultHeadList(kTableMsg, kSerialCatalogueHeads), "");
    EXPECT_STREQ(DefaultHeadList(FindTableId("FM_HEADER"), kTerminalCatalogueHeads), "");
    // Without a column the answer is an empty text and not a null pointer, which the comparison
    // would tell apart.
    EXPECT_STREQ(DefaultHeadList(kTableDpt, nullptr), "");
    // An unknown table id takes the PLU lists, as the catalogue look-up by id does.
    EXPECT_STREQ(DefaultHeadList(7, kSerialCatalogueHeads), DefaultHeadList(kTablePlu, kSerialCatalogueHeads));
    EXPECT_STREQ(DefaultHeadList(-1, kSessionCatalogueHeads), DefaultHeadList(kTablePlu, kSessionCatalogueHeads));
    // The comparison above would also pass if both sides were empty; the count of 29 names rules
    // that out.
    EXPECT_EQ(Names(DefaultHeadList(kTablePlu, kSessionCatalogueHeads)).size(), 29u);
}

// Count, first name and last name together reveal a list that was cut or lost a separator, without
// repeating the whole text. The count includes the empty name after a closing ";", so INFO's 41
// stands for 40 real heads.
TEST(DefaultHeadList, LongListsAreComplete) {
    struct Case { const char* table; HeadsColumn heads; size_t names; const char* first; const char* last; };
    const Case kCases[] = {
        {"FLAGS", kSessionCatalogueHeads, 149, "ECR_Number", "Log_StoreLog_19"},
        {"CASHIER", kSessionCatalogueHeads, 87, "Cashier_id", "Drw2_PNumber"},
        {"RECEIPT", kSessionCatalogueHeads, 63, "0_ECRType", "9_Finish"},
        {"RECEIPT", kTerminalCatalogueHeads, 43, "0_ECRType", "9_Finish"},
        {"SERVICE", kSerialCatalogueHeads, 36, "Sys11", "ECR_Date"},
        {"INFO", kTerminalCatalogueHeads, 41, "POS_VERSION", ""},  // ends with ";"
        {"KEYBOARD", kTerminalCatalogueHeads, 25, "RA", "PLU list"},
    };
    for (const auto& c : kCases) {
        const auto names = Names(DefaultHeadList(FindTableId(c.table), c.heads));
        ASSERT_EQ(names.size(), c.names) << c.table;
        EXPECT_EQ(names.front(), c.first) << c.table;
        EXPECT_EQ(names.back(), c.last) << c.table;
    }
}

// These two neighbours must stay separate entries. Losing the ";" between them would merge them
// into one name and move every later head forward by one position.
TEST(DefaultHeadList, SessionInfoListNamesCashierAndCharacterSetApart) {
    const auto names = Names(DefaultHeadList(FindTableId("INFO"), kSessionCatalogueHeads));
    // The test stops here if there are fewer than two names, since the next lines index them.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "Cashier_Name");
    EXPECT_EQ(names[1], "HW_NonFiscChar");
    EXPECT_EQ(names.size(), 70u);
    EXPECT_EQ(names.back(), "Journal_LineLength");
}

// Sharing is judged by the text, not by the pointer, so equal lists stored twice would pass as
// well.
TEST(DefaultHeadList, TablesThatShareAList) {
    EXPECT_STREQ(DefaultHeadList(kTableGrLogo, kSerialCatalogueHeads), DefaultHeadList(FindTableId("SERVICE"), kSerialCatalogueHeads));
    EXPECT_STREQ(DefaultHeadList(kTableGrLogo, kTerminalCatalogueHeads), "Name");
    EXPECT_STREQ(DefaultHeadList(kTableGrLogoD, kTerminalCatalogueHeads), "Name");
    EXPECT_STREQ(DefaultHeadList(kTableGrLogoD, kSerialCatalogueHeads), "");
    // Daily and monthly reports differ for the terminal family only.
    EXPECT_STREQ(DefaultHeadList(10, kSerialCatalogueHeads), DefaultHeadList(11, kSerialCatalogueHeads));
    EXPECT_STRNE(DefaultHeadList(10, kTerminalCatalogueHeads), DefaultHeadList(11, kTerminalCatalogueHeads));
}

}  // namespace
