#pragma once
// A password field masked with "*", the mark the program's own texts use for hidden characters
// (the styles' own mark differs from desktop to desktop).
class QLineEdit;

namespace morvane::forms {

void PasswordField(QLineEdit* edit);

}  // namespace morvane::forms
