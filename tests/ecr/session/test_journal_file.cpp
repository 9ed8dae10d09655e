// The journal file sink: file names from the template, ids checked before they reach a name,
// blocks appended per journal, and existing files never overwritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ecr/session/journal_file.h"
#include "support/temp_dir.h"

using namespace ecr;

namespace {

// Builds journal blocks as the sink expects them, one kind byte, a 13-character journal id and
// then the data, and checks what CJournalFile makes of them. The id is an eight-digit date and
// five further characters; it picks the file, while only the data is written to it. Names and ids
// are tested without touching the disk, the writing tests in a temporary folder.
std::vector<uint8_t> Block(const std::string& id, const std::string& text, uint8_t kind = 1) {
    std::vector<uint8_t> b{kind};
    b.insert(b.end(), id.begin(), id.end());
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

}  // namespace

// The marks d, n and e, in either case, place date, number and register number. Parts not placed
// are added before the extension, and a dot in a folder name does not count as one. Register 1 is
// written as (1), 7 as plain 7 and 0 as nothing, and the mark </e> leaves the register number out.
TEST(JournalFile, NamesComeFromTheTemplateWithTheMissingPartsAdded) {
    struct Case {
        const char* pathTemplate;
        int32_t ecrNumber;
        const char* name;
    } cases[] = {
        {"C:\\J\\journal.bin", 1, "C:\\J\\journal_2012-05-31_00123_(1).bin"},
        {"C:\\J\\<d>\\<n>.dat", 1, "C:\\J\\2012-05-31\\00123_(1).dat"},
        {"C:\\J\\j<d></e>", 1, "C:\\J\\j2012-05-31_00123"},
        {"/j/j<D>_<N>_<E>.bin", 7, "/j/j2012-05-31_00123_7.bin"},
        {"/j/journal", 4, "/j/journal_2012-05-31_00123_4"},
        {"/j.d/journal", 4, "/j.d/journal_2012-05-31_00123_4"},
        {"/j/<e>j.bin", 0, "/j/j_2012-05-31_00123.bin"},
    };
    for (const auto& c : cases) {
        CJournalFile sink(c.pathTemplate, c.ecrNumber);
        EXPECT_EQ(sink.NameFor("2012053100123"), c.name) << c.pathTemplate;
    }
}

// The id becomes part of a file name, so separators, spaces and non-ASCII letters must fail. Dates
// are checked against the calendar: 29 February passes in 2012 and fails in 2013.
TEST(JournalFile, OnlyDatesAndPlainNumbersAreJournalIds) {
    struct Case {
        const char* id;
        bool valid;
    } cases[] = {
        {"2012053100123", true}, {"2012022900AbC", true},  {"2013022900123", false}, {"2012133100123", false},
        {"2012053200123", false}, {"2012/../x0123", false}, {"20120531001/3", false}, {"201205310012", false},
        {"2012053100 23", false}, {"201205310012\xE8", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CJournalFile::IsValidId(c.id), c.valid) << c.id;
}

TEST(JournalFile, BlocksGoToTheFileOfTheirJournalAndNothingIsOverwritten) {
    testsupport::TempDir dir;
    const std::string pathTemplate = (dir / "j.bin").string();
    {
        CJournalFile sink(pathTemplate, 1);
        // The length covers the 14 bytes ahead of the data: 1 + 13 + 4 = 18. The temporary vector
        // lives until the call returns.
        EXPECT_EQ(sink.WriteBlock(Block("2012053100123", "one ").data(), 18), 0);
        // Kind 252 is accepted like kind 1, and the same id appends to the open file.
        EXPECT_EQ(sink.WriteBlock(Block("2012053100123", "two", 252).data(), 17), 0);
        // Another id moves the sink on to a new file.
        EXPECT_EQ(sink.WriteBlock(Block("2012060100124", "next").data(), 18), 0);
        EXPECT_EQ(sink.Close(), 0);
    }
    EXPECT_EQ(testsupport::ReadFile(dir / "j_2012-05-31_00123_(1).bin"), "one two");
    EXPECT_EQ(testsupport::ReadFile(dir / "j_2012-06-01_00124_(1).bin"), "next");
    for (const char* expected : {"j_2012-05-31_00123_(1)_[1].bin", "j_2012-05-31_00123_(1)_[2].bin"}) {
        // Appending holds only within one sink. A new one finds the name taken and goes to _[1],
        // the next to _[2].
        CJournalFile again(pathTemplate, 1);
        EXPECT_EQ(again.WriteBlock(Block("2012053100123", "again").data(), 19), 0);
        EXPECT_EQ(again.CurrentFile(), (dir / expected).string());
    }
    EXPECT_EQ(testsupport::ReadFile(dir / "j_2012-05-31_00123_(1).bin"), "one two");
}

TEST(JournalFile, BadBlocksAndUnusableFoldersAreRefused) {
    testsupport::TempDir dir;
    CJournalFile sink((dir / "j.bin").string(), 1);
    const auto exact = Block("2012053100123", "");
    EXPECT_EQ(sink.WriteBlock(exact.data(), exact.size()), kErrJournalData) << "14 bytes hold no data";
    const auto kind = Block("2012053100123", "x", 2);
    EXPECT_EQ(sink.WriteBlock(kind.data(), kind.size()), kErrJournalData);
    const auto id = Block("2012/../x0123", "x");
    EXPECT_EQ(sink.WriteBlock(id.data(), id.size()), kErrJournalData);
    EXPECT_EQ(sink.WriteBlock(nullptr, 20), kErrJournalData);
    // Checked before the next sink is made: a refused block must not leave even an empty file
    // behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // The folder is not created for the caller; the failure shows at the first block, not in the
    // constructor.
    CJournalFile missing((dir / "no" / "j.bin").string(), 1);
    const auto good = Block("2012053100123", "x");
    EXPECT_EQ(missing.WriteBlock(good.data(), good.size()), kErrJournalCreate);
    EXPECT_EQ(missing.CurrentFile(), "");
}
