/*
 * Turns a plain Enter, from the main keys or the keypad, into a click; every other key goes to
 * QPushButton.
 */
#include "app/forms/lists/ListButton.h"

#include <QKeyEvent>

namespace morvane::forms {

ListButton::ListButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setAutoDefault(false);
}

void ListButton::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that bit is masked out before the test.
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

}  // namespace morvane::forms
