#pragma once
// What every list form of the program does with its rows: start an edit, save a row with its
// edit-log row, delete after a question, each with the lock warnings when another user holds
// the row. The messages go through the data module's Dialogs seam.
#include <QString>

namespace morvane::startup { class TTab; }
namespace morvane::dataset { class Table; }

namespace morvane::lists {

using dataset::Table;

// Puts the current row of `t` in edit mode. A row another user holds gets the edit lock
// warning, any other failure its error text; false then, and the row stays as it was.
bool StartEdit(startup::TTab& tab, Table& t);

// Saves the row of `tableName` (in edit or insert) and then writes its edit-log row with
// `note` (a new row gets its number before it is saved, so its log row points at it). Throws
// the dataset layer's error when the save fails; nothing is logged then.
void SaveAndLog(startup::TTab& tab, const QString& tableName, const QString& note);

// Asks `question` (Áno/Nie); Áno deletes the current row of `t`. A row another user holds
// gets the delete lock warning, any other failure its error text. true when the row is gone.
bool DeleteRow(startup::TTab& tab, Table& t, const QString& question);

// Deletes the current group of `groups` after the question. A group that still holds rows of
// `rows` (whose `linkField` names their group), in any view and saved by anyone, is refused
// with `refusal` first.
inline const QString kDeleteGroupQuestion = QStringLiteral("Skutočne chcete vymazať túto skupinu ?");
bool DeleteGroup(startup::TTab& tab, Table& groups, const Table& rows, const QString& linkField, const QString& refusal);

}  // namespace morvane::lists
