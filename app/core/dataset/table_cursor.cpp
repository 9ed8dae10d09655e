// The cursor: the row ids of the view, looked up at once, and the moves over them; locate and
// the nearest key look the row up in the file and move there.
#include "app/core/dataset/table.h"

#include <algorithm>
#include <sqlite3.h>

#include "app/core/dataset/collation.h"
#include "app/core/dataset/sql.h"

namespace morvane::dataset {

using sql::Quote;

namespace {

// A statement of a table's cache in use: parameters bound, stepped, and reset on every way out
// (a statement left stepping would hold the file's read lock).
class Use {
public:
    Use(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
    ~Use() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    void bind(int index, const QVariant& v) { sql::Bind(db_, st_, index, v); }
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        sqlite3_reset(st_);
        sql::Fail(db_, rc, QString::fromUtf8(sqlite3_sql(st_)));
    }
    qint64 int64(int col) const { return sqlite3_column_int64(st_, col); }

private:
    sqlite3* db_;
    sqlite3_stmt* st_;
};

// The largest id list (in ids) kept for the next view's ids: 2 MB.
constexpr size_t kSpareIds = 262144;

// Statements kept per table for its views; more shapes than this are not kept.
constexpr size_t kViewStatements = 32;

}  // namespace

void Table::loadRows(qint64 keepRowId) {
    if (loadKeyed(keepRowId)) return;
    joinSnapshot();
    std::vector<QVariant> binds;
    const QString where = whereClause(binds);
    // Only the row ids of the view, in index order: SQLite answers them from the index alone.
    // A row's values are read when the cursor reaches it, a window of neighbours at a time, so
    // setting a range costs the same whether its rows are ever looked at or not.
    Use st(db_, viewStmt(QStringLiteral("SELECT rowid FROM %1").arg(Quote(def_.name)) + where + orderClause()));
    for (size_t i = 0; i < binds.size(); ++i) st.bind(static_cast<int>(i) + 1, binds[i]);
    // The ids go into the list kept from the view before last: a filter change then fills memory
    // it already has, without growing a new list step by step.
    std::vector<qint64> ids;
    ids.swap(spareIds_);
    ids.clear();
    ids.reserve(rowIds_.size());
    while (st.step()) ids.push_back(st.int64(0));
    idsRead_ += static_cast<qint64>(ids.size());
    rowIds_.swap(ids);
    if (ids.capacity() <= kSpareIds) spareIds_.swap(ids);
    invalidateBlock();
    inOrderReady_ = false;
    inOrderNext_ = -1;
    setPositionAfterLoad(keepRowId);
}

sqlite3_stmt* Table::viewStmt(const QString& text) const {
    auto it = viewStmts_.find(text);
    if (it == viewStmts_.end()) {
        if (viewStmts_.size() >= kViewStatements) viewStmts_.clear();
        it = viewStmts_.emplace(text, sql::Prepare(db_, text)).first;
    }
    return it->second.get();
}

void Table::setPositionAfterLoad(qint64 rowId) {
    invalidateRow();
    if (rowCount() == 0) {
        pos_ = -1;
        eof_ = bof_ = true;
        return;
    }
    int p = 0;
    if (rowId > 0) {
        p = positionOf(rowId);
        if (p < 0) p = std::clamp(pos_, 0, rowCount() - 1);
    }
    pos_ = p;
    eof_ = bof_ = false;
}

void Table::first() {
    ensureBrowseRow();
    pos_ = rowCount() == 0 ? -1 : 0;
    bof_ = true;
    eof_ = rowCount() == 0;
    invalidateRow();
    notifyDetails();
}

void Table::last() {
    ensureBrowseRow();
    pos_ = rowCount() - 1;
    eof_ = true;
    bof_ = rowCount() == 0;
    invalidateRow();
    notifyDetails();
}

void Table::next() {
    ensureBrowseRow();
    if (pos_ + 1 < rowCount()) {
        ++pos_;
        bof_ = eof_ = false;
        invalidateRow();
        notifyDetails();
    } else {
        eof_ = true;
    }
}

void Table::prior() {
    ensureBrowseRow();
    if (pos_ > 0) {
        --pos_;
        bof_ = eof_ = false;
        invalidateRow();
        notifyDetails();
    } else {
        bof_ = true;
    }
}

void Table::moveTo(int position) {
    ensureBrowseRow();
    if (rowCount() == 0) return;
    pos_ = std::clamp(position, 0, rowCount() - 1);
    bof_ = eof_ = false;
    invalidateRow();
    notifyDetails();
}

qint64 Table::bookmark() const {
    if (pos_ < 0 || pos_ >= rowCount()) return 0;
    return idAt(pos_);
}

bool Table::gotoBookmark(qint64 rowId) {
    ensureBrowseRow();
    const int p = positionOf(rowId);
    if (p < 0) return false;
    moveTo(p);
    return true;
}

void Table::refresh() {
    ensureOpen();
    if (state_ != DataState::Browse) return;
    loadRows(bookmark());
    notifyDetails();
}

qint64 Table::firstRowId(const QString& where, const std::vector<QVariant>& binds) const {
    Use st(db_, viewStmt(QStringLiteral("SELECT rowid FROM %1").arg(Quote(def_.name)) + where + orderClause() +
                         QStringLiteral(" LIMIT 1")));
    for (size_t i = 0; i < binds.size(); ++i) st.bind(static_cast<int>(i) + 1, binds[i]);
    return st.step() ? st.int64(0) : 0;
}

bool Table::locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive, bool partial) {
    ensureBrowseRow();
    if (fields.size() != values.size() || fields.isEmpty())
        throw DbError(DbError::Kind::Value, QStringLiteral("locate on %1 needs a value per field").arg(def_.name));
    std::vector<QVariant> binds;
    QString where = whereClause(binds);
    if (linkEmpty_ && rangeActive_) return false;
    QStringList terms;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef* f = def_.field(fields[i]);
        if (!f) throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no field %2").arg(def_.name, fields[i]));
        const QVariant v = sql::ToStorage(f->type, values[i]);
        const bool text = IsTextType(f->type);
        if (v.isNull()) {
            terms << Quote(f->name) + QStringLiteral(" IS NULL");
        } else if (text && partial) {
            // Prefix match: the field's first characters, compared as the whole value is.
            terms << QStringLiteral("substr(%1,1,?)%2=?").arg(Quote(f->name),
                                                             caseInsensitive ? QStringLiteral(" COLLATE ") + QLatin1String(kCollationName) : QString());
            binds.push_back(static_cast<qint64>(v.toString().size()));
            binds.push_back(v);
        } else {
            terms << keyExpr(f->name, caseInsensitive && text) + QStringLiteral("=?");
            binds.push_back(v);
        }
    }
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + terms.join(QStringLiteral(" AND "));
    const qint64 id = firstRowId(where, binds);
    if (id == 0) return false;
    if (gotoBookmark(id)) return true;
    // Written by someone else since our rows were read.
    loadRows(id);
    notifyDetails();
    return bookmark() == id;
}

void Table::findNearest(const QVariantList& values) {
    ensureBrowseRow();
    if (rowCount() == 0) return;
    const OrderKey key = orderKey();
    if (key.fields.isEmpty() || values.isEmpty()) {
        first();
        return;
    }
    std::vector<QVariant> binds;
    QString where = whereClause(binds);
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + keyTuple(key, 0, values, ">=", binds);
    const qint64 id = firstRowId(where, binds);
    if (id == 0 || !gotoBookmark(id)) last();
}

}  // namespace morvane::dataset
