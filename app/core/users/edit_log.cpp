/*
 * Appends one row to the edit log as a single insert and post, undoing the insert when a step
 * fails.
 */
#include "app/core/users/edit_log.h"

#include "app/core/dataset/table.h"

namespace morvane::users {

void WriteLogEntry(dataset::Table& lgn, const LogEntry& entry) {
    try {
        lgn.insert();
        lgn.setValue(QStringLiteral("DB"), entry.table);
        lgn.setValue(QStringLiteral("PC"), entry.pc);
        lgn.setValue(QStringLiteral("Kedy"), entry.when);
        lgn.setValue(QStringLiteral("Kto"), entry.user);
        lgn.setValue(QStringLiteral("Pozn"), entry.note);
        lgn.post();
    } catch (const dataset::DbError&) {
        // The state is tested because insert() itself may have thrown, leaving no new row to
        // cancel.
        if (lgn.state() == dataset::DataState::Insert) lgn.cancel();
        throw;
    }
}

}  // namespace morvane::users
