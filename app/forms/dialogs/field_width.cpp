/*
 * Turns a string column's declared size into a line edit's maximum length.
 */
#include "app/forms/dialogs/field_width.h"

#include <QLineEdit>

#include "app/core/dataset/table.h"

namespace morvane::forms {

void LimitToField(QLineEdit* edit, const dataset::Table& table, const QString& field) {
    // An unknown field, another type or a size of 0 leaves `edit` as it was.
    const auto* f = table.def().field(field);
    if (f && f->type == dataset::FieldType::String && f->size > 0) edit->setMaxLength(f->size);
}

}  // namespace morvane::forms
