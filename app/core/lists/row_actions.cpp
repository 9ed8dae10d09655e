/*
 * Carries out the edit, save and delete actions of lists and turns most dataset errors into
 * messages. StartEdit, DeleteRow and DeleteGroup return false when nothing was started or deleted,
 * so a caller need not catch the DbError of a locked row.
 */
#include "app/core/lists/row_actions.h"

#include "app/core/database/company_db.h"
#include "app/core/database/storage_failure.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/users/edit_log.h"
#include "app/core/utils/dialogs.h"

namespace morvane::lists {

using dataset::DbError;

bool StartEdit(startup::TTab& tab, Table& t) {
    if (t.isEmpty()) return false;
    try {
        t.edit();
    } catch (const DbError& e) {
        // A row held by someone else gets its own message; other errors go to the general report.
        if (e.kind() == DbError::Kind::RowLocked) tab.DataDB().SpravaZamknutyEdit();
        else database::ReportFailure(tab.dialogs(), e);
        return false;
    }
    return true;
}

void SaveAndLog(startup::TTab& tab, const QString& tableName, const QString& note) {
    Table& t = tab.table(tableName);
    int code = 0;
    qint64 pc = 0;
    // A new row receives here the number its save will keep.
    const bool logged = tab.DataDB().DBToNumPC(tableName, code, pc);
    // An error in this save is not caught and reaches the caller, and no log entry is written
    // then.
    t.post();
    if (!logged) return;
    try {
        users::WriteLogEntry(tab.table(QStringLiteral("Lgn")), {code, pc, tab.now(), tab.AU, note});
    } catch (const DbError& e) {
        // The row itself is saved; only its log row is missing, which the user is told.
        database::ReportFailure(tab.dialogs(), e);
    }
}

bool DeleteRow(startup::TTab& tab, Table& t, const QString& question) {
    if (t.isEmpty()) return false;
    // Only answer 2 goes on to the deletion.
    if (tab.dialogs().SpravaOtazka(question) != 2) return false;
    try {
        t.remove();
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::RowLocked) tab.DataDB().SpravaZamknutyDelete();
        else database::ReportFailure(tab.dialogs(), e);
        return false;
    }
    return true;
}

bool DeleteGroup(startup::TTab& tab, Table& groups, const Table& rows, const QString& linkField, const QString& refusal) {
    if (groups.isEmpty()) return false;
    // One row whose link field holds the group's PC is enough to refuse, before the user is asked
    // anything.
    if (!rows.lookup(linkField, groups.value(QStringLiteral("PC"))).isEmpty()) {
        tab.dialogs().SpravaChyba(refusal);
        return false;
    }
    return DeleteRow(tab, groups, kDeleteGroupQuestion);
}

}  // namespace morvane::lists
