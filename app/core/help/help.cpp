#include "app/core/help/help.h"

#include <QDir>

#include "app/core/utils/dialogs.h"
#include "app/core/utils/regular_file.h"
#include "app/core/utils/shell_open.h"

namespace morvane::help {

Napoveda OtvorNapovedu(const QString& pthApp, const QString& hlpFile, utils::Dialogs& dialogs) {
    QDir::setCurrent(pthApp);
    const QString file = QDir(pthApp).filePath(hlpFile);
    // Only a regular file is handed to the viewer: a named pipe would block whoever reads it.
    if (const utils::FileStatus found = utils::RegularFileStatus(file); found != utils::FileStatus::Ok) {
        dialogs.SpravaInfo(QStringLiteral("Súbor s nápovedou nebol nájdený !") +
                           (found == utils::FileStatus::NotRegular ? QLatin1Char('\n') + utils::FileStatusText(found) : QString()));
        return Napoveda::ChybaSubor;
    }
    const int r = utils::OtvorSubor(file);
    if (r > 32) return Napoveda::Otvorena;
    if (r == utils::kShellNoAssociation) {
        dialogs.SpravaInfo(QStringLiteral("Aplikácia pre zobrazenie PDF súborov nebola nájdená !"));
        return Napoveda::ChybaProgram;
    }
    // Whatever else went wrong, the user learns that the guide did not open.
    dialogs.SpravaInfo(QStringLiteral("Súbor s nápovedou sa nepodarilo otvoriť !"));
    return Napoveda::ChybaOtvorenia;
}

}  // namespace morvane::help
