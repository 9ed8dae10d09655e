#include "app/forms/main/ToolBarButton.h"

#include <QActionEvent>
#include <QMenu>
#include <QToolBar>

namespace morvane::forms {

ToolBarButton::Look::Look(const QAction& a)
    : iconText(a.iconText()),
      toolTip(a.toolTip()),
      statusTip(a.statusTip()),
      whatsThis(a.whatsThis()),
      icon(a.icon().cacheKey()),
      font(a.font()),
      menu(a.menu()),
      checkable(a.isCheckable()),
      checked(a.isChecked()),
      visible(a.isVisible()) {}

ToolBarButton* ToolBarButton::Add(QToolBar* bar, QAction* action) {
    auto* button = new ToolBarButton(bar, action);
    button->item_ = bar->addWidget(button);
    // The bar places a widget it is given by the widget's own rectangle, its own buttons by the
    // rectangle the style lays them out by.
    button->setAttribute(Qt::WA_LayoutUsesWidgetRect, false);
    button->item_->setVisible(action->isVisible());
    return button;
}

ToolBarButton::ToolBarButton(QToolBar* bar, QAction* action) : QToolButton(bar), look_(*action) {
    // As the bar makes the buttons of its actions.
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(bar->iconSize());
    setToolButtonStyle(bar->toolButtonStyle());
    connect(bar, &QToolBar::iconSizeChanged, this, &QToolButton::setIconSize);
    connect(bar, &QToolBar::toolButtonStyleChanged, this, &QToolButton::setToolButtonStyle);
    setDefaultAction(action);
    connect(this, &QToolButton::triggered, bar, &QToolBar::actionTriggered);
}

void ToolBarButton::actionEvent(QActionEvent* event) {
    QAction* action = event->action();
    if (event->type() != QEvent::ActionChanged || action != defaultAction()) {
        QToolButton::actionEvent(event);
        return;
    }
    const Look now(*action);
    if (now == look_) {
        setEnabled(action->isEnabled());
        return;
    }
    look_ = now;
    QToolButton::actionEvent(event);
    if (item_) item_->setVisible(now.visible);
}

}  // namespace morvane::forms
