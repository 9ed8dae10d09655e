#pragma once
// "Pokladničný doklad": sends the payment of the current document to the cash register as an
// online sale and then offers to mark the document paid. The document is held (its row lock
// taken, its values read afresh) for as long as the form is open.
#include <QDialog>

#include "app/core/amounts/money.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace morvane::startup { class TTab; }
namespace morvane::sale { class EcrCalls; }

namespace morvane::forms {

class TERP : public QDialog {
    Q_OBJECT
public:
    // Works on the current row of `tab`'s Dok table: takes it (its row lock, its values read
    // afresh) and keeps it until the form is destroyed. A row another user is editing, or one
    // deleted meanwhile, is refused with the program's message: held() is then false and the
    // form must not be shown.
    TERP(startup::TTab& tab, sale::EcrCalls& ecr, QWidget* parent = nullptr);
    ~TERP() override;
    bool held() const { return held_; }

    QLineEdit* ESum;       // the amount, four decimals at most
    QRadioButton* EUhr;    // "Suma k úhrade"
    QRadioButton* EVr;     // "Vrátená suma"
    QPushButton* But;      // "Tlač"

    // The amount in the edit (the validator lets through nothing else; empty is zero).
    amounts::Money amount() const;
    bool selling() const { return selling_; }

    void ButClick();
    // Closing while the library waits for the register asks the library to give up instead;
    // the form closes once the sale has ended.
    void reject() override;

private:
    startup::TTab& tab_;
    sale::EcrCalls& ecr_;
    bool selling_ = false;
    bool held_ = false;
};

// The action of the main window: the cash-register sale for the current Dok row, which is held
// while the form is open (a row someone else edits or has deleted is refused).
void ShowCashRegisterSale(QWidget* parent);

}  // namespace morvane::forms
