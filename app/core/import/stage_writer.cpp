/*
 * Writes rows prepared in table insert buffers straight into one or two SQLite files, all inside
 * one transaction on the first table's connection. The constructor attaches the second file if
 * there is one and begins the transaction. append and put then take a buffer's values, cancel the
 * buffer and run cached statements, naming tables through target() so that the right file is
 * reached. commit ends the stage for good; a stage destroyed without it is rolled back.
 */
#include "app/core/import/stage_writer.h"

#include <sqlite3.h>

#include "app/core/dataset/sql.h"

namespace morvane::import {

using dataset::DbError;
using dataset::Table;
namespace sql = dataset::sql;

namespace {

// Detach spells this name out in its own SQL, so the two must change together.
const QString kSecond = QStringLiteral("stage2");

// The result is ignored because this runs only in the destructor or while another exception is on
// its way out.
void Detach(sqlite3* db) { sqlite3_exec(db, "DETACH DATABASE stage2", nullptr, nullptr, nullptr); }

// A statement of the stage in use: reset on every way out, so no step stays pending.
class Run {
public:
    Run(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
    ~Run() {
        // A reset alone keeps the old bindings, so they are cleared as well and no value can carry
        // over to the statement's next use.
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    void bind(int index, const QVariant& v) { sql::Bind(db_, st_, index, v); }
    void step() {
        const int rc = sqlite3_step(st_);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) sql::Fail(db_, rc, QString::fromUtf8(sqlite3_sql(st_)));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_;
};

// The fields of the insert buffer that have a value, as stored, never the row's number.
struct BufferRow {
    QStringList columns;
    std::vector<QVariant> values;
};

// Nulls are left out, so put leaves those columns of an existing row as they are. The AutoInc
// field is skipped because put passes the row's number separately.
BufferRow ValuesOf(const Table& t) {
    if (t.state() != dataset::DataState::Insert)
        throw DbError(DbError::Kind::State, QStringLiteral("%1 is not in insert").arg(t.name()));
    BufferRow r;
    for (const auto& f : t.def().fields) {
        if (!t.hasStoredField(f.name) || f.type == dataset::FieldType::AutoInc) continue;
        QVariant v = sql::ToStorage(f.type, t.value(f.name));
        if (v.isNull()) continue;
        r.columns << sql::Quote(f.name);
        r.values.push_back(std::move(v));
    }
    return r;
}

QString Marks(qsizetype n) {
    QStringList m;
    for (qsizetype i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

}  // namespace

StageWriter::StageWriter(Table& first, Table* second) : db_(first.connection()) {
    if (!first.isOpen() || (second && !second->isOpen()))
        throw DbError(DbError::Kind::State, QStringLiteral("the tables of an import stage must be open"));
    schemas_.insert(first.name(), QStringLiteral("main"));
    // A constructor that throws gets no destructor call, so the attached file must be released
    // here.
    try {
        if (second) {
            sql::Stmt attach(db_, QStringLiteral("ATTACH DATABASE ? AS %1").arg(kSecond));
            attach.bind(1, second->filePath());
            attach.step();
            attached_ = true;
            // As durable as the table's own connection makes its file.
            sql::Exec(db_, QStringLiteral("PRAGMA %1.synchronous=FULL").arg(kSecond));
            // SQLite commits several attached files as one unit only with a rollback journal, not
            // in WAL mode, so the promise of both files or neither depends on this.
            sql::Exec(db_, QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(kSecond));
            schemas_.insert(second->name(), kSecond);
        }
        sql::Exec(db_, QStringLiteral("BEGIN IMMEDIATE"));
        open_ = true;
    } catch (...) {
        if (attached_) Detach(db_);
        throw;
    }
}

StageWriter::~StageWriter() {
    // Statements are finalized first, then the transaction ends, and only then is the second file
    // detached, since SQLite refuses to detach a database still in use.
    appends_.clear();
    statements_.clear();
    if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (attached_) Detach(db_);
}

QString StageWriter::target(const Table& t) const {
    const auto it = schemas_.constFind(t.name());
    if (it == schemas_.constEnd())
        throw DbError(DbError::Kind::State, QStringLiteral("%1 is not a table of this stage").arg(t.name()));
    return *it + QLatin1Char('.') + sql::Quote(t.name());
}

// The map owns the statement. The returned pointer holds until commit or the destructor clears the
// map.
sqlite3_stmt* StageWriter::statement(const QString& text) {
    auto it = statements_.find(text);
    if (it == statements_.end()) it = statements_.emplace(text, sql::Prepare(db_, text)).first;
    return it->second.get();
}

qint64 StageWriter::append(Table& t) {
    if (!open_) throw DbError(DbError::Kind::State, QStringLiteral("the import stage is over"));
    if (t.state() != dataset::DataState::Insert)
        throw DbError(DbError::Kind::State, QStringLiteral("%1 is not in insert").arg(t.name()));
    // One statement per table over every field its file has, made at the table's first row.
    auto it = appends_.find(&t);
    if (it == appends_.end()) {
        Append a;
        QStringList columns;
        for (int i = 0; i < t.def().fields.size(); ++i) {
            const auto& f = t.def().fields[i];
            if (!t.hasStoredField(f.name)) continue;
            columns << sql::Quote(f.name);
            a.fields.push_back(i);
        }
        a.statement = statement(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                    .arg(target(t), columns.join(QLatin1Char(',')), Marks(columns.size())));
        it = appends_.emplace(&t, std::move(a)).first;
    }
    Run ins(db_, it->second.statement);
    int n = 1;
    // Nulls are bound too, unlike in put, so that the statement text stays the same for every row
    // of the table.
    for (int i : it->second.fields) ins.bind(n++, sql::ToStorage(t.def().fields[i].type, t.value(i)));
    // The buffer is cancelled after its values are bound but before the insert runs, so the table
    // is back to browsing even if the insert throws.
    t.cancel();
    ins.step();
    return sqlite3_last_insert_rowid(db_);
}

void StageWriter::put(Table& t, qint64 rowId) {
    if (!open_) throw DbError(DbError::Kind::State, QStringLiteral("the import stage is over"));
    const BufferRow r = ValuesOf(t);
    t.cancel();
    if (!r.columns.isEmpty()) {
        QStringList sets;
        for (const QString& c : r.columns) sets << c + QStringLiteral("=?");
        // The text depends on which fields have a value, so each combination gets its own cached
        // statement. With two fields the values take parameters 1 and 2, and the row id takes 3.
        Run upd(db_, statement(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(target(t), sets.join(QLatin1Char(',')))));
        int n = 1;
        for (const QVariant& v : r.values) upd.bind(n++, v);
        upd.bind(n, rowId);
        upd.step();
        // SQLite counts a matched row as changed even when its values stay the same, so 0 means
        // that no row has this id.
        if (sqlite3_changes(db_) > 0) return;
    }
    // No such row yet (or nothing to change in the one there): the row under its own id.
    const QString cols = r.columns.isEmpty() ? QString() : QLatin1Char(',') + r.columns.join(QLatin1Char(','));
    const QString marks = r.columns.isEmpty() ? QString() : QLatin1Char(',') + Marks(r.columns.size());
    Run ins(db_, statement(QStringLiteral("INSERT OR IGNORE INTO %1(rowid%2) VALUES(?%3)").arg(target(t), cols, marks)));
    ins.bind(1, rowId);
    // Parameter 1 is the row id, so the value at index 0 goes to parameter 2.
    for (size_t i = 0; i < r.values.size(); ++i) ins.bind(static_cast<int>(i) + 2, r.values[i]);
    ins.step();
}

void StageWriter::commit() {
    if (!open_) throw DbError(DbError::Kind::State, QStringLiteral("the import stage is over"));
    // The appends_ entries point into statements_, so they go first. open_ stays true until COMMIT
    // succeeds, which leaves a failed commit for the destructor to roll back.
    appends_.clear();
    statements_.clear();
    sql::Exec(db_, QStringLiteral("COMMIT"));
    open_ = false;
}

}  // namespace morvane::import
