#pragma once
// Qt helpers for tests that look at what a change makes a window do: deliver what it posted,
// and count the layout requests a widget receives.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace testsupport {

// Delivers the posted events and what they post in turn (a relayout posts a repaint).
inline void SettleEvents() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// Counts the layout requests a widget receives: each is a new layout of it and what it holds.
class LayoutRequests : public QObject {
public:
    explicit LayoutRequests(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) ++count;
        return QObject::eventFilter(o, e);
    }
};

}  // namespace testsupport
