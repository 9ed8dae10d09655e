// The table's lock file: the whole table's lock of an open, the rows' locks of an edit.
#include "app/core/dataset/table_lock.h"

#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "app/core/utils/regular_file.h"

namespace morvane::dataset {

namespace {

// Byte 0 of the lock file is the table's; the rows' bytes begin here, one per row id.
constexpr qint64 kRowLockBase = 16;

}  // namespace

Table::Lock::~Lock() {
    if (fd_ >= 0) ::close(fd_);
}

QString Table::Lock::PathOf(const QString& folder, const QString& name) { return QDir(folder).filePath(name + QStringLiteral(".lck")); }

bool Table::Lock::open(const QString& path) {
    fd_ = utils::OpenRegularFile(path, O_RDWR | O_CREAT, utils::Links::Refuse);
    return fd_ >= 0;
}

bool Table::Lock::set(short type, qint64 start) const {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = 1;
    return fcntl(fd_, F_OFD_SETLK, &fl) == 0;
}

bool Table::Lock::holdTable(bool exclusive) const { return set(exclusive ? F_WRLCK : F_RDLCK, 0); }

bool Table::Lock::holdRow(qint64 rowId) const { return set(F_WRLCK, kRowLockBase + rowId); }

void Table::Lock::releaseRow(qint64 rowId) const { set(F_UNLCK, kRowLockBase + rowId); }

std::unique_ptr<Table::Lock> Table::Lock::Take(const QString& folder, const QString& name, bool exclusive) {
    auto lock = std::make_unique<Lock>();
    const QString lockPath = PathOf(folder, name);
    // Only a plain file of this folder can carry the locks: a link, a folder or a pipe in
    // its place is a lock problem to report, not a sign of damage or of another user.
    if (!lock->open(lockPath)) throw DbError(DbError::Kind::LockFile, QStringLiteral("cannot use %1").arg(lockPath), name);
    if (!lock->holdTable(exclusive)) {
        if (errno != EAGAIN && errno != EACCES)
            throw DbError(DbError::Kind::LockFile, QStringLiteral("cannot lock %1").arg(lockPath), name);
        throw DbError(DbError::Kind::InUse, QStringLiteral("%1 is in use").arg(name), name);
    }
    return lock;
}

bool Table::rowLock(qint64 rowId) {
    if (!lock_) return true;
    return lock_->holdRow(rowId);
}

void Table::rowUnlock(qint64 rowId) {
    if (lock_ && rowId > 0) lock_->releaseRow(rowId);
}

}  // namespace morvane::dataset
