/*
 * Restores a window's geometry from an ini file as soon as it is attached, and writes it back
 * whenever the window is hidden or closed. The object is a child of the form, so Qt deletes it
 * with the form. With an empty ini name both directions do nothing.
 */
#include "app/forms/settings/FormStorage.h"

#include <QDir>
#include <QEvent>
#include <QWidget>

#include "app/core/settings/ini_file.h"
#include "app/core/utils/dialogs.h"

namespace morvane::forms {

namespace {
// A placement file that cannot be used is told once per run, not at every form.
bool toldUnusable = false;
}  // namespace

FormStorage::FormStorage(QWidget* form, QString iniName, QString storagePath)
    : QObject(form), form_(form), ini_(std::move(iniName)), path_(std::move(storagePath)) {
    restore();
    form_->installEventFilter(this);
}

void FormStorage::restore() {
    if (ini_.isEmpty()) return;
    settings::IniFile ini(ini_);
    if (ini.status() != utils::FileStatus::Ok && ini.status() != utils::FileStatus::Missing && !toldUnusable) {
        toldUnusable = true;
        utils::SpravaChyba(QStringLiteral("Súbor s umiestnením okien \"%1\" sa nedá použiť, okná sa zobrazia na "
                                          "východiskových miestach.\n")
                               .arg(QDir::toNativeSeparators(ini_)) +
                           utils::FileStatusText(ini.status()));
    }
    const QByteArray geometry = ini.values().value(path_ + QStringLiteral("/Geometry")).toByteArray();
    if (!geometry.isEmpty()) form_->restoreGeometry(geometry);
}

void FormStorage::save() {
    if (ini_.isEmpty()) return;
    settings::IniFile ini(ini_);
    ini.values().setValue(path_ + QStringLiteral("/Geometry"), form_->saveGeometry());
    ini.values().setValue(path_ + QStringLiteral("/Maximized"), form_->isMaximized());
    ini.save();
}

// Sees each event before the form does, so a close is saved even if the form then refuses it.
// Closing a visible form usually brings a hide event too, and the second save simply overwrites
// the same keys.
bool FormStorage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) save();
    return QObject::eventFilter(watched, event);
}

}  // namespace morvane::forms
