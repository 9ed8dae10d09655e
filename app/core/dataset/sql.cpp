/*
 * Wraps SQLite's C calls in C++ helpers that report failure by throwing. Statement text is
 * compiled by Stmt, parameters go in through Bind, and rows come out through step() and the column
 * readers. ToStorage and FromStorage are the two directions of one mapping, so a change to a field
 * type's stored form has to be made in both. Failing return codes end in Fail, which turns them
 * into a DbError and does not return.
 */
#include "app/core/dataset/sql.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

namespace morvane::dataset::sql {

QString Quote(const QString& name) {
    QString q = name;
    // A quote inside the name is doubled so it cannot end the identifier early: a"b becomes
    // "a""b".
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

namespace {
// The table a connection belongs to: its file is "<table>.dat" (none for the memory database).
QString TableOf(sqlite3* db) {
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (!file || !*file) return {};
    const QString name = QFileInfo(QString::fromUtf8(file)).fileName();
    return name.endsWith(QLatin1String(".dat")) ? name.chopped(4) : QString();
}
}  // namespace

void Fail(sqlite3* db, int rc, const QString& what) {
    // Extended result codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY, so it is reported as InUse.
    const int primary = rc & 0xff;
    // sqlite3_errmsg describes the connection's most recent failure, so Fail must be called before
    // other work on `db`. Without a connection only the code's general text is available.
    const QString text = what + QStringLiteral(": ") + QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    const QString table = TableOf(db);
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) throw DbError(DbError::Kind::Damaged, text, table);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw DbError(DbError::Kind::InUse, text, table);
    if (primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || primary == SQLITE_RANGE)
        throw DbError(DbError::Kind::Value, text, table);
    throw DbError(DbError::Kind::Io, text, table);
}

Stmt::Stmt(sqlite3* db, const QString& text) : db_(db), text_(text) {
    const QByteArray utf8 = text.toUtf8();
    // With no tail pointer passed, only the first statement in the text is compiled and anything
    // after it is ignored.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) Fail(db, rc, QStringLiteral("prepare ") + text);
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

void Stmt::bind(int index, const QVariant& v) { Bind(db_, stmt_, index, v); }

void Bind(sqlite3* db, sqlite3_stmt* stmt, int index, const QVariant& v) {
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool: rc = sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: rc = sqlite3_bind_int64(stmt, index, v.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(stmt, index, v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes now; `b` is gone by the time the
            // statement is stepped.
            rc = sqlite3_bind_blob64(stmt, index, b.constData(), static_cast<sqlite3_uint64>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        // QString arrives here, and so does any type without a case of its own, as its toString()
        // text.
        default: {
            const QByteArray s = v.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, index, s.constData(), static_cast<sqlite3_uint64>(s.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    // An index outside the statement's parameters gives SQLITE_RANGE, which Fail reports as Value.
    if (rc != SQLITE_OK) Fail(db, rc, QStringLiteral("bind ") + QString::fromUtf8(sqlite3_sql(stmt)));
}

bool Stmt::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(stmt_);
    Fail(db_, rc, text_);
}

void Stmt::reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset alone keeps the old bindings; clearing them makes a parameter not bound again
    // NULL instead of the last run's value.
    sqlite3_clear_bindings(stmt_);
}

QString Stmt::text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    // The length is asked for after the text, so it counts the bytes of the UTF-8 form just
    // produced.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col)) : QString();
}

void Exec(sqlite3* db, const QString& text) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, text.toUtf8().constData(), nullptr, nullptr, &err);
    // The message copy is not needed, since Fail reads the error from the connection; it is freed
    // first because Fail throws.
    sqlite3_free(err);
    if (rc != SQLITE_OK) Fail(db, rc, text);
}

QVariant ToStorage(FieldType type, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (type) {
    case FieldType::Date: return v.toDate().toString(Qt::ISODate);
    case FieldType::DateTime: return v.toDateTime().toString(Qt::ISODateWithMs);
    case FieldType::Boolean: return v.toBool() ? 1 : 0;
    case FieldType::AutoInc:
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
    // Nothing is scaled here: Currency must already be in ten-thousandths, 12.50 as 125000.
    case FieldType::Currency: return v.toLongLong();
    case FieldType::Blob: return v.toByteArray();
    case FieldType::String:
    case FieldType::Memo: return v.toString();
    }
    return {};
}

QVariant FromStorage(FieldType type, sqlite3_stmt* st, int col) {
    if (sqlite3_column_type(st, col) == SQLITE_NULL) return {};
    auto text = [&] {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return QString::fromUtf8(p, sqlite3_column_bytes(st, col));
    };
    switch (type) {
    // Text that is no ISO date gives an invalid QDate, not a null QVariant.
    case FieldType::Date: return QDate::fromString(text(), Qt::ISODate);
    case FieldType::DateTime: return QDateTime::fromString(text(), Qt::ISODateWithMs);
    case FieldType::Boolean: return sqlite3_column_int64(st, col) != 0;
    case FieldType::AutoInc:
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
    case FieldType::Currency: return static_cast<qint64>(sqlite3_column_int64(st, col));
    case FieldType::Blob: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
        return QByteArray(p, sqlite3_column_bytes(st, col));
    }
    case FieldType::String:
    case FieldType::Memo: return text();
    }
    return {};
}

}  // namespace morvane::dataset::sql
