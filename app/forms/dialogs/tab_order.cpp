/*
 * Flattens a form's layout tree into one list of focusable controls and links neighbours in it as
 * the Tab chain. Collect walks a layout, CollectItem unpacks its entries and CollectWidget either
 * takes a control or goes back to Collect for a container's own layout. Controls must be in the
 * layout before the call, since later ones are not linked.
 */
#include "app/forms/dialogs/tab_order.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace morvane::forms {

namespace {

void Collect(QLayout* layout, QList<QWidget*>& out);

void CollectWidget(QWidget* w, QList<QWidget*>& out) {
    if (!w) return;
    // A control that takes Tab is added whole, and a layout inside it is not entered.
    if (w->focusPolicy() & Qt::TabFocus) {
        out << w;
    } else if (w->layout()) {
        Collect(w->layout(), out);   // a container: its own controls in their order
    }
}

void CollectItem(QLayoutItem* item, QList<QWidget*>& out) {
    if (!item) return;
    // A spacer has neither widget nor layout and drops out here.
    if (item->widget()) CollectWidget(item->widget(), out);
    else if (item->layout()) Collect(item->layout(), out);
}

void Collect(QLayout* layout, QList<QWidget*>& out) {
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        struct Cell { int row, column, index; };
        QList<Cell> cells;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            cells.append({row, column, i});
        }
        // Sorts by the starting cell: items added at (0,1), (1,0), (0,0) come out as indexes 2, 0,
        // 1. Items that share a cell keep the order they were added in.
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        for (const Cell& c : cells) CollectItem(grid->itemAt(c.index), out);
        return;
    }
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row) {
            // A row lacks some of these roles; itemAt() then gives null, which CollectItem skips.
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                CollectItem(form->itemAt(row, role), out);
        }
        return;
    }
    for (int i = 0; i < layout->count(); ++i) CollectItem(layout->itemAt(i), out);
}

}  // namespace

void TabInLayoutOrder(QWidget* form) {
    if (!form || !form->layout()) return;
    QList<QWidget*> chain;
    Collect(form->layout(), chain);
    for (int i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace morvane::forms
