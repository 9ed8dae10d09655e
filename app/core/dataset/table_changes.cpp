// Changes: the edit buffer, and what posts it (insert, edit, delete, a change of many rows in
// one transaction, AutoInc numbers handed out ahead of a post).
#include "app/core/dataset/table.h"

#include <algorithm>
#include <climits>
#include <sqlite3.h>

#include "app/core/dataset/sql.h"

namespace morvane::dataset {

using sql::Quote;
using sql::Stmt;

namespace {

// Both bounds are inclusive, so a Smallint runs from -32768 to 32767. Largeint and Currency take
// the default branch, where the bounds are those of qint64 itself and only a failed conversion can
// refuse a value.
qint64 IntRangeLimit(FieldType t, bool high) {
    switch (t) {
    case FieldType::Smallint: return high ? SHRT_MAX : SHRT_MIN;
    case FieldType::Integer:
    case FieldType::AutoInc: return high ? INT_MAX : INT_MIN;
    default: return high ? LLONG_MAX : LLONG_MIN;
    }
}

}  // namespace

// The value is converted and checked in full before buffer_ is touched, so a throw leaves the
// buffer as it was. Nothing reaches the database until writeBuffer runs.
void Table::setValue(const QString& field, const QVariant& v) {
    if (state_ != DataState::Edit && state_ != DataState::Insert)
        throw DbError(DbError::Kind::State, QStringLiteral("%1 is not in edit or insert").arg(def_.name));
    const int i = columnIndex(field);
    if (i < 0) throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no field %2").arg(def_.name, field));
    const FieldDef& f = def_.fields[i];
    // Stays invalid for a null input, which skips the type checks and clears the field.
    QVariant stored;
    if (v.isValid() && !v.isNull()) {
        switch (f.type) {
        case FieldType::String: {
            QString s = v.toString();
            // Text that is too long is cut without an error: with size 5, "morning" is kept as
            // "morni". A size of 0 means no limit.
            if (f.size > 0 && s.size() > f.size) s.truncate(f.size);
            stored = s;
            break;
        }
        case FieldType::Memo: stored = v.toString(); break;
        case FieldType::AutoInc:
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Largeint:
        case FieldType::Currency: {
            bool ok = false;
            const qint64 n = v.toLongLong(&ok);
            // For a Smallint, 40000 converts but exceeds 32767, while "abc" fails the conversion;
            // both throw.
            if (!ok || n < IntRangeLimit(f.type, false) || n > IntRangeLimit(f.type, true))
                throw DbError(DbError::Kind::Value, QStringLiteral("%1.%2: value out of range").arg(def_.name, f.name));
            stored = n;
            break;
        }
        case FieldType::Boolean: stored = v.toBool(); break;
        case FieldType::Date:
            if (!v.toDate().isValid()) throw DbError(DbError::Kind::Value, QStringLiteral("%1.%2: not a date").arg(def_.name, f.name));
            stored = v.toDate();
            break;
        case FieldType::DateTime:
            if (!v.toDateTime().isValid()) throw DbError(DbError::Kind::Value, QStringLiteral("%1.%2: not a time").arg(def_.name, f.name));
            stored = v.toDateTime();
            break;
        case FieldType::Blob: stored = v.toByteArray(); break;
        }
    }
    // A field can be declared in def_ without having a column in the table. Null is let through
    // because there is nothing to store, and writeBuffer skips such fields too.
    if (!present_[i] && stored.isValid())
        throw DbError(DbError::Kind::Value, QStringLiteral("%1.%2 is not in the file yet").arg(def_.name, f.name));
    buffer_[i] = stored;
    calcDone_ = false;
    // Open details linked on this field get their range applied again at once, while the master
    // value is still only in the buffer. Field names are matched without regard to case.
    for (Table* d : details_)
        if (d->masterFields_.contains(f.name, Qt::CaseInsensitive) && d->isOpen()) d->applyMasterRange();
}

// The row lock is taken before the fresh read, so the values copied to the buffer are read while
// the lock is held. It is kept until finishPost or cancel, and each failure after taking it must
// release it. A call while already editing or inserting returns at once and keeps the buffer.
void Table::edit() {
    leaveSnapshot();
    ensureOpen();
    if (state_ == DataState::Edit || state_ == DataState::Insert) return;
    const qint64 id = bookmark();
    if (id == 0) throw DbError(DbError::Kind::State, QStringLiteral("%1 has no current row").arg(def_.name));
    if (!rowLock(id))
        throw DbError(DbError::Kind::RowLocked, QStringLiteral("%1: row %2 is being edited").arg(def_.name).arg(id), def_.name);
    // Edit what is on disk now, not what was read before someone else saved.
    invalidateRow();
    invalidateBlock();
    try {
        readCurrentFresh();
    } catch (...) {
        rowUnlock(id);
        throw;
    }
    // The row was in the view but was deleted before the lock was taken. The view is reloaded
    // before the throw so that it stops showing that row.
    if (!rowFound_) {
        rowUnlock(id);
        refresh();
        throw DbError(DbError::Kind::Gone, QStringLiteral("%1: row %2 no longer exists").arg(def_.name).arg(id), def_.name);
    }
    // row_ keeps the values as read; writeBuffer compares the buffer with them to find the changed
    // columns.
    buffer_ = row_;
    editRowId_ = id;
    state_ = DataState::Edit;
    calcDone_ = false;
}

// An edit or insert still in progress is dropped, not posted. No row lock is taken, since the new
// row has no rowid yet, and editRowId_ is 0 for that reason.
void Table::insert() {
    ensureOpen();
    if (state_ == DataState::Edit || state_ == DataState::Insert) cancel();
    buffer_ = QVariantList(def_.fields.size());
    editRowId_ = 0;
    state_ = DataState::Insert;
    calcDone_ = false;
    // The handler runs once state_ is Insert, so it may call setValue to fill in starting values.
    // If it throws, the insert is undone as well.
    if (newRecordHandler_) {
        try {
            newRecordHandler_(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    notifyDetails();
}

// If writeBuffer throws, finishPost is not reached: state, buffer and row lock all stay, so the
// caller can correct the values and post again, or cancel.
void Table::post() {
    leaveSnapshot();
    ensureOpen();
    if (state_ != DataState::Edit && state_ != DataState::Insert) return;
    finishPost(writeBuffer());
}

// The check runs inside the write transaction, so no other connection can change the database
// between the check and the write. When it returns false, or anything throws before the commit
// succeeds, the table stays in edit or insert with its buffer and lock intact.
bool Table::postIf(const std::function<bool()>& check) {
    leaveSnapshot();
    ensureOpen();
    if (state_ != DataState::Edit && state_ != DataState::Insert)
        throw DbError(DbError::Kind::State, QStringLiteral("%1 is not in edit or insert").arg(def_.name));
    sql::Exec(db_, QStringLiteral("BEGIN IMMEDIATE"));
    qint64 id = 0;
    try {
        if (!check()) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        id = writeBuffer();
        sql::Exec(db_, QStringLiteral("COMMIT"));
    } catch (...) {
        // The result is ignored so that the exception already under way is the one the caller
        // sees.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Only after the commit, so the row lock is not given up while the change could still be
    // rolled back.
    finishPost(id);
    return true;
}

// Writes the buffer and returns the rowid, but leaves state_, the buffer and the lock alone. That
// lets postIf still roll back; finishPost does the rest.
qint64 Table::writeBuffer() {
    qint64 id = editRowId_;
    if (state_ == DataState::Insert) {
        QStringList cols, marks;
        std::vector<QVariant> binds;
        for (int i = 0; i < def_.fields.size(); ++i) {
            // Null fields are left out of the statement, so SQLite applies the column default or
            // assigns the key itself.
            if (!present_[i] || buffer_[i].isNull()) continue;
            cols << Quote(def_.fields[i].name);
            marks << QStringLiteral("?");
            binds.push_back(sql::ToStorage(def_.fields[i].type, buffer_[i]));
        }
        // With every field null there are no columns to name, and SQLite does not accept an empty
        // column list.
        const QString q = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quote(def_.name))
                                         : QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                               .arg(Quote(def_.name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        Stmt st(db_, q);
        for (size_t i = 0; i < binds.size(); ++i) st.bind(static_cast<int>(i) + 1, binds[i]);
        st.step();
        id = sqlite3_last_insert_rowid(db_);
    } else {
        QStringList sets;
        std::vector<QVariant> binds;
        for (int i = 0; i < def_.fields.size(); ++i) {
            if (!present_[i]) continue;
            const QVariant nv = sql::ToStorage(def_.fields[i].type, buffer_[i]);
            // Values are compared in their stored form, and only columns that differ are written.
            // The separate null test keeps a change between null and an empty value from passing
            // as no change.
            if (nv == sql::ToStorage(def_.fields[i].type, row_[i]) && nv.isNull() == row_[i].isNull()) continue;
            sets << Quote(def_.fields[i].name) + QStringLiteral("=?");
            binds.push_back(nv);
        }
        // With nothing changed no UPDATE is run, and the post still succeeds.
        if (!sets.isEmpty()) {
            Stmt st(db_, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(Quote(def_.name), sets.join(QLatin1Char(','))));
            int n = 1;
            for (const auto& b : binds) st.bind(n++, b);
            // n has moved past the last column: with two changed columns they are parameters 1 and
            // 2, and the rowid is 3.
            st.bind(n, id);
            st.step();
        }
    }
    return id;
}

// The state must be tested before it is reset, because only an edit holds a row lock.
void Table::finishPost(qint64 id) {
    if (state_ == DataState::Edit) rowUnlock(id);
    state_ = DataState::Browse;
    editRowId_ = 0;
    buffer_.clear();
    loadRows(id);
    notifyDetails();
}

void Table::cancel() {
    if (state_ != DataState::Edit && state_ != DataState::Insert) return;
    // The unlock needs editRowId_, so it comes before that is cleared.
    if (state_ == DataState::Edit) rowUnlock(editRowId_);
    state_ = DataState::Browse;
    editRowId_ = 0;
    buffer_.clear();
    invalidateRow();
    notifyDetails();
}

// During an insert this only discards the buffer, as no row exists yet. During an edit, cancel
// gives up the edit's lock first, and the lock is then taken again for the delete.
void Table::remove() {
    leaveSnapshot();
    ensureOpen();
    if (state_ == DataState::Insert) {
        cancel();
        return;
    }
    if (state_ == DataState::Edit) cancel();
    const qint64 id = bookmark();
    if (id == 0) throw DbError(DbError::Kind::State, QStringLiteral("%1 has no current row").arg(def_.name));
    if (!rowLock(id)) throw DbError(DbError::Kind::RowLocked, QStringLiteral("%1: row %2 is being edited").arg(def_.name).arg(id));
    try {
        Stmt st(db_, QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(Quote(def_.name)));
        st.bind(1, id);
        st.step();
    } catch (...) {
        rowUnlock(id);
        throw;
    }
    rowUnlock(id);
    // Saved before the reload so the cursor stays near the deleted row. Deleting the last of five
    // rows (position 4) leaves four, and the clamp gives 3. An empty view skips this, as the upper
    // bound would be -1.
    const int keep = pos_;
    loadRows(0);
    if (rowCount() > 0) {
        pos_ = std::clamp(keep, 0, rowCount() - 1);
        invalidateRow();
    }
    notifyDetails();
}

// Passes each row's values to change, in the order of fields, and writes back what it leaves
// there. Either all rows are changed or none. The result counts rows written, including those
// whose values came back the same.
int Table::updateRows(const QStringList& fields, const std::function<void(QVariantList&)>& change) {
    leaveSnapshot();
    ensureBrowseRow();
    std::vector<int> cols;
    QStringList reads, sets;
    for (const auto& name : fields) {
        const int i = columnIndex(name);
        if (i < 0 || !present_[i] || def_.fields[i].type == FieldType::AutoInc)
            throw DbError(DbError::Kind::Value, QStringLiteral("%1 cannot change field %2").arg(def_.name, name));
        cols.push_back(i);
        reads << Quote(def_.fields[i].name);
        sets << Quote(def_.fields[i].name) + QStringLiteral("=?");
    }
    if (cols.empty()) return 0;
    // Every row of the view is held before anything is written, so a row someone is editing
    // refuses the whole change instead of leaving it half done.
    const std::vector<qint64> ids = allIds();
    // Lists only the locks actually taken: if the third row is refused, just the first two are
    // released.
    std::vector<qint64> held;
    held.reserve(ids.size());
    auto release = [&] {
        for (const qint64 id : held) rowUnlock(id);
    };
    for (const qint64 id : ids) {
        if (!rowLock(id)) {
            release();
            throw DbError(DbError::Kind::RowLocked, QStringLiteral("%1: row %2 is being edited").arg(def_.name).arg(id));
        }
        held.push_back(id);
    }
    int written = 0;
    try {
        // Inside the outer try, so a failed BEGIN still releases the locks, but outside the inner
        // one, as there would be no transaction to roll back.
        sql::Exec(db_, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            Stmt read(db_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(reads.join(QLatin1Char(',')), Quote(def_.name)));
            Stmt write(db_, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(Quote(def_.name), sets.join(QLatin1Char(','))));
            for (const qint64 id : ids) {
                read.reset();
                read.bind(1, id);
                if (!read.step()) continue;   // deleted before its lock was taken
                QVariantList values;
                for (size_t k = 0; k < cols.size(); ++k)
                    values << sql::FromStorage(def_.fields[cols[k]].type, read.get(), static_cast<int>(k));
                // Ends the read of this row before the callback runs and the same row is updated.
                read.reset();
                change(values);
                // The binding loop below indexes values by column, so a shorter list would be read
                // past its end.
                if (values.size() != static_cast<int>(cols.size()))
                    throw DbError(DbError::Kind::Value, QStringLiteral("%1: a change must keep one value per field").arg(def_.name));
                write.reset();
                for (size_t k = 0; k < cols.size(); ++k) {
                    const FieldDef& f = def_.fields[cols[k]];
                    QVariant v = values[static_cast<int>(k)];
                    const bool integer = f.type == FieldType::Smallint || f.type == FieldType::Integer ||
                                         f.type == FieldType::Largeint || f.type == FieldType::Currency;
                    // The same limits as in setValue, which this path does not go through. One
                    // value out of range throws and rolls back the rows already written.
                    if (!v.isNull() && integer) {
                        bool ok = false;
                        const qint64 n = v.toLongLong(&ok);
                        if (!ok || n < IntRangeLimit(f.type, false) || n > IntRangeLimit(f.type, true))
                            throw DbError(DbError::Kind::Value, QStringLiteral("%1.%2: value out of range").arg(def_.name, f.name));
                    }
                    if (f.type == FieldType::String && f.size > 0 && v.toString().size() > f.size) v = v.toString().left(f.size);
                    write.bind(static_cast<int>(k) + 1, sql::ToStorage(f.type, v));
                }
                write.bind(static_cast<int>(cols.size()) + 1, id);
                write.step();
                ++written;
            }
            sql::Exec(db_, QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        release();
        throw;
    }
    // The locks outlast the transaction, so nobody can begin editing a row whose change is not yet
    // committed.
    release();
    loadRows(bookmark());
    notifyDetails();
    return written;
}

// Without an AutoInc field this is the highest rowid, or 0 for an empty table. Otherwise it is
// SQLite's own counter, which does not drop when rows are deleted and has no entry before the
// first number is used, giving 0.
qint64 Table::lastAutoInc() const {
    ensureOpen();
    if (def_.autoIncField().isEmpty()) {
        Stmt st(db_, QStringLiteral("SELECT coalesce(max(rowid),0) FROM %1").arg(Quote(def_.name)));
        return st.step() ? st.int64(0) : 0;
    }
    Stmt st(db_, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?"));
    st.bind(1, def_.name);
    return st.step() ? st.int64(0) : 0;
}

qint64 Table::reserveAutoInc() {
    leaveSnapshot();
    ensureOpen();
    if (def_.autoIncField().isEmpty())
        throw DbError(DbError::Kind::State, QStringLiteral("%1 has no AutoInc field").arg(def_.name));
    // One write transaction: another instance doing the same waits (busy timeout) and then
    // sees the bumped counter, so the two never get the same number.
    sql::Exec(db_, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        qint64 next = 0;
        {
            // Takes the larger of the counter and the highest rowid: with a counter of 7 and a top
            // rowid of 9, the result is 10. Storing it makes the next call return 11, even if 10
            // is never posted.
            Stmt st(db_, QStringLiteral("SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name=?1),0),"
                                        "coalesce((SELECT max(rowid) FROM %1),0))+1").arg(Quote(def_.name)));
            st.bind(1, def_.name);
            st.step();
            next = st.int64(0);
        }
        Stmt up(db_, QStringLiteral("UPDATE sqlite_sequence SET seq=?1 WHERE name=?2"));
        up.bind(1, next);
        up.bind(2, def_.name);
        up.step();
        // No counter row exists yet for this table, so the update matched nothing and one has to
        // be added. sqlite_sequence has no unique key on name, so an upsert could not do both.
        if (sqlite3_changes(db_) == 0) {
            Stmt ins(db_, QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?2, ?1)"));
            ins.bind(1, next);
            ins.bind(2, def_.name);
            ins.step();
        }
        sql::Exec(db_, QStringLiteral("COMMIT"));
        return next;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace morvane::dataset
