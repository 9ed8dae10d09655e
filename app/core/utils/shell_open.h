#pragma once
// OtvorSubor: opens a file with the desktop's program for its type (xdg-open). The result keeps
// the shell's convention the program's callers test: above 32 means success.
#include <QString>

namespace morvane::utils {

inline constexpr int kShellOpened = 42;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellNoAssociation = 31;   // no program for this file type

int OtvorSubor(const QString& file);

}  // namespace morvane::utils
