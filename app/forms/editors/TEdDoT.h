#pragma once
// The common text of a document type: one memo on the current DoT row (in edit or insert).
#include <QDialog>

class QPlainTextEdit;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

class TEdDoT : public QDialog {
    Q_OBJECT
public:
    // `typeListItem`: the main window's list item of the type, for the caption.
    TEdDoT(startup::TTab& tab, const QString& typeListItem, QWidget* parent = nullptr);

    QPlainTextEdit* MInfo;
    TxBut* xBut;

    void uloz();
    void reject() override;    // Back, Escape (also in the text) and the title bar cancel

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    startup::TTab& tab_;
};

}  // namespace morvane::forms
