#pragma once
// "Obchodný partner": a customer's address, correspondence address, identification numbers,
// contacts, due days and discount, on the Adr row in edit or insert. While the user types, the
// correspondence address follows the main one, postcodes get their blank and the tax number
// is proposed from the VAT number.
#include <QDialog>
#include <QHash>

#include "app/forms/lists/editor_fields.h"

class QLineEdit;
class QPlainTextEdit;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

class TEdAdr : public QDialog {
    Q_OBJECT
public:
    explicit TEdAdr(startup::TTab& tab, QWidget* parent = nullptr);

    QHash<QString, QLineEdit*> E;   // by field name: Nazov1 ... KStat, ICO, ICDPH, DIC, Tel, ...
    QLineEdit* ESplatnost;
    QLineEdit* EZlava;
    QPlainTextEdit* MPozn;
    TxBut* xBut;

    void uloz();
    // Back, Escape and the title bar all cancel the row, so its lock is never left held.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    startup::TTab& tab_;
    FieldEdits fields_;
};

}  // namespace morvane::forms
