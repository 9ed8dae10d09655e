/*
 * Lets the password of the current Usr row be changed after the old one is typed and the new one
 * typed twice. No user is passed in: the check and the write both take the Usr table as its cursor
 * stands, so the caller must have it on the right row. TUsr opens the dialog only when that row is
 * the logged-in user's. Nothing reaches the table until the check returns Ok.
 */
#include "app/forms/users/TEdHes.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/users/users.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/settings/FormStorage.h"
#include "app/forms/users/password_field.h"

namespace morvane::forms {

namespace {
// The object name equals the member's name; PasswordField sets the masking, so the three fields
// look alike.
QLineEdit* Masked(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    PasswordField(e);
    return e;
}
}  // namespace

TEdHes::TEdHes(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab) {
    setObjectName(QStringLiteral("EdHes"));
    setWindowTitle(QStringLiteral("Zmena hesla"));
    EdStare = Masked(this, "EdStare");
    EdNove = Masked(this, "EdNove");
    EdPotvrdenie = Masked(this, "EdPotvrdenie");
    xBut = new TxBut(this);
    auto* lay = new QFormLayout(this);
    lay->addRow(QStringLiteral("Pôvodné heslo"), EdStare);
    lay->addRow(QStringLiteral("Nové heslo"), EdNove);
    lay->addRow(QStringLiteral("Potvrdenie nového hesla"), EdPotvrdenie);
    lay->addRow(xBut);
    TabInLayoutOrder(this);
    setMinimumWidth(420);
    new FormStorage(this, tab_.IniName, QStringLiteral("EdHes"));
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdHes::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &QDialog::reject);
}

// A refused check or a failed write returns early and leaves the dialog open, with the focus on
// the field to correct after a refusal.
void TEdHes::uloz() {
    dataset::Table& usr = tab_.table(QStringLiteral("Usr"));
    switch (users::CheckPasswordChange(usr, EdStare->text(), EdNove->text(), EdPotvrdenie->text())) {
        case users::PasswordChange::WrongOld:
            utils::SpravaInfo(QStringLiteral("Nesprávne pôvodné heslo !"));
            EdStare->setFocus();
            return;
        case users::PasswordChange::Mismatch:
            utils::SpravaInfo(QStringLiteral("Chybne zadané nové heslo !"));
            EdPotvrdenie->setFocus();
            return;
        case users::PasswordChange::Ok:
            break;
    }
    const bool written = WriteOrTell(tab_.DataDB(), RowWrite::Edit, [&] {
        users::SetPassword(usr, EdNove->text());
    });
    // The log entry and accept() come after a successful write only, so a failed one leaves no
    // trace in the log.
    if (!written) return;
    tab_.AddToLog(QStringLiteral("Usr"), xBut->note());
    accept();
}

}  // namespace morvane::forms
