#pragma once
// "Nápoveda": the user guide beside the program, opened with the desktop's PDF viewer.
#include <QString>

namespace morvane::utils { class Dialogs; }

namespace morvane::help {

inline constexpr const char* kVerzia = "Verzia 1.33";

enum class Napoveda { Otvorena, ChybaSubor, ChybaProgram, ChybaOtvorenia };

// Makes `pthApp` the current folder and opens pthApp + hlpFile; tells the user when the file
// or a program to show it is missing.
Napoveda OtvorNapovedu(const QString& pthApp, const QString& hlpFile, utils::Dialogs& dialogs);

}  // namespace morvane::help
