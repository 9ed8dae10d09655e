#pragma once
// The rows of a list grid, read through the table's own cursor. A detail list (addresses,
// catalogue items) reads only the rows in sight, a page at a time, so a list of any length
// opens at once; a list of groups, whose every move changes its details, is read whole when it
// is reset. Either way a read puts the cursor back where it was.
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <functional>

namespace morvane::dataset { class Table; }

namespace morvane::forms {

struct ListColumn {
    ListColumn(QString f, QString c, bool right = false, std::function<QString(const dataset::Table&)> t = {})
        : field(std::move(f)), caption(std::move(c)), alignRight(right), text(std::move(t)) {}
    QString field;
    QString caption;
    bool alignRight = false;
    // The cell's text; unset: the field's value as text.
    std::function<QString(const dataset::Table&)> text;
};

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `readWhole`: read every row at reset (lists of groups).
    ListModel(dataset::Table& table, QList<ListColumn> columns, bool readWhole = false, QObject* parent = nullptr);

    // The rows may all have changed (another group, a search, a save).
    void reset();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // PC of the row, 0 when it is not known (not read yet and the table is being edited).
    qint64 pcAt(int row) const;
    dataset::Table& table() const { return table_; }

private:
    struct Row {
        QStringList cells;
        qint64 pc = 0;
    };
    const Row* row(int r) const;
    void readPage(int from, int count) const;

    dataset::Table& table_;
    QList<ListColumn> columns_;
    bool readWhole_;
    int rows_ = 0;
    mutable QHash<int, Row> cache_;
};

}  // namespace morvane::forms
