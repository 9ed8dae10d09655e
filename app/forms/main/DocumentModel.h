#pragma once
// The rows of the document grid. It reads through a cursor of its own over `Dok` with the same
// index and range as the main window's, so painting never moves the current document, and it
// reads only the rows the grid asks for (those in sight): a list of any length opens at once.
#include <QAbstractTableModel>
#include <QHash>
#include <QLocale>
#include <memory>

#include "app/core/amounts/money.h"
#include "app/core/documents/document_list.h"

namespace morvane::dataset { class Table; }

namespace morvane::forms {

class DocumentModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kDatum = 0, kCislo, kPopis, kOdberatel, kSuma, kU, kColumnCount };

    explicit DocumentModel(std::unique_ptr<dataset::Table> view, QObject* parent = nullptr);
    ~DocumentModel() override;

    // Takes another cursor (nullptr: none, the grid shows no rows), e.g. while the database
    // check may replace the table file.
    void setView(std::unique_ptr<dataset::Table> view);
    // Shows the documents of the filter.
    void setFilter(const documents::Filter& filter);
    // Re-reads the rows (after a change saved here or by another program instance).
    void reread();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // How many rows have been read from the table since the last filter (for the benchmark).
    int rowsRead() const { return rowsRead_; }

private:
    struct Row {
        QString cells[kColumnCount];
    };
    const Row& row(int r) const;

    std::unique_ptr<dataset::Table> view_;
    mutable QHash<int, Row> cache_;
    mutable int rowsRead_ = 0;
    QLocale locale_;
    amounts::NumberFormat format_ = amounts::NumberFormat::System();
};

}  // namespace morvane::forms
