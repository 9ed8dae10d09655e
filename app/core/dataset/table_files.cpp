// A stored table's file: made, opened and closed, and what it says of itself (its description,
// its fields).
#include "app/core/dataset/table.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

#include "app/core/dataset/collation.h"
#include "app/core/dataset/file_steps.h"
#include "app/core/dataset/key_counts.h"
#include "app/core/dataset/sql.h"
#include "app/core/dataset/stale_journals.h"
#include "app/core/dataset/table_format.h"
#include "app/core/dataset/table_lock.h"

namespace morvane::dataset {

using namespace format;
using sql::Connection;
using sql::Quote;
using sql::Stmt;

// Works on a connection of its own and leaves db_ and state_ untouched, so the new table still has
// to be opened.
void Table::create(const TableMeta& meta) {
    if (memory_) throw DbError(DbError::Kind::State, QStringLiteral("%1 is an in-memory table").arg(def_.name));
    if (exists()) throw DbError(DbError::Kind::Io, QStringLiteral("%1 already exists").arg(filePath()));
    // Built under a temporary name and renamed at the end, so a half-made table never looks
    // like a present one.
    const QString tmp = filePath() + QStringLiteral(".new");
    QFile::remove(tmp);
    // SQLite would take a journal left by an earlier attempt for this file's own and roll it back
    // into the new file.
    QFile::remove(tmp + QStringLiteral("-journal"));
    try {
        const Connection conn = Connection::Open(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3* db = conn.get();
        // Ahead of BEGIN, because SQLite changes neither the page size nor the journal mode inside
        // a transaction.
        SetNewFilePragmas(db, meta);
        sql::Exec(db, QStringLiteral("BEGIN"));
        WriteMetaRows(db, def_, meta);
        CreateSchema(db, def_);
        sql::Exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        // The connection is closed by now (it lived in the try block).
        QFile::remove(tmp);
        throw;
    }
    // The connection ended with the try block, so the file is already closed when it is renamed.
    if (!files::RenameOver(tmp, filePath())) {
        QFile::remove(tmp);
        throw DbError(DbError::Kind::Io, QStringLiteral("cannot create %1").arg(filePath()));
    }
}

void Table::open(bool exclusive) { open(View{def_.currentIndex, {}, {}}, exclusive); }

void Table::open(const View& view, bool exclusive) {
    // Checked before close(): a throw here leaves a table that is already open as it was.
    checkView(view.index, view.low, view.high);
    if (isOpen()) close();
    if (memory_) {
        if (!existsInMemory()) throw DbError(DbError::Kind::Missing, QStringLiteral("%1 does not exist").arg(def_.name));
        db_ = memory_->connection();
    } else {
        if (!exists()) throw DbError(DbError::Kind::Missing, QStringLiteral("%1 does not exist").arg(filePath()));
        // Held in a local until the connection is open; if opening throws, the lock goes with the
        // local and lock_ is never set.
        auto lock = Lock::Take(folder_, def_.name, exclusive);
        conn_ = Connection::Open(filePath(), SQLITE_OPEN_READWRITE);
        db_ = conn_.get();
        lock_ = std::move(lock);
        exclusive_ = exclusive;
    }
    try {
        readSchema();
        // Held alone: what crashes and kills left beside the file goes now.
        if (exclusive_ && !memory_) RemoveStaleJournals(db_, filePath());
        // index() matches in any letter case; the definition's own spelling is kept from here on.
        index_ = view.index.isEmpty() ? QString() : def_.index(view.index)->name;
        rangeLow_ = view.low;
        rangeHigh_ = view.high;
        rangeActive_ = !view.low.isEmpty() || !view.high.isEmpty();
        linkEmpty_ = false;
        state_ = DataState::Browse;
        // A detail table takes its rows from the master's current row. Otherwise 0, which is no
        // row's id, makes setPositionAfterLoad() start at the first row.
        if (master_) applyMasterRange();
        else loadRows(0);
        notifyDetails();
    } catch (...) {
        // closeConnection() and not close(): the half-open state is undone without setting the
        // ranges of the detail tables again.
        closeConnection();
        throw;
    }
}

// Checks that the file is this table's, then rebuilds what depends on its columns: present_, the
// select list, the counted indexes and the statements. It runs at open and again after a column is
// added, so it has to cope with statements that are already prepared.
void Table::readSchema() {
    if (!memory_) {
        SetFilePragmas(db_);
        Stmt app(db_, QStringLiteral("PRAGMA application_id"));
        // Asked before _meta is read, since a file of another kind need not have that table.
        if (!app.step() || app.int64(0) != kApplicationId)
            throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 is not a table file").arg(filePath()));
        const MetaRead m = ReadMetaRows(db_);
        // Catches a table file copied or renamed to another table's name; the comparison minds
        // letter case.
        if (m.table != def_.name)
            throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 holds table '%2'").arg(filePath(), m.table));
        if (m.collation != CollationIdentity() &&
            std::any_of(def_.indexes.begin(), def_.indexes.end(), [](const IndexDef& i) { return i.caseInsensitive; })) {
            // Sorting rules changed since the indexes were built: rebuild them before use.
            sql::Exec(db_, QStringLiteral("REINDEX ") + QLatin1String(kCollationName));
            Stmt up(db_, QStringLiteral("INSERT OR REPLACE INTO _meta(key, value) VALUES('collation', ?)"));
            // Recorded only after the rebuild: if REINDEX fails or is cut off, the old identity
            // stays and the next open rebuilds again.
            up.bind(1, CollationIdentity());
            up.step();
        }
    }
    const QStringList cols = FileColumns(db_, def_.name);
    if (cols.isEmpty()) throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 has no table %2").arg(filePath(), def_.name));
    // present_ runs parallel to def_.fields, while the select list holds only the columns the file
    // has. With fields A, B, C and no B in the file, the list is A,C: C is field 2 but column 1 of
    // a result. A missing AutoInc field is refused, any other is tolerated until addMissingField()
    // adds it.
    present_.assign(def_.fields.size(), 0);
    QStringList select;
    for (int i = 0; i < def_.fields.size(); ++i) {
        present_[i] = ContainsCi(cols, def_.fields[i].name);
        if (present_[i]) select << Quote(def_.fields[i].name);
        else if (def_.fields[i].type == FieldType::AutoInc)
            throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 lacks %2").arg(def_.name, def_.fields[i].name));
    }
    selectList_ = select.join(QLatin1Char(','));
    findKeyCounts(cols);
    // The old statements go before the new one is prepared, as their text was made for the former
    // column list.
    readStmt_.reset();
    dropBlockStmts();
    lookupStmts_.clear();
    viewStmts_.clear();
    readStmt_ = sql::Prepare(db_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(selectList_, Quote(def_.name)));
    wanted_.assign(def_.fields.size(), 0);
    invalidateBlock();
}

// Fills countedIndexes_, which loadKeyed() consults to choose between keys with counts and a plain
// list of row ids. An index left out here still works, by its row ids.
void Table::findKeyCounts(const QStringList& cols) {
    countedIndexes_.clear();
    bool missing = false;
    for (const auto& idx : def_.indexes)
        if (CanCountKeys(def_, idx, cols) && !HasKeyCounts(db_, idx)) missing = true;
    if (missing) {
        // A file made before its keys were counted: counted now, once, for every later open. A
        // file that cannot be written to now keeps being read by its row ids.
        try {
            // IMMEDIATE asks for the write lock at once, so a file that is read-only or busy fails
            // here, before anything is changed.
            sql::Exec(db_, QStringLiteral("BEGIN IMMEDIATE"));
            try {
                CreateKeyCounts(db_, def_, cols);
                sql::Exec(db_, QStringLiteral("COMMIT"));
            } catch (...) {
                // Called directly, its result ignored, so that a failing rollback cannot take the
                // place of the error being rethrown. The outer catch then drops that error if it
                // is a DbError; other exceptions leave the method.
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        } catch (const DbError&) {
        }
    }
    // The file is asked again instead of assuming that the counts were made: after a rollback the
    // index stays off the list.
    for (const auto& idx : def_.indexes)
        if (CanCountKeys(def_, idx, cols) && HasKeyCounts(db_, idx)) countedIndexes_ << idx.name;
}

void Table::closeConnection() {
    leaveSnapshot();
    // Statements first, then the connection they were made on (a memory table only lets go of
    // the process's shared connection).
    readStmt_.reset();
    dropBlockStmts();
    lookupStmts_.clear();
    viewStmts_.clear();
    invalidateBlock();
    block_ = Window{};   // a closed table keeps no window's memory
    spareBlock_ = Window{};
    conn_.close();
    db_ = nullptr;
    // After the connection is closed, so whoever takes the lock next does not find this one still
    // on the file.
    lock_.reset();
    exclusive_ = false;
    state_ = DataState::Inactive;
    rowIds_.clear();
    dropKeys();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<qint64>().swap(spareIds_);
    pos_ = -1;
    eof_ = bof_ = true;
    editRowId_ = 0;
    invalidateRow();
}

void Table::close() {
    // While lock_ and editRowId_ are still set: closeConnection() resets both, and the row's lock
    // could no longer be named.
    if (state_ == DataState::Edit && lock_) rowUnlock(editRowId_);
    closeConnection();
    // After the state is Inactive, so the open details set their range against a closed master.
    for (Table* d : details_)
        if (d->isOpen()) d->applyMasterRange();
}

TableMeta Table::meta() const {
    ensureOpen();
    if (memory_) return {};
    return ReadMetaRows(db_).meta;
}

// Reads the description without a Table object and without taking the table's lock.
TableMeta Table::ReadMeta(const QString& folder, const QString& name) {
    const QString path = TablePath(folder, name);
    if (!QFileInfo::exists(path)) throw DbError(DbError::Kind::Missing, QStringLiteral("%1 does not exist").arg(path));
    MetaRead m;
    try {
        // A write that a crash left half done is rolled back from its journal before reading.
        const Connection db = Connection::Open(path, SQLITE_OPEN_READWRITE);
        m = ReadMetaRows(db.get());
    } catch (const DbError& e) {
        // A file cut short, or damaged elsewhere, may still hold its own description: the
        // table-set check then passes and opening the table offers the repair.
        try {
            const Connection db = OpenForSalvage(path);
            m = ReadMetaRows(db.get());
        } catch (const DbError&) {
            // When the second try fails too, the first error is the one reported, with an Io error
            // turned into Damaged.
            if (e.kind() == DbError::Kind::Io) throw DbError(DbError::Kind::Damaged, e.text());
            throw e;
        }
    }
    // Holds for both ways of reading; a file whose _meta has no "table" row gives an empty name
    // and is refused here as well.
    if (m.table != name) throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 holds table '%2'").arg(path, m.table));
    return m.meta;
}

void Table::alterMeta(int locale, int userMajor) {
    leaveSnapshot();
    ensureOpen();
    if (!exclusive_) throw DbError(DbError::Kind::State, QStringLiteral("%1 must be open exclusively").arg(def_.name));
    // WriteMetaRows() writes every key, so the present values are read first and only the two
    // given ones replaced.
    TableMeta m = ReadMetaRows(db_).meta;
    m.locale = locale;
    m.userMajor = userMajor;
    sql::Exec(db_, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        WriteMetaRows(db_, def_, m);
        sql::Exec(db_, QStringLiteral("PRAGMA user_version=%1").arg(userMajor));
        // WriteMetaRows() has just recorded the current collation identity. Without rebuilding the
        // indexes in the same transaction, readSchema() would later find the identities equal and
        // use indexes sorted by older rules.
        sql::Exec(db_, QStringLiteral("REINDEX"));
        sql::Exec(db_, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// False both for a name the definition lacks and for a field the file has no column for.
bool Table::hasStoredField(const QString& name) const {
    ensureOpen();
    const int i = columnIndex(name);
    return i >= 0 && present_[i];
}

void Table::addMissingField(const QString& name) {
    leaveSnapshot();
    ensureOpen();
    if (!exclusive_ && !memory_) throw DbError(DbError::Kind::State, QStringLiteral("%1 must be open exclusively").arg(def_.name));
    const int i = columnIndex(name);
    if (i < 0) throw DbError(DbError::Kind::Value, QStringLiteral("%1 has no field %2").arg(def_.name, name));
    if (present_[i]) return;
    // Rows already in the file read as NULL in the new column. SQLite cannot add a primary key
    // this way, but an AutoInc field does not get this far: readSchema() refuses a file without
    // it.
    sql::Exec(db_, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(Quote(def_.name), ColumnSql(def_.fields[i])));
    readSchema();
    // Loads the view again and stays on the current row where it is still found.
    loadRows(bookmark());
}

// Compares a definition with the file on disk, without a Table object; the names come back in the
// definition's order and spelling.
QStringList Table::MissingFields(const TableDef& def, const QString& folder) {
    const QString path = TablePath(folder, def.name);
    if (!QFileInfo::exists(path)) throw DbError(DbError::Kind::Missing, QStringLiteral("%1 does not exist").arg(path), def.name);
    QStringList cols;
    try {
        const Connection conn = Connection::Open(path, SQLITE_OPEN_READWRITE);
        cols = FileColumns(conn.get(), def.name);
    } catch (const DbError& e) {
        throw DbError(DbError::Kind::Damaged, e.text(), def.name);
    }
    // An empty list means the table itself is absent, which is an error and not a table lacking
    // all its fields.
    if (cols.isEmpty()) throw DbError(DbError::Kind::Damaged, QStringLiteral("%1 has no table %2").arg(path, def.name), def.name);
    QStringList missing;
    for (const auto& f : def.fields)
        if (!ContainsCi(cols, f.name)) missing << f.name;
    return missing;
}

}  // namespace morvane::dataset
