// A view of a counted index: its keys and their row counts instead of every row id. Setting
// such a view reads the count table's few rows within the range (one per key, a day of
// documents, say), not the index entries of every row, so a list of any length is set in the
// time of its keys; the row ids of a key are read from the index when a position among them is
// first asked for (a window in sight, the current row).
//
// The counts and the ids come from the same file but not always in one read: when a key's
// rows changed in between (another program instance wrote), the key keeps the length the view
// was set with, its ids cut short or padded with ids of no row (such a position reads as a row
// that is gone), until the view is read again; as a view of held ids shows no row written
// after it was set.
#include "app/core/dataset/table.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

#include "app/core/dataset/key_counts.h"
#include "app/core/dataset/sql.h"
#include "app/core/dataset/table_format.h"

namespace morvane::dataset {

using sql::Quote;

namespace {

// The values of `count` columns of a statement's row from `first` on, as stored, in one byte
// string: a type byte, then 8 bytes of an integer or a double, or the length and bytes of a
// text or blob. Equal keys give equal strings; the string binds the values back (BindKey).
QByteArray KeyBytes(sqlite3_stmt* st, int first, int count) {
    QByteArray b;
    for (int c = first; c < first + count; ++c) {
        sqlite3_value* v = sqlite3_column_value(st, c);
        const char type = static_cast<char>(sqlite3_value_type(v));
        b.append(type);
        if (type == SQLITE_INTEGER) {
            const qint64 i = sqlite3_value_int64(v);
            b.append(reinterpret_cast<const char*>(&i), sizeof i);
        } else if (type == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            b.append(reinterpret_cast<const char*>(&d), sizeof d);
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
            const int n = sqlite3_value_bytes(v);
            b.append(reinterpret_cast<const char*>(&n), sizeof n);
            if (n > 0) b.append(static_cast<const char*>(p), n);
        }
    }
    return b;
}

// Binds the values of KeyBytes() to parameters 1, 2, ...
void BindKey(sqlite3* db, sqlite3_stmt* st, const QByteArray& key) {
    const char* p = key.constData();
    const char* const end = p + key.size();
    int param = 1;
    int rc = SQLITE_OK;
    while (p < end && rc == SQLITE_OK) {
        const int type = *p++;
        if (type == SQLITE_INTEGER) {
            qint64 i;
            std::memcpy(&i, p, sizeof i);
            p += sizeof i;
            rc = sqlite3_bind_int64(st, param, i);
        } else if (type == SQLITE_FLOAT) {
            double d;
            std::memcpy(&d, p, sizeof d);
            p += sizeof d;
            rc = sqlite3_bind_double(st, param, d);
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            int n;
            std::memcpy(&n, p, sizeof n);
            p += sizeof n;
            rc = type == SQLITE_TEXT ? sqlite3_bind_text(st, param, p, n, SQLITE_TRANSIENT)
                                     : sqlite3_bind_blob(st, param, p, n, SQLITE_TRANSIENT);
            p += n;
        } else {
            rc = sqlite3_bind_null(st, param);
        }
        ++param;
    }
    if (rc != SQLITE_OK) sql::Fail(db, rc, QStringLiteral("bind key"));
}

// A statement of the table's cache, reset (and its bindings cleared) on every way out.
struct Stepping {
    sqlite3_stmt* st;
    ~Stepping() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

}  // namespace

void Table::dropKeys() {
    keyed_ = false;
    keyStart_.clear();
    keyValues_.clear();
    keyOf_.clear();
    keyIds_.clear();
    keyRead_.clear();
    keyIdsText_.clear();
}

bool Table::loadKeyed(qint64 keepRowId) {
    const IndexDef* idx = index_.isEmpty() ? nullptr : def_.index(index_);
    if (!idx || !countedIndexes_.contains(idx->name)) {
        dropKeys();
        return false;
    }
    joinSnapshot();
    std::vector<QVariant> binds;
    const QString where = whereClause(binds);
    QStringList cols;
    for (const auto& f : idx->fields) cols << Quote(def_.field(f)->name);
    const int width = static_cast<int>(cols.size());
    // The range's terms name the index's fields, which the count table has as well.
    sqlite3_stmt* st = viewStmt(QStringLiteral("SELECT %1,n FROM %2").arg(cols.join(QLatin1Char(',')), Quote(format::KeyCountTable(*idx))) +
                                where + QStringLiteral(" ORDER BY ") + cols.join(QLatin1Char(',')));
    dropKeys();
    {
        const Stepping use{st};
        for (size_t i = 0; i < binds.size(); ++i) sql::Bind(db_, st, static_cast<int>(i) + 1, binds[i]);
        qint64 total = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 n = sqlite3_column_int64(st, width);
            if (n <= 0) continue;
            keyStart_.push_back(static_cast<int>(total));
            total += n;
            if (total > INT_MAX) throw DbError(DbError::Kind::Value, QStringLiteral("%1: too many rows for one view").arg(def_.name));
            keyValues_.push_back(KeyBytes(st, 0, width));
            keyOf_.insert(keyValues_.back(), static_cast<int>(keyValues_.size()) - 1);
        }
        if (rc != SQLITE_DONE) sql::Fail(db_, rc, QStringLiteral("read %1").arg(def_.name));
        keyStart_.push_back(static_cast<int>(total));
    }
    keyIds_.assign(keyValues_.size(), {});
    keyRead_.assign(keyValues_.size(), false);
    // One key's entries of the index, in the index's order (the row id within a key). The text
    // is the same for every key of the view, and a reading in order asks for hundreds of keys.
    QStringList same;
    for (const auto& f : idx->fields) same << Quote(def_.field(f)->name) + QStringLiteral(" IS ?");
    keyIdsText_ = QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2 WHERE ").arg(Quote(def_.name), format::IndexSqlName(def_, *idx)) +
                  same.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY rowid");
    keyed_ = true;
    rowIds_.clear();
    invalidateBlock();
    inOrderReady_ = false;
    inOrderNext_ = -1;
    setPositionAfterLoad(keepRowId);
    return true;
}

const std::vector<qint64>& Table::keyIds(int key) const {
    if (keyRead_[static_cast<size_t>(key)]) return keyIds_[static_cast<size_t>(key)];
    joinSnapshot();
    sqlite3_stmt* st = viewStmt(keyIdsText_);
    const size_t n = static_cast<size_t>(keyStart_[static_cast<size_t>(key) + 1] - keyStart_[static_cast<size_t>(key)]);
    std::vector<qint64>& ids = keyIds_[static_cast<size_t>(key)];
    ids.clear();
    ids.reserve(n);
    {
        const Stepping use{st};
        BindKey(db_, st, keyValues_[static_cast<size_t>(key)]);
        int rc;
        while (ids.size() < n && (rc = sqlite3_step(st)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
        if (ids.size() < n && rc != SQLITE_DONE) sql::Fail(db_, rc, QStringLiteral("read %1").arg(def_.name));
    }
    idsRead_ += static_cast<qint64>(ids.size());
    ids.resize(n, 0);   // rows gone since the view was set: positions of no row
    keyRead_[static_cast<size_t>(key)] = true;
    return ids;
}

qint64 Table::keyedIdAt(int position) const {
    const int key = static_cast<int>(std::upper_bound(keyStart_.begin(), keyStart_.end(), position) - keyStart_.begin()) - 1;
    return keyIds(key)[static_cast<size_t>(position - keyStart_[static_cast<size_t>(key)])];
}

int Table::positionOf(qint64 rowId) const {
    if (rowId <= 0) return -1;
    if (!keyed_) {
        const auto it = std::find(rowIds_.begin(), rowIds_.end(), rowId);
        return it == rowIds_.end() ? -1 : static_cast<int>(it - rowIds_.begin());
    }
    // The row's key says where among the view's keys it is, if anywhere.
    joinSnapshot();
    const IndexDef* idx = def_.index(index_);
    QStringList cols;
    for (const auto& f : idx->fields) cols << Quote(def_.field(f)->name);
    sqlite3_stmt* st = viewStmt(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(cols.join(QLatin1Char(',')), Quote(def_.name)));
    QByteArray key;
    {
        const Stepping use{st};
        sqlite3_bind_int64(st, 1, rowId);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) return -1;
        if (rc != SQLITE_ROW) sql::Fail(db_, rc, QStringLiteral("read %1").arg(def_.name));
        key = KeyBytes(st, 0, static_cast<int>(cols.size()));
    }
    const auto k = keyOf_.constFind(key);
    if (k == keyOf_.constEnd()) return -1;
    const std::vector<qint64>& ids = keyIds(*k);
    const auto it = std::find(ids.begin(), ids.end(), rowId);
    return it == ids.end() ? -1 : keyStart_[static_cast<size_t>(*k)] + static_cast<int>(it - ids.begin());
}

std::vector<qint64> Table::allIds() const {
    if (!keyed_) return rowIds_;
    std::vector<qint64> all;
    all.reserve(static_cast<size_t>(rowCount()));
    for (size_t k = 0; k < keyValues_.size(); ++k) {
        const std::vector<qint64>& ids = keyIds(static_cast<int>(k));
        all.insert(all.end(), ids.begin(), ids.end());
    }
    all.erase(std::remove(all.begin(), all.end(), qint64{0}), all.end());
    return all;
}

}  // namespace morvane::dataset
