/*
 * Edits part of the company settings through a copy: the constructor fills the controls from
 * tab_.Stp, and uloz gathers them into a fresh copy, puts that back and has the TTab store it. The
 * account list is filled from the Uct table only when a data database is open. A combo box with no
 * row chosen stands for "leave the stored value alone", which ties the constructor's index -1 to
 * the checks in uloz. A successful save accepts the dialog; a failed one keeps it open.
 */
#include "app/forms/settings/TOst.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/tab_order.h"

namespace morvane::forms {

namespace {
// Qt cuts the text to the limit when setMaxLength is applied, so a stored value longer than max is
// shown, and later saved, shortened.
QLineEdit* Text(QWidget* parent, const char* name, const QString& value, int max = 39) {
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(max);
    return e;
}
}  // namespace

TOst::TOst(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab) {
    setObjectName(QStringLiteral("Ost"));
    setWindowTitle(QStringLiteral("Ostatné nastavenia"));
    const settings::CompanySettings& s = tab_.Stp;

    CBUhr = new QComboBox(this);
    CBUhr->setObjectName(QStringLiteral("CBUhr"));
    CBUhr->addItems(tab_.LSpUhr);
    // A stored number outside the list selects nothing instead of a wrong row. With 4 entries, 3
    // selects the last one, while 4 or -2 gives -1, and uloz then keeps the number as it was.
    CBUhr->setCurrentIndex(s.Uhr >= 0 && s.Uhr < CBUhr->count() ? s.Uhr : -1);
    EdKS = Text(this, "EdKS", s.KS, 4);
    CBUcet = new QComboBox(this);
    CBUcet->setObjectName(QStringLiteral("CBUcet"));
    if (tab_.hasDataDB()) {
        dataset::Table& uct = tab_.table(QStringLiteral("Uct"));
        // The table belongs to tab_ and not to the dialog, so its current row is noted before the
        // walk and put back after it; without this, opening the dialog would leave the table at
        // its end. A bookmark of 0 is taken as no row to return to.
        const qint64 keep = uct.bookmark();
        for (uct.first(); !uct.eof(); uct.next())
            CBUcet->addItem(uct.asString(QStringLiteral("xBU")), uct.asInt(QStringLiteral("PC")));
        if (keep != 0) uct.gotoBookmark(keep);
    }
    // findData gives -1 when no listed account has the stored key, or when the list stayed empty;
    // uloz then leaves Ucet unchanged.
    CBUcet->setCurrentIndex(CBUcet->findData(qint64{s.Ucet}));
    // An account is told by its number and its bank's name together: the box shows them whole.
    CBUcet->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    EdNazov = Text(this, "EdNazov", s.UNazov);
    EdOdb = Text(this, "EdOdb", s.UOdb);
    EdDDTS = Text(this, "EdDDTS", s.UDDTS);
    CBDDTS = new QCheckBox(QStringLiteral("Tlačiť"), this);
    CBDDTS->setObjectName(QStringLiteral("CBDDTS"));
    CBDDTS->setChecked(s.UBDDTS);
    EdObj = Text(this, "EdObj", s.UObj);
    CBObj = new QCheckBox(QStringLiteral("Tlačiť"), this);
    CBObj->setObjectName(QStringLiteral("CBObj"));
    CBObj->setChecked(s.UBObj);
    EdVyst = Text(this, "EdVyst", s.UVyst);
    EdPrev = Text(this, "EdPrev", s.UPrev);
    BUloz = new QPushButton(QStringLiteral("Ulož"), this);
    BUloz->setObjectName(QStringLiteral("BUloz"));
    BUloz->setDefault(true);
    BNavrat = new QPushButton(QStringLiteral("Návrat"), this);
    BNavrat->setObjectName(QStringLiteral("BNavrat"));
    BNavrat->setAutoDefault(false);

    auto* pre = new QGroupBox(QStringLiteral(" Preddefinované parametre"), this);
    auto* preLay = new QFormLayout(pre);
    preLay->addRow(QStringLiteral("Spôsob úhrady"), CBUhr);
    preLay->addRow(QStringLiteral("KS"), EdKS);
    preLay->addRow(QStringLiteral("Bankový účet"), CBUcet);

    auto* own = new QGroupBox(QStringLiteral(" Vlastný typ dokladu "), this);
    auto* ownLay = new QFormLayout(own);
    const auto withPrint = [this](QLineEdit* e, QCheckBox* c) {
        auto* row = new QHBoxLayout;
        row->addWidget(e, 1);
        row->addWidget(c);
        return row;
    };
    ownLay->addRow(QStringLiteral("Názov dokladu"), EdNazov);
    ownLay->addRow(QStringLiteral("Odberateľ"), EdOdb);
    ownLay->addRow(QStringLiteral("Dátum dodania"), withPrint(EdDDTS, CBDDTS));
    ownLay->addRow(QStringLiteral("Objednávka"), withPrint(EdObj, CBObj));
    ownLay->addRow(QStringLiteral("Vystavil"), EdVyst);
    ownLay->addRow(QStringLiteral("Prevzal"), EdPrev);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BUloz);
    buttons->addWidget(BNavrat);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(pre);
    lay->addWidget(own);
    lay->addLayout(buttons);
    TabInLayoutOrder(this);
    setMinimumWidth(460);
    // Its whole width from the start: left to itself the window would be held to a part of a
    // small screen's width, narrower than a long account.
    resize(sizeHint());

    connect(BUloz, &QPushButton::clicked, this, &TOst::uloz);
    connect(BNavrat, &QPushButton::clicked, this, &QDialog::reject);
}

void TOst::uloz() {
    // Starting from the current record carries over the settings this dialog does not show.
    settings::CompanySettings s = tab_.Stp;
    s.Uhr = CBUhr->currentIndex() >= 0 ? CBUhr->currentIndex() : s.Uhr;
    s.KS = EdKS->text();
    if (CBUcet->currentIndex() >= 0) s.Ucet = CBUcet->currentData().toInt();
    s.UNazov = EdNazov->text();
    s.UOdb = EdOdb->text();
    s.UDDTS = EdDDTS->text();
    s.UBDDTS = CBDDTS->isChecked();
    s.UObj = EdObj->text();
    s.UBObj = CBObj->isChecked();
    s.UVyst = EdVyst->text();
    s.UPrev = EdPrev->text();
    tab_.Stp = s;
    if (!tab_.UlozStp()) {
        utils::SpravaChyba(QStringLiteral("Nemôžem uložiť súbor \"%1\" !").arg(tab_.dodStorPath()));
        return;
    }
    accept();
}

}  // namespace morvane::forms
