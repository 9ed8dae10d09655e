#pragma once
// A tool bar's button for one action that a change of the action's enabled state only repaints.
//
// The buttons a QToolBar makes for its actions take every change of an action as a new look:
// the bar lays itself out again, each button sets its icon again and asks for new geometry, and
// the main window around the bar lays itself out again too. The main window enables and disables
// its actions on nearly every change of its list, where nothing of the bar's layout changes.
// This button is made as the bar makes its own and follows its action in the same way, except
// that a change of nothing but the enabled state is passed on as just that.
#include <QAction>
#include <QIcon>
#include <QToolButton>

class QMenu;
class QToolBar;

namespace morvane::forms {

class ToolBarButton : public QToolButton {
    Q_OBJECT
public:
    // Adds a button for `action` at the end of `bar`.
    static ToolBarButton* Add(QToolBar* bar, QAction* action);

protected:
    void actionEvent(QActionEvent* event) override;

private:
    ToolBarButton(QToolBar* bar, QAction* action);

    // What of an action the button shows, its enabled state apart.
    struct Look {
        QString iconText, toolTip, statusTip, whatsThis;
        qint64 icon = 0;
        QFont font;
        const QMenu* menu = nullptr;
        bool checkable = false, checked = false, visible = true;
        explicit Look(const QAction& a);
        bool operator==(const Look&) const = default;
    };

    Look look_;
    QAction* item_ = nullptr;   // the bar's item that holds this button
};

}  // namespace morvane::forms
