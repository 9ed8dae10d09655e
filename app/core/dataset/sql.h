#pragma once
// Small helpers over the SQLite C interface shared by the dataset layer: statements that
// finalize themselves, values bound as parameters, error mapping.
#include <QDate>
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

// A stored date's text (UTF-8, `len` bytes): yyyy-MM-dd read at once, anything else the long way.
inline QDate DateFromStorage(const char* d, int len) {
    if (len == 10 && d[4] == '-' && d[7] == '-') {
        // Every digit checked at once: a byte that is no digit gives a value above 9.
        unsigned v[8];
        static constexpr int kAt[8] = {0, 1, 2, 3, 5, 6, 8, 9};
        bool digits = true;
        for (int k = 0; k < 8; ++k) {
            v[k] = static_cast<unsigned char>(d[kAt[k]]) - unsigned{'0'};
            digits &= v[k] <= 9;
        }
        if (digits)
            return QDate(static_cast<int>(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3]), static_cast<int>(v[4] * 10 + v[5]),
                         static_cast<int>(v[6] * 10 + v[7]));
    }
    return QDate::fromString(QString::fromUtf8(d, len), Qt::ISODate);
}

}  // namespace morvane::dataset::sql
