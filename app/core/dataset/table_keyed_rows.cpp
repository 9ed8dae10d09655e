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
    // Measured first, so the string is allocated once (a view of a year makes hundreds).
    qsizetype size = 0;
    for (int c = first; c < first + count; ++c) {
        sqlite3_value* v = sqlite3_column_value(st, c);
        const int type = sqlite3_value_type(v);
        size += 1 + (type == SQLITE_INTEGER || type == SQLITE_FLOAT ? 8 : 0);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) size += static_cast<qsizetype>(sizeof(int)) + sqlite3_value_bytes(v);
    }
    QByteArray b;
    b.reserve(size);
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

// The values of a KeyBytes() string, one at a time.
class KeyReader {
public:
    explicit KeyReader(const QByteArray& key) : p_(key.constData()), end_(p_ + key.size()) {}
    // The next value; false at the end.
    bool next() {
        if (p_ >= end_) return false;
        type = *p_++;
        if (type == SQLITE_INTEGER) {
            std::memcpy(&i, p_, sizeof i);
            p_ += sizeof i;
        } else if (type == SQLITE_FLOAT) {
            std::memcpy(&d, p_, sizeof d);
            p_ += sizeof d;
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            std::memcpy(&n, p_, sizeof n);
            p_ += sizeof n;
            bytes = p_;
            p_ += n;
        }
        return true;
    }
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    const char* bytes = nullptr;
    int n = 0;

private:
    const char* p_;
    const char* end_;
};

// Binds the values of KeyBytes() to parameters 1, 2, ...
void BindKey(sqlite3* db, sqlite3_stmt* st, const QByteArray& key) {
    KeyReader r(key);
    int param = 1;
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK && r.next()) {
        if (r.type == SQLITE_INTEGER) rc = sqlite3_bind_int64(st, param, r.i);
        else if (r.type == SQLITE_FLOAT) rc = sqlite3_bind_double(st, param, r.d);
        else if (r.type == SQLITE_TEXT) rc = sqlite3_bind_text(st, param, r.bytes, r.n, SQLITE_TRANSIENT);
        else if (r.type == SQLITE_BLOB) rc = sqlite3_bind_blob(st, param, r.bytes, r.n, SQLITE_TRANSIENT);
        else rc = sqlite3_bind_null(st, param);
        ++param;
    }
    if (rc != SQLITE_OK) sql::Fail(db, rc, QStringLiteral("bind key"));
}

// Whether the statement's `columns` hold the last values of `key`, one each (as stored: the
// same type and the same value; a counted index compares exactly).
bool SameKey(sqlite3_stmt* st, const std::vector<int>& columns, const QByteArray& key, int skip) {
    KeyReader r(key);
    for (int k = 0; k < skip; ++k)
        if (!r.next()) return false;
    for (const int c : columns) {
        if (!r.next()) return false;
        sqlite3_value* v = sqlite3_column_value(st, c);
        if (sqlite3_value_type(v) != r.type) return false;
        if (r.type == SQLITE_INTEGER) {
            if (sqlite3_value_int64(v) != r.i) return false;
        } else if (r.type == SQLITE_FLOAT) {
            if (sqlite3_value_double(v) != r.d) return false;
        } else if (r.type == SQLITE_TEXT || r.type == SQLITE_BLOB) {
            const void* p = r.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
            if (sqlite3_value_bytes(v) != r.n || (r.n > 0 && std::memcmp(p, r.bytes, static_cast<size_t>(r.n)) != 0)) return false;
        }
    }
    return true;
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
    keyFields_ = 0;
    keyHint_ = 0;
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
    keyFields_ = width;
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

int Table::keyAt(int position) const {
    // A reader in order asks for the key it asked for last, or the one after it.
    for (size_t k = static_cast<size_t>(keyHint_); k < static_cast<size_t>(keyHint_) + 2 && k + 1 < keyStart_.size(); ++k)
        if (keyStart_[k] <= position && position < keyStart_[k + 1]) {
            keyHint_ = static_cast<int>(k);
            return keyHint_;
        }
    keyHint_ = static_cast<int>(std::upper_bound(keyStart_.begin(), keyStart_.end(), position) - keyStart_.begin()) - 1;
    return keyHint_;
}

qint64 Table::keyedIdAt(int position) const {
    const int key = keyAt(position);
    return keyIds(key)[static_cast<size_t>(position - keyStart_[static_cast<size_t>(key)])];
}

int Table::keyAlignedSize(int from, int size, int most) const {
    const int end = from + size;
    if (!keyed_ || size <= 0 || end >= rowCount()) return size;
    const int keyEnd = keyStart_[static_cast<size_t>(keyAt(end - 1)) + 1];
    return keyEnd - end <= most ? keyEnd - from : size;
}

bool Table::inOrderRow(int position, qint64 id, sqlite3_stmt* st, int from, int end) const {
    if (!keyed_) return id == rowIds_[static_cast<size_t>(position)];
    const size_t key = static_cast<size_t>(keyAt(position));
    const int start = keyStart_[key];
    if (keyRead_[key] || start < from || keyStart_[key + 1] > end)
        return id == keyIds(static_cast<int>(key))[static_cast<size_t>(position - start)];
    // The window holds the whole key: its ids are the rows read at its places, each of the key
    // (the first rows of the key in the index, as keyIds() reads them). A row of another key
    // means the file changed since the counts were read; the window is then read by id, and
    // keyIds() reads the key again from the start. The rows come in key order, so when the
    // first and the last row at the key's places are of the key, every row between them is.
    std::vector<qint64>& ids = keyIds_[key];
    if (position == start) {
        ids.clear();
        ids.reserve(static_cast<size_t>(keyStart_[key + 1] - start));
    }
    if (ids.size() != static_cast<size_t>(position - start)) return false;
    const bool last = position + 1 == keyStart_[key + 1];
    if ((position == start || last) && !SameKey(st, keyColumn_, keyValues_[key], keyFields_ - keyColumns_))
        return false;
    ids.push_back(id);
    if (last) {
        keyRead_[key] = true;
        idsRead_ += static_cast<qint64>(ids.size());
    }
    return true;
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
    // The keys by their values, made when a row is first looked for: a reader in order never
    // needs them.
    if (keyOf_.isEmpty()) {
        keyOf_.reserve(static_cast<qsizetype>(keyValues_.size()));
        for (size_t i = 0; i < keyValues_.size(); ++i) keyOf_.insert(keyValues_[i], static_cast<int>(i));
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
