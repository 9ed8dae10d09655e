#pragma once
// The rows of the document grid, read through the main window's own cursor over `Dok` (the
// range set by the filter), only for the rows the grid asks for, that is those in sight: a
// list of any length opens at once and scrolling reads a page at a time. A read puts the
// cursor back on the current document before it returns.
#include <QAbstractTableModel>
#include <QHash>
#include <QLocale>
#include <functional>
#include <optional>

#include "app/core/amounts/money.h"

#include "app/core/dataset/table.h"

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

    // Rows read at once: about as many as the grid shows (the grid sets it as its height
    // changes). A page runs from the row asked for in the direction the grid goes, so a new
    // list reads only the rows in sight.
    void setPageRows(int rows);
    int pageRows() const { return pageRows_; }

    // The document a grid row shows: its number (PC) and its text "Číslo"; PC 0 when the row
    // cannot be read.
    struct Shown {
        qint64 pc = 0;
        QString cislo;
    };
    Shown shownAt(int row) const;

    // A read of the documents that failed (a damaged file): the rows stay empty until the next
    // reset or re-read, and `report` is called once, after the paint that met it.
    void setOnReadFailure(std::function<void(const dataset::DbError&)> report) { onFailure_ = std::move(report); }
    // Reports the failure of the last read now (an action on a row that cannot be read); false
    // when the last read did not fail.
    bool reportFailure() const;

private:
    struct Row {
        QString cells[kColumnCount];
        qint64 pc = 0;
    };
    const Row* row(int r) const;
    void readPage(int from) const;

    dataset::Table& dok_;
    dataset::Table& items_;
    int rows_ = 0;
    int pageRows_ = 64;
    mutable QHash<int, Row> cache_;
    mutable QHash<int, Row> shown_;   // rows as read before the last re-read, until read again
    mutable int rowsRead_ = 0;
    mutable std::optional<dataset::DbError> failure_;
    mutable bool failureReported_ = false;
    std::function<void(const dataset::DbError&)> onFailure_;
    QLocale locale_;
    amounts::NumberFormat format_ = amounts::NumberFormat::System();
};

}  // namespace morvane::forms
