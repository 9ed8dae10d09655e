/*
 * Treats each company as a directory lying directly in the data folder and known by its bare name.
 * One lookup takes the first suitable directory in whatever order the file system gives, another
 * returns a sorted list, and creation checks the name before making the directory and its real
 * location afterwards.
 */
#include "app/core/startup/company_folders.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>

#include "app/core/database/company_db.h"

namespace morvane::startup {

QString FirstCompanyFolder(const QString& dataFolder) {
    QDirIterator it(dataFolder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QFileInfo fi = it.nextFileInfo();
        if (fi.isDir() && !fi.isSymLink() && !fi.fileName().startsWith(QLatin1Char('.')))
            return fi.fileName();
    }
    return {};
}

QStringList CompanyFolders(const QString& dataFolder) {
    QStringList names = QDir(dataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // A company being created (or whose creation was cut short) is no company yet.
    names.removeIf([](const QString& n) { return database::IsCreationFolder(n); });
    QCollator collator(QLocale(QLocale::Slovak, QLocale::Slovakia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names the collator holds equal, such as "Alfa" and "alfa", fall back to code unit order
    // ("Alfa" first), so the result does not depend on directory order.
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int c = collator.compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

// Two dots in a row are refused anywhere, so "A..B" fails, while "Firma s.r.o." passes.
bool IsSafeCompanyName(const QString& name) {
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

NewCompany CreateCompanyFolder(const QString& dataFolder, const QString& name) {
    if (name.isEmpty()) return NewCompany::Empty;
    if (!IsSafeCompanyName(name)) return NewCompany::Refused;
    QDir data(dataFolder);
    // mkdir fails when the name already exists, so an existing folder is never reported as
    // Created.
    if (!data.exists() || !data.mkdir(name)) return NewCompany::Refused;
    // The new folder must sit directly in the data folder, whatever the name turned out to mean.
    const QFileInfo made(data.filePath(name));
    // Both sides are canonical, so a data folder itself reached through a link still matches.
    if (QFileInfo(made.canonicalFilePath()).dir().canonicalPath() != data.canonicalPath()) {
        data.rmdir(name);
        return NewCompany::Refused;
    }
    return NewCompany::Created;
}

}  // namespace morvane::startup
