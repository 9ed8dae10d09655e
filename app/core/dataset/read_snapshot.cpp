// Reads that share one read transaction per table file while a ReadSnapshot lives.
#include <algorithm>
#include <sqlite3.h>
#include <vector>

#include "app/core/dataset/table.h"

namespace morvane::dataset {

namespace {
// The program works on one thread; the snapshot state is the process's.
int snapshotDepth = 0;
std::vector<const Table*> snapshotTables;
}  // namespace

ReadSnapshot::ReadSnapshot() { ++snapshotDepth; }

ReadSnapshot::~ReadSnapshot() {
    if (--snapshotDepth > 0) return;
    const std::vector<const Table*> tables = snapshotTables;
    for (const Table* t : tables) t->leaveSnapshot();
    snapshotTables.clear();
}

void Table::joinSnapshot() const {
    // Memory tables share one connection and take no file locks: nothing to gain there.
    if (snapshotDepth == 0 || inSnapshot_ || memory_ || !db_ || !sqlite3_get_autocommit(db_)) return;
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return;   // reads go on one by one
    inSnapshot_ = true;
    snapshotTables.push_back(this);
}

void Table::leaveSnapshot() const {
    if (!inSnapshot_) return;
    inSnapshot_ = false;
    snapshotLookups_.clear();
    snapshotTables.erase(std::remove(snapshotTables.begin(), snapshotTables.end(), this), snapshotTables.end());
    // Nothing was written inside: ending the read cannot fail short of a broken connection.
    if (db_ && !sqlite3_get_autocommit(db_) && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace morvane::dataset
