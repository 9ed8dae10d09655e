/*
 * Edits one catalogue item on the current UsP row. The text fields go through fields_, which fills
 * and stores them by name; the price and the VAT class need converting, so the constructor reads
 * them and uloz() writes them separately. Saving wants a name first and closes the dialog only
 * once the row is written, while reject() cancels the row's editing.
 */
#include "app/forms/lists/TEdUsP.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/core/dataset/table.h"
#include "app/core/editing/document_editing.h"
#include "app/core/lists/row_actions.h"
#include "app/core/settings/setup_record.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/lists/MoneyEdit.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

using settings::SetupField;

TEdUsP::TEdUsP(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab), fields_(tab.table(QStringLiteral("UsP"))) {
    setObjectName(QStringLiteral("EdUsP"));
    setWindowTitle(QStringLiteral("Položka sortimentu"));
    dataset::Table& usp = tab_.table(QStringLiteral("UsP"));
    EPopis = fields_.line(this, QStringLiteral("Popis"));
    MInfo = fields_.memo(this, QStringLiteral("Info"));
    // Keeps the memo to about five lines of text whatever the font, so the form stays low.
    MInfo->setMaximumHeight(MInfo->fontMetrics().lineSpacing() * 5 + 12);
    ECena = new MoneyEdit(tab_.DecimalsJC, true, this);
    ECena->setObjectName(QStringLiteral("ECena"));
    // Cena is kept as the raw integer of a Money; uloz() writes it back in the same form.
    ECena->setMoney(amounts::Money::FromRaw(usp.asInt(QStringLiteral("Cena"))));
    ECena->setMaximumWidth(ECena->fontMetrics().horizontalAdvance(QStringLiteral("00000000000,0000")));
    EMJ = fields_.line(this, QStringLiteral("MJ"));
    EMJ->setMaximumWidth(EMJ->fontMetrics().averageCharWidth() * 10);
    CBDPH = new QComboBox(this);
    CBDPH->setObjectName(QStringLiteral("CBDPH"));
    // The rates of the settings as they are now; two classes at the same rate are told apart by
    // their class number.
    CBDPH->addItems(editing::RateLabels(static_cast<int>(tab_.Setup.value(SetupField::ZnizenaSadzba)),
                                        static_cast<int>(tab_.Setup.value(SetupField::ZakladnaSadzba))));
    // DPH holds the class number, which is also the index in the combo. A stored 1 selects the
    // second entry, and a stored 5 or -1 falls back to entry 0. In insert the field is not looked
    // at, so the table must already be in that state when the dialog is made.
    const int dph = static_cast<int>(usp.asInt(QStringLiteral("DPH")));
    // A new item starts at the basic rate, the one most goods and services carry.
    CBDPH->setCurrentIndex(usp.state() == dataset::DataState::Insert ? 2 : dph >= 0 && dph <= 2 ? dph : 0);
    xBut = new TxBut(this);
    auto* lay = new QFormLayout(this);
    lay->addRow(QStringLiteral("Názov"), EPopis);
    lay->addRow(QStringLiteral("Popis"), MInfo);
    lay->addRow(QStringLiteral("Cena bez DPH"), ECena);
    lay->addRow(QStringLiteral("MJ"), EMJ);
    lay->addRow(QStringLiteral("DPH"), CBDPH);
    lay->addRow(xBut);
    setMinimumWidth(520);
    new FormStorage(this, tab_.IniName, QStringLiteral("EdUsP"));
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdUsP::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TEdUsP::reject);
    EPopis->setFocus();
}

// The name is checked before anything is stored, so a refusal leaves the row as it was.
void TEdUsP::uloz() {
    if (!Filled(tab_, EPopis, kZadajteNazov)) return;
    dataset::Table& usp = tab_.table(QStringLiteral("UsP"));
    const bool written = WriteOrTell(tab_.dialogs(), [&] {
        // With two decimals shown, a stored 1,2345 stays 1,2345 while the price edit is untouched.
        // A null price is written even then, as the default Money, so an item saved without a
        // price does not keep a null.
        fields_.store();
        // A price changed in bulk may hold more decimals than are shown; it is written only
        // when the user typed another one.
        if (ECena->isModified() || usp.isNull(QStringLiteral("Cena")))
            usp.setValue(QStringLiteral("Cena"), static_cast<qint64>(ECena->money().value_or(amounts::Money()).raw()));
        // The class number is stored, not the percentage in the label, to match how the
        // constructor reads it.
        usp.setValue(QStringLiteral("DPH"), CBDPH->currentIndex());
        lists::SaveAndLog(tab_, QStringLiteral("UsP"), xBut->note());
    });
    if (!written) return;
    accept();
}

void TEdUsP::reject() {
    CancelEditing(tab_.table(QStringLiteral("UsP")));
    QDialog::reject();
}

}  // namespace morvane::forms
