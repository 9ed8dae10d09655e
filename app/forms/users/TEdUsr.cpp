/*
 * Edits one Usr row that the caller has already put in edit or insert. The constructor copies the
 * row into the widgets, uloz copies them back and posts, and reject cancels the row. Exactly one
 * of the two must end the editing, as the table is shared with TUsr, which reloads it once the
 * dialog closes.
 */
#include "app/forms/dialogs/field_width.h"
#include "app/forms/users/TEdUsr.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/users/users.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

TEdUsr::TEdUsr(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab) {
    setObjectName(QStringLiteral("EdUsr"));
    setWindowTitle(QStringLiteral("Užívateľ"));
    dataset::Table& usr = tab_.table(QStringLiteral("Usr"));
    EdMeno = new QLineEdit(usr.asString(QStringLiteral("Meno")), this);
    EdMeno->setObjectName(QStringLiteral("EdMeno"));
    LimitToField(EdMeno, usr, QStringLiteral("Meno"));
    EdKontakt = new QLineEdit(usr.asString(QStringLiteral("Kontakt")), this);
    EdKontakt->setObjectName(QStringLiteral("EdKontakt"));
    LimitToField(EdKontakt, usr, QStringLiteral("Kontakt"));
    CBZruseny = new QCheckBox(QStringLiteral("Zrušený"), this);
    CBZruseny->setObjectName(QStringLiteral("CBZruseny"));
    // A box disabled below still shows the stored flag.
    CBZruseny->setChecked(usr.asBool(QStringLiteral("Zruseny")));
    // The administrator cannot be cancelled; a new row has no PC yet and may be.
    const qint64 pc = usr.isNull(QStringLiteral("PC")) ? 0 : usr.asInt(QStringLiteral("PC"));
    CBZruseny->setEnabled(pc != 1);
    xBut = new TxBut(this);
    auto* lay = new QFormLayout(this);
    lay->addRow(QStringLiteral("Titul, meno a priezvisko"), EdMeno);
    lay->addRow(QStringLiteral("Kontaktné údaje"), EdKontakt);
    lay->addRow(QString(), CBZruseny);
    lay->addRow(xBut);
    TabInLayoutOrder(this);
    setMinimumWidth(480);
    new FormStorage(this, tab_.IniName, QStringLiteral("EdUsr"));
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdUsr::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TEdUsr::reject);
}

// Leaves the dialog open with its texts when the write fails, so the user can try again or go
// back.
void TEdUsr::uloz() {
    dataset::Table& usr = tab_.table(QStringLiteral("Usr"));
    const bool written = WriteOrTell([&] {
        usr.setValue(QStringLiteral("Meno"), EdMeno->text());
        usr.setValue(QStringLiteral("Kontakt"), EdKontakt->text());
        // A disabled box counts as not cancelled, whatever it shows: the row with PC 1 is stored
        // with Zruseny false.
        usr.setValue(QStringLiteral("Zruseny"), CBZruseny->isEnabled() && CBZruseny->isChecked());
        // Runs after the three values are set and before post, so it works on the row as it will
        // be stored.
        users::SealRights(usr);
        usr.post();
    });
    if (!written) return;
    accept();
    tab_.AddToLog(QStringLiteral("Usr"), xBut->note());
}

// The row is cancelled before the dialog closes, so TUsr finds the table out of edit when exec()
// returns.
void TEdUsr::reject() {
    CancelEditing(tab_.table(QStringLiteral("Usr")));
    QDialog::reject();
}

}  // namespace morvane::forms
