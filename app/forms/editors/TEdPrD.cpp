/*
 * Builds and runs the cash-voucher window on the current row of Dok, one form serving receipts and
 * payments that differ in title, picture, tint and customer label. The row is the working copy:
 * the choosers put their key into it at once, and writeFields copies the typed fields into it on
 * each refresh of the total and on saving. Because the total is refreshed while the window is
 * being built, the row has to accept changes before the constructor runs. Saving goes from
 * writeFields through a range check to the post and then the log; leaving cancels the row's edit
 * instead.
 */
#include "app/forms/dialogs/field_width.h"
#include "app/forms/editors/TEdPrD.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/dialogs/start_in_view.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/lists/lists_ui.h"
#include "app/forms/editors/editor_support.h"
#include "app/forms/editors/editors.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

using dataset::DataState;
using editors::MoneyOf;
using editors::MoneyText;
using editors::ParseMoney;

TEdPrD::TEdPrD(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab) {
    setObjectName(QStringLiteral("EdPrD"));
    amounts_ = AmountSettingsOf(tab_);
    dataset::Table& d = tab_.table(QStringLiteral("Dok"));
    // Only 9 is tested, so a row of another type gets the receipt's texts and colours.
    const bool payment = d.asInt("Typ") == 9;
    setWindowTitle(payment ? QStringLiteral("Výdavkový pokladničný doklad") : QStringLiteral("Príjmový pokladničný doklad"));

    // Receipts and payments are told apart at a glance: their own picture and colours.
    Obr = new QLabel(payment ? QStringLiteral("VÝDAJ") : QStringLiteral("PRÍJEM"), this);
    Obr->setObjectName(QStringLiteral("Obr"));
    Obr->setAlignment(Qt::AlignCenter);
    Obr->setMinimumSize(96, 48);
    Obr->setStyleSheet(payment ? QStringLiteral("font-size: 20px; font-weight: bold; color: white; background: #a03030;")
                               : QStringLiteral("font-size: 20px; font-weight: bold; color: white; background: #2f7d32;"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, payment ? QColor(0xFB, 0xEC, 0xEC) : QColor(0xEC, 0xF7, 0xEC));
    setPalette(pal);
    setAutoFillBackground(true);

    EdCis = new QLineEdit(d.asString("Cislo"), this);
    EdCis->setObjectName(QStringLiteral("EdCis"));
    LimitToField(EdCis, d, "Cislo");
    // A row without a valid date shows today's, and the refreshTotal call below writes that date
    // into the row before the user touches anything.
    DVyst = new DateField(d.asDate("DVyst").isValid() ? d.asDate("DVyst") : QDate::currentDate(), this);
    DVyst->setObjectName(QStringLiteral("DVyst"));
    DVyst->setCalendarPopup(true);
    LOdb = new QLabel(payment ? QStringLiteral("Vyplatené komu") : QStringLiteral("Prijaté od"), this);
    EdM = new QLineEdit(d.asString("xOdb"), this);
    EdM->setObjectName(QStringLiteral("EdM"));
    EdM->setReadOnly(true);
    BA = new QPushButton(QStringLiteral("..."), this);
    BA->setObjectName(QStringLiteral("BA"));
    // Buttons in a dialog are auto-default unless told otherwise, so without this Enter in a field
    // could open a chooser.
    BA->setAutoDefault(false);
    EdPop = new QLineEdit(d.asString("Popis"), this);
    EdPop->setObjectName(QStringLiteral("EdPop"));
    LimitToField(EdPop, d, "Popis");
    EdSpc = new QLineEdit(d.asString("xSpec"), this);
    EdSpc->setObjectName(QStringLiteral("EdSpc"));
    EdSpc->setReadOnly(true);
    SSpc = new QPushButton(QStringLiteral("..."), this);
    SSpc->setObjectName(QStringLiteral("SSpc"));
    SSpc->setAutoDefault(false);
    EdD0 = new QLineEdit(MoneyText(MoneyOf(d, "S0"), 2), this);
    EdD0->setObjectName(QStringLiteral("EdD0"));
    EdD1 = new QLineEdit(MoneyText(MoneyOf(d, "S1"), 2), this);
    EdD1->setObjectName(QStringLiteral("EdD1"));
    EdD2 = new QLineEdit(MoneyText(MoneyOf(d, "S2"), 2), this);
    EdD2->setObjectName(QStringLiteral("EdD2"));
    for (QLineEdit* e : {EdD0, EdD1, EdD2}) editors::NumberInput(e, 2);
    for (QLineEdit* chosen : {EdM, EdSpc}) KeepStartInView(chosen);
    ZaBox = new QComboBox(this);
    ZaBox->setObjectName(QStringLiteral("ZaBox"));
    ZaBox->addItems(editors::VoucherRoundingNames());
    // Zaokr is used directly as the position in the list, so the order of the rounding names must
    // match the stored numbers. A number outside the list leaves nothing selected (index -1).
    ZaBox->setCurrentIndex(static_cast<int>(d.asInt("Zaokr")));
    xU = new QLabel(this);
    xU->setObjectName(QStringLiteral("xU"));
    xBut = new TxBut(this);

    auto row = [this](QWidget* a, QWidget* b) {
        auto* r = new QHBoxLayout;
        r->addWidget(a, 1);
        r->addWidget(b);
        return r;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Číslo"), EdCis);
    form->addRow(QStringLiteral("Dátum"), DVyst);
    form->addRow(LOdb, row(EdM, BA));
    form->addRow(QStringLiteral("Popis"), EdPop);
    form->addRow(QStringLiteral("Špecifikácia"), row(EdSpc, SSpc));
    // The captions of the three bases depend on D1 and D2 of this row, so they are worked out per
    // voucher; uloz builds them the same way for its message.
    const QStringList bases = editing::BaseLabels(static_cast<int>(d.asInt("D1")), static_cast<int>(d.asInt("D2")));
    form->addRow(bases[0], EdD0);
    form->addRow(bases[1], EdD1);
    form->addRow(bases[2], EdD2);
    form->addRow(QString(), ZaBox);
    form->addRow(QStringLiteral("Suma"), xU);
    auto* top = new QHBoxLayout;
    top->addWidget(Obr, 0, Qt::AlignTop);
    top->addLayout(form, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(xBut);
    TabInLayoutOrder(this);
    setMinimumWidth(560);
    // Wide enough at first for a customer's whole name on both its lines.
    resize(820, sizeHint().height());
    new FormStorage(this, tab_.IniName, QStringLiteral("EdPrD"));
    // Called before the signals are connected, so that xU already shows an amount when the window
    // appears.
    refreshTotal();

    connect(BA, &QPushButton::clicked, this, &TEdPrD::chooseCustomer);
    connect(SSpc, &QPushButton::clicked, this, &TEdPrD::chooseSpecification);
    connect(ZaBox, &QComboBox::currentIndexChanged, this, &TEdPrD::refreshTotal);
    // editingFinished comes on Enter or when the field loses the keyboard, so the total does not
    // follow each keystroke.
    for (QLineEdit* e : {EdD0, EdD1, EdD2}) connect(e, &QLineEdit::editingFinished, this, &TEdPrD::refreshTotal);
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdPrD::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TEdPrD::reject);
    EdM->installEventFilter(this);
    EdSpc->installEventFilter(this);
}

// Copies the widgets into the row without posting it. Customer and specification are left out
// because the choosers have already stored their keys.
void TEdPrD::writeFields() {
    dataset::Table& d = tab_.table(QStringLiteral("Dok"));
    d.setValue("Cislo", EdCis->text());
    d.setValue("DVyst", DVyst->date());
    d.setValue("Popis", EdPop->text());
    // The amount already in the row goes to ParseMoney along with the text, and the result is
    // stored as its raw integer.
    d.setValue("S0", qint64(ParseMoney(EdD0->text(), MoneyOf(d, "S0")).raw()));
    d.setValue("S1", qint64(ParseMoney(EdD1->text(), MoneyOf(d, "S1")).raw()));
    d.setValue("S2", qint64(ParseMoney(EdD2->text(), MoneyOf(d, "S2")).raw()));
    // With nothing selected the index is -1; skipping it keeps the row's own Zaokr.
    if (ZaBox->currentIndex() >= 0) d.setValue("Zaokr", ZaBox->currentIndex());
}

// The amounts are calculated from the row and not from the widgets, so the fields have to be
// written first; otherwise the total would lag one change behind.
void TEdPrD::refreshTotal() {
    writeFields();
    const dataset::Table& d = tab_.table(QStringLiteral("Dok"));
    const QString mena = d.asString("xMena");
    const auto a = editing::DocumentAmountsOf(d, mena, amounts_);
    // When the amounts do not fit, the total is left blank rather than showing a wrong figure;
    // uloz then refuses the save with a message.
    xU->setText(a.fits ? MoneyText(a.xU, 2) + QLatin1Char(' ') + mena : QString());
}

void TEdPrD::chooseCustomer() {
    dataset::Table& d = tab_.table(QStringLiteral("Dok"));
    dataset::Table& adr = tab_.table(QStringLiteral("Adr"));
    // The chooser is given the voucher's own customer, or the tab's current one if there is none:
    // Odb 5 passes 5, Odb 0 with AktAdr 12 passes 12.
    const qint64 pc = ChooseCustomer(tab_, d.asInt("Odb") > 0 ? d.asInt("Odb") : tab_.AktAdr, this);
    if (pc == 0) return;
    tab_.AktAdr = static_cast<int>(pc);
    d.setValue("Odb", pc);
    // The name comes from the current row of Adr, so this relies on the chooser leaving that table
    // on the chosen customer.
    EdM->setText(adr.asString("xNazov"));
}

void TEdPrD::chooseSpecification() {
    dataset::Table& d = tab_.table(QStringLiteral("Dok"));
    dataset::Table& spc = tab_.table(QStringLiteral("Spc"));
    // Unlike for the customer, there is no fallback to a current one: an unset Spc is passed as it
    // is. A result of 0 leaves both the row and the field alone.
    const qint64 pc = ChooseSpecification(tab_, d.asInt("Spc"), this);
    if (pc == 0) return;
    d.setValue("Spc", pc);
    EdSpc->setText(spc.asString("Popis"));
}

// Each early return leaves the window open and the row unposted, so the user can correct the entry
// and save again.
void TEdPrD::uloz() {
    dataset::Table& d = tab_.table(QStringLiteral("Dok"));
    writeFields();
    // Amounts beyond the range of an amount are not saved; the base at fault is named.
    if (const QString field = editing::DocumentOutOfRange(d, amounts_); !field.isEmpty()) {
        const QStringList labels = editing::BaseLabels(static_cast<int>(d.asInt("D1")), static_cast<int>(d.asInt("D2")));
        QLineEdit* const edits[] = {EdD0, EdD1, EdD2};
        // Turns the field name into an index shared by the labels and the edits: S1 gives 1, S2
        // gives 2, and anything else points to the first base.
        const int i = field == QLatin1String("S1") ? 1 : field == QLatin1String("S2") ? 2 : 0;
        utils::SpravaChyba(editing::OutOfRangeText(labels[i]));
        edits[i]->setFocus();
        return;
    }
    // Read before the post, so the log entry does not depend on where the table stands afterwards.
    const qint64 pc = d.asInt("PC");
    const bool written = WriteOrTell([&] {
        d.post();
    });
    if (!written) return;
    accept();
    // Logged only after a successful write. accept() merely closes the window, so xBut can still
    // be asked for its note.
    tab_.LogSaved(QStringLiteral("Dok"), pc, xBut->note());
}

// QDialog routes Escape and the title bar here as well as BNavrat, so the row does not stay in
// edit whichever way the user leaves.
void TEdPrD::reject() {
    CancelEditing(tab_.table(QStringLiteral("Dok")));
    QDialog::reject();
}

void TEdPrD::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The starting focus is set on the first show only; a later show must not pull the keyboard
    // away from the field in use.
    if (shown_) return;
    shown_ = true;
    if (EdCis->text() == QLatin1String("?")) EdCis->setFocus();
    else DVyst->setFocus();
}

bool TEdPrD::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == EdM || watched == EdSpc) && editors::OpensChooser(event)) {
        if (watched == EdM) chooseCustomer();
        else chooseSpecification();
        // The event is used up here, so the read-only field does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace morvane::forms
