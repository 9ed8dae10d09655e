#pragma once
// What the user is told when a table fails while the program works: the Slovak text of the
// failure's kind (never the storage layer's own English), the lock warnings for a row another
// user holds, and for a damaged file or a storage fault the offer of the database check. The
// check itself runs in the main window once the user is back there (an editor that failed keeps
// its tables in use until it closes).
#include <QString>
#include <functional>

namespace morvane::dataset { class DbError; }
namespace morvane::utils { class Dialogs; }

namespace morvane::database {

// What the user was doing: the lock warnings differ for an edit and a delete.
enum class FailedAction { Edit, Delete, Other };

// Tells the user about `e` on `table` (empty: the table the error names), after `lead` (what
// could not be done) when that is given. True when the user asked for the database check.
bool ReportFailure(utils::Dialogs& dialogs, const dataset::DbError& e, const QString& table = {},
                   FailedAction action = FailedAction::Other, const QString& lead = {});
// The same through the program's dialog seam.
bool ReportFailure(const dataset::DbError& e, const QString& table = {}, FailedAction action = FailedAction::Other,
                   const QString& lead = {});

// The main window's way of running the database check when the user asks for it; an empty
// function takes it back (no main window: the check is not offered).
void SetDatabaseCheck(std::function<void()> request);

}  // namespace morvane::database
