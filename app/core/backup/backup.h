#pragma once
// Backup of a company's tables into one archive file (".fab"), while the program and other
// instances keep working: each table is read inside a read transaction of its own, so it is a
// consistent picture of that table even when someone saves meanwhile (the saving waits for the
// moment the table is read).
#include <QString>
#include <QStringList>
#include <cstdint>

namespace morvane::backup {

struct BackupResult {
    bool ok = false;
    QString detail;            // what failed, for the log and tests
    uint64_t bytes = 0;        // archive size
};

// Writes the tables `names` of `companyFolder` ("<name>.dat") into `archivePath`. The archive is
// built beside its final name and renamed into place when complete and on disk, so a failed
// backup never leaves a partial file and never spoils an older backup of the same name.
// `threads`: chunks compressed at a time (0 = as many as the machine has cores, up to 8).
BackupResult Zalohuj(const QString& companyFolder, const QStringList& names, const QString& archivePath,
                     int threads = 0);

}  // namespace morvane::backup
