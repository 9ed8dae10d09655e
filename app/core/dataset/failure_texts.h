#pragma once
// What the user reads when an operation on a table fails, by the kind of the failure. A form
// shows its own lock warnings for a row another user holds (the edit and delete wordings
// differ); every other kind has a text here, so a damaged file or a full disk is never passed
// off as someone else's edit.
#include <QString>

#include "app/core/dataset/table.h"

namespace morvane::dataset {

// The Slovak message for a failure of `kind` on `table` (its name, e.g. "Dok").
QString FailureText(DbError::Kind kind, const QString& table);

}  // namespace morvane::dataset
