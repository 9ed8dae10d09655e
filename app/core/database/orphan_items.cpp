/*
 * Finds the DoP rows that belong to no Dok row and deletes them once the user agrees. The tables
 * lie in separate SQLite files, so the search attaches Dok's file to DoP's connection and compares
 * both in one query. The rows are collected first, and exactly those are deleted later in a single
 * transaction.
 */
#include "app/core/database/orphan_items.h"

#include <sqlite3.h>

#include "app/core/database/company_db.h"
#include "app/core/dataset/sql.h"
#include "app/core/dataset/table.h"
#include "app/core/utils/dialogs.h"

namespace morvane::database {

using dataset::DbError;
namespace sql = dataset::sql;

namespace {

// The documents' file seen from the items' connection for the length of one query.
class AttachedDocuments {
public:
    AttachedDocuments(sqlite3* c, const QString& dokFile) : c_(c) {
        sql::Stmt attach(c_, QStringLiteral("ATTACH DATABASE ? AS docs"));
        attach.bind(1, dokFile);
        attach.step();
    }
    ~AttachedDocuments() { sqlite3_exec(c_, "DETACH DATABASE docs", nullptr, nullptr, nullptr); }
    AttachedDocuments(const AttachedDocuments&) = delete;
    AttachedDocuments& operator=(const AttachedDocuments&) = delete;

private:
    sqlite3* c_;
};

}  // namespace

QList<qint64> OrphanItems(CompanyDb& db) {
    Table& dop = db.table(QStringLiteral("DoP"));
    const Table& dok = db.table(QStringLiteral("Dok"));
    sqlite3* c = dop.connection();
    // Declared before the statement so that it is destroyed after it: SQLite refuses to detach a
    // database that a statement is still reading.
    AttachedDocuments docs(c, dok.filePath());
    // The inner IS NOT NULL is needed because NOT IN over a list containing a NULL is never true,
    // and no orphan would be found. With a single document whose PC_ is 5, items with PCDok 7 or
    // NULL are returned.
    sql::Stmt st(c, QStringLiteral("SELECT %1 FROM main.%2 WHERE %3 IS NULL OR %3 NOT IN "
                                   "(SELECT %4 FROM docs.%5 WHERE %4 IS NOT NULL) ORDER BY %1")
                        .arg(sql::Quote("PC"), sql::Quote("DoP"), sql::Quote("PCDok"), sql::Quote("PC_"),
                             sql::Quote("Dok")));
    QList<qint64> out;
    while (st.step()) out << st.int64(0);
    return out;
}

void RemoveItems(CompanyDb& db, const QList<qint64>& pcs) {
    if (pcs.isEmpty()) return;
    Table& dop = db.table(QStringLiteral("DoP"));
    sqlite3* c = dop.connection();
    sql::Exec(c, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        sql::Stmt del(c, QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(sql::Quote("DoP"), sql::Quote("PC")));
        for (const qint64 pc : pcs) {
            del.bind(1, pc);
            del.step();
            del.reset();
        }
        // The commit is inside the try, so a commit that fails is rolled back too.
        sql::Exec(c, QStringLiteral("COMMIT"));
    } catch (...) {
        // The result is ignored so that the first error is the one rethrown.
        sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
        dop.refresh();
        throw;
    }
    dop.refresh();
}

int KontrolaPoloziekBezDokladu(CompanyDb& db, utils::Dialogs& dialogs) {
    QList<qint64> orphans;
    try {
        orphans = OrphanItems(db);
    } catch (const DbError&) {
        return 0;   // the tables' own check has just reported what is wrong with them
    }
    if (orphans.isEmpty()) return 0;
    if (dialogs.SpravaOtazka(QStringLiteral("Našli sa položky dokladov, ku ktorým neexistuje doklad (počet : %1).\n"
                                            "Mám ich vymazať ?")
                                 .arg(orphans.size())) != 2)
        return 0;
    try {
        RemoveItems(db, orphans);
    } catch (const DbError&) {
        dialogs.SpravaChyba(QStringLiteral("Položky bez dokladu sa nepodarilo vymazať !"));
        return 0;
    }
    return static_cast<int>(orphans.size());
}

}  // namespace morvane::database
