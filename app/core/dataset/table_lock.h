#pragma once
// The lock file beside a table file ("<name>.lck") and what its bytes stand for: byte 0 is held
// shared by every normal open of the table and exclusively by an exclusive open (or a repair);
// the byte of a row is held exclusively while that row is edited or deleted. The locks are Linux
// open-file-description locks: they vanish with the description, so with the process.
#include <QString>
#include <memory>

#include "app/core/dataset/table.h"

namespace morvane::dataset {

struct Table::Lock {
    Lock() = default;
    ~Lock();   // closing the description releases every lock it holds
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // The lock file of table `name` in `folder`: "<folder>/<name>.lck".
    static QString PathOf(const QString& folder, const QString& name);
    // Opens (or makes) the lock file; only a plain file of that folder can carry the locks.
    bool open(const QString& path);
    // The table's byte, shared or exclusive; false when someone else holds it against us
    // (errno tells that apart from a failure of the lock file).
    bool holdTable(bool exclusive) const;
    bool holdRow(qint64 rowId) const;
    void releaseRow(qint64 rowId) const;

    // The lock of a table opened from `folder`: throws LockFile when the lock file cannot be
    // used, InUse when another open stands against this one.
    static std::unique_ptr<Lock> Take(const QString& folder, const QString& name, bool exclusive);

private:
    bool set(short type, qint64 start) const;
    int fd_ = -1;
};

}  // namespace morvane::dataset
