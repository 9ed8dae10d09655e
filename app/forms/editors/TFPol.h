#pragma once
// "Prehľad položiek": the items of the listed documents from the memory table Pol, optionally
// limited to one catalogue item, with the total line.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TFPol : public QDialog {
    Q_OBJECT
public:
    // `currencyText`: the main window's currency text for the total.
    TFPol(startup::TTab& tab, QString currencyText, QWidget* parent = nullptr);

    QLineEdit* FiPol;         // the chosen catalogue item
    QPushButton* SPol;
    QPushButton* CPol;
    QTableWidget* Gr;
    QLabel* LSum;
    QPushButton* BTlac;

    // The report variable PolFlt: the chosen item's name, "" without a limit.
    QString PolFlt() const { return polFlt_; }

    void limitTo(qint64 uspPc);   // after a choice in the catalogue
    void chooseItem();            // SPol
    void clearLimit();            // CPol
    void Prepocet();              // the total line

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void fill();
    void widths();
    startup::TTab& tab_;
    QString currency_;
    QString polFlt_;
    bool limited_ = false;
};

}  // namespace morvane::forms
