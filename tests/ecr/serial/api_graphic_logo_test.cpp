// Graphic logos through the exports against the emulated register: a one-bit bitmap file of the
// host goes to the register as the model's logo and comes back into another file with the same
// rows; the default file names; a file that cannot be opened (error 31, nothing sent); models
// without the logo.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "table_fixture.h"

namespace {

using namespace serialtest;

// The register's job codes for the two logos. A write uses the code itself and a read uses the
// code plus 128, so the first logo is written with 15 and read with 143.
constexpr uint8_t kGraphicLogo = 15, kSecondLogo = 50;

// A picture as rows of width / 8 bytes, top row first, a 1 bit black.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rows;
};

// The width must be a multiple of 8, since width / 8 drops a remainder: 168 by 180 gives 21 * 180
// = 3780 bytes. The i / 7 term keeps the bytes from repeating every 256, so a shifted or swapped
// row shows up in a comparison, and the seed makes pictures of one size differ.
Picture Pattern(int width, int height, int seed) {
    Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width / 8 * height))};
    for (size_t i = 0; i < p.rows.size(); ++i) p.rows[i] = static_cast<uint8_t>((i * 37 + i / 7 + seed) & 0xFF);
    return p;
}

// Low byte first, as the bitmap format wants: 0x1234 is written as 34 12. Put32 builds on this by
// writing its low half first.
void Put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Goes from the highest byte down. The cast to uint8_t matters where char is signed, as a byte
// such as 0xB4 would otherwise be added as a negative number. The caller must make sure that four
// bytes exist at the offset.
uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v * 256 + static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

// A one-bit .bmp file written here, independently of the library: black as the first or the
// second colour, rows stored bottom-up (the usual) or top-down (negative height).
std::string BmpFile(const Picture& p, bool blackFirst, bool topDown) {
    // Rows in the file are padded to a multiple of four bytes: a width of 168 has 21 bytes of dots
    // but a stride of (168 + 31) / 32 * 4 = 24.
    const uint32_t stride = static_cast<uint32_t>((p.width + 31) / 32 * 4);
    const uint32_t image = stride * static_cast<uint32_t>(p.height);
    std::string out = "BM";
    // File header, info header and two colour entries make 62 bytes before the dots. For 168 by
    // 180 the total is 62 + 24 * 180 = 4382.
    Put32(out, 14 + 40 + 8 + image);
    Put32(out, 0);
    Put32(out, 14 + 40 + 8);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(p.width));
    // A negative height marks rows stored top-down; the cast keeps its two's complement bits,
    // which ReadBmp turns back into a signed number.
    Put32(out, static_cast<uint32_t>(topDown ? -p.height : p.height));
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, 0);
    Put32(out, image);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 2);
    Put32(out, 2);
    // The lengths are given because the literals contain zero bytes; without them the strings
    // would end at the first zero and black would be empty.
    const std::string white("\xFF\xFF\xFF\0", 4), black("\0\0\0\0", 4);
    out += blackFirst ? black + white : white + black;
    const size_t rowBytes = static_cast<size_t>(p.width / 8);
    for (int r = 0; r < p.height; ++r) {
        // Bottom-up files start with the last row of the picture: for a height of 180, r = 0 takes
        // row 179.
        const int source = topDown ? r : p.height - 1 - r;
        std::string row(stride, '\0');
        for (size_t i = 0; i < rowBytes; ++i) {
            const uint8_t b = p.rows[static_cast<size_t>(source) * rowBytes + i];
            // When black is colour 0, a black dot is stored as a 0 bit, so the bits are inverted
            // together with the palette order. The padding bytes stay zero in both forms.
            row[i] = static_cast<char>(blackFirst ? static_cast<uint8_t>(~b) : b);
        }
        out += row;
    }
    return out;
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before the library opens it.
void WriteBmp(const std::string& name, const Picture& p, bool blackFirst = false, bool topDown = false) {
    std::ofstream(name, std::ios::binary) << BmpFile(p, blackFirst, topDown);
}

// The rows of a one-bit .bmp file as the user sees them (top row first, 1 = black); a picture
// of width 0 when the file is no such bitmap.
Picture ReadBmp(const std::string& name) {
    const std::string s = testsupport::ReadFile(name);
    Picture p;
    // The size is tested first, because the fixed offsets read here and below all lie within the
    // first 62 bytes. The field at 28 is 16 bits wide, hence the mask.
    if (s.size() < 62 || s.substr(0, 2) != "BM" || Get32(s, 14) != 40 || (Get32(s, 28) & 0xFFFF) != 1) return p;
    const int32_t rawHeight = static_cast<int32_t>(Get32(s, 22));
    p.width = static_cast<int>(Get32(s, 18));
    p.height = rawHeight < 0 ? -rawHeight : rawHeight;
    const size_t bits = Get32(s, 10);
    const size_t stride = static_cast<size_t>((p.width + 31) / 32 * 4), rowBytes = static_cast<size_t>(p.width / 8);
    // Rows that would run past the end of the file make it no bitmap. A fresh Picture is returned
    // because p already has its width and height set.
    if (bits + stride * static_cast<size_t>(p.height) > s.size()) return Picture{};
    // The palette starts at offset 54 with four bytes for each colour; a zero in the third byte of
    // the first entry is taken as black first, and the dots are then inverted.
    const bool blackFirst = static_cast<uint8_t>(s[54 + 2]) == 0;
    for (int r = 0; r < p.height; ++r) {
        const size_t stored = static_cast<size_t>(rawHeight < 0 ? r : p.height - 1 - r);
        for (size_t i = 0; i < rowBytes; ++i) {
            const uint8_t b = static_cast<uint8_t>(s[bits + stored * stride + i]);
            p.rows.push_back(blackFirst ? static_cast<uint8_t>(~b) : b);
        }
    }
    return p;
}

// The size is that of the model's whole logo, so the height is also the number of records expected
// in the write job and width / 8 the length of each.
struct LogoCase {
    ModelRow model;
    const char* table;
    uint8_t code;
    int width, height;
};

// The widths cover rows with and without padding in the file: 360 has 45 bytes in a stride of 48,
// while 160 fills its 20 bytes exactly.
const LogoCase kCases[] = {
    {{"logo group 4", "1051", "0", "1", 1}, "GRLOGO", kGraphicLogo, 168, 180},
    // 10800 bytes: more than one record of the link carries.
    {{"logo group 5", "1051", "0", "6", 6}, "GRLOGO", kGraphicLogo, 360, 240},
    {{"logo group 4 fiscal", "1051", "1", "1", 75}, "GRLOGO", kGraphicLogo, 168, 180},
    {{"logo group 10 Czech", "1029", "0", "17", 29}, "GRLOGO", kGraphicLogo, 240, 160},
    {{"second logo group 12 fiscal", "1051", "1", "29", 72}, "GRLOGOD", kSecondLogo, 360, 120},
    {{"second logo group 13 fiscal", "1051", "1", "24", 67}, "GRLOGOD", kSecondLogo, 160, 120},
};

// GoogleTest finds this by the argument's type and prints the model's name for a case instead of
// its raw bytes.
void PrintTo(const LogoCase& c, std::ostream* out) { *out << c.model.what; }

class GraphicLogo : public TableTest, public ::testing::WithParamInterface<LogoCase> {
protected:
    // Takes the image from the emulated store and not through an export, so a write is checked
    // without relying on the library's own read.
    std::vector<uint8_t> Stored(uint8_t code) {
        return OnRegister([code](emu::TableStore& t) { return t.Image(code); });
    }
};

TEST_P(GraphicLogo, WrittenFromABitmapAndReadBackIntoAnotherWithTheSameRows) {
    const LogoCase& c = GetParam();
    Open(c.model);
    const Picture logo = Pattern(c.width, c.height, c.code);
    WriteBmp("in.bmp", logo);
    ASSERT_ECR_OK(ECR_Action(c.table, 2));
    Record("Name", {"in.bmp"});
    ASSERT_ECR_OK(ECR_Send());
    ASSERT_ECR_OK(ECR_Close());
    const auto writes = JobsWithCode(c.code);
    ASSERT_EQ(writes.size(), 1u) << "one job";
    EXPECT_EQ(writes[0].count, static_cast<uint32_t>(c.height)) << "its records are the dot rows";
    EXPECT_EQ(writes[0].bytes, logo.rows.size());
    EXPECT_EQ(Stored(c.code), logo.rows) << "the register keeps the rows, a 1 bit black";

    // The write session was closed above, so the read starts from a new action and takes its own
    // file name.
    ASSERT_ECR_OK(ECR_Action(c.table, 2));
    Record("Name", {"out.bmp"});
    ASSERT_ECR_OK(ECR_Receive());
    // A result of 0 with error code 0 means the end of the data; the error code is what tells it
    // from a failure.
    EXPECT_EQ(ECR_Receive(), 0) << "the logo is the whole answer";
    EXPECT_EQ(ECR_ErrorCode(), 0) << ErrorText();
    ASSERT_EQ(JobsWithCode(c.code + 128).size(), 1u);
    const Picture back = ReadBmp("out.bmp");
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_TRUE(back.rows == logo.rows) << "rows differ";
    // What the library writes is the bitmap the host gave, byte for byte, when that one was an
    // ordinary one-bit file of the logo's size.
    EXPECT_EQ(testsupport::ReadFile("out.bmp"), testsupport::ReadFile("in.bmp"));
}

INSTANTIATE_TEST_SUITE_P(Models, GraphicLogo, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LogoCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "logo group 4" becomes "logogroup4". Two cases whose
                             // names differ only in blanks or punctuation would collide.
                             std::string name;
                             for (const char* p = info.param.model.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name.push_back(*p);
                             return name;
                         });

// The first logo of this model is 168 by 180, so the tests below that use it count in rows of 21
// bytes.
const ModelRow kGroup4 = {"group 4", "1051", "0", "1", 1};

class GraphicLogoFiles : public TableTest {
protected:
    std::vector<uint8_t> Stored(uint8_t code) {
        return OnRegister([code](emu::TableStore& t) { return t.Image(code); });
    }
};

TEST_F(GraphicLogoFiles, BlackFirstAndTopDownFilesGiveTheSameLogo) {
    Open(kGroup4);
    const Picture logo = Pattern(168, 180, 3);
    struct Form {
        const char* file;
        bool blackFirst, topDown;
    };
    for (const Form& f : {Form{"black-first.bmp", true, false}, Form{"top-down.bmp", false, true},
                          Form{"both.bmp", true, true}}) {
        WriteBmp(f.file, logo, f.blackFirst, f.topDown);
        // The image is emptied before each form; otherwise the rows left by the previous send
        // would let a send that stored nothing pass.
        OnRegister([](emu::TableStore& t) {
            t.SetImage(kGraphicLogo, {});
            return 0;
        });
        ASSERT_ECR_OK(ECR_Action("GRLOGO", 2));
        Record("Name", {f.file});
        ASSERT_ECR_OK(ECR_Send());
        EXPECT_EQ(Stored(kGraphicLogo), logo.rows) << f.file;
    }
}

TEST_F(GraphicLogoFiles, ASmallerBitmapFillsTheBottomLeftCorner) {
    Open(kGroup4);
    const Picture small = Pattern(16, 4, 9);
    WriteBmp("small.bmp", small);
    ASSERT_ECR_OK(ECR_Action("GRLOGO", 2));
    Record("Name", {"small.bmp"});
    ASSERT_ECR_OK(ECR_Send());
    std::vector<uint8_t> expected(21 * 180, 0);
    // The four small rows land in rows 176 to 179, two bytes at the left of each, and the rest
    // stays white. The first byte goes to 176 * 21 = 3696 and the last to 179 * 21 + 1 = 3760.
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 2; ++i) expected[static_cast<size_t>((176 + r) * 21 + i)] = small.rows[static_cast<size_t>(r * 2 + i)];
    EXPECT_EQ(Stored(kGraphicLogo), expected);
}

TEST_F(GraphicLogoFiles, WithoutANameTheTablesOwnFileIsUsed) {
    // This model has both logos, so the default names of both tables are tried in one session. The
    // pictures differ in size and seed, which would expose a mix-up of the two.
    Open({"second logo group 12 fiscal", "1051", "1", "29", 72});
    const Picture first = Pattern(360, 240, 1), second = Pattern(360, 120, 2);
    WriteBmp("GrLogo.bmp", first);
    WriteBmp("GrLogoD.bmp", second);
    // No Name head at all, and an empty Name.
    ASSERT_ECR_OK(ECR_Action("GRLOGO", 2));
    ECR_HeadRemoveAll();
    ASSERT_ECR_OK(ECR_Send());
    ASSERT_ECR_OK(ECR_Action("GRLOGOD", 2));
    Record("Name", {""});
    ASSERT_ECR_OK(ECR_Send());
    ASSERT_ECR_OK(ECR_Close());
    EXPECT_EQ(Stored(kGraphicLogo), first.rows);
    EXPECT_EQ(Stored(kSecondLogo), second.rows);

    ::unlink("GrLogo.bmp");
    ::unlink("GrLogoD.bmp");
    // The source files were removed just before, so the bitmaps compared at the end come from
    // these two reads. The names' upper and lower case matters on a case-sensitive file system.
    ASSERT_ECR_OK(ECR_Action("GRLOGO", 2));
    ECR_HeadRemoveAll();
    ASSERT_ECR_OK(ECR_Receive());
    ASSERT_ECR_OK(ECR_Action("GRLOGOD", 2));
    Record("Name", {""});
    ASSERT_ECR_OK(ECR_Receive());
    EXPECT_TRUE(ReadBmp("GrLogo.bmp").rows == first.rows);
    EXPECT_TRUE(ReadBmp("GrLogoD.bmp").rows == second.rows);
}

TEST_F(GraphicLogoFiles, AFileThatCannotBeOpenedIsErrorThirtyOneAndNothingIsSent) {
    Open(kGroup4);
    const Picture logo = Pattern(168, 180, 5);
    // The links below lead to good bitmaps, so when they are refused it is because of the link
    // itself, whether it is the last part of the path or a folder on the way.
    WriteBmp("real.bmp", logo);
    std::ofstream("text.bmp") << "not a bitmap at all";
    ASSERT_EQ(::symlink("real.bmp", "link.bmp"), 0);
    ASSERT_EQ(::mkdir("folder.bmp", 0755), 0);
    ASSERT_EQ(::mkdir("linked", 0755), 0);
    WriteBmp("linked/real.bmp", logo);
    ASSERT_EQ(::symlink("linked", "via"), 0);
    for (const char* name : {"missing.bmp", "text.bmp", "link.bmp", "folder.bmp", "via/real.bmp"}) {
        ASSERT_ECR_OK(ECR_Action("GRLOGO", 2));
        Record("Name", {name});
        EXPECT_EQ(ECR_Send(), 0) << name;
        EXPECT_EQ(ECR_ErrorCode(), 31) << name;
        EXPECT_EQ(ErrorUtf8(), std::string("31: Nemôžem otvoriť súbor s grafickým logom ( ") + name + " )");
        ECR_Close();
        // The job list is not cleared between the names, so this covers each attempt made so far.
        EXPECT_TRUE(Jobs().empty()) << name << ": nothing sent, not even at the close";
    }
    ASSERT_EQ(ECR_ConfigSet("LANGUAGE", "1033"), 1);
    ASSERT_ECR_OK(ECR_Action("GRLOGO", 2));
    Record("Name", {"missing.bmp"});
    EXPECT_EQ(ECR_Send(), 0);
    EXPECT_EQ(ErrorText(), "31: Can't open bmp file with graphic logo ( missing.bmp )");
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(GraphicLogoFiles, ALogoIsNeverSavedThroughALinkOrIntoAMissingFolder) {
    Open(kGroup4);
    std::ofstream("target.txt") << "keep me";
    ASSERT_EQ(::symlink("target.txt", "link.bmp"), 0);
    // The two names fail for different reasons but give the same error as a file that cannot be
    // read; the link's target must keep its text.
    for (const char* name : {"link.bmp", "no-such-folder/out.bmp"}) {
        ASSERT_ECR_OK(ECR_Action("GRLOGO", 2));
        Record("Name", {name});
        EXPECT_EQ(ECR_Receive(), 0) << name;
        EXPECT_EQ(ECR_ErrorCode(), 31) << name;
    }
    EXPECT_EQ(testsupport::ReadFile("target.txt"), "keep me");
}

TEST_F(GraphicLogoFiles, AShortAnswerMakesNoFile) {
    Open(kGroup4);
    OnRegister([](emu::TableStore& t) {
        // One row short of the full logo: 3759 bytes instead of 3780.
        t.AnswerWithSize(kGraphicLogo, 21 * 179);
        return 0;
    });
    ASSERT_ECR_OK(ECR_Action("GRLOGO", 2));
    Record("Name", {"out.bmp"});
    EXPECT_EQ(ECR_Receive(), 0);
    EXPECT_EQ(ECR_ErrorCode(), 240) << ErrorText();
    EXPECT_TRUE(testsupport::ReadFile("out.bmp").empty());
    // Empty content alone would also fit a file that was created and left empty; this shows that
    // none exists.
    EXPECT_NE(::access("out.bmp", F_OK), 0);
}

TEST_F(GraphicLogoFiles, ModelsWithoutTheLogoAreRefusedBeforeAnythingIsRead) {
    struct Refusal {
        ModelRow model;
        const char* table;
        bool byAction;   // the table is not offered for the model at all
    };
    // The first model has no graphic logo at all; the others have no second logo: it exists
    // only on model groups 11 to 15 in fiscal mode outside Czech.
    const Refusal kRefusals[] = {
        {{"group 4 row 0", "1051", "0", "0", 0}, "GRLOGO", true},
        {{"group 13 plain", "1051", "0", "24", 26}, "GRLOGOD", false},
        {{"group 8 fiscal", "1051", "1", "28", 80}, "GRLOGOD", false},
        {{"group 11 Czech", "1029", "0", "30", 65}, "GRLOGOD", false},
    };
    // The register is opened once, for the first model; the later ones only change the settings.
    // The check for no jobs at the end therefore covers all the models.
    bool started = false;
    for (const Refusal& r : kRefusals) {
        if (!started) Open(r.model);
        started = true;
        Configure({{"LANGUAGE", r.model.language}, {"FISCAL", r.model.fiscal}, {"ECR_TYPE", r.model.row}});
        // A bitmap under the table's default name is in place, so a refusal cannot come from a
        // missing file, which would be error 31.
        WriteBmp(std::string(r.table) == "GRLOGO" ? "GrLogo.bmp" : "GrLogoD.bmp", Pattern(360, 240, 0));
        if (r.byAction) {
            EXPECT_EQ(ECR_Action(r.table, 2), 0) << r.model.what;
            EXPECT_EQ(ECR_ErrorCode(), 999) << r.model.what;
            continue;
        }
        ASSERT_ECR_OK(ECR_Action(r.table, 2)) << r.model.what;
        ECR_HeadRemoveAll();
        EXPECT_EQ(ECR_Send(), 0) << r.model.what;
        EXPECT_EQ(ECR_ErrorCode(), 999) << r.model.what;
        // Send and receive are each refused on their own, so the read gets a new action and does
        // not depend on the failed send.
        ASSERT_ECR_OK(ECR_Action(r.table, 2));
        ECR_HeadRemoveAll();
        EXPECT_EQ(ECR_Receive(), 0) << r.model.what;
        EXPECT_EQ(ECR_ErrorCode(), 999) << r.model.what;
        ECR_Close();
    }
    EXPECT_TRUE(Jobs().empty());
}

}  // namespace
