/*
 * Generates and runs the SQL that keeps, for each countable index, a side table with one row per
 * key and its number of rows. Triggers on the table's rows move the counts with each insert,
 * delete and key change; a grouped count fills a new side table, refills it on a recount and
 * serves as the yardstick when the counts are checked. Creation, recount and check first ask
 * whether the index can be counted at all, because the helpers that build the SQL rely on its
 * fields being defined.
 */
#include "app/core/dataset/key_counts.h"

#include <QStringList>
#include <sqlite3.h>

#include "app/core/dataset/sql.h"
#include "app/core/dataset/table_format.h"

namespace morvane::dataset::format {

using sql::Quote;
using sql::Stmt;

namespace {

// "<prefix>"col1" IS <row>."col1" AND ..." for the key columns.
QString SameKey(const QStringList& cols, const QString& row) {
    // IS rather than = lets a NULL key match itself; with = such a key would never be found and
    // its count would not move. For columns "a" and "b" and row NEW this gives "a" IS NEW."a" AND
    // "b" IS NEW."b".
    QStringList terms;
    for (const auto& c : cols) terms << QStringLiteral("%1 IS %2.%1").arg(c, row);
    return terms.join(QStringLiteral(" AND "));
}

// Looks each field up without a null check, so callers must have passed the index through
// CanCountKeys first.
QStringList KeyColumns(const TableDef& def, const IndexDef& idx) {
    QStringList cols;
    for (const auto& f : idx.fields) cols << Quote(def.field(f)->name);
    return cols;
}

// A key's count up by one (made at zero first) or down by one (gone at zero), for the row
// `row` (NEW or OLD) of a trigger.
QString Up(const QString& table, const QStringList& cols, const QString& row) {
    QStringList values;
    for (const auto& c : cols) values << row + QLatin1Char('.') + c;
    // For a key not seen before, the INSERT makes a row with n = 0 and the UPDATE raises it to 1;
    // for a known key the INSERT selects nothing and only the UPDATE acts.
    return QStringLiteral("INSERT INTO %1(%2,n) SELECT %3,0 WHERE NOT EXISTS(SELECT 1 FROM %1 WHERE %4);"
                          "UPDATE %1 SET n=n+1 WHERE %4;")
        .arg(table, cols.join(QLatin1Char(',')), values.join(QLatin1Char(',')), SameKey(cols, row));
}

QString Down(const QString& table, const QStringList& cols, const QString& row) {
    // With n = 1 the UPDATE leaves 0 and the DELETE drops the row, so a key without rows has no
    // entry, just as GROUP BY would show none.
    return QStringLiteral("UPDATE %1 SET n=n-1 WHERE %2;DELETE FROM %1 WHERE n<=0 AND %2;").arg(table, SameKey(cols, row));
}

QString Trigger(const IndexDef& idx, const char* what) { return Quote(KeyCountTable(idx) + QLatin1Char('.') + QLatin1String(what)); }

}  // namespace

QString KeyCountTable(const IndexDef& idx) { return QStringLiteral("_count.") + idx.name; }

bool CanCountKeys(const TableDef& def, const IndexDef& idx, const QStringList& fileColumns) {
    // An index that ignores case is refused because its keys would merge spellings that the exact
    // count keeps apart.
    if (!idx.counted || idx.caseInsensitive || idx.fields.isEmpty() || IndexIsRowOrder(def, idx)) return false;
    for (const auto& f : idx.fields)
        if (!def.field(f) || !ContainsCi(fileColumns, f)) return false;
    return true;
}

void CreateKeyCounts(sqlite3* db, const TableDef& def, const QStringList& fileColumns) {
    for (const auto& idx : def.indexes) {
        if (!CanCountKeys(def, idx, fileColumns)) continue;
        const QString table = Quote(KeyCountTable(idx));
        const QStringList cols = KeyColumns(def, idx);
        QStringList decl;
        for (const auto& f : idx.fields) decl << ColumnSql(*def.field(f));   // the rows' affinity: keys compare alike
        // Must be found out before the CREATE below, after which the table exists in either case.
        // Only a new table is filled from the rows; filling one that already holds counts would
        // enter its keys twice.
        bool fresh = true;
        {
            Stmt s(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"));
            s.bind(1, KeyCountTable(idx));
            fresh = s.step() && s.int64(0) == 0;
        }
        sql::Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1(%2,n INTEGER NOT NULL)").arg(table, decl.join(QLatin1Char(','))));
        sql::Exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                          .arg(Quote(KeyCountTable(idx) + QStringLiteral(".keys")), table, cols.join(QLatin1Char(','))));
        const QString rows = Quote(def.name);
        sql::Exec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 BEGIN %3 END")
                          .arg(Trigger(idx, "insert"), rows, Up(table, cols, QStringLiteral("NEW"))));
        sql::Exec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN %3 END")
                          .arg(Trigger(idx, "delete"), rows, Down(table, cols, QStringLiteral("OLD"))));
        // UPDATE OF fires when a key column is merely assigned, even with the same value, so WHEN
        // lets through only real changes. Moving a row from key 5 to key 7 then takes one from 5
        // and adds one to 7.
        QStringList changed;
        for (const auto& c : cols) changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(c);
        sql::Exec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN %5%6 END")
                          .arg(Trigger(idx, "update"), cols.join(QLatin1Char(',')), rows, changed.join(QStringLiteral(" OR ")),
                               Down(table, cols, QStringLiteral("OLD")), Up(table, cols, QStringLiteral("NEW"))));
        if (fresh)
            sql::Exec(db, QStringLiteral("INSERT INTO %1(%2,n) SELECT %2,count(*) FROM %3 GROUP BY %2")
                              .arg(table, cols.join(QLatin1Char(',')), rows));
    }
}

// Emptying and refilling the count table sets off none of the count triggers, as they hang on the
// table of rows. An index whose counts are incomplete is passed over, not completed.
void RecountKeys(sqlite3* db, const TableDef& def, const QStringList& fileColumns) {
    for (const auto& idx : def.indexes) {
        if (!CanCountKeys(def, idx, fileColumns) || !HasKeyCounts(db, idx)) continue;
        const QString table = Quote(KeyCountTable(idx));
        const QString cols = KeyColumns(def, idx).join(QLatin1Char(','));
        sql::Exec(db, QStringLiteral("DELETE FROM %1").arg(table));
        sql::Exec(db, QStringLiteral("INSERT INTO %1(%2,n) SELECT %2,count(*) FROM %3 GROUP BY %2").arg(table, cols, Quote(def.name)));
    }
}

bool HasKeyCounts(sqlite3* db, const IndexDef& idx) {
    Stmt s(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE (type='table' AND name=?1) OR "
                              "(type='trigger' AND name IN (?1||'.insert',?1||'.delete',?1||'.update'))"));
    s.bind(1, KeyCountTable(idx));
    // One table and three triggers make 4; anything less means the counts cannot be relied on to
    // follow writes. The suffixes must match the names CreateKeyCounts gives its triggers.
    return s.step() && s.int64(0) == 4;
}

bool KeyCountsAgree(sqlite3* db, const TableDef& def, const QStringList& fileColumns) {
    for (const auto& idx : def.indexes) {
        if (!CanCountKeys(def, idx, fileColumns) || !HasKeyCounts(db, idx)) continue;
        const QString cols = KeyColumns(def, idx).join(QLatin1Char(','));
        const QString rows = QStringLiteral("SELECT %1,count(*) FROM %2 GROUP BY %1").arg(cols, Quote(def.name));
        const QString kept = QStringLiteral("SELECT %1,n FROM %2").arg(cols, Quote(KeyCountTable(idx)));
        // EXCEPT runs both ways because one direction misses leftovers: a counted key with no rows
        // shows up only in the second. If the rows give (5,3) and the table holds (5,2), the first
        // already finds a difference. EXCEPT treats NULLs as equal, so NULL keys compare properly.
        Stmt s(db, QStringLiteral("SELECT EXISTS(%1 EXCEPT %2) OR EXISTS(%2 EXCEPT %1)").arg(rows, kept));
        if (!s.step() || s.int64(0) != 0) return false;
    }
    return true;
}

QHash<QString, QString> KeyCountObjects(const TableDef& def) {
    QHash<QString, QString> objects;
    // A throwaway memory database yields the SQL text exactly as SQLite stores it, so it can be
    // compared with a file's own schema as plain strings.
    const sql::Connection mem = sql::Connection::Open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    CreateSchema(mem.get(), def);
    // An unescaped underscore in LIKE matches any character, so it is escaped to select only names
    // that really start with "_count.".
    Stmt s(mem.get(), QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name LIKE '\\_count.%' ESCAPE '\\'"));
    while (s.step()) objects.insert(s.text(0) + QLatin1Char(':') + s.text(1), s.text(2));
    return objects;
}

}  // namespace morvane::dataset::format
