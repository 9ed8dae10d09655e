/*
 * Holds a set of tables by a one-byte write lock in each table's `.lck` file, keeping the
 * descriptors open because each lock lives as long as its open file. acquire repeats whole passes
 * of tryOnce, and a pass that fails on one table gives up those already locked, so two instances
 * never wait on each other while holding part of a set.
 */
#include "app/core/backup/table_locks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <fcntl.h>
#include <unistd.h>

#include "app/core/utils/regular_file.h"

namespace morvane::backup {

namespace {
// The byte every open of a table shares and an exclusive open holds alone.
constexpr off_t kTableLockByte = 0;
}  // namespace

TableSetLock::~TableSetLock() { release(); }

void TableSetLock::release() {
    // Closing the descriptions drops their locks.
    for (int fd : fds_) ::close(fd);
    fds_.clear();
}

bool TableSetLock::tryOnce(const QString& folder, const QStringList& names) {
    for (const QString& name : names) {
        const int fd = utils::OpenRegularFile(QDir(folder).filePath(name + QStringLiteral(".lck")), O_RDWR | O_CREAT, utils::Links::Refuse);
        if (fd < 0) {
            release();
            return false;
        }
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kTableLockByte;
        fl.l_len = 1;
        // F_OFD_SETLK fails at once instead of waiting. This descriptor is not in fds_ yet, so
        // release() would miss it.
        if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            ::close(fd);
            release();
            return false;
        }
        fds_.push_back(fd);
    }
    return true;
}

bool TableSetLock::acquire(const QString& folder, const QStringList& names, int waitMs) {
    // An earlier hold goes first, even if the new attempt fails: its own locks would conflict with
    // the new descriptors.
    release();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (tryOnce(folder, names)) return true;
        // Tested after a pass, so a waitMs of 0 still gives one try.
        if (waited.elapsed() >= waitMs) return false;
        QThread::msleep(50);
    }
}

}  // namespace morvane::backup
