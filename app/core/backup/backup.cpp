#include "app/core/backup/backup.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <thread>
#include <vector>

#include "app/core/backup/archive.h"
#include "app/core/backup/files.h"
#include "app/core/utils/regular_file.h"
#include <unistd.h>

namespace morvane::backup {

namespace {

// One table file as it stands inside a read transaction. SQLite's shared lock keeps every
// writer (of any process) from changing the file until the transaction ends; taking it also
// rolls back a write a crash left half done. The bytes are read through SQLite's own handle of
// the file: a descriptor of our own would, when closed, drop every POSIX lock this process holds
// on the file, those of the program's own connections included.
class TableSnapshot {
public:
    ~TableSnapshot() { close(); }

    bool open(const QString& path, QString* error) {
        // A table file is a regular file of the company folder, never a pipe (the read would
        // block for good) nor a link to another company's table.
        if (utils::RegularFileStatus(path, utils::Links::Refuse) != utils::FileStatus::Ok) {
            *error = QStringLiteral("%1 is not a regular file").arg(path);
            return false;
        }
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            *error = QStringLiteral("cannot open %1").arg(path);
            return false;
        }
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_stmt* st = nullptr;
        const bool locked = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
                            sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr) == SQLITE_OK &&
                            sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        if (!locked) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db_)));
            return false;
        }
        sqlite3_int64 size = 0;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK || !file_ || !file_->pMethods ||
            file_->pMethods->xFileSize(file_, &size) != SQLITE_OK) {
            *error = QStringLiteral("cannot read %1").arg(path);
            return false;
        }
        size_ = size;
        return true;
    }
    // The next bytes of the file: how many were read, 0 at its end, -1 on a read error.
    int64_t read(char* buffer, int64_t max) {
        const int64_t n = std::min({max, size_ - offset_, int64_t{1} << 30});
        if (n <= 0) return n < 0 ? -1 : 0;
        if (file_->pMethods->xRead(file_, buffer, static_cast<int>(n), offset_) != SQLITE_OK) return -1;
        offset_ += n;
        return n;
    }
    void close() {
        if (db_) {
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db_);
            db_ = nullptr;
            file_ = nullptr;
        }
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_file* file_ = nullptr;
    int64_t size_ = 0;
    int64_t offset_ = 0;
};

int ThreadCount(int asked) {
    if (asked > 0) return std::min(asked, 16);
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
}

}  // namespace

BackupResult Zalohuj(const QString& companyFolder, const QStringList& names, const QString& archivePath, int threads,
                     const BackupHooks& hooks) {
    BackupResult r;
    const QFileInfo target(archivePath);
    // The new archive is built in the target's folder, so the final rename stays on one file
    // system.
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!part.open()) {
        r.detail = QStringLiteral("cannot create a file in %1").arg(target.absolutePath());
        return r;
    }
    ArchiveWriter writer([&part](const char* data, size_t size) {
        return part.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    });
    const int n = ThreadCount(threads);
    // Every table's read transaction is open before any table is read: a table that has been
    // locked cannot change until all are, so once the last lock is held the files together are
    // the company at that one moment. Read one after the other, a document and its items saved
    // between the reads of their tables would go into the archive half. (SQLite attaches at most
    // ten files to one connection, fewer than the tables, so each keeps its own connection.)
    std::vector<std::unique_ptr<TableSnapshot>> snapshots;
    snapshots.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) {
        auto snap = std::make_unique<TableSnapshot>();
        QString error;
        if (!snap->open(QDir(companyFolder).filePath(name + QStringLiteral(".dat")), &error)) {
            r.detail = error;
            return r;
        }
        snapshots.push_back(std::move(snap));
    }
    bool ok = writer.begin(static_cast<uint32_t>(names.size()), QDateTime::currentMSecsSinceEpoch());
    for (qsizetype i = 0; i < names.size() && ok; ++i) {
        TableSnapshot& snap = *snapshots[static_cast<size_t>(i)];
        ok = writer.addMember(names[i], [&snap](char* b, int64_t m) { return snap.read(b, m); }, n);
        if (ok && hooks.memberWritten) hooks.memberWritten(names[i]);
    }
    // The tables are free for saving again as soon as they are read.
    snapshots.clear();
    ok = ok && writer.finish() && part.flush();
    if (!ok) {
        r.detail = writer.error().isEmpty() ? QStringLiteral("cannot write the archive") : writer.error();
        return r;
    }
    if (::fsync(part.handle()) != 0) {
        r.detail = QStringLiteral("cannot write the archive to disk");
        return r;
    }
    // A name the user chose replaces an older file of that name only now, whole.
    if (!RenameFile(part.fileName(), target.absoluteFilePath())) {
        r.detail = QStringLiteral("cannot name the archive %1").arg(target.absoluteFilePath());
        return r;
    }
    part.setAutoRemove(false);
    SyncFolder(target.absolutePath());
    r.ok = true;
    r.bytes = writer.bytesWritten();
    return r;
}

}  // namespace morvane::backup
