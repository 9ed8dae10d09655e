#include "app/forms/dialogs/window_title.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace morvane::forms {

void FitTitle(QWidget* window) {
    // Title bars use a bold face of about the program's font at most.
    QFont font = QApplication::font();
    font.setBold(true);
    const int need = QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarReserve;
    if (window->minimumWidth() < need) window->setMinimumWidth(need);
    if (window->width() < need) window->resize(need, window->height());
}

}  // namespace morvane::forms
