#pragma once
// The cash-voucher editor (type 7 receipts, type 9 payments) on the current Dok row in edit or
// insert: number, date, customer, description, specification, the three bases typed directly,
// the rounding and the amount. No field is required and the number is not checked.
#include <QDialog>

#include "app/core/editing/document_editing.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

class TEdPrD : public QDialog {
    Q_OBJECT
public:
    explicit TEdPrD(startup::TTab& tab, QWidget* parent = nullptr);

    QLabel* Obr;              // the voucher's picture
    QLineEdit* EdCis;
    QDateEdit* DVyst;
    QLabel* LOdb;
    QLineEdit* EdM;
    QPushButton* BA;
    QLineEdit* EdPop;
    QLineEdit* EdSpc;
    QPushButton* SSpc;
    QLineEdit* EdD0;
    QLineEdit* EdD1;
    QLineEdit* EdD2;
    QComboBox* ZaBox;
    QLabel* xU;
    TxBut* xBut;

    void chooseCustomer();
    void chooseSpecification();
    void uloz();
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeFields();
    void refreshTotal();
    startup::TTab& tab_;
    editing::AmountSettings amounts_;
    bool shown_ = false;
};

}  // namespace morvane::forms
