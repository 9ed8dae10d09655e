#pragma once
// Text entries bound to a stored field take no more characters than the field holds, so a
// longer text is refused as it is typed or pasted instead of being cut when the row is saved.
// Every such entry gets its limit here, from the table's own definition.
#include <QString>

class QLineEdit;

namespace morvane::dataset { class Table; }

namespace morvane::forms {

// Limits `edit` to the width of `table`'s text field `field` (no limit for a field without one).
void LimitToField(QLineEdit* edit, const dataset::Table& table, const QString& field);

}  // namespace morvane::forms
