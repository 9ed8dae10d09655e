#pragma once
// Qt's own dialogs (file, print setup, colour, the standard buttons) speak Slovak like the rest
// of the program: their translation comes with the system's packaged Qt translations.
#include <QString>

namespace morvane::forms {

// The folder and file base name of the translation loaded.
QString QtTranslationsFolder();
inline constexpr const char* kQtTranslation = "qtbase_sk";

// Installs Qt's Slovak translation in the running application. false (and Qt's dialogs stay
// English) when the translation is not installed.
bool NahrajPrekladQt();

}  // namespace morvane::forms
