/*
 * Carries out the service and help commands of the main window: backup, restore, data conversion,
 * help and the about box. Restore and conversion first require an administrator and otherwise stop
 * with a message. PripojServisAPomoc stores the commands as function pointers, and each gets its
 * window at the call. The file choice and the end of the program can be replaced through the
 * functions in ServiceSeamsOf().
 */
#include "app/forms/backup/service_forms.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "app/core/backup/backup.h"
#include "app/core/backup/restore.h"
#include "app/core/database/company_db.h"
#include "app/core/help/help.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/main/TPl.h"
#include "app/forms/help/TAbo.h"
#include "app/forms/import/TKonv.h"

namespace morvane::forms {

namespace {

const QString kFilter = QStringLiteral("*.fab (*.fab)");

// An empty result means the choice was cancelled. Saving builds its own QFileDialog because the
// default suffix can be set only on an object, not through the static call.
QString ChooseFile(QWidget* parent, const QString& caption, const QString& proposed, bool save) {
    if (ServiceSeamsOf().fileName) return ServiceSeamsOf().fileName(parent, caption, proposed, save);
    if (!save) return QFileDialog::getOpenFileName(parent, caption, proposed, kFilter);
    QFileDialog dialog(parent, caption, proposed, kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("fab"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
}

// A backup file's name: the typed name with the extension "fab" once. A company name ending in a
// dot ("… s.r.o.") gives one dot before "fab", and a name with a dot of its own ("s.r.o") still
// gets the extension, or the restore would not list it.
QString BackupFileName(QString file) {
    // The suffix is the part after the last dot: "Firma s.r.o" has "o" and "Firma s.r.o." has
    // none, so both become "Firma s.r.o.fab", while "data.FAB" stays. A finished name passes
    // unchanged, so a second call does no harm.
    if (QFileInfo(file).suffix().compare(QLatin1String("fab"), Qt::CaseInsensitive) == 0) return file;
    while (file.endsWith('.') || file.endsWith(' ')) file.chop(1);
    return file + QStringLiteral(".fab");
}

// Qt keeps override cursors on a stack, so each set needs its restore; the destructor does that on
// every way out of the block.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Returns the one shared object by reference, so a function set here stays in force until it is
// replaced or cleared.
ServiceSeams& ServiceSeamsOf() {
    static ServiceSeams seams;
    return seams;
}

bool JeAdministrator(TPl& w) { return w.tab().AU == 1; }

void Zalohovanie(TPl& w) {
    startup::TTab& tab = w.tab();
    QString file = ChooseFile(&w, QStringLiteral("Zálohovanie údajov"), QDir::home().filePath(BackupFileName(tab.Firma)), true);
    if (file.isEmpty()) return;
    // The name may come back without the extension, for example from the seam, so the rule is
    // applied again to the final choice.
    file = BackupFileName(file);
    backup::BackupResult r;
    {
        // The block ends the wait cursor before a message box appears; `r` is declared outside it
        // to survive.
        WaitCursor wait;
        r = backup::Zalohuj(tab.DataDB().folder(), tab.LBckTab, file);
    }
    if (!r.ok) {
        tab.dialogs().SpravaChyba(QStringLiteral("Pri zálohovaní vznikla chyba !"));
        return;
    }
    tab.dialogs().SpravaInfo(QStringLiteral("Záloha údajov bola uložená do súboru\n") + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}

void ObnovaZoZalohy(TPl& w) {
    startup::TTab& tab = w.tab();
    if (!JeAdministrator(w)) {
        tab.dialogs().SpravaChyba(QStringLiteral("Obnovu údajov zo zálohy môže vykonať iba administrátor !"));
        return;
    }
    const QString file = ChooseFile(&w, QStringLiteral("Obnova údajov zo zálohy"), QDir::homePath(), false);
    if (file.isEmpty()) return;
    backup::RestoreHooks hooks;
    // Calls with true and false must come in pairs, since each true pushes a cursor that one false
    // pops.
    hooks.busy = [](bool on) {
        if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    };
    // On false the program keeps running and the window's Filter() is called; the reason is not
    // told apart here.
    if (!backup::ObnovaUdajov(tab.DataDB(), file, tab.dialogs(), hooks)) {
        w.Filter();
        return;
    }
    // The tables were replaced: the program ends, the next start opens them.
    if (ServiceSeamsOf().endProgram) {
        ServiceSeamsOf().endProgram(w);
    } else {
        // close() comes first, so the window gets its close event before quit() asks the event
        // loop to end.
        w.close();
        QCoreApplication::quit();
    }
}

void Konverzia(TPl& w) {
    startup::TTab& tab = w.tab();
    if (!JeAdministrator(w)) {
        tab.dialogs().SpravaChyba(QStringLiteral("Konverziu údajov môže vykonať iba administrátor !"));
        return;
    }
    TKonv form(tab, &w);
    form.exec();
    // Runs for codes 1 to 8 however the form was closed, because the result of exec() is not
    // looked at.
    for (int code = 1; code <= 8; ++code) tab.DataDB().RefreshDB(code);
    w.Filter();
}

void Napoveda(TPl& w) { help::OtvorNapovedu(w.tab().PthApp, w.tab().HlpFile, w.tab().dialogs()); }

void OPrograme(TPl& w) {
    TAbo form(&w);
    form.exec();
}

void PripojServisAPomoc(TPlFormulare& f) {
    f.backup = &Zalohovanie;
    f.restore = &ObnovaZoZalohy;
    f.importOld = &Konverzia;
    f.help = &Napoveda;
    f.about = &OPrograme;
}

}  // namespace morvane::forms
