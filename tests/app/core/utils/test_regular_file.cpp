// Files named from outside: only a regular file is ever opened, never blocking on a named pipe,
// and a link only where links are followed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/utils/regular_file.h"
#include "support/hang_guard.h"
#include "support/temp_dir.h"

using namespace morvane::utils;

namespace {

// A temporary folder with a three-byte file, a named pipe, a subfolder, a link to the file, a link
// to the pipe and a link to nothing. The root is built from dir, so dir has to be declared first:
// members are initialised in the order of declaration.
struct Folder {
    testsupport::TempDir dir;
    QString root = QString::fromStdString(dir.path().string());
    QString at(const char* name) const { return QDir(root).filePath(name); }
    void put(const char* name, const QByteArray& bytes) const {
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Folder() {
        put("plain", "abc");
        // A constructor cannot use ASSERT_EQ, which returns from the function it stands in; put()
        // can, being a void function of its own.
        EXPECT_EQ(mkfifo(at("pipe").toUtf8().constData(), 0644), 0);
        QDir().mkdir(at("folder"));
        QFile::link(at("plain"), at("link"));
        QFile::link(at("pipe"), at("link-to-pipe"));
        QFile::link(at("nowhere"), at("dangling"));
    }
};

}  // namespace

TEST(RegularFile, OnlyARegularFileOpensAndNothingBlocks) {
    // Set up before the first open, since a plain open of a pipe waits until someone opens its
    // other end.
    testsupport::HangGuard guard;
    Folder f;
    struct Case {
        QString path;
        int flags;
        Links links;
        FileStatus expected;
    };
    // Every pipe case has nobody at the other end. Opening one for writing without blocking then
    // fails with an error of its own, yet the answer still has to be NotRegular and not Failed. A
    // folder does open for reading, so a successful open alone proves nothing about the kind of
    // file. A path below a missing folder counts as Missing.
    const Case cases[] = {
        {f.at("plain"), O_RDONLY, Links::Follow, FileStatus::Ok},
        {f.at("plain"), O_RDWR, Links::Refuse, FileStatus::Ok},
        {f.at("missing"), O_RDONLY, Links::Follow, FileStatus::Missing},
        {f.at("missing/below"), O_RDONLY, Links::Follow, FileStatus::Missing},
        {f.at("pipe"), O_RDONLY, Links::Follow, FileStatus::NotRegular},
        {f.at("pipe"), O_WRONLY, Links::Follow, FileStatus::NotRegular},
        {f.at("pipe"), O_RDWR | O_CREAT, Links::Refuse, FileStatus::NotRegular},
        {f.at("folder"), O_RDONLY, Links::Follow, FileStatus::NotRegular},
        {QStringLiteral("/dev/null"), O_RDONLY, Links::Follow, FileStatus::NotRegular},
        {f.at("link"), O_RDONLY, Links::Follow, FileStatus::Ok},
        {f.at("link"), O_RDONLY, Links::Refuse, FileStatus::NotRegular},
        {f.at("link-to-pipe"), O_RDONLY, Links::Follow, FileStatus::NotRegular},
        {f.at("dangling"), O_RDONLY, Links::Follow, FileStatus::Missing},
        // Creating through a link that points nowhere would make a file wherever it points.
        {f.at("dangling"), O_RDWR | O_CREAT, Links::Follow, FileStatus::NotRegular},
        {f.at("dangling"), O_RDWR | O_CREAT, Links::Refuse, FileStatus::NotRegular},
    };
    for (const Case& c : cases) {
        // No case expects Failed, so a call that forgets to set the status is caught.
        FileStatus status = FileStatus::Failed;
        const int fd = OpenRegularFile(c.path, c.flags, c.links, &status);
        EXPECT_EQ(status, c.expected) << c.path.toStdString() << " flags " << c.flags;
        // The descriptor and the status have to agree: a caller may test either one.
        EXPECT_EQ(fd >= 0, c.expected == FileStatus::Ok) << c.path.toStdString();
        if (fd >= 0) {
            // Handed back blocking, as any regular file's descriptor is.
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            // The descriptor must not be inherited by a program started while the file is open.
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            ::close(fd);
        }
        // RegularFileStatus takes no open flags, so only the read-only cases compare. The dangling
        // link shows why: it is Missing for reading but NotRegular for creating.
        if (c.flags == O_RDONLY) {
            EXPECT_EQ(RegularFileStatus(c.path, c.links), c.expected) << c.path.toStdString();
        }
    }
    // Neither creating case may have made the file the dangling link names.
    EXPECT_FALSE(QFileInfo::exists(f.at("nowhere")));

    // A missing file is made when asked to, as a regular file with the mode given.
    FileStatus status = FileStatus::Failed;
    const int fd = OpenRegularFile(f.at("new"), O_RDWR | O_CREAT, Links::Refuse, &status, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat st {};
    // lstat looks at the entry itself, so a link in its place would not pass for a regular file.
    ASSERT_EQ(::lstat(f.at("new").toUtf8().constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask picks the permissions of group and others. The umask can only take bits away, so a
    // mode of 0600 leaves these at zero on any machine.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(RegularFile, ReadsWithinItsLimitOrRefuses) {
    testsupport::HangGuard guard;
    Folder f;
    f.put("big", QByteArray(100000, 'x'));
    struct Case {
        const char* name;
        qint64 limit;
        bool prefix;
        FileStatus status;
        qsizetype size;
        bool tooLarge;
    };
    // The limit is inclusive: three bytes pass a limit of 3. Over the limit, a read without prefix
    // is refused with no bytes and tooLarge set, while a read with prefix succeeds with just the
    // first bytes, 2 of "abc" or 70000 of the 100000, and does not count as too large.
    const Case cases[] = {
        {"plain", 3, false, FileStatus::Ok, 3, false},
        {"plain", 2, false, FileStatus::Failed, 0, true},
        {"plain", 2, true, FileStatus::Ok, 2, false},
        {"big", 100000, false, FileStatus::Ok, 100000, false},
        {"big", 99999, false, FileStatus::Failed, 0, true},
        {"big", 70000, true, FileStatus::Ok, 70000, false},
        {"pipe", 10, true, FileStatus::NotRegular, 0, false},
        {"missing", 10, false, FileStatus::Missing, 0, false},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        bool tooLarge = false;
        EXPECT_EQ(ReadRegularFile(f.at(c.name), c.limit, &bytes, Links::Follow, c.prefix, &tooLarge), c.status) << c.name;
        EXPECT_EQ(bytes.size(), c.size) << c.name;
        // Failed alone does not tell why; this flag sets a file over the limit apart from other
        // failures.
        EXPECT_EQ(tooLarge, c.tooLarge) << c.name;
    }
    for (FileStatus s : {FileStatus::Missing, FileStatus::NotRegular, FileStatus::Failed}) EXPECT_FALSE(FileStatusText(s).isEmpty());
    // The start-up tests look for the same words in the message the user gets.
    EXPECT_TRUE(FileStatusText(FileStatus::NotRegular).contains(QStringLiteral("obyčajný súbor")));
}
