/*
 * Exercises the file helpers on real files in temporary folders, and the text helpers that make
 * names and log lines. The first two tests plant symbolic links at the end of a path and in the
 * middle of it, and check both that the open fails and that nothing behind the link was created or
 * changed. The next covers ordinary appending, overwriting and reading. The remaining ones compare
 * time formatting, file name clean-up and line clean-up with fixed results.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>

#include "platform/files.h"
#include "support/temp_dir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::TempDir;

TEST(Files, ALinkedLogPathIsRefusedAndItsTargetUntouched) {
    TempDir dir;
    const auto target = dir / "precious.txt";
    const auto link = dir / "Log_ecr261217.dat";
    ASSERT_TRUE(AppendToFile(target.string(), "keep me\n"));
    std::filesystem::create_symlink(target, link);

    EXPECT_FALSE(AppendToFile(link.string(), "planted\n"));
    // Cleared first so that the ELOOP below must come from this open and not from an earlier
    // failure.
    errno = 0;
    EXPECT_EQ(OpenForAppend(link.string()), nullptr);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(OpenForWrite(link.string()), nullptr);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(OpenForRead(link.string()), nullptr);
    EXPECT_EQ(ReadFile(target), "keep me\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    // A dangling link must not create its target either.
    const auto dangling = dir / "trace.log";
    std::filesystem::create_symlink(dir / "created-elsewhere", dangling);
    EXPECT_FALSE(AppendToFile(dangling.string(), "x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "created-elsewhere"));
}

// A link in place of a folder on the way carries a write elsewhere as surely as a link in place
// of the file: every step is refused, by the kernel's check and by the stepwise walk alike.
TEST(Files, NoStepOfAPathIsFollowedThroughALink) {
    TempDir dir;
    const auto real = dir / "real";
    const auto outside = dir / "outside";
    std::filesystem::create_directories(real / "sub");
    std::filesystem::create_directory(outside);
    std::filesystem::create_directory_symlink(outside, real / "linked");
    std::filesystem::create_directory_symlink(outside, dir / "linked-top");
    std::filesystem::create_symlink(outside / "precious.txt", real / "sub" / "file-link");
    ASSERT_TRUE(AppendToFile((outside / "precious.txt").string(), "keep me\n"));
    // The relative paths in the cases and in the checks at the end are resolved from here.
    testsupport::WorkingDir cwd(dir.path());

    struct Case {
        std::string path;
        bool opens;
    };
    // "real/linked/../sub/x.log" would shrink to the valid "real/sub/x.log" if ".." were removed
    // as text, so it shows that the link is met before the step back. "real/sub/" names a folder
    // and "real/missing" does not exist, so these two fail without any link.
    const Case cases[] = {
        {"real/sub/plain.log", true},
        {"./real//sub/plain.log", true},
        {(real / "sub" / "absolute.log").string(), true},
        {"real/sub/../sub/up.log", true},
        {"real/linked/x.log", false},
        {"linked-top/x.log", false},
        {"real/linked/../sub/x.log", false},
        {(real / "linked" / "abs.log").string(), false},
        {"real/sub/file-link", false},
        {"real/sub/", false},
        {"real/missing/x.log", false},
    };
    using Opener = int (*)(const std::string&, int, unsigned);
    // Both functions have the same signature, so one table drives them and they must agree on
    // every path.
    const std::pair<const char*, Opener> openers[] = {{"OpenNoLinks", &OpenNoLinks},
                                                      {"OpenNoLinksStepwise", &OpenNoLinksStepwise}};
    for (const auto& [name, open] : openers) {
        for (const Case& c : cases) {
            errno = 0;
            // There is no O_EXCL, so the second opener may open the files that the first one
            // created.
            const int fd = open(c.path, O_WRONLY | O_CREAT | O_APPEND, 0644);
            EXPECT_EQ(fd >= 0, c.opens) << name << " " << c.path;
            // Only the paths with "link" in them must fail with ELOOP; the other refusals have
            // different causes and their errno is left open.
            if (!c.opens && c.path.find("link") != std::string::npos) {
                EXPECT_EQ(errno, ELOOP) << name << " " << c.path;
            }
            if (fd >= 0) {
                // O_CLOEXEC was not among the flags passed, so the opener has to add it itself.
                EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << name << " " << c.path;
                ::close(fd);
            }
        }
    }
    // Nothing was created through a link, and the linked file kept its text.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(ReadFile(outside / "precious.txt"), "keep me\n");
    // The stream helpers for logs and journals refuse a linked folder too.
    EXPECT_FALSE(AppendToFile("real/linked/Log_ecr261217.dat", "planted\n"));
    EXPECT_EQ(OpenForWrite("real/linked/journal.raw"), nullptr);
    EXPECT_EQ(OpenForRead("linked-top/precious.txt"), nullptr);
}

TEST(Files, AppendWriteAndReadRegularFiles) {
    TempDir dir;
    const auto log = (dir / "day.log").string();
    EXPECT_TRUE(AppendToFile(log, "one\n"));
    EXPECT_TRUE(AppendToFile(log, "two\n"));
    EXPECT_EQ(ReadFile(log), "one\ntwo\n");
    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    // 0777 keeps the permission bits, and the write bits of group and others are left out of the
    // comparison on both sides.
    EXPECT_EQ(st.st_mode & 0777 & ~0022u, 0644u & ~0022u);

    std::FILE* out = OpenForWrite(log);
    ASSERT_NE(out, nullptr);
    std::fputs("new", out);
    std::fclose(out);
    // The eight bytes from the two appends are gone, so opening for writing truncates the file.
    EXPECT_EQ(ReadFile(log), "new");

    std::FILE* in = OpenForRead(log);
    ASSERT_NE(in, nullptr);
    // Filled with zeros, so the three bytes read are already terminated for the string comparison.
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 3u);
    std::fclose(in);
    EXPECT_STREQ(buffer, "new");

    EXPECT_FALSE(AppendToFile((dir / "no-such-folder" / "x.log").string(), "x"));
    EXPECT_FALSE(AppendToFile("", "x"));
    EXPECT_EQ(OpenForRead((dir / "absent").string()), nullptr);
}

TEST(Files, FormatTimeUsesLocalTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    // 2026-12-17 06:05:09 UTC
    const std::time_t when = 1797487509;
    EXPECT_EQ(FormatTime("Log_ecr%y%m%d.dat", when), "Log_ecr261217.dat");
    EXPECT_EQ(FormatTime("%d.%m.%Y %H:%M:%S", when), "17.12.2026 06:05:09");
    // POSIX writes the offset as what must be added to local time to reach UTC, so CET-1 is one
    // hour ahead and 06 becomes 07. tzset() makes the C library read the new value.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(FormatTime("%H", when), "07");
    EXPECT_EQ(FormatTime("Modem.dat", when), "Modem.dat");
    EXPECT_EQ(FormatTime("", when), "");
    EXPECT_EQ(FormatTime("%Y").size(), 4u);  // now
}

TEST(Files, NamesFromOutsideBecomeBareNames) {
    // Both kinds of slash separate folders on any platform, and only the part after the last one
    // is kept. "a/.." is first cut to "..", which like "." names a folder and so becomes empty.
    // Control characters are dropped, while UTF-8 letters and spaces stay.
    struct Case { const char* in; const char* out; };
    constexpr Case kCases[] = {
        {"journal.txt", "journal.txt"},
        {"../../etc/passwd", "passwd"},
        {"/etc/shadow", "shadow"},
        {"C:\\Temp\\logo.bmp", "logo.bmp"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"dir/", ""},
        {"..", ""},
        {".", ""},
        {"a/..", ""},
        {"bad\nname\r.txt", "badname.txt"},
        {"tab\there", "tabhere"},
        {"Pokladňa ž.txt", "Pokladňa ž.txt"},
        {"", ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(SanitiseFileName(c.in), c.out) << c.in;
}

TEST(Files, OneLineCannotForgeALogLine) {
    // Each control character becomes one space, so \r\n leaves two and the text after it stays on
    // the same line.
    EXPECT_EQ(OneLine("Error\r\n32000;0;forged"), "Error  32000;0;forged");
    // The literal is split because c is a hex digit and would otherwise join the \x01 escape.
    EXPECT_EQ(OneLine("a\tb\x01" "c\x7f"), "a\tb c ");
    EXPECT_EQ(OneLine("čistý text"), "čistý text");
}
