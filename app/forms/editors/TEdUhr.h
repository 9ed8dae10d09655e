#pragma once
// "Úhrada": the payment note of the current Dok row (in edit) and its paid flag.
#include <QDialog>

class QCheckBox;
class QPlainTextEdit;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

class TEdUhr : public QDialog {
    Q_OBJECT
public:
    explicit TEdUhr(startup::TTab& tab, QWidget* parent = nullptr);

    QPlainTextEdit* MUhrS;
    QCheckBox* CBUhr;
    TxBut* xBut;

    void uloz();
    void reject() override;    // Back, Escape (also in the note) and the title bar cancel

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    startup::TTab& tab_;
};

}  // namespace morvane::forms
