#include "app/forms/dialogs/start_in_view.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace morvane::forms {

namespace {

void ShowStart(QLineEdit* e) {
    const int length = static_cast<int>(e->text().size());
    if (e->hasSelectedText() && e->selectedText().size() == length) e->setSelection(length, -length);   // selected, cursor at the start
    else e->setCursorPosition(0);
}

class StartInView : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Focus selects the whole text with the cursor at its end; turn it round afterwards.
        if (event->type() == QEvent::FocusIn) {
            auto* e = static_cast<QLineEdit*>(watched);
            QTimer::singleShot(0, e, [e] { ShowStart(e); });
        }
        return false;
    }
};

}  // namespace

void KeepStartInView(QLineEdit* field) {
    field->installEventFilter(new StartInView(field));
    QObject::connect(field, &QLineEdit::textChanged, field, [field] { ShowStart(field); });
    ShowStart(field);
}

}  // namespace morvane::forms
