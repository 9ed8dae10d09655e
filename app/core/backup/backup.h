#pragma once
// Backup of a company's tables into one archive file (".fab"), while the program and other
// instances keep working: a read transaction is open on every table before the first is read and
// stays open until the last is, so the archive is the whole company as it stood at one moment,
// even when someone saves meanwhile (the saving waits until the tables are read).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace morvane::backup {

struct BackupResult {
    bool ok = false;
    QString detail;            // what failed, for the log and tests
    uint64_t bytes = 0;        // archive size
};

// A seam for tests: called after each table has gone into the archive, with its name.
struct BackupHooks {
    std::function<void(const QString& table)> memberWritten;
};

// Writes the tables `names` of `companyFolder` ("<name>.dat") into `archivePath`. The archive is
// built beside its final name and renamed into place when complete and on disk, so a failed
// backup never leaves a partial file and never spoils an older backup of the same name.
// `threads`: chunks compressed at a time (0 = as many as the machine has cores, up to 8).
BackupResult Zalohuj(const QString& companyFolder, const QStringList& names, const QString& archivePath,
                     int threads = 0, const BackupHooks& hooks = {});

}  // namespace morvane::backup
