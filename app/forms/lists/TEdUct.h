#pragma once
// "Bankový účet": one of the company's own accounts, on the Uct row in edit or insert. An IBAN
// that fails its check is saved only when the user confirms it.
#include <QDialog>

#include "app/forms/lists/editor_fields.h"

class QLineEdit;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

class TEdUct : public QDialog {
    Q_OBJECT
public:
    explicit TEdUct(startup::TTab& tab, QWidget* parent = nullptr);

    QLineEdit* EBanka;
    QLineEdit* EInfo;
    QLineEdit* EUcet;
    QLineEdit* EIBAN;
    QLineEdit* EOst;
    TxBut* xBut;

    void uloz();
    void reject() override;

private:
    startup::TTab& tab_;
    FieldEdits fields_;
};

}  // namespace morvane::forms
