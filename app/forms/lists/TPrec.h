#pragma once
// "Precenenie položiek": the price change of the catalogue's items (all of them, or the
// current group's) by one operation and one number, after two confirmations.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace morvane::startup { class TTab; }
namespace morvane::lists { class GroupedList; }

namespace morvane::forms {

class MoneyEdit;

class TPrec : public QDialog {
    Q_OBJECT
public:
    // `catalogue`: the open catalogue whose items change.
    TPrec(startup::TTab& tab, lists::GroupedList& catalogue, QWidget* parent = nullptr);

    QList<QRadioButton*> ROperacia;
    QButtonGroup* GOperacia;
    QLabel* LZnak;        // the operator before the number
    MoneyEdit* ECislo;
    QLabel* LPerc;        // "%" after the number for the per-cent operations
    QCheckBox* CBSkupina; // "Preceniť iba položky aktuálnej skupiny"
    QPushButton* BPrecen;
    QPushButton* BNavrat;

    void precen();

private:
    void operationChosen();
    startup::TTab& tab_;
    lists::GroupedList& catalogue_;
};

}  // namespace morvane::forms
