#pragma once
// "Položka sortimentu": a catalogue item's name, description, price without VAT (at the
// unit-price precision of the settings), unit and VAT rate, on the UsP row in edit or insert.
#include <QDialog>

#include "app/forms/lists/editor_fields.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class MoneyEdit;
class TxBut;

class TEdUsP : public QDialog {
    Q_OBJECT
public:
    explicit TEdUsP(startup::TTab& tab, QWidget* parent = nullptr);

    QLineEdit* EPopis;
    QPlainTextEdit* MInfo;
    MoneyEdit* ECena;
    QLineEdit* EMJ;
    QComboBox* CBDPH;
    TxBut* xBut;

    void uloz();
    void reject() override;

private:
    startup::TTab& tab_;
    FieldEdits fields_;
};

}  // namespace morvane::forms
