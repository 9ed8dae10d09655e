#pragma once
// Restore of a company's tables from a backup archive.
//
// Nothing of the company changes until the whole archive has been read and checked: the tables
// are unpacked into a staging folder inside the company folder (".restore"), every one of them
// is checked (only the company's own tables, each once; each file's digest; the table's
// structure and SQLite's integrity check; nothing in its schema but the table, its indexes and
// its description; the table-set stamp over all of them). Only then a marker file holding the
// digest of every staged file makes the restore binding, and the staged files are put in place
// while the tables they replace are kept until the whole set is in (staged_set.h). A restore cut
// short (a crash, a kill, a power cut) leaves the company either as it was or restored, never a
// mix: without a marker the next open throws the staging away; with one it checks the staged set
// again exactly as before the marker was written, and swaps in only a set that passes, else puts
// back every table it replaced.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace morvane::utils { class Dialogs; }
namespace morvane::database { class CompanyDb; }

namespace morvane::backup {

// Points at which a restore may be cut short; tests end the process there.
enum class RestoreStep {
    TableStaged,     // one table unpacked into the staging folder
    Checked,         // every staged table checked
    MarkerWritten,   // the restore is binding from here on
    TableSwapped,    // one staged table put in place (the table it replaces kept)
    Finished,        // staging folder gone
};

struct RestoreHooks {
    std::function<void(RestoreStep step, const QString& table)> checkpoint;
    // The wait cursor: on while the restore works, off before every message.
    std::function<void(bool busy)> busy;
};

struct StageResult {
    bool ok = false;
    QString reason;            // Slovak, for the user
    QString detail;            // technical, for the log and tests
    uint64_t archiveBytes = 0; // archive bytes read (each once)
};

// Reads and checks `archivePath` completely and stages its tables for `companyFolder`. The
// caller holds the company's tables exclusively (TableSetLock). On failure the staging folder
// is removed and the company is as it was.
StageResult StageRestore(const QString& archivePath, const QString& companyFolder, const QStringList& names,
                         const RestoreHooks& hooks = {});

enum class Commit {
    Done,          // the tables are replaced
    NotBinding,    // the marker could not be written, or the swap failed and was undone:
                   // staging removed, company as it was
    Incomplete,    // binding, but the swap could neither be completed nor undone: the next
                   // open finishes it
};
// Makes a staged restore binding (a marker with the digest of every staged file) and swaps the
// tables in.
Commit CommitRestore(const QString& companyFolder, const QStringList& names, const RestoreHooks& hooks = {},
                     QString* detail = nullptr);

enum class Recovery {
    Nothing,      // no restore was under way
    Discarded,    // an unfinished staging was thrown away; the company is as it was
    Finished,     // a binding restore was completed
    Refused,      // a binding restore whose staged set no longer passed its checks was undone:
                  // the company is as it was before it
    InUse,        // someone holds the tables: left for later
    Failed,       // the swap could not be completed nor undone
};
// Run when a company is opened, before its tables are counted.
Recovery FinishInterruptedRestore(const QString& companyFolder, const QStringList& names);

// The menu's restore: single use, the question, closing the tables, staging, swapping. Returns
// true when the tables were replaced (the program must end now); false when the restore was
// refused or cancelled, the company is unchanged and its tables are open again.
bool ObnovaUdajov(database::CompanyDb& db, const QString& archivePath, utils::Dialogs& dialogs,
                  const RestoreHooks& hooks = {});

}  // namespace morvane::backup
