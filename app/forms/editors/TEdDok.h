#pragma once
// The document editor (types 0-6 and 8) on the current Dok row in edit or insert: the
// document's fields, its items in DoP (saved one by one through the item editor), the bases,
// the advance, the rounding and the totals. Save checks the customer, the account and the
// number, in that order; Back (also Escape and the title bar) abandons a new document with its
// items, after asking once items were saved; an edited document whose items were changed must
// be saved and is not left by Back.
#include <QDialog>

#include "app/core/editing/document_editing.h"
#include "app/forms/editors/editors.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace morvane::forms {

class TxBut;

class TEdDok : public QDialog {
    Q_OBJECT
public:
    TEdDok(startup::TTab& tab, DocumentEditorHooks hooks = {}, QWidget* parent = nullptr);

    QLineEdit* EdCis;
    QLineEdit* EdM;
    QPushButton* BA;
    QDateEdit* DVyst;
    QDateEdit* DDod;
    QDateEdit* DSpl;
    QComboBox* EUhr;
    QLineEdit* EKS;
    QLineEdit* EdBU;
    QPushButton* SBU;
    QLineEdit* EObj;
    QLineEdit* EdPop;
    QLineEdit* EdSpc;
    QPushButton* SSpc;
    QPlainTextEdit* T1;
    QPlainTextEdit* T2;
    QPushButton* BT1;
    QPushButton* BT2;
    QTableWidget* Gr;
    QPushButton* BI;
    QPushButton* BF;
    QPushButton* BE;
    QPushButton* BD;
    QPlainTextEdit* DBMemo1;
    QLabel* LD0;
    QLabel* LD1;
    QLabel* LD2;
    QLineEdit* EdD0;
    QLineEdit* EdD1;
    QLineEdit* EdD2;
    QLabel* LZ;
    QLineEdit* EZ;
    QLabel* LDZ;
    QLineEdit* EDZ;
    QComboBox* ZaBox;
    QLabel* xS;
    QLabel* xU;
    QLabel* xEUR;
    QLabel* LPS;
    QPushButton* BTlac;
    TxBut* xBut;

    int OdbSpl = 0;
    int OdbZl = 0;

    void Prepocet();
    void chooseCustomer();
    void chooseAccount();
    void chooseSpecification();
    void addUserText(QPlainTextEdit* target);
    void newCatalogueItem();   // BI
    void newFreeItem();        // BF
    void editItem();           // BE
    void deleteItem();         // BD
    void uloz();
    void reject() override;    // Back, Escape and the title bar

    // The labels of the fields a type hides or shows (for the visibility by type).
    QLabel* LDDod;
    QLabel* LDSpl;
    QLabel* LUhr;
    QLabel* LKS;
    QLabel* LObj;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readCustomer();
    void writeFields();
    void refreshGrid();
    void refreshTotals();
    void issueDateChanged();
    void itemEditor();
    void itemSavedOrDeleted();
    void offerPaste();
    dataset::Table& dok();
    dataset::Table& dop();

    startup::TTab& tab_;
    DocumentEditorHooks hooks_;
    editing::AmountSettings amounts_;
    bool platca_ = false;
    bool shown_ = false;
    bool loading_ = true;
    QList<qint64> itemPcs_;
};

}  // namespace morvane::forms
