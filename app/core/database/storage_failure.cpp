/*
 * Tells the user about a failed table operation and, where the database check may help, offers to
 * run it. The check is a function registered through SetDatabaseCheck; until that is done,
 * ReportFailure shows the plain message without an offer. The result is true only after the check
 * was started and has returned.
 */
#include "app/core/database/storage_failure.h"

#include "app/core/dataset/failure_texts.h"
#include "app/core/dataset/table.h"
#include "app/core/utils/dialogs.h"

namespace morvane::database {

using dataset::DbError;

namespace {

// A static inside the function exists from its first use, whichever source file calls first.
std::function<void()>& CheckRequest() {
    static std::function<void()> request;
    return request;
}

const QString kEditLocked = QStringLiteral("Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !");
const QString kDeleteLocked = QStringLiteral("Nemôžem vymazať tento záznam, pretože ho práve edituje iný užívateľ !");
const QString kOfferCheck = QStringLiteral("Mám teraz spustiť kontrolu databázy ?");

// Failures the database check can find and mend (or at least name): the file itself is wrong.
bool CheckMayHelp(DbError::Kind kind) {
    return kind == DbError::Kind::Damaged || kind == DbError::Kind::Io || kind == DbError::Kind::Missing;
}

}  // namespace

void SetDatabaseCheck(std::function<void()> request) { CheckRequest() = std::move(request); }

bool ReportFailure(utils::Dialogs& dialogs, const DbError& e, const QString& table, FailedAction action, const QString& lead) {
    QString name = table.isEmpty() ? e.table() : table;
    if (name.isEmpty()) name = QStringLiteral("databázy");   // "Tabuľka databázy ...": some table of it
    // A locked row gets its own text for editing and deleting, without `lead` or table name. With
    // FailedAction::Other it goes on to the general text.
    if (e.kind() == DbError::Kind::RowLocked && action != FailedAction::Other) {
        dialogs.SpravaChyba(action == FailedAction::Edit ? kEditLocked : kDeleteLocked);
        return false;
    }
    const QString text = (lead.isEmpty() ? QString() : lead + QLatin1Char('\n')) + dataset::FailureText(e.kind(), name);
    if (!CheckMayHelp(e.kind()) || !CheckRequest()) {
        dialogs.SpravaChyba(text);
        return false;
    }
    // Only answer 2 starts the check.
    if (dialogs.SpravaOtazka(text + QStringLiteral("\n\n") + kOfferCheck) != 2) return false;
    // A copy: the request may replace itself.
    const std::function<void()> request = CheckRequest();
    request();
    return true;
}

bool ReportFailure(const DbError& e, const QString& table, FailedAction action, const QString& lead) {
    return ReportFailure(utils::CurrentDialogs(), e, table, action, lead);
}

}  // namespace morvane::database
