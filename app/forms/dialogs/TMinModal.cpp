#include "app/forms/dialogs/TMinModal.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace morvane::forms {

TMinModal::TMinModal(QWidget* form, QWidget* mainWindow) : QObject(form), form_(form), main_(mainWindow) {
    // A child of the form: it goes with the form, and Qt drops the filter with it.
    form_->installEventFilter(this);
}

bool TMinModal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_) {
        if (event->type() == QEvent::WindowStateChange && form_->isMinimized()) {
            if (OnMinimize) OnMinimize();
            if (main_ && main_ != form_) {
                main_->setAttribute(Qt::WA_ShowWithoutActivating, true);
                main_->showMinimized();
                main_->setAttribute(Qt::WA_ShowWithoutActivating, false);
            }
        } else if (event->type() == QEvent::WindowActivate) {
            if (main_ && main_ != form_ && main_->isMinimized()) main_->showNormal();
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace morvane::forms
