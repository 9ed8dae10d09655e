#pragma once
// The steps that change which file a name stands for: renaming over, linking, removing, and
// making those changes durable. Every table file replaced under its name (a repair, a new
// company) goes through these, in an order that leaves a whole file under each name whenever
// the process stops between two of them.
//
// Each step is announced to a hook once it is done. Nothing in the program sets it; tests use it
// to end a child process between any two steps, as a crash or a kill would.
#include <QByteArray>
#include <QString>

namespace morvane::dataset::files {

using StepHook = void (*)(const char* step);
void SetStepHook(StepHook hook);

// rename(2): `to` is replaced atomically when it exists (a folder only when it is empty).
bool RenameOver(const QString& from, const QString& to);
// A second name for an existing file (a hard link); false where the file system has none.
bool Link(const QString& existing, const QString& newName);
// Removes a file; true also when there was none.
bool Remove(const QString& path);
// Makes the entries of `folder` (new names, renames, removals) durable.
bool SyncFolder(const QString& folder);

// Replaces the file `path` by one holding `bytes`, so that the name stands for the old file or
// the whole new one at every moment: written under a temporary name beside it (".<name>.<pid>.new"),
// synced, renamed over it, the folder synced. A file already there keeps its permissions; a
// new one gets 0666 less the umask. What a killed writer left under a temporary name is removed
// by the next write of the same file. False (and `path` untouched) on any failure, with a
// reason for the log in `error`.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace morvane::dataset::files
