#pragma once
// "Užívateľ": name, contact and the cancelled flag of the current Usr row (in edit or insert).
#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

class TEdUsr : public QDialog {
    Q_OBJECT
public:
    explicit TEdUsr(startup::TTab& tab, QWidget* parent = nullptr);

    QLineEdit* EdMeno;
    QLineEdit* EdKontakt;
    QCheckBox* CBZruseny;
    TxBut* xBut;

    void uloz();
    // Back, Escape and the title bar all cancel the row, so its lock is never left held.
    void reject() override;

private:
    startup::TTab& tab_;
};

}  // namespace morvane::forms
