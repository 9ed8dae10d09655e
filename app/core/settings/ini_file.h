#pragma once
// A settings file in Qt's INI form ("Settings.ini" of a company, "Forms.ini" of the user), read
// and written only as a regular file. QSettings itself would open whatever lies under the name
// (a named pipe blocks it for good) and writes through links; here the bytes are read with
// utils::ReadRegularFile, QSettings parses and composes them in a private copy, and a save
// replaces the file whole (dataset::files::WriteWhole: a kill leaves the old file or the new).
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/core/utils/regular_file.h"

namespace morvane::settings {

class IniFile {
public:
    // Reads `path`. A missing file reads as empty; so does one that is refused (not a regular
    // file, unreadable, larger than any settings file), and status() says why.
    explicit IniFile(const QString& path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    utils::FileStatus status() const { return status_; }
    QSettings& values() { return *settings_; }
    // Writes the values back over the file. Refused (false, the file untouched) when the file
    // was refused when read: what is there is not a settings file to replace.
    bool save(QString* error = nullptr);

private:
    QString path_;
    utils::FileStatus status_ = utils::FileStatus::Failed;
    QTemporaryDir copyFolder_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace morvane::settings
