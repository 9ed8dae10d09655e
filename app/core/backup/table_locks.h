#pragma once
// Exclusive hold of a company's whole table set, without opening the tables themselves: the
// lock byte an exclusive open takes in each table's lock file (docs/storage.md, "Locks"). While
// it is held no program instance can open any of the tables, whatever state their files are in,
// so a restore may replace them. The locks vanish with the process however it ends.
#include <QString>
#include <QStringList>
#include <vector>

namespace morvane::backup {

class TableSetLock {
public:
    TableSetLock() = default;
    ~TableSetLock();
    TableSetLock(const TableSetLock&) = delete;
    TableSetLock& operator=(const TableSetLock&) = delete;

    // Takes every table of `names` in `folder`, trying for up to `waitMs`; all or nothing.
    bool acquire(const QString& folder, const QStringList& names, int waitMs = 0);
    void release();
    bool held() const { return !fds_.empty(); }

private:
    bool tryOnce(const QString& folder, const QStringList& names);
    std::vector<int> fds_;
};

}  // namespace morvane::backup
