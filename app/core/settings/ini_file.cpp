/*
 * Keeps QSettings off the real file: the constructor puts the bytes it read into a temporary copy
 * for QSettings to open, and save() sends the copy's bytes back, if the status from reading allows
 * it.
 */
#include "app/core/settings/ini_file.h"

#include <QFile>

#include "app/core/dataset/file_steps.h"

namespace morvane::settings {

namespace {
// Far beyond what the program's settings files hold (a few kilobytes).
constexpr qint64 kMostIniBytes = 4 << 20;
}  // namespace

IniFile::IniFile(const QString& path) : path_(path) {
    QByteArray bytes;
    status_ = utils::ReadRegularFile(path, kMostIniBytes, &bytes);
    const QString copy = copyFolder_.filePath(QStringLiteral("copy.ini"));
    if (!copyFolder_.isValid()) {
        status_ = utils::FileStatus::Failed;   // nowhere to parse or compose it
    } else if (status_ == utils::FileStatus::Ok) {
        QFile f(copy);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) status_ = utils::FileStatus::Failed;
    }
    // Created whatever the status, so values() can always dereference it; after a missing or
    // refused file there is no copy and it starts empty.
    settings_ = std::make_unique<QSettings>(copy, QSettings::IniFormat);
}

IniFile::~IniFile() = default;

bool IniFile::save(QString* error) {
    // Missing is let through so that a first save can create the file.
    if (status_ != utils::FileStatus::Ok && status_ != utils::FileStatus::Missing) {
        if (error) *error = utils::FileStatusText(status_);
        return false;
    }
    // QSettings holds changes in memory; without sync() the bytes read below could lack the latest
    // ones.
    settings_->sync();
    QFile copy(settings_->fileName());
    if (settings_->status() != QSettings::NoError || !copy.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot compose %1").arg(path_);
        return false;
    }
    return dataset::files::WriteWhole(path_, copy.readAll(), error);
}

}  // namespace morvane::settings
