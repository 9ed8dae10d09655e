// Checking a closed table file, and repairing it: the indexes rebuilt in place or, when the
// rows themselves are damaged, every readable row copied into a fresh file that takes the
// damaged one's name.
#include "app/core/dataset/table.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <sqlite3.h>

#include "app/core/dataset/file_steps.h"
#include "app/core/dataset/key_counts.h"
#include "app/core/dataset/sql.h"
#include "app/core/dataset/table_format.h"
#include "app/core/dataset/table_lock.h"

namespace morvane::dataset {

using namespace format;
using sql::Connection;
using sql::Quote;
using sql::Stmt;

VerifyResult Table::Verify(const TableDef& def, const QString& folder) {
    VerifyResult r;
    const QString path = TablePath(folder, def.name);
    if (!QFileInfo::exists(path)) {
        r.detail = QStringLiteral("missing");
        return r;
    }
    try {
        const Connection conn = Connection::Open(path, SQLITE_OPEN_READWRITE);
        sqlite3* db = conn.get();
        Stmt app(db, QStringLiteral("PRAGMA application_id"));
        if (!app.step() || app.int64(0) != kApplicationId) throw DbError(DbError::Kind::Damaged, QStringLiteral("not a table file"));
        const MetaRead m = ReadMetaRows(db);
        if (m.table != def.name) throw DbError(DbError::Kind::Damaged, QStringLiteral("holds table '%1'").arg(m.table));
        if (m.meta.description.isEmpty()) throw DbError(DbError::Kind::Damaged, QStringLiteral("no description"));
        const QStringList cols = FileColumns(db, def.name);
        for (const auto& f : def.fields)
            if (!ContainsCi(cols, f.name) && f.type == FieldType::AutoInc)
                throw DbError(DbError::Kind::Damaged, QStringLiteral("lacks %1").arg(f.name));
        if (cols.isEmpty()) throw DbError(DbError::Kind::Damaged, QStringLiteral("no rows table"));
        for (const auto& idx : def.indexes) {
            if (IndexIsRowOrder(def, idx)) continue;
            Stmt s(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND name=?"));
            s.bind(1, def.name + QLatin1Char('.') + idx.name);
            if (!s.step() || s.int64(0) != 1) throw DbError(DbError::Kind::Damaged, QStringLiteral("lacks index %1").arg(idx.name));
        }
        QString problem;
        if (!IntegrityOk(db, &problem)) throw DbError(DbError::Kind::Damaged, problem);
        if (!KeyCountsAgree(db, def, cols)) throw DbError(DbError::Kind::Damaged, QStringLiteral("key counts differ from the rows"));
        r.ok = true;
    } catch (const DbError& e) {
        r.detail = e.text();
    }
    return r;
}

namespace {

// The row ids an index of a damaged file still holds, walked as far as it can be read; the
// index alone is read (it holds every row's id), so it tells of rows whose own pages are gone.
// `whole`: the walk reached the index's end.
std::vector<qint64> IdsInIndex(sqlite3* src, const TableDef& def, const IndexDef& idx, bool& whole) {
    std::vector<qint64> ids;
    whole = false;
    try {
        Stmt s(src, QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2").arg(Quote(def.name), IndexSqlName(def, idx)));
        while (s.step()) ids.push_back(s.int64(0));
        whole = true;
    } catch (const DbError&) {
    }
    return ids;
}

// Copies every row that can still be read into `target`, row by row, so one bad page loses
// only the rows stored on it; counts what it kept and what the file shows it lost.
RepairReport SalvageRows(sqlite3* src, sqlite3* dst, const TableDef& def, const QStringList& srcCols) {
    RepairReport report;
    QStringList cols;
    for (const auto& f : def.fields)
        if (ContainsCi(srcCols, f.name)) cols << Quote(f.name);
    const QString list = cols.join(QLatin1Char(','));
    // The rows the indexes still know of: a row whose own page is gone is missed, not forgotten.
    std::vector<qint64> known;
    bool anIndexWhole = false;
    for (const auto& idx : def.indexes) {
        if (IndexIsRowOrder(def, idx) || !std::all_of(idx.fields.begin(), idx.fields.end(), [&](const QString& f) { return ContainsCi(srcCols, f); }))
            continue;
        bool whole = false;
        const std::vector<qint64> ids = IdsInIndex(src, def, idx, whole);
        known.insert(known.end(), ids.begin(), ids.end());
        anIndexWhole = anIndexWhole || whole;
    }
    std::sort(known.begin(), known.end());
    known.erase(std::unique(known.begin(), known.end()), known.end());
    qint64 maxRow = known.empty() ? 0 : known.back();
    bool rowsWhole = false;   // the rows' own tree read to its last row
    for (const QString& q : {QStringLiteral("SELECT max(rowid) FROM %1").arg(Quote(def.name)),
                             QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?")}) {
        try {
            Stmt s(src, q);
            if (q.contains(QLatin1Char('?'))) s.bind(1, def.name);
            if (s.step()) maxRow = std::max(maxRow, s.int64(0));
            if (!q.contains(QLatin1Char('?'))) rowsWhole = true;
        } catch (const DbError&) {
        }
    }
    if (maxRow == 0 && !rowsWhole) {
        // The tree that knows the highest row is unreadable: bound the search by the file size.
        Stmt pc(src, QStringLiteral("PRAGMA page_count"));
        if (pc.step()) maxRow = pc.int64(0) * 256;
    }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    Stmt ins(dst, QStringLiteral("INSERT INTO %1(rowid,%2) VALUES(?,%3)").arg(Quote(def.name), list, marks.join(QLatin1Char(','))));
    Stmt get(src, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(list, Quote(def.name)));
    std::vector<qint64> kept;
    for (qint64 id = 1; id <= maxRow; ++id) {
        try {
            get.reset();
            get.bind(1, id);
            if (!get.step()) continue;
            ins.reset();
            ins.bind(1, id);
            for (int c = 0; c < cols.size(); ++c) {
                const int t = sqlite3_column_type(get.get(), c);
                QVariant v;
                if (t == SQLITE_INTEGER) v = static_cast<qint64>(sqlite3_column_int64(get.get(), c));
                else if (t == SQLITE_FLOAT) v = sqlite3_column_double(get.get(), c);
                else if (t == SQLITE_BLOB) v = QByteArray(static_cast<const char*>(sqlite3_column_blob(get.get(), c)), sqlite3_column_bytes(get.get(), c));
                else if (t == SQLITE_TEXT) v = get.text(c);
                ins.bind(c + 2, v);
            }
            ins.step();
            kept.push_back(id);
        } catch (const DbError&) {
            // unreadable row: skipped
            rowsWhole = false;
        }
    }
    report.kept = static_cast<qint64>(kept.size());
    // Every row of the rows' tree was read: nothing is lost. Otherwise the rows an index knows
    // of and that could not be read are lost, and there may be more unless an index was whole.
    if (!rowsWhole) {
        std::vector<qint64> missed;
        std::set_difference(known.begin(), known.end(), kept.begin(), kept.end(), std::back_inserter(missed));
        report.lost = static_cast<qint64>(missed.size());
        report.lostExact = anIndexWhole;
    }
    // Numbers already handed out are never given again.
    if (def.autoIncField().isEmpty()) return report;
    Stmt seq(dst, QStringLiteral("UPDATE sqlite_sequence SET seq=max(seq, ?) WHERE name=?"));
    seq.bind(1, maxRow);
    seq.bind(2, def.name);
    seq.step();
    return report;
}

}  // namespace

bool Table::Repair(const TableDef& def, const QString& folder, QString* detail, RepairReport* report) {
    const QString path = TablePath(folder, def.name);
    auto say = [&](const QString& s) {
        if (detail) *detail = s;
    };
    RepairReport done;
    if (!QFileInfo::exists(path)) {
        say(QStringLiteral("missing"));
        return false;
    }
    // The file may be replaced below: nobody else may have the table open meanwhile.
    Lock hold;
    if (!hold.open(Lock::PathOf(folder, def.name)) || !hold.holdTable(true)) {
        say(QStringLiteral("in use"));
        return false;
    }
    // First the cheap mend: damaged indexes are rebuilt from the rows.
    MetaRead meta;
    bool metaRead = false;
    QStringList cols;
    try {
        const Connection conn = Connection::Open(path, SQLITE_OPEN_READWRITE);
        sqlite3* db = conn.get();
        meta = ReadMetaRows(db);
        metaRead = true;
        if (meta.table != def.name) throw DbError(DbError::Kind::Damaged, QStringLiteral("holds table '%1'").arg(meta.table));
        cols = FileColumns(db, def.name);
        try {
            sql::Exec(db, QStringLiteral("REINDEX"));
        } catch (const DbError&) {
        }
        if (!cols.isEmpty() && IntegrityOk(db)) {
            // The keys' counts are made again from the rows with the indexes.
            sql::Exec(db, QStringLiteral("BEGIN IMMEDIATE"));
            try {
                RecountKeys(db, def, cols);
                sql::Exec(db, QStringLiteral("COMMIT"));
            } catch (...) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
            say(QStringLiteral("indexes rebuilt"));
            if (report) {
                Stmt count(db, QStringLiteral("SELECT count(*) FROM %1").arg(Quote(def.name)));
                done.kept = count.step() ? count.int64(0) : 0;
                *report = done;
            }
            return true;
        }
    } catch (const DbError& e) {
        say(e.text());
    }
    // What the rows need, read as far as the file still allows (a file cut short included).
    if (!metaRead || cols.isEmpty()) {
        try {
            const Connection conn = OpenForSalvage(path);
            if (!metaRead) {
                meta = ReadMetaRows(conn.get());
                metaRead = true;
            }
            if (cols.isEmpty()) cols = FileColumns(conn.get(), def.name);
        } catch (const DbError& e) {
            say(e.text());
        }
    }
    // Without its own description the table cannot rejoin its set; a file that holds another
    // table may be the only copy of that table.
    if (!metaRead || meta.table != def.name || meta.meta.description.isEmpty()) return false;
    if (cols.isEmpty()) {
        say(QStringLiteral("row table unreadable"));
        return false;
    }
    // Then the rows: every readable one goes into a fresh file that replaces the damaged one.
    const QString fresh = path + QStringLiteral(".new");
    files::Remove(fresh);
    files::Remove(fresh + QStringLiteral("-journal"));
    try {
        const Connection srcConn = OpenForSalvage(path);
        const Connection dstConn = Connection::Open(fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3* src = srcConn.get();
        sqlite3* dst = dstConn.get();
        SetNewFilePragmas(dst, meta.meta);
        sql::Exec(dst, QStringLiteral("BEGIN"));
        WriteMetaRows(dst, def, meta.meta);
        // The fresh file gets the columns the old one had (an older table keeps lacking a field
        // until its upgrade adds it).
        TableDef shape = def;
        shape.fields.erase(std::remove_if(shape.fields.begin(), shape.fields.end(),
                                          [&](const FieldDef& f) { return !ContainsCi(cols, f.name); }),
                           shape.fields.end());
        CreateSchema(dst, shape);
        if (!shape.autoIncField().isEmpty()) {
            Stmt seq(dst, QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?, 0)"));
            seq.bind(1, def.name);
            seq.step();
        }
        done = SalvageRows(src, dst, shape, cols);
        sql::Exec(dst, QStringLiteral("COMMIT"));
    } catch (const DbError& e) {
        // Both connections are closed by now: they lived in the try block.
        files::Remove(fresh);
        say(e.text());
        return false;
    }
    // The swap: the table's name stands for a whole file at every moment, so a crash at any
    // step leaves a table that opens (the repaired one) or that the next start repairs again
    // (the damaged one). The damaged file gets its second name first; then the fresh file is
    // renamed over the table's own name in one step.
    const QString kept = path + QStringLiteral(".damaged");
    files::Remove(kept);
    files::Remove(kept + QStringLiteral("-journal"));
    if (!files::Link(path, kept) && !QFile::copy(path, kept)) {
        files::Remove(fresh);
        say(QStringLiteral("cannot keep the damaged file"));
        return false;
    }
    // A journal left by the damaged file must never be played back into the fresh one.
    const QString journal = path + QStringLiteral("-journal");
    if (QFileInfo::exists(journal) && !files::RenameOver(journal, kept + QStringLiteral("-journal"))) {
        files::Remove(fresh);
        say(QStringLiteral("cannot move the damaged file's journal"));
        return false;
    }
    if (!files::RenameOver(fresh, path)) {
        files::Remove(fresh);
        say(QStringLiteral("cannot replace the file"));
        return false;
    }
    files::SyncFolder(folder);
    say(QStringLiteral("rows copied"));
    done.damagedFile = kept;
    if (report) *report = done;
    return true;
}

}  // namespace morvane::dataset
