/*
 * Ties edits to table fields by name. line() and memo() fill an edit from the current row and
 * remember the pair; store() goes through the pairs and writes the texts back, so the table must
 * still be on that row, in edit or insert.
 */
#include "app/forms/dialogs/field_width.h"
#include "app/forms/lists/editor_fields.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"

namespace morvane::forms {

QLineEdit* FieldEdits::line(QWidget* parent, const QString& field) {
    auto* e = new QLineEdit(table_.asString(field), parent);
    // Field Popis gives the object name EPopis.
    e->setObjectName(QStringLiteral("E") + field);
    LimitToField(e, table_, field);
    e->setCursorPosition(0);   // a long text shows from its start
    lines_.append({field, e});
    return e;
}

QPlainTextEdit* FieldEdits::memo(QWidget* parent, const QString& field) {
    auto* m = new QPlainTextEdit(table_.asString(field), parent);
    m->setObjectName(QStringLiteral("M") + field);
    // Tab moves to the next field instead of typing a tab character.
    m->setTabChangesFocus(true);
    memos_.append({field, m});
    return m;
}

void FieldEdits::store() const {
    for (const auto& [field, e] : lines_) table_.setValue(field, e->text());
    for (const auto& [field, m] : memos_) table_.setValue(field, m->toPlainText());
}

bool Filled(startup::TTab& tab, QLineEdit* edit, const QString& message) {
    // Trimming serves the test only; store() writes the text as typed.
    if (!edit->text().trimmed().isEmpty()) return true;
    tab.dialogs().SpravaChyba(message);
    edit->setFocus();
    return false;
}

}  // namespace morvane::forms
