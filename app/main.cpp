#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/core/database/storage_failure.h"
#include "app/core/dataset/table.h"
#include "app/core/sale/qt_pump.h"
#include "app/core/startup/heap.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/main/TPl.h"
#include "app/forms/dialogs/application.h"
#include "app/forms/dialogs/message_box.h"
#include "app/forms/dialogs/qt_translation.h"

namespace {

bool Unset(const char* name) {
    const char* v = std::getenv(name);
    return !v || !*v || std::strcmp(v, "C") == 0 || std::strcmp(v, "POSIX") == 0 || std::strncmp(v, "C.", 2) == 0;
}

// Dates and amounts follow the user's regional settings. A machine without any (the bare C
// locale) would show English month names ("1Jan2026") and a decimal point in a Slovak program:
// there the program takes the Slovak region, which Qt knows without the system locale installed.
void UseSlovakRegionWhereNoneIsSet() {
    if (Unset("LC_ALL") && Unset("LC_TIME") && Unset("LC_NUMERIC") && Unset("LC_MONETARY") && Unset("LANG"))
        qputenv("LANG", "sk_SK.UTF-8");
}

}  // namespace

// HlavnyProgram: the data module first (folders, settings, company, login), then the main
// window; the program ends when the main window closes or when start-up ends it.
int main(int argc, char** argv) {
    morvane::startup::TuneHeap();
    UseSlovakRegionWhereNoneIsSet();
    morvane::forms::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvane"));
    // Without the packaged translation Qt's own dialogs stay English; the program still runs.
    morvane::forms::NahrajPrekladQt();
    morvane::sale::InstallQtPumpHook();

    morvane::forms::WidgetDialogs dialogs;
    morvane::utils::DialogsGuard seam(dialogs);

    morvane::startup::TTab tab(dialogs, morvane::forms::StartupForms());
    try {
        if (tab.DataModuleCreate() == morvane::startup::TTab::Start::Ended) return 0;
        morvane::forms::TPl pl(tab);
        pl.show();
        return app.exec();
    } catch (const morvane::dataset::DbError& e) {
        // A storage failure is said in the program's words, never in SQLite's English.
        morvane::database::ReportFailure(dialogs, e);
        return 1;
    } catch (const std::exception& e) {
        // Whatever escaped the forms ends the program with a message, not a silent abort.
        dialogs.SpravaChyba(QString::fromUtf8(e.what()));
        return 1;
    }
}
