#include "app/forms/settings/FormStorage.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>

namespace morvane::forms {

FormStorage::FormStorage(QWidget* form, QString iniName, QString storagePath)
    : QObject(form), form_(form), ini_(std::move(iniName)), path_(std::move(storagePath)) {
    restore();
    form_->installEventFilter(this);
}

void FormStorage::restore() {
    if (ini_.isEmpty()) return;
    QSettings ini(ini_, QSettings::IniFormat);
    const QByteArray geometry = ini.value(path_ + QStringLiteral("/Geometry")).toByteArray();
    if (!geometry.isEmpty()) form_->restoreGeometry(geometry);
}

void FormStorage::save() {
    if (ini_.isEmpty()) return;
    QSettings ini(ini_, QSettings::IniFormat);
    ini.setValue(path_ + QStringLiteral("/Geometry"), form_->saveGeometry());
    ini.setValue(path_ + QStringLiteral("/Maximized"), form_->isMaximized());
}

bool FormStorage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) save();
    return QObject::eventFilter(watched, event);
}

}  // namespace morvane::forms
