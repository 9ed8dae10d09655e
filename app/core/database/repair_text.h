#pragma once
// What the user is told after a damaged table was repaired: "Databáza bola opravená !" alone
// only when no row was lost; otherwise also how many rows were kept, how many could not be read
// and where the damaged file was kept, so the user knows to restore the rest from a backup.
#include <QString>

namespace morvane::dataset { struct RepairReport; }

namespace morvane::database {

QString RepairText(const QString& table, const dataset::RepairReport& report);

}  // namespace morvane::database
