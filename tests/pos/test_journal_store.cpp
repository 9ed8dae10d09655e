// The identification rules that decide which signed-journal file a payload goes to.
#include <gtest/gtest.h>

#include "pos/journal_store.h"

// The id is the third field in brackets, then the date from the stamp turned round: 15032024101500
// gives 20240315. When C and D are present they replace the date, fiscal or not. An empty id means
// the field was refused.
TEST(JournalStore, IdentificationsAndTheFilesTheyName) {
    struct Case61 { const char* field; bool fiscal; const char* id; };
    const Case61 cases61[] = {
        {"1;15032024101500;12;7", false, "(12)_20240315"},
        {"0;15032024101500;1;0", false, "(1)_20240315"},
        {"5;15032024101500;12;7;87654321;5", false, "(12)_87654321_5"},
        {"1;15032024101500;12;7;87654321;5", true, "(12)_87654321_5"},
        {"105;15032024101500;12;7;87654321;5", true, "(12)_87654321_5"},
        {"205;15032024101500;12;7;87654321;5", true, "(12)_87654321_5"},
        {"105;15032024101500;12;7", false, ""},                  // codes from 100 only when fiscal
        {"1;15032024101500;12;7", true, ""},                     // fiscal needs C and D
        {"6;15032024101500;12;7", false, ""},
        {"01;15032024101500;12;7", false, ""},                   // no leading zeros
        {" 1;15032024101500;12;7", false, ""},
        {"1;1503202410150;12;7", false, ""},                     // 13-digit stamp
        {"1;15032024101500;;7", false, ""},
        {"1;15032024101500;12;7x", false, ""},
        {"1;15032024101500;12;7;8765432;5", false, ""},          // C needs 8 digits
        {"1;15032024101500;12;7;87654321;5;9", true, ""},        // nothing after D
        {"1;15032024101500;../../x;7", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases61) EXPECT_EQ(pos::JournalIdFor61(c.field, c.fiscal), c.id) << c.field;

    // Here C and D come in a second field of their own, and spaces at the end of either field are
    // ignored. Without fiscal an empty second field falls back to the date.
    struct Case62 { const char* first; const char* second; bool fiscal; const char* id; };
    const Case62 cases62[] = {
        {"9;15032024101500;12;7", "", false, "(12)_20240315"},
        {"9;15032024101500;12;7  ", "87654321;5  ", false, "(12)_87654321_5"},
        {"209;15032024101500;12;7", "87654321;5", true, "(12)_87654321_5"},
        {"8;15032024101500;12;7", "", false, ""},                 // 8 only when fiscal
        {"9;15032024101500;12;7", "", true, ""},                  // fiscal needs the second field
        {"9;15032024101500;12;7;1", "", false, ""},
    };
    for (const auto& c : cases62)
        EXPECT_EQ(pos::JournalIdFor62(c.first, c.second, c.fiscal), c.id) << c.first << " | " << c.second;

    // Id and counter go in front of the extension, which starts at the last dot of the file name;
    // a dot in a directory, as in "/j.d/pos", does not count. The counter has at least three
    // digits and grows beyond them (12 gives 012, 1000 stays), and a "%d" in the pattern is plain
    // text.
    struct Name { const char* pattern; int counter; const char* name; };
    const Name names[] = {
        {"/j/pos.jrn", 1, "/j/pos_(12)_87654321_5_[001].jrn"},
        {"/j.d/pos", 12, "/j.d/pos_(12)_87654321_5_[012]"},
        {"C:\\Journal\\pos.jrn", 1000, "C:\\Journal\\pos_(12)_87654321_5_[1000].jrn"},
        {"/j/100%d.x.jrn", 2, "/j/100%d.x_(12)_87654321_5_[002].jrn"},
    };
    for (const auto& n : names) EXPECT_EQ(pos::JournalFileName(n.pattern, "(12)_87654321_5", n.counter), n.name);
}
