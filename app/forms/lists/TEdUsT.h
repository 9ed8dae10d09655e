#pragma once
// "Užívateľský text": a text the document editor inserts into document texts, and the short
// description it is listed under, on the UsT row in edit or insert.
#include <QDialog>

#include "app/forms/lists/editor_fields.h"

class QLineEdit;
class QPlainTextEdit;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

class TEdUsT : public QDialog {
    Q_OBJECT
public:
    explicit TEdUsT(startup::TTab& tab, QWidget* parent = nullptr);

    QPlainTextEdit* MText;
    QLineEdit* EPopis;
    TxBut* xBut;

    void uloz();
    void reject() override;

protected:
    // Escape in the memo cancels, as Back does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    startup::TTab& tab_;
    FieldEdits fields_;
};

}  // namespace morvane::forms
