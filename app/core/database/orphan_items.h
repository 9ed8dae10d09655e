#pragma once
// Items whose document does not exist. A new document's items are saved one by one before the
// document itself; a program that ends while such a document is open (killed, power lost)
// leaves them behind. The database check finds them and offers to remove them.
#include <QList>
#include <QString>

namespace morvane::utils { class Dialogs; }

namespace morvane::database {

class CompanyDb;

// Row numbers (PC) of the DoP rows whose PCDok names no Dok row's PC_ (or is empty). Both
// tables must be open; nobody else may be creating a document meanwhile (the check holds the
// company to itself when it begins).
QList<qint64> OrphanItems(CompanyDb& db);
// Removes the given DoP rows in one transaction: all of them or none. Throws the dataset
// layer's DbError when that fails.
void RemoveItems(CompanyDb& db, const QList<qint64>& pcs);
// The database check's step: reports the orphaned items with their count and removes them
// when the user agrees. Returns how many were removed.
int KontrolaPoloziekBezDokladu(CompanyDb& db, utils::Dialogs& dialogs);

}  // namespace morvane::database
