/*
 * Turns the counts and file name of a repair report into the message for the user.
 */
#include "app/core/database/repair_text.h"

#include <QDir>

#include "app/core/dataset/table.h"

namespace morvane::database {

QString RepairText(const QString& table, const dataset::RepairReport& report) {
    const QString done = QStringLiteral("Databáza bola opravená !");
    if (report.nothingLost()) return done;
    QString lost;
    // A count of 7 reads "7" when exact and "najmenej 7" (at least 7) when not. An inexact 0 would
    // wrongly suggest no loss, so the text says the number cannot be determined.
    if (report.lostExact) lost = QString::number(report.lost);
    else if (report.lost > 0) lost = QStringLiteral("najmenej %1").arg(report.lost);
    else lost = QStringLiteral("počet sa nedá zistiť");
    QString text = done + QStringLiteral("\nZ tabuľky %1 sa však nepodarilo prečítať všetky záznamy.").arg(table) +
                   QStringLiteral("\nZachránené záznamy: %1").arg(report.kept) + QStringLiteral("\nStratené záznamy: ") + lost;
    if (!report.damagedFile.isEmpty())
        text += QStringLiteral("\nPoškodený súbor zostal uložený ako:\n") + QDir::toNativeSeparators(report.damagedFile);
    return text + QStringLiteral("\nStratené údaje obnovte zo zálohy.");
}

}  // namespace morvane::database
