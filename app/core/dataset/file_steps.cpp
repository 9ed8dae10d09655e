/*
 * Wraps the system calls that change what a file name stands for, and builds on them a whole-file
 * replacement. The new content goes to a temporary file beside the target, is synced, and only
 * then takes over the name by a rename; the folder is synced last. Steps report to an optional
 * hook after they have run, whether they succeeded or not.
 */
#include "app/core/dataset/file_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/utils/regular_file.h"

namespace morvane::dataset::files {

namespace {
std::atomic<StepHook> theHook{nullptr};

// After the step, keeping its errno for the caller.
bool Announce(const char* step, bool ok) {
    // The hook may make system calls of its own, which would overwrite the errno that belongs to
    // the step.
    const int saved = errno;
    if (const StepHook hook = theHook.load()) hook(step);
    errno = saved;
    return ok;
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }
}  // namespace

void SetStepHook(StepHook hook) { theHook.store(hook); }

bool RenameOver(const QString& from, const QString& to) {
    return Announce("rename", ::rename(Native(from).constData(), Native(to).constData()) == 0);
}

bool Link(const QString& existing, const QString& newName) {
    return Announce("link", ::link(Native(existing).constData(), Native(newName).constData()) == 0);
}

bool Remove(const QString& path) {
    return Announce("remove", ::unlink(Native(path).constData()) == 0 || errno == ENOENT);
}

namespace {

// ".<name>.<pid>.new": one writer per process, and a name that tells whether its writer lives.
QString TemporaryName(const QString& name, qint64 pid) {
    return QLatin1Char('.') + name + QLatin1Char('.') + QString::number(pid) + QStringLiteral(".new");
}

// Temporary files of `name` whose writer is gone (killed while writing).
void RemoveOrphans(const QDir& folder, const QString& name) {
    const QString head = QLatin1Char('.') + name + QLatin1Char('.');
    for (const QString& entry : folder.entryList({head + QStringLiteral("*.new")}, QDir::Files | QDir::Hidden | QDir::System)) {
        bool ok = false;
        // For "Dok.dat" the head ".Dok.dat." has 9 characters, so ".Dok.dat.1234.new" (17) leaves
        // 17 - 9 - 4 = 4 characters, "1234". Text that is no number leaves `ok` false and the file
        // stays.
        const qint64 pid = entry.mid(head.size(), entry.size() - head.size() - 4).toLongLong(&ok);
        // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH means it is
        // gone; EPERM means it lives under another user, so its file must stay.
        if (ok && pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            Remove(folder.filePath(entry));
    }
}

// write() may take only part: of 100 bytes it may accept 60, and the loop goes on with the other
// 40. An interrupted call is repeated.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QString temporary = folder.filePath(TemporaryName(target.fileName(), ::getpid()));
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        Remove(temporary);
        return false;
    };
    RemoveOrphans(folder, target.fileName());
    Remove(temporary);   // a dead writer's whose number this process now has
    struct stat old {};
    const bool kept = ::stat(Native(path).constData(), &old) == 0 && S_ISREG(old.st_mode);
    utils::FileStatus status;
    // O_EXCL fails on a name that exists, which is why this process's own temporary name was
    // cleared first.
    const int fd = utils::OpenRegularFile(temporary, O_WRONLY | O_CREAT | O_EXCL, utils::Links::Refuse, &status, 0666);
    if (fd < 0) return fail(QStringLiteral("cannot create %1").arg(temporary));
    Announce("create", true);
    // The umask trims the mode given at creation, so the old file's permissions are set
    // explicitly, before any content is written.
    bool ok = (!kept || ::fchmod(fd, old.st_mode & 0777) == 0) && WriteAll(fd, bytes);
    Announce("write", ok);
    // The data must reach the disk before the rename; otherwise a power cut could leave the name
    // on a file with missing content.
    ok = ok && ::fsync(fd) == 0;
    // close() stands on the left so that it runs even after a failed write and the descriptor is
    // not leaked.
    ok = ::close(fd) == 0 && ok;
    if (!ok) return fail(QStringLiteral("cannot write %1").arg(temporary));
    if (!RenameOver(temporary, path)) return fail(QStringLiteral("cannot rename %1 to %2").arg(temporary, path));
    if (!SyncFolder(folder.absolutePath())) {
        // In place, only perhaps not yet durable: not a failure to report as a lost write.
        if (error) *error = QStringLiteral("cannot sync %1").arg(folder.absolutePath());
    }
    return true;
}

bool SyncFolder(const QString& folder) {
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace morvane::dataset::files
