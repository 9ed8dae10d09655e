#include "app/core/dataset/file_steps.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace morvane::dataset::files {

namespace {
std::atomic<StepHook> theHook{nullptr};

// After the step, keeping its errno for the caller.
bool Announce(const char* step, bool ok) {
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

bool SyncFolder(const QString& folder) {
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace morvane::dataset::files
