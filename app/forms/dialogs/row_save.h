#pragma once
// How every editor saves and cancels its row. Closed without saving, it leaves the table where it
// was; a save that the storage refuses is told to the user and keeps the editor open with the row
// still in edit, so the user can try again or leave.
#include <functional>

namespace morvane::database { class CompanyDb; }
namespace morvane::dataset { class Table; }
namespace morvane::utils { class Dialogs; }

namespace morvane::forms {

// Drops the edit or insert `t` is in; a table in browse is left alone.
void CancelEditing(dataset::Table& t);

// Runs `write` (the editor's values stored, the row saved). true when it went through; on a
// storage failure the user is told (through the program's dialog seam, or `dialogs`) and false
// comes back.
bool WriteOrTell(const std::function<void()>& write);
bool WriteOrTell(utils::Dialogs& dialogs, const std::function<void()>& write);

// The same for a write on a row another user may hold: a held row gets the company's lock
// warning for an edit or a delete, any other failure is told through the program's dialog seam.
enum class RowWrite { Edit, Delete };
bool WriteOrTell(database::CompanyDb& db, RowWrite action, const std::function<void()>& write);

}  // namespace morvane::forms
