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

// The ids' memory kept from a long view for the next, shorter one, in ids: 2 MB.
constexpr size_t kKeptKeyedIds = 262144;

// Appends the values of `count` columns of a statement's row from `first` on, as stored, to
// `b`: per value a type byte, then 8 bytes of an integer or a double, or the length and bytes
// of a text or blob. Equal keys give equal strings; the string binds the values back (BindKey).
void AppendKey(QByteArray& b, sqlite3_stmt* st, int first, int count) {
    // Measured first, then written in place: a view of a year appends hundreds of keys.
    qsizetype size = 0;
    for (int c = first; c < first + count; ++c) {
        sqlite3_value* v = sqlite3_column_value(st, c);
        const int type = sqlite3_value_type(v);
        size += 1 + (type == SQLITE_INTEGER || type == SQLITE_FLOAT ? 8 : 0);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) size += static_cast<qsizetype>(sizeof(int)) + sqlite3_value_bytes(v);
    }
    const qsizetype at = b.size();
    b.resize(at + size);
    char* out = b.data() + at;
    auto put = [&out](const void* p, size_t n) {
        if (n > 0 && p) std::memcpy(out, p, n);
        else if (n > 0) std::memset(out, 0, n);   // SQLite out of memory: the key then matches no row
        out += n;
    };
    for (int c = first; c < first + count; ++c) {
        sqlite3_value* v = sqlite3_column_value(st, c);
        const char type = static_cast<char>(sqlite3_value_type(v));
        put(&type, 1);
        if (type == SQLITE_INTEGER) {
            const qint64 i = sqlite3_value_int64(v);
            put(&i, sizeof i);
        } else if (type == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            put(&d, sizeof d);
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
            const int n = sqlite3_value_bytes(v);
            put(&n, sizeof n);
            put(p, static_cast<size_t>(n));
        }
    }
}

// The values of an AppendKey() string, one at a time.
class KeyReader {
public:
    explicit KeyReader(QByteArrayView key) : p_(key.data()), end_(p_ + key.size()) {}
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

// Binds the values of AppendKey() to parameters 1, 2, ...
void BindKey(sqlite3* db, sqlite3_stmt* st, QByteArrayView key) {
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
bool SameKey(sqlite3_stmt* st, const std::vector<int>& columns, QByteArrayView key, int skip) {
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
    keyOf_.clear();   // before the bytes its keys look at
    keyBytes_.clear();
    keyBytesAt_.clear();
    keyRead_.clear();
    filling_ = -1;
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
            keyBytesAt_.push_back(keyBytes_.size());
            AppendKey(keyBytes_, st, 0, width);
        }
        if (rc != SQLITE_DONE) sql::Fail(db_, rc, QStringLiteral("read %1").arg(def_.name));
        keyStart_.push_back(static_cast<int>(total));
        keyBytesAt_.push_back(keyBytes_.size());
    }
    keyRead_.assign(keyStart_.size() - 1, 0);
    // The ids' memory of the view before is kept unless this view is longer, or far shorter
    // than a long one.
    const size_t length = static_cast<size_t>(keyStart_.back());
    if (length > keyedIdsSize_ || (keyedIdsSize_ > kKeptKeyedIds && length < keyedIdsSize_ / 2)) {
        keyedIds_.reset();
        keyedIds_.reset(new qint64[length]);
        keyedIdsSize_ = length;
    }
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

const qint64* Table::keyIds(int key) const {
    qint64* const ids = keyedIds_.get() + keyStart_[static_cast<size_t>(key)];
    if (keyRead_[static_cast<size_t>(key)]) return ids;
    if (filling_ == key) filling_ = -1;   // a reading in order taking them stopped: read afresh
    joinSnapshot();
    sqlite3_stmt* st = viewStmt(keyIdsText_);
    const int n = keyLength(key);
    int got = 0;
    {
        const Stepping use{st};
        BindKey(db_, st, keyValue(key));
        int rc;
        while (got < n && (rc = sqlite3_step(st)) == SQLITE_ROW) ids[got++] = sqlite3_column_int64(st, 0);
        if (got < n && rc != SQLITE_DONE) sql::Fail(db_, rc, QStringLiteral("read %1").arg(def_.name));
    }
    idsRead_ += got;
    std::fill(ids + got, ids + n, qint64{0});   // rows gone since the view was set: positions of no row
    keyRead_[static_cast<size_t>(key)] = 1;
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
    return keyIds(key)[position - keyStart_[static_cast<size_t>(key)]];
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
    // The key's ids are taken in order from its first place on: `filling_` names the key whose
    // places before `position` are taken (the window's rows come one place after another).
    if (position == start) filling_ = static_cast<int>(key);
    if (filling_ != static_cast<int>(key)) return false;
    const bool last = position + 1 == keyStart_[key + 1];
    if ((position == start || last) && !SameKey(st, keyColumn_, keyValue(static_cast<int>(key)), keyFields_ - keyColumns_)) {
        filling_ = -1;
        return false;
    }
    keyedIds_[static_cast<size_t>(position)] = id;
    if (last) {
        keyRead_[key] = 1;
        filling_ = -1;
        idsRead_ += keyStart_[key + 1] - start;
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
        AppendKey(key, st, 0, static_cast<int>(cols.size()));
    }
    // The keys by their values, made when a row is first looked for: a reader in order never
    // needs them.
    const int keys = static_cast<int>(keyStart_.size()) - 1;
    if (keyOf_.isEmpty()) {
        keyOf_.reserve(keys);
        for (int i = 0; i < keys; ++i) keyOf_.insert(keyValue(i), i);
    }
    const auto k = keyOf_.constFind(QByteArrayView(key));
    if (k == keyOf_.constEnd()) return -1;
    const qint64* ids = keyIds(*k);
    const qint64* end = ids + keyLength(*k);
    const qint64* it = std::find(ids, end, rowId);
    return it == end ? -1 : keyStart_[static_cast<size_t>(*k)] + static_cast<int>(it - ids);
}

std::vector<qint64> Table::allIds() const {
    if (!keyed_) return rowIds_;
    std::vector<qint64> all;
    all.reserve(static_cast<size_t>(rowCount()));
    for (int k = 0; k + 1 < static_cast<int>(keyStart_.size()); ++k) {
        const qint64* ids = keyIds(k);
        all.insert(all.end(), ids, ids + keyLength(k));
    }
    all.erase(std::remove(all.begin(), all.end(), qint64{0}), all.end());
    return all;
}

}  // namespace morvane::dataset
