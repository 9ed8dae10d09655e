/*
 * Puts texts into Slovak order, case ignored, both for C++ callers and for SQL, through one shared
 * comparison, so an index and a comparison in memory agree. The rules in effect are probed with
 * sample words, and the answer decides the identity string. SQLite keeps collations per
 * connection, so each connection needs its own registration before it runs SQL that names this
 * one.
 */
#include "app/core/dataset/collation.h"

#include <QCollator>
#include <QLocale>
#include <sqlite3.h>

#include "app/core/dataset/table.h"

namespace morvane::dataset {
namespace {

QCollator MakeCollator() {
    QCollator c{QLocale(QLocale::Slovak, QLocale::Slovakia)};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

// One collator per thread: QCollator is not meant to be shared between threads.
const QCollator& Collator() {
    thread_local const QCollator collator = MakeCollator();
    return collator;
}

// SQLite gives the lengths in bytes and does not promise a closing zero, so both lengths must go
// into the decoding.
int SqlCompare(void*, int lenA, const void* a, int lenB, const void* b) {
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), lenA);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), lenB);
    const int r = Collator().compare(sa, sb);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

int CompareSlovak(const QString& a, const QString& b) { return Collator().compare(a, b); }

// One failed pair is enough for false. Root rules take č for an accented c and would put "čaj"
// before "cesta" (a before e). The answer is worked out once and kept for the life of the process.
bool SlovakRulesAvailable() {
    // Letters the Slovak rules order differently from the root rules and from code points.
    static const bool available = CompareSlovak(QStringLiteral("cesta"), QStringLiteral("čaj")) < 0 &&
                                  CompareSlovak(QStringLiteral("hora"), QStringLiteral("chata")) < 0 &&
                                  CompareSlovak(QStringLiteral("chata"), QStringLiteral("ihla")) < 0 &&
                                  CompareSlovak(QStringLiteral("zima"), QStringLiteral("žaba")) < 0 &&
                                  CompareSlovak(QStringLiteral("žaba"), QStringLiteral("Zzz")) > 0;
    return available;
}

QString CollationIdentity() {
    return SlovakRulesAvailable() ? QStringLiteral("sk-icu") : QStringLiteral("fallback-") + Collator().locale().name();
}

void RegisterCollation(sqlite3* db) {
    if (sqlite3_create_collation_v2(db, kCollationName, SQLITE_UTF8, nullptr, &SqlCompare, nullptr) != SQLITE_OK)
        throw DbError(DbError::Kind::Io, QStringLiteral("Cannot register collation: ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

}  // namespace morvane::dataset
