#include "app/core/dataset/table_format.h"

#include <QDir>
#include <algorithm>
#include <sqlite3.h>

#include "app/core/dataset/collation.h"
#include "app/core/dataset/key_counts.h"

namespace morvane::dataset::format {

using sql::Connection;
using sql::Quote;
using sql::Stmt;

namespace {

// INTEGER PRIMARY KEY makes the AutoInc column SQLite's rowid itself, so row ids and the field's
// values are the same numbers. The default covers String, Memo, Date and DateTime, all stored as
// text.
QString FieldSqlType(FieldType t) {
    switch (t) {
    case FieldType::AutoInc: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
    case FieldType::Boolean:
    case FieldType::Currency: return QStringLiteral("INTEGER");
    case FieldType::Blob: return QStringLiteral("BLOB");
    default: return QStringLiteral("TEXT");
    }
}

// Only text fields of a case-insensitive index get the collation: over a String and an Integer
// field, the first column carries COLLATE and the second compares as usual. Queries must name the
// same collation for SQLite to use the index.
QString CreateIndexSql(const TableDef& def, const IndexDef& idx) {
    QStringList cols;
    for (const auto& f : idx.fields) {
        const FieldDef* fd = def.field(f);
        QString c = Quote(fd ? fd->name : f);
        if (idx.caseInsensitive && fd && IsTextType(fd->type)) c += QStringLiteral(" COLLATE ") + QLatin1String(kCollationName);
        cols << c;
    }
    return QStringLiteral("CREATE INDEX %1 ON %2(%3)").arg(IndexSqlName(def, idx), Quote(def.name), cols.join(QLatin1Char(',')));
}

}  // namespace

QString TablePath(const QString& folder, const QString& name) { return QDir(folder).filePath(name + QStringLiteral(".dat")); }

QString ColumnSql(const FieldDef& f) { return Quote(f.name) + QLatin1Char(' ') + FieldSqlType(f.type); }

// A field the definition does not know gives false, so such an index is treated as an ordinary
// one.
bool IndexIsRowOrder(const TableDef& def, const IndexDef& idx) {
    return idx.fields.size() == 1 && def.field(idx.fields[0]) &&
           def.field(idx.fields[0])->type == FieldType::AutoInc;
}

// Index names share one namespace within a file, so the table's name goes in front: table DOC with
// index DAY gives DOC.DAY, quoted as a single name.
QString IndexSqlName(const TableDef& def, const IndexDef& idx) { return Quote(def.name + QLatin1Char('.') + idx.name); }

void CreateSchema(sqlite3* db, const TableDef& def) {
    QStringList cols;
    for (const auto& f : def.fields) cols << ColumnSql(f);
    sql::Exec(db, QStringLiteral("CREATE TABLE %1(%2)").arg(Quote(def.name), cols.join(QLatin1Char(','))));
    for (const auto& idx : def.indexes)
        if (!IndexIsRowOrder(def, idx)) sql::Exec(db, CreateIndexSql(def, idx));
    QStringList names;
    for (const auto& f : def.fields) names << f.name;
    // Last, when the rows' table is there; a new file has all its columns, so the full list of
    // names is passed.
    CreateKeyCounts(db, def, names);
}

void SetNewFilePragmas(sqlite3* db, const TableMeta& meta) {
    sql::Exec(db, QStringLiteral("PRAGMA page_size=%1").arg(meta.indexPageSize > 0 ? meta.indexPageSize : 4096));
    sql::Exec(db, QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
    sql::Exec(db, QStringLiteral("PRAGMA user_version=%1").arg(meta.userMajor));
    SetFilePragmas(db);
}

// Can run on a new file or over existing rows: a row with the same key is replaced, and keys not
// listed here stay.
void WriteMetaRows(sqlite3* db, const TableDef& def, const TableMeta& m) {
    sql::Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS _meta(key TEXT PRIMARY KEY, value)"));
    Stmt st(db, QStringLiteral("INSERT OR REPLACE INTO _meta(key, value) VALUES(?, ?)"));
    const QList<QPair<QString, QVariant>> rows = {
        {QStringLiteral("table"), def.name},
        {QStringLiteral("description"), m.description},
        {QStringLiteral("locale"), m.locale},
        {QStringLiteral("user_major"), m.userMajor},
        {QStringLiteral("index_page_size"), m.indexPageSize},
        {QStringLiteral("blob_block_size"), m.blobBlockSize},
        {QStringLiteral("collation"), CollationIdentity()},
    };
    for (const auto& [k, v] : rows) {
        // A statement that has been stepped takes no new bindings until it is reset.
        st.reset();
        st.bind(1, k);
        st.bind(2, v);
        st.step();
    }
}

// Rows may come in any order; an unknown key is skipped, and a missing one leaves the default in
// the result.
MetaRead ReadMetaRows(sqlite3* db) {
    MetaRead r;
    Stmt st(db, QStringLiteral("SELECT key, value FROM _meta"));
    while (st.step()) {
        const QString k = st.text(0);
        if (k == QLatin1String("table")) r.table = st.text(1);
        else if (k == QLatin1String("description")) r.meta.description = st.text(1);
        else if (k == QLatin1String("locale")) r.meta.locale = static_cast<int>(st.int64(1));
        else if (k == QLatin1String("user_major")) r.meta.userMajor = static_cast<int>(st.int64(1));
        else if (k == QLatin1String("index_page_size")) r.meta.indexPageSize = static_cast<int>(st.int64(1));
        else if (k == QLatin1String("blob_block_size")) r.meta.blobBlockSize = static_cast<int>(st.int64(1));
        else if (k == QLatin1String("collation")) r.collation = st.text(1);
    }
    return r;
}

bool IntegrityOk(sqlite3* db, QString* problem) {
    Stmt chk(db, QStringLiteral("PRAGMA integrity_check"));
    const bool found = chk.step();
    // SQLite answers with the single row "ok" or with one row per problem, of which only the first
    // is passed on.
    if (found && chk.text(0) == QLatin1String("ok")) return true;
    if (problem) *problem = found ? chk.text(0) : QStringLiteral("no answer from the integrity check");
    return false;
}

Connection OpenForSalvage(const QString& path) {
    Connection conn = Connection::Open(path, SQLITE_OPEN_READONLY);
    // A setting of this connection alone; nothing of it is stored in the file.
    sql::Exec(conn.get(), QStringLiteral("PRAGMA writable_schema=ON"));
    return conn;
}

void SetFilePragmas(sqlite3* db) {
    sql::Exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    // Up to 16 MB of pages per table stay cached between reads: re-filtering a big table (the
    // main window's document list) then reads from memory. Small tables never fill it.
    sql::Exec(db, QStringLiteral("PRAGMA cache_size=-16000"));
    Stmt jm(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    jm.step();
}

QStringList FileColumns(sqlite3* db, const QString& table) {
    QStringList cols;
    Stmt st(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    st.bind(1, table);
    while (st.step()) cols << st.text(0);
    return cols;
}

bool ContainsCi(const QStringList& list, const QString& s) {
    return std::any_of(list.begin(), list.end(), [&](const QString& x) { return x.compare(s, Qt::CaseInsensitive) == 0; });
}

}  // namespace morvane::dataset::format
