#pragma once
// A list to choose one row of a company table from (customers, accounts, specifications,
// catalogue items, user texts). OK leaves the table on the chosen row and returns its PC.
#include <QDialog>
#include <QStringList>

class QTableWidget;
class QPushButton;

namespace morvane::dataset { class Table; }

namespace morvane::forms {

class TChoose : public QDialog {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption;
    };
    TChoose(dataset::Table& table, const QString& title, QList<Column> columns, qint64 startPc,
            QWidget* parent = nullptr);

    QTableWidget* Gr;
    QPushButton* BOK;
    QPushButton* BZrus;

    // Selects the row of `pc` (false when the list has none).
    bool selectPc(qint64 pc);
    qint64 chosenPc() const { return chosen_; }

    // Runs the list modally; the chosen PC, or 0 when it was left without OK.
    static qint64 Choose(dataset::Table& table, const QString& title, QList<Column> columns, qint64 startPc,
                         QWidget* parent);

private:
    void ok();
    dataset::Table& table_;
    QList<qint64> pcs_;
    qint64 chosen_ = 0;
};

}  // namespace morvane::forms
