#include "app/core/dataset/connection.h"

#include <QFile>
#include <sqlite3.h>

#include "app/core/dataset/collation.h"
#include "app/core/dataset/sql.h"
#include "app/core/dataset/table.h"
#include "app/core/utils/regular_file.h"

namespace morvane::dataset::sql {

void StmtFinalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

Connection Connection::Open(const QString& path, int flags) {
    // A table file is a regular file of this folder: a named pipe would block the open (or the
    // first read) for good, and a link would put the table somewhere its lock file is not.
    if (!(flags & SQLITE_OPEN_MEMORY) && path != QLatin1String(":memory:") &&
        utils::RegularFileStatus(path, utils::Links::Refuse) == utils::FileStatus::NotRegular)
        throw DbError(DbError::Kind::NotAFile, QStringLiteral("%1 is not a regular file").arg(path));
    sqlite3* raw = nullptr;
    // A connection belongs to one Table (or the memory database) and is used by one thread at a
    // time, so SQLite's own per-call mutex is not needed.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned from here on: SQLite hands out a handle even when the open fails.
    Connection db(raw);
    if (rc != SQLITE_OK) {
        const QString text = QStringLiteral("open %1: %2").arg(path, QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
        const int primary = rc & 0xff;
        throw DbError(primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? DbError::Kind::Damaged : DbError::Kind::Io, text);
    }
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    sqlite3_extended_result_codes(raw, 1);
    RegisterCollation(raw);
    return db;
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = other.db_;
        other.db_ = nullptr;
    }
    return *this;
}

void Connection::close() {
    sqlite3* db = db_;
    db_ = nullptr;
    sqlite3_close_v2(db);   // a null handle is a no-op
}

StmtHandle Prepare(sqlite3* db, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &raw, nullptr);
    StmtHandle stmt(raw);
    if (rc != SQLITE_OK) Fail(db, rc, QStringLiteral("prepare ") + text);
    return stmt;
}

}  // namespace morvane::dataset::sql
