#pragma once
// What a table file holds beside its rows, and how one is made: the SQL of its schema, its
// description rows ("_meta"), the pragmas every connection to it sets. Shared by the parts of
// Table that create, open, check and repair table files.
#include <QString>
#include <QStringList>

#include "app/core/dataset/sql.h"
#include "app/core/dataset/table.h"

struct sqlite3;

namespace morvane::dataset::format {

// Marks our table files; a file without it is not one of ours.
constexpr int kApplicationId = 0x4D4F5256;  // "MORV"

// "<folder>/<name>.dat"
QString TablePath(const QString& folder, const QString& name);

QString ColumnSql(const FieldDef& f);
// An index over the AutoInc field alone: the row order, which SQLite keeps without an index.
bool IndexIsRowOrder(const TableDef& def, const IndexDef& idx);
QString IndexSqlName(const TableDef& def, const IndexDef& idx);
// The rows' table and every index of `def`.
void CreateSchema(sqlite3* db, const TableDef& def);

// The settings a new file gets before its first write (page size, our mark, the user version)
// and every open's pragmas.
void SetNewFilePragmas(sqlite3* db, const TableMeta& meta);

void WriteMetaRows(sqlite3* db, const TableDef& def, const TableMeta& m);
struct MetaRead {
    TableMeta meta;
    QString table;
    QString collation;
};
MetaRead ReadMetaRows(sqlite3* db);

// The file's own check of its pages and indexes.
bool IntegrityOk(sqlite3* db, QString* problem = nullptr);

// A connection that reads what it can of a damaged file, never writing to it: read-only, with
// SQLite's check of the page count against the file's size relaxed, so a file cut short reads
// as if its missing pages were empty and the rows on the pages still there can be copied.
sql::Connection OpenForSalvage(const QString& path);

// Durability: a save has reached the disk when post() returns; the journal is a plain file that
// exists only during a write, so a table file at rest is complete by itself (backup, swap).
void SetFilePragmas(sqlite3* db);

// The stored columns present in a file.
QStringList FileColumns(sqlite3* db, const QString& table);

bool ContainsCi(const QStringList& list, const QString& s);

}  // namespace morvane::dataset::format
