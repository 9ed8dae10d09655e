#pragma once
// A window at least as wide as its title needs beside the title bar's own buttons, so the
// desktop does not cut the title ("Poklad… oklad").
class QWidget;

namespace morvane::forms {

// Room a window manager takes from the title bar beside the title: icon and three buttons.
inline constexpr int kTitleBarReserve = 120;

// Raises the window's minimum width to what its title needs.
void FitTitle(QWidget* window);

}  // namespace morvane::forms
