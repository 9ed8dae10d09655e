#pragma once
// "Prehľad editácií a interných poznámok": the edit log of one row.
#include <QDialog>

class QTableWidget;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TLogn : public QDialog {
    Q_OBJECT
public:
    explicit TLogn(startup::TTab& tab, QWidget* parent = nullptr);
    QTableWidget* Gr;

protected:
    // Column widths follow the grid's own size.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// ShowLgn: the edit log of the current row of `tableName`, shown modally.
void ShowLgn(startup::TTab& tab, const QString& tableName, QWidget* parent = nullptr);

}  // namespace morvane::forms
