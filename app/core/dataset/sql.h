#pragma once
// Small helpers over the SQLite C interface shared by the dataset layer: statements that
// finalize themselves, values bound as parameters, error mapping.
#include <QString>
#include <QVariant>
#include <sqlite3.h>

#include "app/core/dataset/table.h"

namespace morvane::dataset::sql {

QString Quote(const QString& name);  // an identifier from a table definition, double-quoted

[[noreturn]] void Fail(sqlite3* db, int rc, const QString& what);

class Stmt {
public:
    Stmt(sqlite3* db, const QString& text);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    void bind(int index, const QVariant& value);     // 1-based; QVariant types as stored
    bool step();                                      // true: a row is ready; throws on error
    void reset();
    sqlite3_stmt* get() const { return stmt_; }
    qint64 int64(int col) const { return sqlite3_column_int64(stmt_, col); }
    QString text(int col) const;
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString text_;
};

void Exec(sqlite3* db, const QString& text);

// Binds `value` (a QVariant as stored) to parameter `index` (1-based) of `stmt`; throws DbError.
void Bind(sqlite3* db, sqlite3_stmt* stmt, int index, const QVariant& value);

// Field values to and from their stored form.
QVariant ToStorage(FieldType type, const QVariant& value);
QVariant FromStorage(FieldType type, sqlite3_stmt* stmt, int col);

}  // namespace morvane::dataset::sql
