/*
 * Hides the typed text and shows "*" for each character, 42 being its Unicode code.
 */
#include "app/forms/users/password_field.h"

#include <QLineEdit>

namespace morvane::forms {

void PasswordField(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

}  // namespace morvane::forms
