#pragma once
// Company folders: the sub-folders of the program's "Data" folder.
#include <QString>
#include <QStringList>

namespace morvane::startup {

// The company pre-selected at start: the first entry of `dataFolder`, in the order the file
// system returns them, that is a plain folder (not a link, not hidden). "" when there is none.
QString FirstCompanyFolder(const QString& dataFolder);
// Every folder entry of `dataFolder` (links to folders included), sorted.
QStringList CompanyFolders(const QString& dataFolder);

// Whether `name` may name a new company folder: one plain path element, no separator, no "..",
// no leading dot, no control character, not blank.
bool IsSafeCompanyName(const QString& name);

enum class NewCompany { Created, Empty, Refused };
// Makes the folder of a new company inside `dataFolder` (one level, never elsewhere).
NewCompany CreateCompanyFolder(const QString& dataFolder, const QString& name);

}  // namespace morvane::startup
