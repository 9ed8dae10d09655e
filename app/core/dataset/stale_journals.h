#pragma once
// Files that interrupted transactions leave beside a table file and that nobody needs any more:
// a rollback journal SQLite did not play back (its header never written, or its transaction
// committed), and the list of journals of a transaction over two files ("<file>-mj…") whose
// journals are gone. SQLite leaves both for good; without a clean-up they pile up with every
// crash or kill.
#include <QString>

struct sqlite3;

namespace morvane::dataset {

struct TableDef;

// Removes those files of the table file `path`, open on `db`. Needs the table held alone (its
// exclusive open): it takes SQLite's own exclusive lock, which plays back a journal that is
// still needed and keeps every other connection out, so a journal left after it is stale. A
// list of journals is kept while any journal it names could still be played back. Best effort:
// when the lock cannot be had at once nothing is removed.
void RemoveStaleJournals(sqlite3* db, const QString& path);

// The same for the closed table `def` of `folder`, held as its exclusive open holds it (its lock
// byte alone, then SQLite's exclusive lock): the database check runs it on every table, since
// nothing else opens most of them exclusively. False when the table could not be held (someone
// has it open) or opened (a damaged file): what it left then stays until a later check.
bool RemoveStaleJournals(const TableDef& def, const QString& folder);

}  // namespace morvane::dataset
