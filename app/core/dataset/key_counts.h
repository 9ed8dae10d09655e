#pragma once
// The rows of each key of a counted index, kept in the table's own file: a table of the keys
// and their row counts and three triggers that keep it in step with the rows in the same
// transaction as every write (another program instance's writes included, the triggers being
// part of the file). A file made before an index was counted gets them when it is opened.
#include <QHash>
#include <QString>

#include "app/core/dataset/table_def.h"

struct sqlite3;

namespace morvane::dataset::format {

// The count table of `idx`: "_count.<index>".
QString KeyCountTable(const IndexDef& idx);

// Whether `idx` can be counted in a file with these stored columns (every key field present,
// compared exactly).
bool CanCountKeys(const TableDef& def, const IndexDef& idx, const QStringList& fileColumns);

// Creates what is missing of the counts of every counted index (the table, its index, the
// triggers) and counts the rows when the table is new. Runs inside the caller's transaction.
void CreateKeyCounts(sqlite3* db, const TableDef& def, const QStringList& fileColumns);

// Counts every key again from the rows (a repair, a check that found them wrong).
void RecountKeys(sqlite3* db, const TableDef& def, const QStringList& fileColumns);

// Whether the file holds the counts of `idx` and all three of their triggers.
bool HasKeyCounts(sqlite3* db, const IndexDef& idx);

// Whether the counts of every counted index agree with the rows (missing counts agree).
bool KeyCountsAgree(sqlite3* db, const TableDef& def, const QStringList& fileColumns);

// The schema objects of the counts of `def` ("type:name" -> their SQL as SQLite keeps it): what
// a file of this table may hold of them and nothing else (a restore accepts no other trigger).
QHash<QString, QString> KeyCountObjects(const TableDef& def);

}  // namespace morvane::dataset::format
