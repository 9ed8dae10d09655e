#pragma once
// The staged table set of a restore inside the company folder, and the steps that swap it in or
// back out so that the company holds either its old tables or the whole new set at every moment,
// whenever the process stops.
//
//   <company>/.restore/<Table>.dat       the new tables; they stay here until the restore is over
//   <company>/.restore/READY             the binding marker: a digest of every staged table
//   <company>/.restore/old/<Table>.dat   a replaced table (with its rollback journal), kept until
//                                        the whole new set is in place
//   <company>/.restore/old/<Table>.absent  the company had no such table before
//   <company>/.restore/DONE              the new set is wholly in place: only clean-up is left
//
// Swapping in and swapping back are made of single renames, links and removals and may be cut
// short and run again any number of times, in either direction, until one of them is complete.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace morvane::backup::staged {

inline constexpr const char* kFolder = ".restore";
inline constexpr const char* kMarker = "READY";
inline constexpr const char* kDone = "DONE";
inline constexpr const char* kKept = "old";

QString Folder(const QString& company);

// SHA-256 of each staged table file, in lower-case hex, by table name.
using Digests = std::map<QString, QByteArray>;
// Digests of the staged files of `names` as they are on disk; false when one cannot be read.
bool DigestStaged(const QString& company, const QStringList& names, Digests* digests);

// Writes the marker (under another name, synced, then renamed): from then on the restore is
// binding, provided the staged set still matches it.
bool WriteMarker(const QString& company, const Digests& digests);

enum class MarkerState {
    None,      // no marker: the restore never became binding (or is fully over)
    Binding,   // a marker naming every table of `names` once, with its digest
    Damaged,   // a marker that cannot be read or does not name exactly `names`
    Done,      // the new set is wholly in place
};
MarkerState ReadMarker(const QString& company, const QStringList& names, Digests* digests);

// Puts every staged table in place, keeping each replaced one; `swapped(table)` after each.
// False when a step failed (nothing is lost: the step can be run again, or swapped back).
bool SwapIn(const QString& company, const QStringList& names, const std::function<void(const QString&)>& swapped = {});
// Puts every kept table back (with its journal) and removes the new tables that replaced none.
bool SwapBack(const QString& company, const QStringList& names);
// Marks the new set as in place and removes the kept tables, the marker and the staging.
bool Finish(const QString& company);
// Removes the staging folder with everything in it (a link in its place goes alone).
void RemoveStaging(const QString& company);

}  // namespace morvane::backup::staged
