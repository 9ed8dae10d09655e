/*
 * Builds the bank account dialog over the current Uct row and carries its text back. The
 * constructor fills the edits from the row, and from then on the row is left alone until uloz()
 * stores them. Saving checks the IBAN first, then stores and saves in one guarded step; going back
 * cancels the row's editing instead.
 */
#include "app/forms/lists/TEdUct.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/core/dataset/table.h"
#include "app/core/iban/iban.h"
#include "app/core/lists/row_actions.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

TEdUct::TEdUct(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab), fields_(tab.table(QStringLiteral("Uct"))) {
    setObjectName(QStringLiteral("EdUct"));
    setWindowTitle(QStringLiteral("Bankový účet"));
    EBanka = fields_.line(this, QStringLiteral("Banka"));
    EInfo = fields_.line(this, QStringLiteral("Info"));
    EUcet = fields_.line(this, QStringLiteral("Ucet"));
    EIBAN = fields_.line(this, QStringLiteral("IBAN"));
    EOst = fields_.line(this, QStringLiteral("Ost"));
    xBut = new TxBut(this);
    auto* lay = new QFormLayout(this);
    lay->addRow(QStringLiteral("Banka"), EBanka);
    lay->addRow(QStringLiteral("Doplňujúce informácie"), EInfo);
    lay->addRow(QStringLiteral("Číslo účtu / kód banky"), EUcet);
    lay->addRow(QStringLiteral("IBAN"), EIBAN);
    lay->addRow(QStringLiteral("Ostatné identifikačné údaje"), EOst);
    lay->addRow(xBut);
    setMinimumWidth(620);
    new FormStorage(this, tab_.IniName, QStringLiteral("EdUct"));
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdUct::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TEdUct::reject);
    EBanka->setFocus();
}

// Answer 2 is the one that lets a wrong IBAN through. Any other answer puts the cursor back in the
// field with nothing written.
void TEdUct::uloz() {
    if (!iban::SpravnyIBAN(EIBAN->text()) &&
        tab_.dialogs().SpravaOtazka(QStringLiteral("Zadaný IBAN kód je nesprávny ! Mám záznam napriek tomu uložiť ?")) != 2) {
        EIBAN->setFocus();
        return;
    }
    // Storing and saving run in the same guarded call. When it returns false, the dialog stays
    // open with the typed text for another try.
    const bool written = WriteOrTell(tab_.dialogs(), [&] {
        fields_.store();
        lists::SaveAndLog(tab_, QStringLiteral("Uct"), xBut->note());
    });
    if (!written) return;
    accept();
}

// Escape and the title bar come here too, through QDialog, so the row's editing is cancelled
// whichever way the dialog is left.
void TEdUct::reject() {
    CancelEditing(tab_.table(QStringLiteral("Uct")));
    QDialog::reject();
}

}  // namespace morvane::forms
