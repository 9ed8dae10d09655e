#pragma once
// The steps that change which file a name stands for: renaming over, linking, removing, and
// making those changes durable. Every table file replaced under its name (a repair, a new
// company) goes through these, in an order that leaves a whole file under each name whenever
// the process stops between two of them.
//
// Each step is announced to a hook once it is done. Nothing in the program sets it; tests use it
// to end a child process between any two steps, as a crash or a kill would.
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

}  // namespace morvane::dataset::files
