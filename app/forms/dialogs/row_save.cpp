/*
 * Runs an editor's table writes so that a DbError ends as a message and false instead of an
 * exception; other exceptions pass through. None of the variants cancels the row, so the caller
 * decides between another try and CancelEditing.
 */
#include "app/forms/dialogs/row_save.h"

#include "app/core/database/company_db.h"
#include "app/core/database/storage_failure.h"
#include "app/core/dataset/table.h"

namespace morvane::forms {

void CancelEditing(dataset::Table& t) {
    if (t.state() == dataset::DataState::Edit || t.state() == dataset::DataState::Insert) t.cancel();
}

bool WriteOrTell(const std::function<void()>& write) {
    try {
        write();
    } catch (const dataset::DbError& e) {
        database::ReportFailure(e);
        return false;
    }
    return true;
}

bool WriteOrTell(utils::Dialogs& dialogs, const std::function<void()>& write) {
    try {
        write();
    } catch (const dataset::DbError& e) {
        database::ReportFailure(dialogs, e);
        return false;
    }
    return true;
}

bool WriteOrTell(database::CompanyDb& db, RowWrite action, const std::function<void()>& write) {
    try {
        write();
    } catch (const dataset::DbError& e) {
        // Only a held row gets the lock warning, worded by `action`; any other failure takes the
        // general report.
        if (e.kind() != dataset::DbError::Kind::RowLocked) database::ReportFailure(e);
        else if (action == RowWrite::Edit) db.SpravaZamknutyEdit();
        else db.SpravaZamknutyDelete();
        return false;
    }
    return true;
}

}  // namespace morvane::forms
