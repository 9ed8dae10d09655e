#pragma once
// The item editor on the current DoP row in edit or insert: a catalogue item (chosen from the
// catalogue) or a free item (its own description and unit), quantity, discount, VAT class and
// the unit price typed without or with VAT. Save writes the row and its edit-log row.
#include <QDialog>

#include "app/core/editing/document_editing.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

class TEdDoP : public QDialog {
    Q_OBJECT
public:
    // `zlava`: the discount a chosen catalogue item gets (the document's customer's).
    // `presnostCC`: the precision index of the document's item totals; -1 the settings'.
    TEdDoP(startup::TTab& tab, int zlava, QWidget* parent = nullptr, int presnostCC = -1);

    QLineEdit* LNazov;        // catalogue item's name (read-only; a click or a key chooses)
    QPushButton* BSel;
    QLineEdit* EPopisFree;
    QLineEdit* EMJFree;
    QLineEdit* EMnoz;
    QLineEdit* ECena;         // unit price without VAT
    QLineEdit* ECsD;          // unit price with VAT
    QComboBox* CBDPH;
    QSpinBox* EZlava;
    QPlainTextEdit* EInfo;
    QLabel* LSpolu;
    TxBut* xBut;

    // The field the editor starts in: the free description, or the catalogue item's name.
    QWidget* firstField() const;
    void chooseItem();
    void uloz();
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void vatChanged(int index);
    void netTyped();
    void grossTyped();
    void showGross();
    void showTotal();
    void readRow();
    int xdph() const;
    bool rowOpen();   // the item is still in edit or insert
    dataset::Table& dop();

    startup::TTab& tab_;
    int zlava_;
    int d1_ = 0, d2_ = 0;
    bool platca_ = false;
    bool free_ = false;
    bool shown_ = false;
    editing::AmountSettings amounts_;
    // Places the net price is shown and typed with: the settings', or more where the stored
    // price has more (an item made before the precision went down shows its own price).
    int priceDecimals_ = 2;
};

}  // namespace morvane::forms
