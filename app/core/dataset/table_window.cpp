// The rows around the cursor: read from the file a window of neighbours at a time, kept in a
// compact raw form and turned into field values only when asked for. A reader walking on
// through the view gets ever larger windows, read along the view's own index.
#include "app/core/dataset/table.h"

#include <algorithm>
#include <climits>
#include <sqlite3.h>

#include "app/core/dataset/sql.h"
#include "app/core/dataset/table_format.h"

namespace morvane::dataset {

using sql::Quote;

namespace {

// Rows read together in one read transaction.
constexpr int kBlockRows = 64;
// The largest window of a reader walking on through a view in its order: as many rows as hold
// kInOrderCellsMax of the fields it reads, between 512 and 4,096 rows. Each window read in
// order costs a seek and a check of its keys, so a long walk over few fields wants few, large
// windows; a wide row keeps two windows (this one and the spare) small in memory.
constexpr int kInOrderRowsMin = 512;
constexpr int kInOrderRowsMax = 4096;
constexpr int kInOrderCellsMax = 65536;

int InOrderRowsMax(size_t fields) {
    return std::clamp(kInOrderCellsMax / static_cast<int>(std::max<size_t>(fields, 1)), kInOrderRowsMin, kInOrderRowsMax);
}

}  // namespace

void Table::invalidateRow() const {
    rowLoaded_ = false;
    calcDone_ = false;
}

void Table::Window::reset(int fields, int count) {
    width = fields;
    rows = count;
    cells.resize(static_cast<size_t>(fields) * static_cast<size_t>(count));
    bytes.clear();
    found.assign(static_cast<size_t>(count), 0);
}

void Table::invalidateBlock() const {
    blockStart_ = -1;
    block_.reset(0, 0);
    raw_ = nullptr;
    rowLoaded_ = false;
}

void Table::prepareBlock() const {
    blockFields_.clear();
    cellSlot_.assign(def_.fields.size(), -1);
    QStringList cols;
    cols << QStringLiteral("rowid");
    for (int i = 0; i < def_.fields.size(); ++i)
        if (present_[i] && wanted_[i]) {
            cellSlot_[static_cast<size_t>(i)] = static_cast<int>(blockFields_.size());
            blockFields_.push_back(i);
            cols << Quote(def_.fields[i].name);
        }
    QStringList marks;
    for (int i = 0; i < kBlockRows; ++i) marks << QStringLiteral("?");
    blockStmt_ = sql::Prepare(db_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid IN (%3)")
                                       .arg(cols.join(QLatin1Char(',')), Quote(def_.name), marks.join(QLatin1Char(','))));
}

void Table::widenBlock(int field) const {
    wanted_[field] = true;
    dropBlockStmts();
    // Values already made from the row stay; the rest come from the block read again.
    const int start = blockStart_;
    try {
        readBlock(start);
    } catch (...) {
        rowLoaded_ = false;
        throw;
    }
    rowLoaded_ = true;
    const int i = pos_ - blockStart_;
    rowFound_ = i >= 0 && i < block_.rows && block_.found[static_cast<size_t>(i)];
    raw_ = rowFound_ ? block_.cells.data() + static_cast<size_t>(i) * static_cast<size_t>(block_.width) : nullptr;
}

void Table::ValueFree::operator()(sqlite3_value* v) const { sqlite3_value_free(v); }

void Table::dropBlockStmts() const {
    blockStmt_.reset();
    headStmt_.reset();
    afterStmt_.reset();
    beyondStmt_.reset();
    inOrderReady_ = false;
    inOrderNext_ = -1;
}

void Table::prepareInOrder() const {
    headBinds_.clear();
    tieBinds_.clear();
    nextBinds_.clear();
    inOrderReady_ = true;
    // Until every statement is made, the view is read by id.
    sql::StmtHandle head = std::move(headStmt_);
    if (rangeActive_ && linkEmpty_) return;
    QStringList cols;
    cols << QStringLiteral("rowid");
    for (const int f : blockFields_) cols << Quote(def_.fields[f].name);
    const IndexDef* idx = index_.isEmpty() ? nullptr : def_.index(index_);
    const bool rowOrder = !idx || format::IndexIsRowOrder(def_, *idx);
    const ViewTerms t = rangeActive_ ? viewTerms() : ViewTerms{};
    // The key fields the view does not hold to one value, as the order compares them.
    // A key field the window reads anyway is taken from its column; the others are selected
    // after the window's fields.
    QStringList keys, keyEqual;
    keyColumn_.clear();
    if (!rowOrder) {
        for (int i = t.equalFields; i < idx->fields.size(); ++i) {
            const FieldDef* f = def_.field(idx->fields[i]);
            const int column = columnIndex(idx->fields[i]);
            if (!f || column < 0 || !present_[static_cast<size_t>(column)]) return;
            keys << keyExpr(idx->fields[i], idx->caseInsensitive);
            keyEqual << keys.back() + QStringLiteral("=?");
            const int slot = cellSlot_[static_cast<size_t>(column)];
            if (slot >= 0) {
                keyColumn_.push_back(1 + slot);
            } else {
                keyColumn_.push_back(static_cast<int>(cols.size()));
                cols << Quote(f->name);
            }
        }
    }
    keyColumns_ = static_cast<int>(keys.size());
    std::vector<QVariant> binds;
    const QString where = whereClause(binds);
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1Char(',')), Quote(def_.name));
    const QString order = orderClause() + QStringLiteral(" LIMIT ?");
    // A new range of the same shape binds other values to the same statements: those already
    // prepared are kept (every parameter is bound again before each read).
    auto prepare = [this](sql::StmtHandle& stmt, QString& kept, QString text) {
        if (!stmt || text != kept) {
            stmt.reset();
            stmt = sql::Prepare(db_, text);
            kept = std::move(text);
        }
    };
    prepare(head, headText_, select + where + order);
    headBinds_ = binds;
    // The rows after the last one read: those of the last key after its row id, where the whole
    // key is given so SQLite seeks to the row id in the index, then those of the keys beyond it,
    // where the key tuple is the seek. Two plain statements, each stepping the index directly
    // (one compound statement would pass every row through a subquery's copy). The view's ends
    // that the last key already lies within are left out, or SQLite would seek by them and
    // sort; in row order the row id alone is the key and the first statement is all.
    QStringList tie = keys.isEmpty() ? QStringList() : t.equal + keyEqual;
    tie << QStringLiteral("rowid>?");
    tieBinds_ = keys.isEmpty() ? binds : t.equalBinds;
    const QString tieWhere = keys.isEmpty() && !where.isEmpty() ? where + QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
    prepare(afterStmt_, afterText_, select + tieWhere + tie.join(QStringLiteral(" AND ")) + order);
    if (!keys.isEmpty()) {
        QStringList next = t.equal;
        nextBinds_ = t.equalBinds;
        if (!t.high.isEmpty()) {
            next << t.high;
            nextBinds_.insert(nextBinds_.end(), t.highBinds.begin(), t.highBinds.end());
        }
        QStringList marks;
        for (int i = 0; i < keyColumns_; ++i) marks << QStringLiteral("?");
        next << QStringLiteral("(%1)>(%2)").arg(keys.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        prepare(beyondStmt_, beyondText_, select + QStringLiteral(" WHERE ") + next.join(QStringLiteral(" AND ")) + order);
    } else {
        beyondStmt_.reset();
    }
    headStmt_ = std::move(head);
}

bool Table::readBlockInOrder(int from, int n, Window& rows) const {
    if (!inOrderReady_) prepareInOrder();
    if (!headStmt_) return false;
    rows.reset(static_cast<int>(blockFields_.size()), n);
    int got = 0;
    // Steps `st` (bound, up to `limit` rows) into the window; false when a row is not the view's
    // row at its place (the file changed since the ids or the counts were read).
    auto take = [&](sqlite3_stmt* st) {
        int rc = SQLITE_DONE;
        while (got < n && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(st, 0);
            if (!inOrderRow(from + got, id, st, from, from + n)) {
                sqlite3_reset(st);
                return false;
            }
            fillRaw(rows, got, st, 1);
            if (got == n - 1) {
                lastKey_.clear();
                for (int k = 0; k < keyColumns_; ++k)
                    lastKey_.emplace_back(sqlite3_value_dup(sqlite3_column_value(st, keyColumn_[static_cast<size_t>(k)])));
                lastId_ = id;
            }
            ++got;
        }
        if (got < n && rc != SQLITE_DONE) {
            sqlite3_reset(st);
            sql::Fail(db_, rc, QStringLiteral("read %1").arg(def_.name));
        }
        sqlite3_reset(st);
        return true;
    };
    if (from == 0) {
        sqlite3_stmt* st = headStmt_.get();
        sqlite3_reset(st);
        int p = 1;
        for (const QVariant& v : headBinds_) sql::Bind(db_, st, p++, v);
        sqlite3_bind_int(st, p, n);
        if (!take(st)) return false;
    } else {
        // Row values compare unknown against an empty key: such a view is read by id.
        if (static_cast<int>(lastKey_.size()) != keyColumns_) return false;
        for (const auto& v : lastKey_)
            if (!v || sqlite3_value_type(v.get()) == SQLITE_NULL) return false;
        // Both statements are bound before either steps: the first one's last row replaces
        // lastKey_.
        sqlite3_stmt* st = afterStmt_.get();
        sqlite3_reset(st);
        int p = 1;
        for (const QVariant& v : tieBinds_) sql::Bind(db_, st, p++, v);
        for (const auto& v : lastKey_) sqlite3_bind_value(st, p++, v.get());
        sqlite3_bind_int64(st, p++, lastId_);
        sqlite3_bind_int(st, p++, n);
        sqlite3_stmt* beyond = keyColumns_ > 0 ? beyondStmt_.get() : nullptr;
        if (beyond) {
            sqlite3_reset(beyond);
            p = 1;
            for (const QVariant& v : nextBinds_) sql::Bind(db_, beyond, p++, v);
            for (const auto& v : lastKey_) sqlite3_bind_value(beyond, p++, v.get());
            sqlite3_bind_int(beyond, p++, n);
        }
        if (!take(st)) return false;
        if (beyond && got < n && !take(beyond)) return false;
    }
    return got == n;
}

void Table::readBlock(int from) const {
    joinSnapshot();
    const int follows = inOrderNext_;
    const int lastSize = block_.rows;
    // The window before last gives its memory to this one.
    std::swap(block_, spareBlock_);
    invalidateBlock();
    inOrderNext_ = -1;
    const int n = std::min<int>(kBlockRows, rowCount() - from);
    if (n <= 0 || !db_) return;
    if (!blockStmt_) prepareBlock();
    Window& rows = spareBlock_;
    if (from == 0 || from == follows) {
        // A reader walking on through the view gets ever larger windows: fewer reads of the file.
        // In a counted view it ends where its last key ends, when that is near, so the key's
        // ids come from its rows.
        const int most = InOrderRowsMax(blockFields_.size());
        const int size = keyAlignedSize(
            from, from == 0 ? n : std::min<int>(std::min(std::max(kBlockRows, 2 * lastSize), most), rowCount() - from),
            most);
        if (readBlockInOrder(from, size, rows)) {
            rowsFetched_ += size;
            rows.found.assign(static_cast<size_t>(size), 1);
            std::swap(block_, rows);
            blockStart_ = from;
            inOrderNext_ = from + size;
            return;
        }
    }
    sqlite3_stmt* const st = blockStmt_.get();
    sqlite3_reset(st);
    for (int i = 0; i < kBlockRows; ++i) sqlite3_bind_int64(st, i + 1, i < n ? idAt(from + i) : 0);
    // SQLite answers an IN list in row id order; each answer finds its place in the window.
    std::pair<qint64, int> slot[kBlockRows];
    for (int i = 0; i < n; ++i) slot[i] = {idAt(from + i), i};
    std::sort(slot, slot + n);
    rows.reset(static_cast<int>(blockFields_.size()), n);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(st, 0);
        const auto it = std::lower_bound(slot, slot + n, std::pair<qint64, int>{id, INT_MIN});
        if (it == slot + n || it->first != id) continue;
        fillRaw(rows, it->second, st, 1);
        rows.found[static_cast<size_t>(it->second)] = 1;
        ++rowsFetched_;
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) sql::Fail(db_, rc, QStringLiteral("read %1").arg(def_.name));
    std::swap(block_, rows);
    blockStart_ = from;
}

void Table::fillRaw(Window& w, int row, sqlite3_stmt* st, int col) const {
    RawCell* cell = w.cells.data() + static_cast<size_t>(row) * static_cast<size_t>(w.width);
    // Each column is fetched once as SQLite holds it and then read through the value calls,
    // which skip the statement's per-call checks (the connection is used by one thread at a
    // time, the only condition SQLite sets on reading such a value). A text stays where SQLite
    // put it while the statement is on the row; it is copied once, into the window's arena.
    for (int f = 0; f < w.width; ++f, ++cell, ++col) {
        sqlite3_value* const v = sqlite3_column_value(st, col);
        cell->len = 0;
        cell->kind = sqlite3_value_type(v);
        const char* p;
        if (cell->kind == SQLITE_INTEGER) {
            cell->i = sqlite3_value_int64(v);
            continue;
        } else if (cell->kind == SQLITE_FLOAT) {
            cell->d = sqlite3_value_double(v);
            continue;
        } else if (cell->kind == SQLITE_TEXT) {
            p = reinterpret_cast<const char*>(sqlite3_value_text(v));  // texts are measured in UTF-8
        } else if (cell->kind == SQLITE_BLOB) {
            p = static_cast<const char*>(sqlite3_value_blob(v));
        } else {
            continue;
        }
        cell->len = sqlite3_value_bytes(v);
        cell->off = static_cast<int>(w.bytes.size());
        if (cell->len > 0) w.bytes.insert(w.bytes.end(), p, p + cell->len);
    }
}

QVariant Table::fromRaw(int field) const {
    const int cell = cellSlot_[static_cast<size_t>(field)];
    if (cell < 0) return {};  // not in the file
    const RawCell& c = raw_[cell];
    const FieldType type = def_.fields[field].type;
    auto text = [&] { return QString::fromUtf8(cellBytes(c), c.len); };
    switch (c.kind) {
    case SQLITE_INTEGER:
        switch (type) {
        case FieldType::Boolean: return c.i != 0;
        case FieldType::String:
        case FieldType::Memo: return QString::number(c.i);
        default: return c.i;
        }
    case SQLITE_FLOAT: return c.d;
    case SQLITE_TEXT:
        switch (type) {
        case FieldType::Date: return sql::DateFromStorage(cellBytes(c), c.len);
        case FieldType::DateTime: return QDateTime::fromString(text(), Qt::ISODateWithMs);
        case FieldType::Blob: return QByteArray(cellBytes(c), c.len);
        default: return text();
        }
    case SQLITE_BLOB: return QByteArray(cellBytes(c), c.len);
    default: return {};
    }
}

void Table::readCurrent() const {
    if (rowLoaded_) return;
    const size_t n = static_cast<size_t>(def_.fields.size());
    if (static_cast<size_t>(row_.size()) != n) row_ = QVariantList(def_.fields.size());
    raw_ = nullptr;
    rowFound_ = false;
    rowLoaded_ = true;
    if (pos_ >= 0 && pos_ < rowCount()) {
        if (blockStart_ < 0 || pos_ < blockStart_ || pos_ >= blockStart_ + block_.rows) {
            // Moving backwards reads the block that ends here, so prior() is served too.
            const bool backwards = blockStart_ >= 0 && pos_ < blockStart_;
            try {
                readBlock(backwards ? std::max(0, pos_ - kBlockRows + 1) : pos_);
            } catch (...) {
                rowLoaded_ = false;
                throw;
            }
        }
        const int i = pos_ - blockStart_;
        rowFound_ = block_.found[static_cast<size_t>(i)];
        if (rowFound_) raw_ = block_.cells.data() + static_cast<size_t>(i) * static_cast<size_t>(block_.width);
    }
    // Values are made from the raw row when first asked for; a row that is gone reads empty.
    if (!raw_)
        for (auto& v : row_) v = QVariant();
    converted_.startRow(n, !raw_);
}

void Table::readCurrentFresh() const {
    row_ = QVariantList(def_.fields.size());
    converted_.startRow(static_cast<size_t>(def_.fields.size()), true);
    raw_ = nullptr;
    rowLoaded_ = true;
    rowFound_ = false;
    const qint64 id = bookmark();
    if (id == 0 || !readStmt_) return;
    sqlite3_stmt* const st = readStmt_.get();
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, id);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        rowFound_ = true;
        ++rowsFetched_;
        int col = 0;
        for (int i = 0; i < def_.fields.size(); ++i)
            if (present_[i]) row_[i] = sql::FromStorage(def_.fields[i].type, st, col++);
    } else if (rc != SQLITE_DONE) {
        rowLoaded_ = false;
        sqlite3_reset(st);
        sql::Fail(db_, rc, QStringLiteral("read %1").arg(def_.name));
    }
    sqlite3_reset(st);
}

}  // namespace morvane::dataset
