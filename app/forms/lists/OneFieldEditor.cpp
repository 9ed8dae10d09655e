/*
 * Edits a single text field of the table's current row. The caller puts that row into insert or
 * edit mode first; the constructor copies the field into the line edit, and from there the dialog
 * ends either in uloz(), which writes and logs the row, or in reject(), which cancels the editing.
 * The derived classes add no behaviour and just supply the table, field, captions and object name.
 */
#include "app/forms/dialogs/field_width.h"
#include "app/forms/lists/OneFieldEditor.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/core/dataset/table.h"
#include "app/core/lists/row_actions.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/lists/editor_fields.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

OneFieldEditor::OneFieldEditor(startup::TTab& tab, const QString& table, const QString& field, const QString& title,
                               const QString& label, const QString& objectName, QWidget* parent)
    : QDialog(parent), tab_(tab), table_(table), field_(field),
      // A field labelled as a name asks for a name when left empty, any other for a description.
      empty_(label == QStringLiteral("Názov") ? kZadajteNazov : kZadajtePopis) {
    setObjectName(objectName);
    setWindowTitle(title);
    dataset::Table& t = tab_.table(table_);
    // Read once, here, so the cursor must already stand on the row to be edited.
    EPopis = new QLineEdit(t.asString(field_), this);
    EPopis->setObjectName(QStringLiteral("EPopis"));
    LimitToField(EPopis, t, field_);
    EPopis->setMinimumWidth(EPopis->fontMetrics().averageCharWidth() * 36);
    xBut = new TxBut(this);
    auto* lay = new QFormLayout(this);
    lay->addRow(label, EPopis);
    lay->addRow(xBut);
    setMinimumWidth(480);
    new FormStorage(this, tab_.IniName, objectName);
    connect(xBut->BUloz, &QPushButton::clicked, this, &OneFieldEditor::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &OneFieldEditor::reject);
    EPopis->setFocus();
}

// The typed text reaches the row only after the check for an empty field, and the dialog closes
// only after a successful write. Otherwise it stays open with the text as typed, so the user can
// correct it or go back.
void OneFieldEditor::uloz() {
    if (!Filled(tab_, EPopis, empty_)) return;
    dataset::Table& t = tab_.table(table_);
    // Setting the value and saving run inside one call, so a failure of either is handled in the
    // same place.
    const bool written = WriteOrTell(tab_.dialogs(), [&] {
        t.setValue(field_, EPopis->text());
        lists::SaveAndLog(tab_, table_, xBut->note());
    });
    if (!written) return;
    accept();
}

// Escape ends here as well as the Back button. The row leaves insert or edit mode before the
// dialog closes, so the calling list does not get it back half edited.
void OneFieldEditor::reject() {
    CancelEditing(tab_.table(table_));
    QDialog::reject();
}

// The label "Názov" makes an empty field ask for a name; the two editors below, labelled "Popis",
// ask for a description.
TEdAdS::TEdAdS(startup::TTab& tab, QWidget* parent)
    : OneFieldEditor(tab, QStringLiteral("AdS"), QStringLiteral("Nazov"), QStringLiteral("Skupina"), QStringLiteral("Názov"),
                     QStringLiteral("EdAdS"), parent) {}

TEdUsS::TEdUsS(startup::TTab& tab, QWidget* parent)
    : OneFieldEditor(tab, QStringLiteral("UsS"), QStringLiteral("Popis"), QStringLiteral("Skupina"), QStringLiteral("Popis"),
                     QStringLiteral("EdUsS"), parent) {}

TEdSpc::TEdSpc(startup::TTab& tab, QWidget* parent)
    : OneFieldEditor(tab, QStringLiteral("Spc"), QStringLiteral("Popis"), QStringLiteral("Špecifikácia"), QStringLiteral("Popis"),
                     QStringLiteral("EdSpc"), parent) {}

}  // namespace morvane::forms
