#pragma once
// "Zmena hesla": the logged-in user changes his own password.
#include <QDialog>

class QLineEdit;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

class TEdHes : public QDialog {
    Q_OBJECT
public:
    explicit TEdHes(startup::TTab& tab, QWidget* parent = nullptr);

    QLineEdit* EdStare;
    QLineEdit* EdNove;
    QLineEdit* EdPotvrdenie;
    TxBut* xBut;

    void uloz();

private:
    startup::TTab& tab_;
};

}  // namespace morvane::forms
