/*
 * Uses the table's edit state as the hold on a document: HoldDocument enters it, CheckHeldDocument
 * compares the row with the stored one, and ReleaseDocument cancels it. No other record of the
 * hold exists here, so a post or cancel done elsewhere ends it too.
 */
#include "app/core/sale/held_document.h"

#include "app/core/database/storage_failure.h"
#include "app/core/dataset/failure_texts.h"
#include "app/core/dataset/table.h"
#include "app/core/documents/document_list.h"
#include "app/core/utils/dialogs.h"

namespace morvane::sale {

using dataset::DataState;
using dataset::DbError;

bool HoldDocument(dataset::Table& dok, utils::Dialogs& dialogs) {
    // A table already in Edit is refused, so a second call cannot take over a hold or an edit in
    // progress.
    if (!dok.isOpen() || dok.isEmpty() || dok.state() != DataState::Browse) return false;
    // Read before edit(), so the message about a vanished document can still name it.
    const QString cislo = dok.asString(QStringLiteral("Cislo"));
    try {
        // edit() takes the row's lock and then reads the row afresh.
        dok.edit();
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Gone) dialogs.SpravaChyba(documents::DocumentGoneText(cislo));
        else database::ReportFailure(dialogs, e, dok.name(), database::FailedAction::Edit);
        return false;
    }
    return true;
}

void ReleaseDocument(dataset::Table& dok) {
    if (dok.state() == DataState::Edit) dok.cancel();
}

HeldState CheckHeldDocument(const dataset::Table& dok) {
    if (dok.state() != DataState::Edit) return HeldState::NotHeld;
    const QVariantMap onDisk = dok.lookup(QStringLiteral("PC"), dok.value(QStringLiteral("PC")));
    if (onDisk.isEmpty()) return HeldState::Gone;
    // One differing column is enough. The comparison is with the row's current values, so an
    // unsaved change made in the program also gives Changed; the check has to run before a field
    // such as Uhr is set.
    for (auto it = onDisk.cbegin(); it != onDisk.cend(); ++it)
        if (it.value() != dok.value(it.key())) return HeldState::Changed;
    return HeldState::Held;
}

QString HeldStateText(HeldState state, const QString& cislo) {
    switch (state) {
        case HeldState::Held: return {};
        case HeldState::Gone: return documents::DocumentGoneText(cislo);
        case HeldState::Changed:
            return QStringLiteral("Doklad č. %1 medzitým zmenil iný užívateľ !\nOtvorte pokladničný doklad znova.")
                .arg(cislo);
        // Leaves the switch for the general text about a table in the wrong state.
        case HeldState::NotHeld: break;
    }
    return dataset::FailureText(DbError::Kind::State, QStringLiteral("Dok"));
}

}  // namespace morvane::sale
