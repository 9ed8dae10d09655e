/*
 * Edits a whole document: the head is the current Dok row, held open in edit or insert, and its
 * items are DoP rows that TEdDoP stores one by one. The widgets are filled from the row once;
 * writeFields carries them back before a calculation or save, and Prepocet then works out the
 * bases, rebuilds the list and refreshes the totals from the row. Because items are stored before
 * the document is, the first saved or deleted item disables the Back button, and reject takes that
 * state as the sign that the document can't simply be left.
 */
#include "app/forms/dialogs/field_width.h"
#include "app/forms/editors/TEdDok.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/amounts/document_precision.h"
#include "app/core/amounts/words.h"
#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/dialogs/start_in_view.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/lists/lists_ui.h"
#include "app/forms/editors/TEdDoP.h"
#include "app/forms/editors/editor_support.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

using dataset::DataState;
using dataset::DbError;
using editors::MoneyOf;
using editors::MoneyText;
using editors::ParseMoney;

namespace {

QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    return e;
}

// The minimum date stands for no date: an invalid value is turned into it here, and DateOf turns
// it back into null. An edit made with mayBeEmpty false needs a valid value, which is why DVyst
// gets today's date when the row has none.
QDateEdit* DateEdit(QWidget* parent, const char* name, const QDate& value, bool mayBeEmpty) {
    // An empty stored date shows as a blank field.
    auto* d = mayBeEmpty ? new editors::DateOrEmpty(parent) : new DateField(parent);
    d->setObjectName(QString::fromUtf8(name));
    d->setCalendarPopup(true);
    d->setDate(value.isValid() ? value : d->minimumDate());
    return d;
}

// The date of an edit that may be empty; a null value for the blank field.
QVariant DateOf(const QDateEdit* d) {
    // Both tests are needed. Qt shows the special text only at the minimum date, and an edit
    // without such a text has no empty state, so there the minimum date is a real date.
    if (d->date() == d->minimumDate() && !d->specialValueText().isEmpty()) return QVariant();
    return d->date();
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromUtf8(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a line edit
    // would then press one of them and open a list or an item.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

dataset::Table& TEdDok::dok() { return tab_.table(QStringLiteral("Dok")); }
dataset::Table& TEdDok::dop() { return tab_.table(QStringLiteral("DoP")); }

TEdDok::TEdDok(startup::TTab& tab, DocumentEditorHooks hooks, QWidget* parent)
    : QDialog(parent), tab_(tab), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("EdDok"));
    amounts_ = AmountSettingsOf(tab_);
    platca_ = SupplierIsVatPayer(tab_);
    dataset::Table& d = dok();
    // A stored document keeps the precision its item totals were made with, whatever the
    // settings say now; a new one takes the settings'.
    amounts_.presnostCC = editing::ItemPrecisionOf(d, dop(), amounts_.presnostCC);
    const int typ = static_cast<int>(d.asInt("Typ"));
    setWindowTitle(d.asString("xTypPop") + QStringLiteral(" (") + d.asString("xMena") + QLatin1Char(')'));

    EdCis = Edit(this, "EdCis");
    LimitToField(EdCis, d, "Cislo");
    EdCis->setText(d.asString("Cislo"));
    EdM = Edit(this, "EdM");
    EdM->setReadOnly(true);
    EdM->setText(d.asString("xOdb"));
    BA = Button(this, "BA", QStringLiteral("..."));
    DVyst = DateEdit(this, "DVyst", d.asDate("DVyst").isValid() ? d.asDate("DVyst") : QDate::currentDate(), false);
    DDod = DateEdit(this, "DDod", d.asDate("DDTS"), true);
    DSpl = DateEdit(this, "DSpl", d.asDate("DSpl"), true);
    EUhr = new QComboBox(this);
    EUhr->setObjectName(QStringLiteral("EUhr"));
    EUhr->addItems(tab_.LSpUhr);
    EUhr->setCurrentIndex(static_cast<int>(d.asInt("SpUhr")));
    EKS = Edit(this, "EKS");
    LimitToField(EKS, d, "KS");
    EKS->setText(d.asString("KS"));
    EdBU = Edit(this, "EdBU");
    EdBU->setReadOnly(true);
    EdBU->setText(d.asString("xBUcetEdDok"));
    SBU = Button(this, "SBU", QStringLiteral("..."));
    EObj = Edit(this, "EObj");
    LimitToField(EObj, d, "Obj");
    EObj->setText(d.asString("Obj"));
    EdPop = Edit(this, "EdPop");
    LimitToField(EdPop, d, "Popis");
    EdPop->setText(d.asString("Popis"));
    EdSpc = Edit(this, "EdSpc");
    EdSpc->setReadOnly(true);
    EdSpc->setText(d.asString("xSpec"));
    SSpc = Button(this, "SSpc", QStringLiteral("..."));
    T1 = new QPlainTextEdit(d.asString("Text1"), this);
    T1->setObjectName(QStringLiteral("T1"));
    T2 = new QPlainTextEdit(d.asString("Text2"), this);
    T2->setObjectName(QStringLiteral("T2"));
    BT1 = Button(this, "BT1", QStringLiteral("Texty..."));
    BT2 = Button(this, "BT2", QStringLiteral("Texty..."));

    Gr = new QTableWidget(this);
    Gr->setObjectName(QStringLiteral("Gr"));
    // Tab moves on to the next control and the arrow keys within the list: a list that takes
    // Tab cell by cell wraps round and never gives the keyboard back.
    Gr->setTabKeyNavigation(false);
    Gr->setColumnCount(7);
    Gr->setHorizontalHeaderLabels({QStringLiteral("Popis"), QStringLiteral("Množstvo"), QStringLiteral("MJ"),
                                   QStringLiteral("Cena"), QStringLiteral("DPH"), QStringLiteral("Zľava"),
                                   QStringLiteral("Spolu")});
    Gr->setSelectionBehavior(QAbstractItemView::SelectRows);
    Gr->setSelectionMode(QAbstractItemView::SingleSelection);
    Gr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Gr->verticalHeader()->hide();
    Gr->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Gr->setStyleSheet(editors::ItemGridStyle());
    BI = Button(this, "BI", QStringLiteral("Položka sortimentu"));
    BF = Button(this, "BF", QStringLiteral("Voľná položka"));
    BE = Button(this, "BE", QStringLiteral("Oprav"));
    BD = Button(this, "BD", QStringLiteral("Vymaž"));
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setMaximumHeight(60);

    // The rates come from the document's own row, as they do for the items in refreshGrid, so
    // labels and item amounts rest on the same two numbers.
    const QStringList bases = editing::BaseLabels(static_cast<int>(d.asInt("D1")), static_cast<int>(d.asInt("D2")));
    LD0 = new QLabel(bases[0], this);
    LD1 = new QLabel(bases[1], this);
    LD2 = new QLabel(bases[2], this);
    EdD0 = Edit(this, "EdD0");
    EdD1 = Edit(this, "EdD1");
    EdD2 = Edit(this, "EdD2");
    LZ = new QLabel(QStringLiteral("Záloha"), this);
    EZ = Edit(this, "EZ");
    EZ->setText(MoneyText(MoneyOf(d, "Zal"), 2));
    LDZ = new QLabel(QStringLiteral("DPH zo zálohy"), this);
    EDZ = Edit(this, "EDZ");
    EDZ->setText(MoneyText(MoneyOf(d, "ZalDPH"), 2));
    ZaBox = new QComboBox(this);
    ZaBox->setObjectName(QStringLiteral("ZaBox"));
    ZaBox->addItems(editors::DocumentRoundingNames());
    ZaBox->setCurrentIndex(static_cast<int>(d.asInt("Zaokr")));
    xS = new QLabel(this);
    xS->setObjectName(QStringLiteral("xS"));
    xU = new QLabel(this);
    xU->setObjectName(QStringLiteral("xU"));
    xEUR = new QLabel(this);
    xEUR->setObjectName(QStringLiteral("xEUR"));
    LPS = new QLabel(QStringLiteral("Suma k úhrade"), this);
    LPS->setObjectName(QStringLiteral("LPS"));
    BTlac = Button(this, "BTlac", QStringLiteral("Tlač"));
    // A printout shows a stored document: a new one has nothing to print until it is saved.
    BTlac->setEnabled(static_cast<bool>(Printing().document) && d.state() != DataState::Insert);
    xBut = new TxBut(this);

    LDDod = new QLabel(QStringLiteral("Dátum dodania"), this);
    LDSpl = new QLabel(QStringLiteral("Dátum splatnosti"), this);
    LUhr = new QLabel(QStringLiteral("Spôsob úhrady"), this);
    LKS = new QLabel(QStringLiteral("Konštantný symbol"), this);
    LObj = new QLabel(QStringLiteral("Objednávka"), this);

    // ----- layout -----
    auto* head = new QGridLayout;
    auto withButton = [this](QWidget* field, QWidget* button) {
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(button);
        return row;
    };
    // The values chosen from lists (the customer, the account, the "Špecifikácia" entry) take the
    // whole width beside their labels: a full company name or an IBAN with the bank's name is
    // seen whole, not cut at the middle of the form.
    int r = 0;
    head->addWidget(new QLabel(QStringLiteral("Číslo"), this), r, 0);
    head->addWidget(EdCis, r, 1);
    head->addWidget(new QLabel(QStringLiteral("Dátum vystavenia"), this), r, 2);
    // r moves on at the last widget of a row, so the widgets before it share that row. The spans
    // 1, 1, 3 further down stretch a field over columns 1 to 3.
    head->addWidget(DVyst, r++, 3);
    head->addWidget(new QLabel(QStringLiteral("Odberateľ"), this), r, 0);
    head->addLayout(withButton(EdM, BA), r++, 1, 1, 3);
    head->addWidget(LDDod, r, 0);
    head->addWidget(DDod, r, 1);
    head->addWidget(LDSpl, r, 2);
    head->addWidget(DSpl, r++, 3);
    head->addWidget(LUhr, r, 0);
    head->addWidget(EUhr, r, 1);
    head->addWidget(LKS, r, 2);
    head->addWidget(EKS, r++, 3);
    head->addWidget(new QLabel(QStringLiteral("Bankový účet"), this), r, 0);
    head->addLayout(withButton(EdBU, SBU), r++, 1, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("Špecifikácia"), this), r, 0);
    head->addLayout(withButton(EdSpc, SSpc), r++, 1, 1, 3);
    head->addWidget(LObj, r, 0);
    head->addWidget(EObj, r++, 1, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("Popis"), this), r, 0);
    head->addWidget(EdPop, r++, 1, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("Text nad položkami"), this), r, 0);
    head->addWidget(T1, r, 1, 1, 2);
    head->addWidget(BT1, r++, 3, Qt::AlignLeft);
    T1->setMaximumHeight(60);
    T2->setMaximumHeight(60);
    for (QPlainTextEdit* memo : {T1, T2, DBMemo1}) memo->setTabChangesFocus(true);
    for (QLineEdit* chosen : {EdM, EdBU, EdSpc}) KeepStartInView(chosen);

    auto* itemButtons = new QHBoxLayout;
    for (auto* b : {BI, BF, BE, BD}) itemButtons->addWidget(b);
    itemButtons->addStretch(1);

    auto* sums = new QGridLayout;
    sums->addWidget(LD0, 0, 0);
    sums->addWidget(EdD0, 0, 1);
    sums->addWidget(LD1, 1, 0);
    sums->addWidget(EdD1, 1, 1);
    sums->addWidget(LD2, 2, 0);
    sums->addWidget(EdD2, 2, 1);
    sums->addWidget(LZ, 0, 2);
    sums->addWidget(EZ, 0, 3);
    sums->addWidget(LDZ, 1, 2);
    sums->addWidget(EDZ, 1, 3);
    sums->addWidget(ZaBox, 2, 2, 1, 2);
    sums->addWidget(new QLabel(QStringLiteral("Celková suma s DPH"), this), 0, 4);
    sums->addWidget(xS, 0, 5);
    sums->addWidget(LPS, 1, 4);
    sums->addWidget(xU, 1, 5);
    sums->addWidget(xEUR, 2, 4, 1, 2);

    auto* texts2 = new QHBoxLayout;
    texts2->addWidget(new QLabel(QStringLiteral("Text pod položkami"), this));
    texts2->addWidget(T2, 1);
    texts2->addWidget(BT2);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BTlac);
    bottom->addWidget(xBut, 1);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addLayout(itemButtons);
    lay->addWidget(Gr, 1);
    lay->addWidget(DBMemo1);
    lay->addLayout(texts2);
    lay->addLayout(sums);
    lay->addLayout(bottom);
    resize(900, 720);
    TabInLayoutOrder(this);

    // ----- visibility by type -----
    const editing::DocumentFields f = editing::FieldsForType(typ);
    // Visibility changes only what the user sees. writeFields does not test it, so a hidden date,
    // symbol or advance still goes back to the row with the value it was loaded with.
    LDDod->setVisible(f.supplyDate);
    DDod->setVisible(f.supplyDate);
    LDSpl->setVisible(f.dueDate);
    DSpl->setVisible(f.dueDate);
    LUhr->setVisible(f.paymentMethod);
    EUhr->setVisible(f.paymentMethod);
    LKS->setVisible(f.constantSymbol);
    EKS->setVisible(f.constantSymbol);
    for (QWidget* w : {static_cast<QWidget*>(LZ), static_cast<QWidget*>(EZ), static_cast<QWidget*>(LDZ),
                       static_cast<QWidget*>(EDZ)})
        w->setVisible(f.advance);
    LObj->setVisible(f.order);
    EObj->setVisible(f.order);
    LPS->setText(f.totalLabel);
    for (QLineEdit* e : {EdD0, EdD1, EdD2, EZ, EDZ}) editors::NumberInput(e, 2);

    readCustomer();
    // Prepocet calls writeFields even during loading, so it comes after the head fields have been
    // filled from the row. loading_ holds back only the extra write in refreshTotals and the date
    // handler, and is cleared once the first calculation is done.
    Prepocet();
    loading_ = false;

    // ----- actions -----
    connect(BA, &QPushButton::clicked, this, &TEdDok::chooseCustomer);
    connect(SBU, &QPushButton::clicked, this, &TEdDok::chooseAccount);
    connect(SSpc, &QPushButton::clicked, this, &TEdDok::chooseSpecification);
    connect(BT1, &QPushButton::clicked, this, [this] { addUserText(T1); });
    connect(BT2, &QPushButton::clicked, this, [this] { addUserText(T2); });
    connect(BI, &QPushButton::clicked, this, &TEdDok::newCatalogueItem);
    connect(BF, &QPushButton::clicked, this, &TEdDok::newFreeItem);
    connect(BE, &QPushButton::clicked, this, &TEdDok::editItem);
    connect(BD, &QPushButton::clicked, this, &TEdDok::deleteItem);
    connect(BTlac, &QPushButton::clicked, this, [this] {
        if (Printing().document) Printing().document(this);
    });
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdDok::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TEdDok::reject);
    connect(DVyst, &QDateEdit::dateChanged, this, &TEdDok::issueDateChanged);
    // Rounding, advances and typed bases affect the document's totals but not its items, so
    // refreshTotals is enough here. The item list is rebuilt only through Prepocet.
    connect(ZaBox, &QComboBox::currentIndexChanged, this, [this] { refreshTotals(); });
    for (QLineEdit* e : {EdD0, EdD1, EdD2, EZ, EDZ})
        connect(e, &QLineEdit::editingFinished, this, [this] { refreshTotals(); });
    connect(Gr, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Keeps the DoP table on the row selected in the list, since editItem and deleteItem act
        // on the table's current row. The row is -1 when nothing is current, and outside Browse
        // the table must stay on the item being edited.
        if (row >= 0 && row < itemPcs_.size() && dop().state() == DataState::Browse) {
            dop().locate({QStringLiteral("PC")}, {itemPcs_[row]});
            DBMemo1->setPlainText(dop().asString("Info"));
        }
    });
    connect(Gr, &QTableWidget::cellDoubleClicked, this, [this] { editItem(); });
    for (QObject* o : {static_cast<QObject*>(EdM), static_cast<QObject*>(EdBU), static_cast<QObject*>(EdSpc),
                       static_cast<QObject*>(T1), static_cast<QObject*>(T2), static_cast<QObject*>(Gr)})
        o->installEventFilter(this);
}

void TEdDok::readCustomer() {
    dataset::Table& d = dok();
    // Loads the customer's due days and discount for later use by the due date and by new items.
    // Without a customer both keep the values they had; a field missing from the lookup's result
    // counts as 0.
    if (d.isNull("Odb") || d.asInt("Odb") < 1) return;
    const QVariantMap adr = tab_.table(QStringLiteral("Adr")).lookup(QStringLiteral("PC"), d.value("Odb"));
    OdbSpl = adr.value(QStringLiteral("Splatnost")).toInt();
    OdbZl = adr.value(QStringLiteral("Zlava")).toInt();
}

void TEdDok::writeFields() {
    dataset::Table& d = dok();
    // Outside edit and insert nothing is written, so callers need not check the state themselves.
    // Customer, account and specification are absent below because their choosers write them to
    // the row at once.
    if (d.state() != DataState::Edit && d.state() != DataState::Insert) return;
    d.setValue("Cislo", EdCis->text());
    d.setValue("DVyst", DVyst->date());
    d.setValue("DDTS", DateOf(DDod));
    d.setValue("DSpl", DateOf(DSpl));
    // A stored payment method beyond the list leaves the combo at -1; skipping it keeps the stored
    // value.
    if (EUhr->currentIndex() >= 0) d.setValue("SpUhr", EUhr->currentIndex());
    d.setValue("KS", EKS->text());
    d.setValue("Obj", EObj->text());
    d.setValue("Popis", EdPop->text());
    d.setValue("Text1", T1->toPlainText());
    d.setValue("Text2", T2->toPlainText());
    d.setValue("Zal", qint64(ParseMoney(EZ->text(), MoneyOf(d, "Zal")).raw()));
    // While the field is disabled the VAT of the advance is not the user's to type, so the row's
    // value stands.
    if (EDZ->isEnabled()) d.setValue("ZalDPH", qint64(ParseMoney(EDZ->text(), MoneyOf(d, "ZalDPH")).raw()));
    // A stored mode outside the list leaves the list unset and the stored value as it was.
    if (ZaBox->currentIndex() >= 0) d.setValue("Zaokr", ZaBox->currentIndex());
    // Typed bases count only while they may be typed (a document without items).
    if (EdD0->isEnabled()) d.setValue("S0", qint64(ParseMoney(EdD0->text(), MoneyOf(d, "S0")).raw()));
    if (EdD1->isEnabled()) d.setValue("S1", qint64(ParseMoney(EdD1->text(), MoneyOf(d, "S1")).raw()));
    if (EdD2->isEnabled()) d.setValue("S2", qint64(ParseMoney(EdD2->text(), MoneyOf(d, "S2")).raw()));
}

void TEdDok::Prepocet() {
    // The calculation reads the row, not the widgets, so whatever has been typed must be there
    // first.
    writeFields();
    const editing::Prepocet p = editing::Prepocitaj(dok(), dop(), platca_, amounts_);
    EdD0->setEnabled(p.editS0);
    LD0->setEnabled(p.editS0);
    EdD1->setEnabled(p.editS1);
    LD1->setEnabled(p.editS1);
    EdD2->setEnabled(p.editS2);
    LD2->setEnabled(p.editS2);
    EDZ->setEnabled(p.editZalDph);
    LDZ->setEnabled(p.editZalDph);
    // The enabled states and these texts must be in place before refreshTotals, whose writeFields
    // stores the text of each enabled base. A stale text there would overwrite the base in the
    // row.
    EdD0->setText(MoneyText(p.shownS0, 2));
    EdD1->setText(MoneyText(p.shownS1, 2));
    EdD2->setText(MoneyText(p.shownS2, 2));
    refreshGrid();
    refreshTotals();
}

void TEdDok::refreshGrid() {
    dataset::Table& p = dop();
    const int d1 = static_cast<int>(dok().asInt("D1")), d2 = static_cast<int>(dok().asInt("D2"));
    // The loop below moves the table's own current row down to the end, so the position is
    // remembered here to go back to the same item afterwards.
    const qint64 keep = p.bookmark();
    // Without the block, filling and selecting rows would fire currentCellChanged, whose handler
    // moves the same table in the middle of the walk.
    const QSignalBlocker block(Gr);
    Gr->setRowCount(0);
    itemPcs_.clear();
    int current = -1;
    for (p.first(); !p.eof(); p.next()) {
        const int r = Gr->rowCount();
        Gr->insertRow(r);
        // Amounts are worked out with the document's precision. In the price column, settings of 2
        // places and a price that needs 4 give 4 places, as in the item editor.
        const auto a = editing::ItemAmountsOf(p, d1, d2, amounts_);
        const QStringList cells = {p.asString("xPopis"),
                                   amounts::SumaNaText(MoneyOf(p, "Mnoz"), amounts_.format),
                                   p.asString("xMJ"),
                                   MoneyText(MoneyOf(p, "Cena"), std::max(tab_.DecimalsJC, amounts::DecimalsNeeded(MoneyOf(p, "Cena")))),
                                   p.asString("xDPHPerc"),
                                   p.asString("xZlPerc"),
                                   a.fits ? MoneyText(a.xCS, amounts::DecimalsOfPrecision(amounts_.presnostCC)) : QString()};
        const bool free = p.asInt("PCUsP") == 0;
        for (int c = 0; c < cells.size(); ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            // Columns 0 and 2 hold the description and the unit and stay left-aligned; the numeric
            // columns 1 and 3 to 6 go right.
            if (c > 0 && c != 2) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (free) it->setBackground(editors::FreeItemColour());
            Gr->setItem(r, c, it);
        }
        // itemPcs_ runs parallel to the list: entry r is the PC of row r. The selection handler
        // depends on that, so both are cleared and filled together.
        itemPcs_ << p.asInt("PC");
        if (p.bookmark() == keep) current = r;
    }
    if (keep != 0) p.gotoBookmark(keep);
    // If the walk met no row with the remembered position, current is still -1. The first item
    // then becomes current in both the list and the table; with no items it stays -1 and the memo
    // is cleared.
    if (current < 0 && Gr->rowCount() > 0) {
        current = 0;
        p.first();
    }
    // Signals are still blocked here, so the handler that normally fills the memo does not run and
    // the memo is set by hand on the next line.
    if (current >= 0) Gr->selectRow(current);
    DBMemo1->setPlainText(current >= 0 ? p.asString("Info") : QString());
    // Editing and deleting wait for an item to act on.
    BE->setEnabled(Gr->rowCount() > 0);
    BD->setEnabled(Gr->rowCount() > 0);
}

void TEdDok::refreshTotals() {
    // The amounts are worked out from the row, so typed advances, bases and rounding have to be
    // written before the next step. During loading this write is left out.
    if (!loading_) writeFields();
    const QString mena = dok().asString("xMena");
    const auto a = editing::DocumentAmountsOf(dok(), mena, amounts_);
    // Totals beyond the range of an amount show nothing; saving them is refused.
    xS->setText(a.fits ? MoneyText(a.xS, 2) + QLatin1Char(' ') + mena : QString());
    xU->setText(a.fits ? MoneyText(a.xU, 2) + QLatin1Char(' ') + mena : QString());
    xEUR->setText(a.xEUR);
}

void TEdDok::issueDateChanged() {
    if (loading_) return;
    const QDate issue = DVyst->date().isValid() ? DVyst->date() : QDate::currentDate();
    // A new issue date replaces both other dates, even ones typed by hand. The row gets them with
    // the next writeFields, not here.
    DDod->setDate(issue);
    DSpl->setDate(editing::DueDate(issue, OdbSpl, static_cast<int>(tab_.Setup.value(settings::SetupField::DniSplatnosti))));
}

void TEdDok::chooseCustomer() {
    dataset::Table& d = dok();
    dataset::Table& adr = tab_.table(QStringLiteral("Adr"));
    // The list opens on the document's customer, or on the last one chosen anywhere when the
    // document has none.
    const qint64 start = d.asInt("Odb") > 0 ? d.asInt("Odb") : tab_.AktAdr;
    const qint64 pc = ChooseCustomer(tab_, start, this);
    if (pc == 0) return;
    tab_.AktAdr = static_cast<int>(pc);
    d.setValue("Odb", pc);
    OdbSpl = static_cast<int>(adr.asInt("Splatnost"));
    // The new discount serves items added from now on; those already in the document are not
    // touched. The due date is worked out again for the new customer, while the delivery date
    // stays as it was.
    OdbZl = static_cast<int>(adr.asInt("Zlava"));
    EdM->setText(adr.asString("xNazov"));
    DSpl->setDate(editing::DueDate(DVyst->date(), OdbSpl, static_cast<int>(tab_.Setup.value(settings::SetupField::DniSplatnosti))));
}

void TEdDok::chooseAccount() {
    dataset::Table& uct = tab_.table(QStringLiteral("Uct"));
    const qint64 pc = ChooseAccount(tab_, dok().asInt("Ucet"), this);
    if (pc == 0) return;
    // The row gets the account's number at once, while the field shows text put together from the
    // chosen account row, the account followed by the bank in brackets.
    dok().setValue("Ucet", pc);
    EdBU->setText(uct.asString("Ucet") + QStringLiteral(" (") + uct.asString("Banka") + QLatin1Char(')'));
}

void TEdDok::chooseSpecification() {
    dataset::Table& spc = tab_.table(QStringLiteral("Spc"));
    const qint64 pc = ChooseSpecification(tab_, dok().asInt("Spc"), this);
    if (pc == 0) return;
    dok().setValue("Spc", pc);
    EdSpc->setText(spc.asString("Popis"));
}

void TEdDok::addUserText(QPlainTextEdit* target) {
    dataset::Table& ust = tab_.table(QStringLiteral("UsT"));
    if (ChooseUserText(tab_, this) == 0) return;
    // The text is added as a new paragraph after what is there, so several can be chosen in turn.
    // It reaches the row with the next writeFields.
    target->appendPlainText(ust.asString("Text"));
}

// Runs the item editor on the DoP row, which the caller must already have put in edit or insert.
// The document's precision goes along so that both windows show the same item total. Prepocet
// follows a cancelled editor as well, because a given-up new item must not linger in the list.
void TEdDok::itemEditor() {
    TEdDoP ed(tab_, OdbZl, this, amounts_.presnostCC);
    const bool saved = ed.exec() == QDialog::Accepted;
    if (saved) itemSavedOrDeleted();
    Prepocet();
}

// The disabled button is itself the record of the change: reject() tests it when Escape or the
// title bar is used. Nothing in this editor enables it again.
void TEdDok::itemSavedOrDeleted() {
    // From now on the document holds saved item changes: it must itself be saved.
    xBut->BNavrat->setEnabled(false);
}

// The item is inserted under the document's PC_ and with the customer's discount, then edited. If
// the insert fails there is no open row to work on, so the item editor is not started.
void TEdDok::newCatalogueItem() {
    writeFields();
    const bool written = WriteOrTell([&] {
        editing::InsertCatalogueItem(dop(), dok().asInt("PC_"), OdbZl);
    });
    if (!written) return;
    itemEditor();
}

void TEdDok::newFreeItem() {
    writeFields();
    const bool written = WriteOrTell([&] {
        editing::InsertFreeItem(dop(), dok().asInt("PC_"), OdbZl, platca_);
    });
    if (!written) return;
    itemEditor();
}

void TEdDok::editItem() {
    if (dop().isEmpty()) return;
    writeFields();
    // Opens the row the list's selection has put the table on. When it can't be opened, nothing
    // has changed and the editor does not appear.
    const bool written = WriteOrTell(tab_.DataDB(), RowWrite::Edit, [&] {
        dop().edit();
    });
    if (!written) return;
    itemEditor();
}

void TEdDok::deleteItem() {
    if (dop().isEmpty()) return;
    if (utils::SpravaOtazka(QStringLiteral("Skutočne chcete vymazať túto položku ?")) != 2) return;
    const bool written = WriteOrTell(tab_.DataDB(), RowWrite::Delete, [&] {
        dop().remove();
    });
    if (!written) return;
    // Reached only after a successful deletion, so a declined question or a failed write leaves
    // Back available. The remaining items give new bases, which the document then has to store.
    Prepocet();
    itemSavedOrDeleted();
}

void TEdDok::uloz() {
    dataset::Table& d = dok();
    writeFields();
    // Amounts beyond the range of an amount are not saved; the field at fault is named.
    if (const QString field = editing::DocumentOutOfRange(d, amounts_); !field.isEmpty()) {
        // Maps the name of the field at fault to its label and its edit: ZalDPH, for example, puts
        // the text of LDZ in the message and the focus in EDZ. An unlisted name falls back to the
        // pair of S0.
        const QHash<QString, QPair<QLabel*, QLineEdit*>> fields = {
            {QStringLiteral("S0"), {LD0, EdD0}}, {QStringLiteral("S1"), {LD1, EdD1}}, {QStringLiteral("S2"), {LD2, EdD2}},
            {QStringLiteral("Zal"), {LZ, EZ}},   {QStringLiteral("ZalDPH"), {LDZ, EDZ}}};
        const auto [label, edit] = fields.value(field, {LD0, EdD0});
        utils::SpravaChyba(editing::OutOfRangeText(label->text()));
        // A base that comes from the items is disabled and can't take the focus; the message alone
        // then names it.
        if (edit->isEnabled()) edit->setFocus();
        return;
    }
    const qint64 pc = d.asInt("PC");
    // There are two ways to fail. A failed write makes WriteOrTell return false, while a document
    // that may not be saved yet comes back as a problem, which is kept outside the lambda so it
    // can be reported afterwards. In both cases the editor stays open.
    editing::SaveProblem problem = editing::SaveProblem::None;
    const bool written = WriteOrTell([&] {
        problem = editing::SaveDocument(d);
    });
    if (!written) return;
    if (problem != editing::SaveProblem::None) {
        utils::SpravaChyba(editing::SaveProblemText(problem));
        switch (problem) {
        case editing::SaveProblem::NoCustomer: EdM->setFocus(); break;
        case editing::SaveProblem::NoAccount: EdBU->setFocus(); break;
        default: EdCis->setFocus(); break;
        }
        return;
    }
    tab_.LogSaved(QStringLiteral("Dok"), pc, xBut->note());
    accept();
}

void TEdDok::reject() {
    // Escape and the title bar count as Back. Once an item was saved or deleted an edited
    // document must be saved (its stored bases follow its items): the user is told so and
    // offered the save; otherwise the editor stays open. A new document can always be given
    // up, its items with it: otherwise a document that cannot be saved (no customer yet) would
    // hold the user in the editor.
    dataset::Table& d = dok();
    const bool isNew = d.state() == DataState::Insert;
    if (!xBut->BNavrat->isEnabled() && !isNew) {
        // uloz() closes the editor itself when the save succeeds. The return after it covers a
        // declined question and a failed save too, so the cancel at the end is not reached in any
        // of these cases.
        if (utils::SpravaOtazka(QStringLiteral("Položky dokladu boli zmenené, preto je potrebné doklad uložiť. "
                                               "Mám ho uložiť teraz ?")) == 2)
            uloz();
        return;
    }
    if (isNew) {
        // A new document without items that were saved or deleted closes without a question. If
        // one item was added and deleted again, DoP is empty but Back is disabled, so the user is
        // asked.
        const bool ask = !xBut->BNavrat->isEnabled() || !dop().isEmpty();
        if (ask && utils::SpravaOtazka(QStringLiteral("Skutočne mám zrušiť celý doklad a všetky jeho položky ?")) != 2)
            return;
        // The items are stored rows of their own, and cancelling the Dok row would not remove
        // them. They go first, and if that fails the document stays open with them.
        const bool written = WriteOrTell(tab_.DataDB(), RowWrite::Delete, [&] {
            editing::DeleteAllItems(dop());
        });
        if (!written) return;
    }
    d.cancel();
    QDialog::reject();
}

void TEdDok::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    if (EdCis->text() == QLatin1String("?")) EdCis->setFocus();
    else EdM->setFocus();
    // Only a new document is offered the copied items. The zero timer puts the question off until
    // the window is on the screen, as a modal question here would hold up the showing.
    if (dok().state() == DataState::Insert && editing::MemoryHasItems(tab_.DataDB()))
        QTimer::singleShot(0, this, &TEdDok::offerPaste);
}

void TEdDok::offerPaste() {
    if (utils::SpravaOtazka(QStringLiteral("Chcete do nového dokladu skopírovať položky z pamäte ?")) != 2) return;
    WriteOrTell([&] {
        editing::PasteItemsFromMemory(tab_.DataDB(), hooks_.copDok);
    });
    if (hooks_.clearCopyLabel) hooks_.clearCopyLabel();
    // The customer's terms and name are read again from the row, since they were loaded before the
    // paste. Prepocet then brings the pasted items into the list and the bases.
    readCustomer();
    EdM->setText(dok().asString("xOdb"));
    Prepocet();
}

bool TEdDok::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == T1 || watched == T2) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        addUserText(static_cast<QPlainTextEdit*>(watched));
        return true;
    }
    if (watched == Gr && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Plus, minus and asterisk act on items only from the numeric keypad; on the main keys
        // they go to the list as usual. Insert and Delete count wherever they are pressed.
        const bool keypad = k->modifiers() & Qt::KeypadModifier;
        if (k->key() == Qt::Key_Insert || (keypad && k->key() == Qt::Key_Plus)) {
            newCatalogueItem();
            return true;
        }
        if (k->key() == Qt::Key_Delete || (keypad && k->key() == Qt::Key_Minus)) {
            deleteItem();
            return true;
        }
        if (keypad && k->key() == Qt::Key_Asterisk) {
            editItem();
            return true;
        }
    }
    // These three fields are read-only, so a click or key on them can open the matching list.
    // Returning true ends the event here and the field does not handle it as well.
    if ((watched == EdM || watched == EdBU || watched == EdSpc) && editors::OpensChooser(event)) {
        if (watched == EdM) chooseCustomer();
        else if (watched == EdBU) chooseAccount();
        else chooseSpecification();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace morvane::forms
