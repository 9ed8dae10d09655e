#pragma once
// A button of a list form. The list forms have no default button (Enter in their grids chooses
// the row), so a button that had the focus would otherwise stay the one Enter presses anywhere
// in the form; here Enter presses the focused button itself, as Space does, and nothing else.
#include <QPushButton>

namespace morvane::forms {

class ListButton : public QPushButton {
    Q_OBJECT
public:
    ListButton(const QString& caption, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace morvane::forms
