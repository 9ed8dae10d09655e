#pragma once
// Lets a modal list window minimise the whole program: minimising the list minimises the main
// window too, and activating the list brings the main window back.
#include <QObject>
#include <functional>

class QWidget;

namespace morvane::forms {

class TMinModal : public QObject {
    Q_OBJECT
public:
    // Watches `form` (its owner); `mainWindow` is the program's main window.
    TMinModal(QWidget* form, QWidget* mainWindow);
    std::function<void()> OnMinimize;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
    QWidget* main_;
};

}  // namespace morvane::forms
