/*
 * Shows the rows of the Lgn table in a read-only grid. ShowLgn first has the table limited to one
 * table name, then builds the dialog, whose constructor copies what it finds there; a TLogn made
 * without that step lists whatever Lgn holds at the time. The grid is a copy, so later changes to
 * Lgn do not appear in it.
 */
#include "app/forms/users/TLogn.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/forms/dialogs/TMinModal.h"
#include "app/forms/dialogs/tab_order.h"

namespace morvane::forms {

TLogn::TLogn(startup::TTab& tab, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Logn"));
    setWindowTitle(QStringLiteral("Prehľad editácií a interných poznámok"));
    Gr = new QTableWidget(this);
    // Tab moves on to the next control and the arrow keys within the list: a list that takes
    // Tab cell by cell wraps round and never gives the keyboard back.
    Gr->setTabKeyNavigation(false);
    Gr->setObjectName(QStringLiteral("Gr"));
    Gr->setColumnCount(4);
    Gr->setHorizontalHeaderLabels({QStringLiteral("Dátum"), QStringLiteral("Čas"), QStringLiteral("Užívateľ"),
                                   QStringLiteral("Poznámka")});
    Gr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Gr->setSelectionBehavior(QAbstractItemView::SelectRows);
    Gr->verticalHeader()->hide();
    Gr->viewport()->installEventFilter(this);

    dataset::Table& lgn = tab.table(QStringLiteral("Lgn"));
    // The loop walks the shared cursor to the end, so its place is kept and put back afterwards; 0
    // means there is no place to return to.
    const qint64 keep = lgn.bookmark();
    for (lgn.first(); !lgn.eof(); lgn.next()) {
        const int row = Gr->rowCount();
        Gr->insertRow(row);
        const QString cells[] = {lgn.asString(QStringLiteral("xDatum")), lgn.asString(QStringLiteral("xCas")),
                                 lgn.asString(QStringLiteral("xKto")), lgn.asString(QStringLiteral("xPozn"))};
        // The count 4 must match both the cells array and the column count set above.
        for (int c = 0; c < 4; ++c) Gr->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    if (keep != 0) lgn.gotoBookmark(keep);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Gr);
    TabInLayoutOrder(this);
    resize(640, 360);
    new TMinModal(this, parent ? parent->window() : nullptr);
}

// Watches the viewport and not the grid, as the viewport's width is what the columns really have,
// without frame or scroll bar. The event is passed on, so the grid still handles its own resize.
bool TLogn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Gr->viewport() && event->type() == QEvent::Resize) {
        const QList<int> w = database::StlpceSirky(Gr->viewport()->width(), Gr->rowCount(), {15, 15, 35});
        // Stops at the shorter of the two, the width list or the grid's columns.
        for (int col = 0; col < w.size() && col < Gr->columnCount(); ++col) Gr->setColumnWidth(col, w[col]);
    }
    return QDialog::eventFilter(watched, event);
}

// When LimitLgn returns false no window opens. Otherwise the call returns only after the dialog is
// closed.
void ShowLgn(startup::TTab& tab, const QString& tableName, QWidget* parent) {
    if (!tab.LimitLgn(tableName)) return;
    TLogn form(tab, parent);
    form.exec();
}

}  // namespace morvane::forms
