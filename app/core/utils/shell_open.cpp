#include "app/core/utils/shell_open.h"
#include "app/core/utils/regular_file.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace morvane::utils {

namespace {

// The desktop's own launcher. A desktop without one, or one that names no program for the file's
// type, has no program to show the file: that is told apart from a launch that failed.
int XdgOpen(const QString& file) {
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) return kShellNoAssociation;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        QProcess query;
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(file).name()});
        if (query.waitForFinished(5000) && query.exitCode() == 0 && query.readAllStandardOutput().trimmed().isEmpty())
            return kShellNoAssociation;
    }
    return QProcess::startDetached(xdgOpen, {file}) ? kShellOpened : kShellNoAssociation;
}

}  // namespace

int OtvorSubor(const QString& file) {
    if (RegularFileStatus(file) != FileStatus::Ok) return kShellFileNotFound;
    return XdgOpen(file);
}

}  // namespace morvane::utils
