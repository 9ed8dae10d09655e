#pragma once
// The rows of the document grid, read through the main window's own cursor over `Dok` (the
// range set by the filter), only for the rows the grid asks for, that is those in sight: a
// list of any length opens at once and scrolling reads a page at a time. A read puts the
// cursor back on the current document before it returns.
#include <QAbstractTableModel>
#include <QHash>
#include <QLocale>

#include "app/core/amounts/money.h"

namespace morvane::dataset { class Table; }

namespace morvane::forms {

class DocumentModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kDatum = 0, kCislo, kPopis, kOdberatel, kSuma, kU, kColumnCount };

    // `items` is the detail of `dok` (its items): a read leaves it as it found it (it does not
    // follow the rows read), and waits while an item is being changed.
    DocumentModel(dataset::Table& dok, dataset::Table& items, QObject* parent = nullptr);

    // The list was filtered anew: every row may have changed, so has the row count.
    void reset();
    // The documents were re-read (a change saved here or by another program instance).
    void reread();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // How many rows have been read from the table since the last reset (for the benchmark).
    int rowsRead() const { return rowsRead_; }

private:
    struct Row {
        QString cells[kColumnCount];
    };
    const Row* row(int r) const;
    void readPage(int from) const;

    dataset::Table& dok_;
    dataset::Table& items_;
    int rows_ = 0;
    mutable QHash<int, Row> cache_;
    mutable int rowsRead_ = 0;
    QLocale locale_;
    amounts::NumberFormat format_ = amounts::NumberFormat::System();
};

}  // namespace morvane::forms
