/*
 * Lists the rows of Pol with a calculated total for each and a summary line below, optionally
 * limited to one catalogue item. The limit is a range on the Pol table itself, so fill, which
 * walks the table, and Prepocet, which sums it up, work from the same table state. Whatever
 * changes the range therefore has to call both, fill first. The tab's Pol cursor is moved by this
 * window and is left on the first row after each fill.
 */
#include "app/forms/editors/TFPol.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/core/amounts/words.h"
#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/forms/dialogs/start_in_view.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/lists/lists_ui.h"
#include "app/forms/editors/editor_support.h"
#include "app/forms/editors/editors.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

using editors::MoneyOf;
using editors::MoneyText;

// Neither an index nor a range is set on Pol here, so the first fill shows the rows as the caller
// left them. The summary line waits for showEvent.
TFPol::TFPol(startup::TTab& tab, QString currencyText, QWidget* parent)
    : QDialog(parent), tab_(tab), currency_(std::move(currencyText)) {
    setObjectName(QStringLiteral("FPol"));
    setWindowTitle(QStringLiteral("Prehľad položiek"));
    FiPol = new QLineEdit(this);
    FiPol->setObjectName(QStringLiteral("FiPol"));
    FiPol->setReadOnly(true);
    KeepStartInView(FiPol);
    FiPol->setPlaceholderText(QStringLiteral("Položka sortimentu"));
    SPol = new QPushButton(QStringLiteral("Položka sortimentu"), this);
    SPol->setObjectName(QStringLiteral("SPol"));
    SPol->setAutoDefault(false);
    CPol = new QPushButton(QStringLiteral("X"), this);
    CPol->setObjectName(QStringLiteral("CPol"));
    CPol->setAutoDefault(false);
    Gr = new QTableWidget(this);
    Gr->setObjectName(QStringLiteral("Gr"));
    // Tab moves on to the next control and the arrow keys within the list: a list that takes
    // Tab cell by cell wraps round and never gives the keyboard back.
    Gr->setTabKeyNavigation(false);
    Gr->setColumnCount(8);
    Gr->setHorizontalHeaderLabels({QStringLiteral("Dátum"), QStringLiteral("Doklad"), QStringLiteral("Popis"),
                                   QStringLiteral("Množstvo"), QStringLiteral("MJ"), QStringLiteral("Cena"),
                                   QStringLiteral("Zľava "), QStringLiteral("Spolu")});
    Gr->setSelectionBehavior(QAbstractItemView::SelectRows);
    Gr->setSelectionMode(QAbstractItemView::SingleSelection);
    Gr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Gr->verticalHeader()->hide();
    // The selected row is navy while the list has the keyboard and grey while it does not.
    Gr->setStyleSheet(QStringLiteral("QTableWidget { selection-background-color: #808080; selection-color: white; }"
                                     "QTableWidget:focus { selection-background-color: navy; selection-color: white; }"));
    LSum = new QLabel(this);
    LSum->setObjectName(QStringLiteral("LSum"));
    BTlac = new QPushButton(QStringLiteral("Tlač"), this);
    BTlac->setObjectName(QStringLiteral("BTlac"));
    BTlac->setAutoDefault(false);
    auto* top = new QHBoxLayout;
    top->addWidget(SPol);
    top->addWidget(FiPol, 1);
    top->addWidget(CPol);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LSum, 1);
    bottom->addWidget(BTlac);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(Gr, 1);
    lay->addLayout(bottom);
    TabInLayoutOrder(this);
    resize(860, 560);
    new FormStorage(this, tab_.IniName, QStringLiteral("FPol"));
    connect(SPol, &QPushButton::clicked, this, &TFPol::chooseItem);
    connect(CPol, &QPushButton::clicked, this, &TFPol::clearLimit);
    connect(BTlac, &QPushButton::clicked, this, [this] {
        // Checked again at the click, because the button's state dates from the last fill.
        if (Printing().overview && Gr->rowCount() > 0) Printing().overview(this);
    });
    fill();
}

// Rebuilds the whole list from the table's current index and range.
void TFPol::fill() {
    dataset::Table& pol = tab_.table(QStringLiteral("Pol"));
    Gr->setRowCount(0);
    const QLocale locale;
    for (pol.first(); !pol.eof(); pol.next()) {
        const int r = Gr->rowCount();
        Gr->insertRow(r);
        // The row total is worked out here from quantity, price and discount. Zlava is read as a
        // whole number and becomes Money through FromUnits, whereas the other two are read as
        // amounts.
        const auto total = amounts::OverviewTotal(MoneyOf(pol, "Mnoz"), MoneyOf(pol, "Cena"), amounts::Money::FromUnits(pol.asInt("Zlava")));
        const QStringList cells = {locale.toString(pol.asDate("Datum"), QLocale::ShortFormat),
                                   pol.asString("Doklad"),
                                   pol.asString("Popis"),
                                   amounts::SumaNaText(MoneyOf(pol, "Mnoz"), amounts::NumberFormat::System()),
                                   pol.asString("MJ"),
                                   MoneyText(MoneyOf(pol, "Cena"), tab_.DecimalsJC),
                                   pol.asString("xZlava"),
                                   MoneyText(total, 2)};
        // A row with no catalogue item behind it (PCPol 0) is a free item and gets its own
        // background in all its cells.
        const bool free = pol.asInt("PCPol") == 0;
        for (int c = 0; c < cells.size(); ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            // Quantity (3), price, discount and total (5 to 7) are right-aligned; the unit in
            // column 4 is text and stays on the left.
            if (c == 3 || c >= 5) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (free) it->setBackground(editors::FreeItemColour());
            Gr->setItem(r, c, it);
        }
    }
    // The loop ends past the last row, so the cursor is brought back to a real one if there is
    // any.
    pol.first();
    // Printing needs rows to print.
    BTlac->setEnabled(static_cast<bool>(Printing().overview) && Gr->rowCount() > 0);
    // The widths depend on the number of rows too, so they are recalculated after each fill.
    widths();
}

// Seven figures go in for a grid of eight columns; the loop stops at the shorter of the returned
// list and the grid, so neither is overrun.
void TFPol::widths() {
    const QList<int> w = database::StlpceSirky(Gr->viewport()->width(), Gr->rowCount(), {10, 10, 34, 10, 5, 12, 7});
    for (int c = 0; c < w.size() && c < Gr->columnCount(); ++c) Gr->setColumnWidth(c, w[c]);
}

void TFPol::limitTo(qint64 uspPc) {
    dataset::Table& pol = tab_.table(QStringLiteral("Pol"));
    // The index comes first because the range is given as values of its key. Both ends are the
    // same PC, which leaves just that item's rows.
    pol.setIndex(QStringLiteral("idxPolDat"));
    pol.setRange({uspPc}, {uspPc});
    limited_ = true;
    polFlt_ = tab_.table(QStringLiteral("UsP")).lookup(QStringLiteral("PC"), uspPc).value(QStringLiteral("Popis")).toString();
    FiPol->setText(polFlt_);
    fill();
    Prepocet();
}

void TFPol::chooseItem() {
    const qint64 pc = ChooseCatalogueItem(tab_, tab_.AktUsP, this);
    // A result of 0 means nothing was chosen, and the present limit, if any, stays in force.
    if (pc != 0) limitTo(pc);
}

// Undoes limitTo completely: the range goes, the rows return to the idxDat order, and the flag and
// the shown name are cleared before the list and the total are rebuilt.
void TFPol::clearLimit() {
    dataset::Table& pol = tab_.table(QStringLiteral("Pol"));
    pol.cancelRange();
    pol.setIndex(QStringLiteral("idxDat"));
    limited_ = false;
    polFlt_.clear();
    FiPol->clear();
    fill();
    Prepocet();
}

void TFPol::Prepocet() {
    // The flag is passed along with the table, so limited_ has to be set or cleared before this is
    // called.
    LSum->setText(editing::OverviewTotalLine(tab_.table(QStringLiteral("Pol")), limited_,
                                             currency_, amounts::NumberFormat::System()));
}

void TFPol::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The constructor's widths were worked out before the layout gave the list its real size, so
    // they are set again here.
    widths();
    Prepocet();
}

void TFPol::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    widths();
}

}  // namespace morvane::forms
