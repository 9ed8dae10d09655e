/*
 * Keeps a table view and a dataset cursor in step in both directions. A move by the user goes out
 * as rowChosen, and it is the receiver that moves the table; reload() and showCurrent() go the
 * other way and select whatever row the table stands on. The shared flag following_ tells the two
 * apart, so a selection made from code is not reported back as a choice.
 */
#include "app/forms/lists/ListGrid.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <algorithm>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"

namespace morvane::forms {

ListGrid::ListGrid(ListModel* model, QList<int> percents, QWidget* parent)
    : QTableView(parent), model_(model), percents_(std::move(percents)) {
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next widget instead of walking through the cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 0, 128));
    pal.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(232, 232, 232));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    setPalette(pal);
    // Must come after setModel(), which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& now) {
        if (!following_ && now.isValid()) emit rowChosen(now.row());
    });
}

void ListGrid::reload() {
    following_ = true;
    model_->reset();
    following_ = false;
    showCurrent();
    // The widths are worked out from the row count too, so they are redone once the model has its
    // new rows.
    sizeColumns();
}

void ListGrid::showCurrent() {
    const dataset::Table& t = model_->table();
    // -1 stands for a closed or empty table. It fails the range test below, as does a cursor past
    // the model's last known row, and the selection is then cleared.
    const int r = t.isOpen() && !t.isEmpty() ? t.recNo() : -1;
    following_ = true;
    if (r >= 0 && r < model_->rowCount()) {
        const QModelIndex idx = model_->index(r, 0);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    } else {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    }
    following_ = false;
}

QModelIndex ListGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // With 200 rows End gives row 199. The column is kept, or 0 when nothing is current yet and
    // currentIndex() reports -1.
    if ((action == MoveHome || action == MoveEnd) && model_->rowCount() > 0)
        return model_->index(action == MoveHome ? 0 : model_->rowCount() - 1, std::max(0, currentIndex().column()));
    return QTableView::moveCursor(action, modifiers);
}

void ListGrid::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    sizeColumns();
}

void ListGrid::sizeColumns() {
    if (percents_.isEmpty()) return;
    const QList<int> w = database::StlpceSirky(viewport()->width(), model_->rowCount(), percents_);
    for (int c = 0; c < w.size() && c < model_->columnCount(); ++c) setColumnWidth(c, w[c]);
}

}  // namespace morvane::forms
