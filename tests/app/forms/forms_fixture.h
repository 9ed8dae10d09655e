#pragma once
// Widget tests: one QApplication per process, and a way to act on the modal window that a
// call is about to show (the call blocks in exec() until the action closes it).
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace formstest {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "forms_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs `act` on the first modal window of type T that is not `notThis`, as soon as it is shown.
template <typename T>
void WhenShown(std::function<void(T*)> act, QWidget* notThis = nullptr, int triesLeft = 2000) {
    QTimer::singleShot(5, [=] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w && w != notThis && w->isVisible()) {
            act(w);
        } else if (triesLeft > 0) {
            WhenShown<T>(act, notThis, triesLeft - 1);
        }
    });
}

}  // namespace formstest
