#pragma once
// The grid of a list form: whole rows selected one at a time, read-only, its columns sized
// by per cents of its width (the last column takes the rest), navy selection while it has
// the focus and light grey otherwise. It follows its table's cursor when told to and reports
// the rows the user moves to.
#include <QTableView>

#include "app/forms/lists/ListModel.h"

namespace morvane::forms {

class ListGrid : public QTableView {
    Q_OBJECT
public:
    // `percents`: widths of all columns but the last; empty: one column, the whole width.
    ListGrid(ListModel* model, QList<int> percents, QWidget* parent = nullptr);

    ListModel* listModel() const { return model_; }
    // Re-reads the rows and selects the table's current row.
    void reload();
    // Selects the table's current row without moving the table.
    void showCurrent();
    // Typed characters belong to the list's own search, not to the grid's.
    void keyboardSearch(const QString&) override {}

signals:
    // The user moved to `row` (clicks, keys); not emitted by reload() or showCurrent().
    void rowChosen(int row);

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Home and End go to the first and the last row: rows are chosen whole, so the columns
    // of one row are no place to move between.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void sizeColumns();
    ListModel* model_;
    QList<int> percents_;
    bool following_ = false;
};

}  // namespace morvane::forms
