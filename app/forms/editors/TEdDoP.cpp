/*
 * Edits one document item on the DoP row, which the caller has already put in edit or insert. The
 * row is the shared state: a typed net or gross price or a picked VAT class goes to it at once,
 * and the other price and the total are worked out from the row, not from the texts. Description,
 * unit and information reach it only on saving. Saving checks the item and the document's range,
 * posts the row and logs it; leaving any other way cancels the row.
 */
#include "app/forms/dialogs/field_width.h"
#include "app/forms/editors/TEdDoP.h"

#include <algorithm>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "app/core/amounts/document_precision.h"
#include "app/core/amounts/words.h"
#include "app/core/dataset/table.h"
#include "app/core/settings/setup_record.h"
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

dataset::Table& TEdDoP::dop() { return tab_.table(QStringLiteral("DoP")); }

TEdDoP::TEdDoP(startup::TTab& tab, int zlava, QWidget* parent, int presnostCC)
    : QDialog(parent), tab_(tab), zlava_(zlava) {
    setObjectName(QStringLiteral("EdDoP"));
    amounts_ = AmountSettingsOf(tab_);
    // Index 0 is a valid precision, so only a negative argument leaves the settings' one. With the
    // document's index LSpolu agrees with the item's total in the document's list.
    if (presnostCC >= 0) amounts_.presnostCC = presnostCC;
    platca_ = SupplierIsVatPayer(tab_);
    const dataset::Table& dok = tab_.table(QStringLiteral("Dok"));
    d1_ = static_cast<int>(dok.asInt("D1"));
    d2_ = static_cast<int>(dok.asInt("D2"));
    dataset::Table& p = dop();
    // PCUsP decides the kind of item: 0 is a free item, anything else a catalogue item. readRow
    // shows a name only above 0, so a negative value counts as a catalogue item not chosen yet.
    free_ = p.asInt("PCUsP") == 0;
    setWindowTitle(free_ ? QStringLiteral("Voľná položka dokladu") : QStringLiteral("Položka viazaná na sortiment"));

    LNazov = new QLineEdit(this);
    LNazov->setObjectName(QStringLiteral("LNazov"));
    LNazov->setReadOnly(true);
    KeepStartInView(LNazov);
    BSel = new QPushButton(QStringLiteral("..."), this);
    BSel->setObjectName(QStringLiteral("BSel"));
    BSel->setAutoDefault(false);
    EPopisFree = new QLineEdit(this);
    EPopisFree->setObjectName(QStringLiteral("EPopisFree"));
    EMJFree = new QLineEdit(this);
    EMJFree->setObjectName(QStringLiteral("EMJFree"));
    LimitToField(EMJFree, p, "MJFree");
    EMnoz = new QLineEdit(this);
    EMnoz->setObjectName(QStringLiteral("EMnoz"));
    ECena = new QLineEdit(this);
    ECena->setObjectName(QStringLiteral("ECena"));
    ECsD = new QLineEdit(this);
    ECsD->setObjectName(QStringLiteral("ECsD"));
    CBDPH = new QComboBox(this);
    CBDPH->setObjectName(QStringLiteral("CBDPH"));
    // Two classes at the same rate are told apart by their class number, as the bases are.
    CBDPH->addItems(editing::RateLabels(d1_, d2_));
    EZlava = new QSpinBox(this);
    EZlava->setObjectName(QStringLiteral("EZlava"));
    EZlava->setRange(0, 100);
    EZlava->setSuffix(QStringLiteral(" %"));
    EInfo = new QPlainTextEdit(this);
    EInfo->setObjectName(QStringLiteral("EInfo"));
    EInfo->setMaximumHeight(70);
    EInfo->setTabChangesFocus(true);
    LSpolu = new QLabel(this);
    LSpolu->setObjectName(QStringLiteral("LSpolu"));
    xBut = new TxBut(this);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(LNazov, 1);
    nameRow->addWidget(BSel);
    auto* lay = new QFormLayout(this);
    if (free_) {
        lay->addRow(QStringLiteral("Popis"), EPopisFree);
        lay->addRow(QStringLiteral("MJ"), EMJFree);
        LNazov->hide();
        BSel->hide();
        // nameRow was not put into a layout, so nothing owns it. Its widgets belong to the dialog
        // and outlive it.
        delete nameRow;
    } else {
        lay->addRow(QStringLiteral("Položka sortimentu"), nameRow);
        EPopisFree->hide();
        EMJFree->hide();
    }
    lay->addRow(QStringLiteral("Množstvo"), EMnoz);
    lay->addRow(QStringLiteral("Sadzba DPH"), CBDPH);
    lay->addRow(QStringLiteral("Cena bez DPH"), ECena);
    lay->addRow(QStringLiteral("Cena s DPH"), ECsD);
    lay->addRow(QStringLiteral("Zľava"), EZlava);
    lay->addRow(QStringLiteral("Informácie"), EInfo);
    lay->addRow(QStringLiteral("Spolu bez DPH"), LSpolu);
    lay->addRow(xBut);
    setMinimumWidth(520);
    // Wide enough at first for a catalogue item's whole name.
    resize(660, sizeHint().height());
    TabInLayoutOrder(this);
    new FormStorage(this, tab_.IniName, QStringLiteral("EdDoP"));

    // Quantities keep the four places they are stored with; prices those the settings give.
    editors::NumberInput(EMnoz, 4);
    // With settings of 2 places and a stored price that needs 4, this gives 4, so the net price is
    // shown whole. The gross price stays at the settings' places.
    priceDecimals_ = std::max(tab_.DecimalsJC, amounts::DecimalsNeeded(MoneyOf(p, "Cena")));
    editors::NumberInput(ECena, priceDecimals_);
    editors::NumberInput(ECsD, tab_.DecimalsJC);

    // Class 0 makes xdph() return 0. It is set before readRow so that the fields are filled from
    // the changed row.
    if (!platca_) {
        if (p.asInt("DPH") != 0) p.setValue("DPH", 0);
        CBDPH->setEnabled(false);
        ECsD->setEnabled(false);
    }
    readRow();

    connect(BSel, &QPushButton::clicked, this, &TEdDoP::chooseItem);
    // activated and textEdited fire for the user's actions only, not for setCurrentIndex or
    // setText. So netTyped can fill ECsD and grossTyped can fill ECena without calling each other
    // in a loop.
    connect(CBDPH, &QComboBox::activated, this, &TEdDoP::vatChanged);
    connect(ECena, &QLineEdit::textEdited, this, &TEdDoP::netTyped);
    connect(ECsD, &QLineEdit::textEdited, this, &TEdDoP::grossTyped);
    connect(ECsD, &QLineEdit::editingFinished, this, &TEdDoP::showGross);
    connect(EMnoz, &QLineEdit::editingFinished, this, &TEdDoP::showTotal);
    connect(EZlava, &QSpinBox::valueChanged, this, &TEdDoP::showTotal);
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdDoP::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TEdDoP::reject);
    LNazov->installEventFilter(this);
}

// Turns the row's VAT class into a rate: with D1 = 20 and D2 = 10, class 2 gives 10, while class 0
// or an unknown class gives 0.
int TEdDoP::xdph() const {
    const qint64 cls = tab_.table(QStringLiteral("DoP")).asInt("DPH");
    return cls == 1 ? d1_ : cls == 2 ? d2_ : 0;
}

void TEdDoP::readRow() {
    dataset::Table& p = dop();
    LNazov->setText(p.asInt("PCUsP") > 0 ? p.asString("xPopis") : QString());
    EPopisFree->setText(p.asString("PopisFree"));
    EMJFree->setText(p.asString("MJFree"));
    EMnoz->setText(amounts::SumaNaText(MoneyOf(p, "Mnoz"), amounts_.format));
    ECena->setText(MoneyText(MoneyOf(p, "Cena"), priceDecimals_));
    const int cls = static_cast<int>(p.asInt("DPH"));
    CBDPH->setCurrentIndex(cls >= 0 && cls <= 2 ? cls : 0);
    // Once the signals are connected, a changed discount runs showTotal, which writes quantity and
    // discount back from the fields. EMnoz must be filled before this, or the old quantity would
    // land in the row.
    EZlava->setValue(static_cast<int>(p.asInt("Zlava")));
    EInfo->setPlainText(p.asString("Info"));
    showGross();
}

bool TEdDoP::rowOpen() {
    const DataState s = dop().state();
    return s == DataState::Edit || s == DataState::Insert;
}

// The fields also report leaving when the editor closes after a save (the focus goes); the row
// is saved then and takes nothing more.
void TEdDoP::showGross() {
    if (!rowOpen()) return;
    // Starts from the net price in the row, so on leaving the field a typed gross price is
    // replaced by the one its rounded net price gives.
    ECsD->setText(MoneyText(editing::GrossUnitPrice(MoneyOf(dop(), "Cena"), xdph(), amounts_.presnostJC), tab_.DecimalsJC));
    showTotal();
}

void TEdDoP::showTotal() {
    if (!rowOpen()) return;
    dataset::Table& p = dop();
    // Both fields are written first because ItemAmountsOf reads the row. A total that does not fit
    // leaves LSpolu blank.
    p.setValue("Mnoz", qint64(ParseMoney(EMnoz->text(), MoneyOf(p, "Mnoz")).raw()));
    p.setValue("Zlava", EZlava->value());
    const amounts::ItemAmounts a = editing::ItemAmountsOf(p, d1_, d2_, amounts_);
    LSpolu->setText(a.fits ? MoneyText(a.xCS, amounts::DecimalsOfPrecision(amounts_.presnostCC)) : QString());
}

void TEdDoP::vatChanged(int index) {
    if (!rowOpen()) return;
    dop().setValue("DPH", editing::VatClassForIndex(index, d1_, d2_));
    showGross();
}

void TEdDoP::netTyped() {
    if (!rowOpen()) return;
    dop().setValue("Cena", qint64(ParseMoney(ECena->text(), MoneyOf(dop(), "Cena")).raw()));
    showGross();
}

void TEdDoP::grossTyped() {
    if (!rowOpen()) return;
    const auto gross = ParseMoney(ECsD->text());
    const auto cena = editing::NetFromGross(gross, xdph(), amounts_.presnostJC);
    // When no net price can be worked out, the row keeps its last one. ECsD is not rewritten here,
    // which would disturb the typing; showGross does it when the field is left.
    if (cena) dop().setValue("Cena", qint64(cena->raw()));
    ECena->setText(MoneyText(cena, priceDecimals_));
    showTotal();
}

void TEdDoP::chooseItem() {
    dataset::Table& p = dop();
    dataset::Table& usp = tab_.table(QStringLiteral("UsP"));
    const qint64 start = p.state() == DataState::Insert ? tab_.AktUsP : p.asInt("PCUsP");
    const qint64 pc = ChooseCatalogueItem(tab_, start, this);
    if (pc == 0) return;
    tab_.AktUsP = static_cast<int>(pc);
    editing::ApplyCatalogueItem(p, usp.lookup(QStringLiteral("PC"), pc), platca_, zlava_, amounts_.presnostJC);
    readRow();
    EMnoz->setFocus();
}

void TEdDoP::uloz() {
    dataset::Table& p = dop();
    // A return inside the lambda leaves only the lambda, so accept is not reached and the editor
    // stays open on the open row. Price and VAT class are not read here: their handlers have
    // already written them.
    WriteOrTell([&] {
        if (free_) {
            p.setValue("PopisFree", EPopisFree->text());
            p.setValue("MJFree", EMJFree->text());
        }
        p.setValue("Mnoz", qint64(ParseMoney(EMnoz->text(), MoneyOf(p, "Mnoz")).raw()));
        p.setValue("Zlava", EZlava->value());
        p.setValue("Info", EInfo->toPlainText());
        const editing::ItemProblem problem = editing::CheckItemSave(p);
        if (problem != editing::ItemProblem::None) {
            utils::SpravaChyba(editing::ItemProblemText(problem));
            firstField()->setFocus();
            return;
        }
        // An item whose amounts, or the document's with it, lie beyond the range of an amount
        // is not saved; the field to change is named and takes the focus.
        const QString outOfRange = editing::ItemOutOfRange(tab_.table(QStringLiteral("Dok")), p, amounts_);
        if (!outOfRange.isEmpty()) {
            utils::SpravaChyba(editing::OutOfRangeText(outOfRange));
            (outOfRange == QStringLiteral("Množstvo") ? EMnoz : ECena)->setFocus();
            return;
        }
        // PC is read before the post, so the choice of log call below rests on the number the row
        // had until then. If the post throws, neither accept nor the logging runs.
        const qint64 pc = p.asInt("PC");
        p.post();
        accept();
        if (pc != 0) tab_.LogSaved(QStringLiteral("DoP"), pc, xBut->note());
        else tab_.AddToLog(QStringLiteral("DoP"), xBut->note());
    });
}

void TEdDoP::reject() {
    // Escape and the title bar also arrive here through QDialog, so they cancel the row just as
    // the button does.
    CancelEditing(dop());
    QDialog::reject();
}

QWidget* TEdDoP::firstField() const { return free_ ? static_cast<QWidget*>(EPopisFree) : LNazov; }

void TEdDoP::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A dialog can get further show events, for instance after being minimised; the focus and the
    // chooser belong to the first. The zero timer lets the window appear before the chooser's
    // modal loop starts.
    if (shown_) return;
    shown_ = true;
    // Typing goes into the item, never to "Ulož" (a space there would save an empty item).
    firstField()->setFocus();
    // A new catalogue item starts with the choice of the item.
    if (!free_ && dop().state() == DataState::Insert) QTimer::singleShot(0, this, &TEdDoP::chooseItem);
}

bool TEdDoP::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LNazov && editors::OpensChooser(event)) {
        chooseItem();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace morvane::forms
