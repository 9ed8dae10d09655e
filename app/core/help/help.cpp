#include "app/core/help/help.h"

#include <QDir>
#include <QFileInfo>

#include "app/core/utils/dialogs.h"
#include "app/core/utils/shell_open.h"

namespace morvane::help {

Napoveda OtvorNapovedu(const QString& pthApp, const QString& hlpFile, utils::Dialogs& dialogs) {
    QDir::setCurrent(pthApp);
    const QString file = QDir(pthApp).filePath(hlpFile);
    if (!QFileInfo(file).isFile()) {
        dialogs.SpravaInfo(QStringLiteral("Súbor s nápovedou nebol nájdený !"));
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
