// The main window's service and help actions on a running company: backup and restore through
// the menu, the import form, the About box, and what a user who is not the administrator gets.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/forms/main/TPl.h"
#include "app/forms/backup/service_forms.h"
#include "app/forms/help/TAbo.h"
#include "app/forms/import/TKonv.h"
#include "tests/app/core/import/old_company.h"
#include "tests/app/forms/forms_fixture.h"

using namespace morvane;
using forms::TPl;
using utils::DialogButton;

namespace {

// Only builds the path; the file or its folders need not exist.
QString TempPath(const formstest::RunningCompany& run, const QString& name) {
    return QString::fromStdString((run.dir / name.toStdString()).string());
}

// Stands in for the file dialog and for ending the program. The dialog returns file, where an
// empty text means the user cancelled, and leaves the name it was offered in proposed; ended
// counts the requests to end. The callbacks hold a pointer to this object, so it must not be
// copied or moved while they are set.
struct Seams {
    QString file;
    QString proposed;
    int ended = 0;
    Seams() {
        forms::ServiceSeamsOf().fileName = [this](QWidget*, const QString&, const QString& p, bool) {
            proposed = p;
            return file;
        };
        forms::ServiceSeamsOf().endProgram = [this](TPl&) { ++ended; };
    }
    // The seams outlive the test, so they are reset here; otherwise a later test would call into a
    // destroyed object.
    ~Seams() { forms::ServiceSeamsOf() = {}; }
};

}  // namespace

TEST(ServiceForms, BackupAndRestoreThroughTheMenu) {
    formstest::RunningCompany run;
    TPl pl(*run.tab);
    Seams seams;
    auto& dok = run.tab->table("Dok");
    dok.insert();
    dok.setValue("Cislo", "FA-1");
    dok.post();

    seams.file = TempPath(run, "zaloha");   // no extension typed: ".fab" is added
    pl.AZal->trigger();
    EXPECT_TRUE(QFileInfo(seams.file + ".fab").isFile());
    // A finished backup says where it was written.
    EXPECT_EQ(run.dialogs.texts(), QStringList({"Záloha údajov bola uložená do súboru\n" +
                                                QDir::toNativeSeparators(seams.file + ".fab")}));

    run.dialogs.clear();
    // The folder in this path does not exist, so the backup file cannot be made.
    seams.file = TempPath(run, "nie je/zaloha.fab");
    pl.AZal->trigger();
    EXPECT_EQ(run.dialogs.texts(), QStringList({"Pri zálohovaní vznikla chyba !"}));

    // A document added after the backup is gone once the backup is restored; the program ends.
    dok.insert();
    dok.setValue("Cislo", "FA-2");
    dok.post();
    run.dialogs.clear();
    // The answer has to be queued before the action runs, because the question is asked inside
    // trigger().
    run.dialogs.answer(DialogButton::Ano);
    seams.file = TempPath(run, "zaloha.fab");
    pl.AObn->trigger();
    EXPECT_EQ(run.dialogs.texts(), QStringList({"Pri obnove budú aktuálne údaje nenávratne stratené.\nPokračovať ?",
                                                "Pre dokončenie obnovy údajov bude program ukončený.\nSpustite ho prosím znovu."}));
    EXPECT_EQ(seams.ended, 1);
    // The restore leaves the tables closed. Opening this one again reads the restored file, where
    // one row means that FA-1 came back and FA-2 is gone. The test can go on only because the end
    // of the program is replaced by a counter.
    EXPECT_FALSE(dok.isOpen());
    dok.open();
    EXPECT_EQ(dok.recordCount(), 1);

    // A refused restore leaves the program working on the same data.
    dok.close();
    // Brings the company back to its working state after the first restore, so that the refused
    // one starts with open tables.
    run.tab->DataDB().openAll();
    run.dialogs.clear();
    run.dialogs.answer(DialogButton::Ano);
    seams.file = TempPath(run, "zaloha.fab.poskodena");
    QFile::copy(TempPath(run, "zaloha.fab"), seams.file);
    // The copy keeps the genuine beginning of a backup and loses the rest, so it is refused as
    // incomplete.
    QFile::resize(seams.file, 100);
    pl.AObn->trigger();
    EXPECT_EQ(run.dialogs.texts().last(), "Pri obnove údajov vznikla chyba !\nSúbor so zálohou je neúplný.");
    // Still the one from the first restore: a refused one must not end the program.
    EXPECT_EQ(seams.ended, 1);
    EXPECT_TRUE(run.tab->table("Dok").isOpen());
}

TEST(ServiceForms, OnlyTheAdministratorIsOfferedRestoreAndImport) {
    formstest::RunningCompany run;
    TPl pl(*run.tab);
    for (QAction* a : {pl.AZal, pl.AObn, pl.AKon, pl.AAb, pl.AHlp}) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    }
    run.tab->AU = 2;   // another user logged in
    // A second window is built after the user changes, and its menu is the one checked.
    TPl other(*run.tab);
    EXPECT_FALSE(other.AObn->isVisible());
    EXPECT_FALSE(other.AKon->isVisible());
    EXPECT_TRUE(other.AZal->isVisible());
    Seams seams;
    seams.file = TempPath(run, "cokolvek.fab");
    // The hidden actions are passed by and the functions called directly, since they have to check
    // the user themselves. A file name is ready, so the refusal cannot come from a cancelled
    // choice.
    forms::ObnovaZoZalohy(other);
    forms::Konverzia(other);
    EXPECT_EQ(run.dialogs.texts(), QStringList({"Obnovu údajov zo zálohy môže vykonať iba administrátor !",
                                                "Konverziu údajov môže vykonať iba administrátor !"}));
    EXPECT_EQ(seams.ended, 0);
}

TEST(ServiceForms, TheImportFormImportsAndShowsWhereItIs) {
    formstest::RunningCompany run;
    const QString old = TempPath(run, "Tarvex/DataFiles");
    packettest::WriteOldCompany(old, packettest::Form::Binary);
    forms::TKonv form(*run.tab);
    EXPECT_EQ(form.windowTitle(), "Konverzia údajov z programu Tarvex");
    EXPECT_TRUE(form.LText->text().startsWith("Vyberte zložku, v ktorej sú uložené databázové súbory programu Tarvex\n"));
    EXPECT_TRUE(form.FrDi->text().endsWith("drive_c/Program Files/Tarvex/DataFiles"));
    form.show();

    form.FrDi->setText(TempPath(run, "Nikde"));
    QTest::mouseClick(form.KB, Qt::LeftButton);
    // The result stays readable on the form after each attempt, whether it closed or not.
    EXPECT_EQ(form.vysledok(), import::Vysledok::ZlozkaNeexistuje);
    EXPECT_TRUE(form.isVisible());   // stays open for another folder
    EXPECT_EQ(run.dialogs.texts(), QStringList({"Zložka \"" + TempPath(run, "Nikde") + "\" neexistuje !"}));

    run.dialogs.clear();
    form.FrDi->setText(old);
    QTest::mouseClick(form.KB, Qt::LeftButton);
    EXPECT_EQ(form.vysledok(), import::Vysledok::Hotovo);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.LStav->text(), "");
    // Read through the table of the running company, so the imported rows are there without a
    // restart.
    EXPECT_EQ(run.tab->table("Adr").lookup("PC", 2).value("Nazov1").toString(), "Čierna labuť s.r.o.");
}

TEST(ServiceForms, TheAboutBoxShowsTheVersionAndEscapeClosesIt) {
    // Widgets need an application object, and this test makes no running company.
    formstest::App();
    forms::TAbo about;
    about.show();
    EXPECT_EQ(about.windowTitle(), "O programe ...");
    EXPECT_EQ(about.LVerzia->text(), "Verzia 1.33");
    EXPECT_FALSE(about.LObr->pixmap().isNull());
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
    // In a QDialog Escape means reject, which hides the window and sets this result; the object
    // itself lives on until the test ends.
    EXPECT_EQ(about.result(), QDialog::Rejected);
}

// The proposed name is the company's with one dot before "fab", and a typed name gets the
// extension once, whatever dots the name has of its own.
TEST(ServiceForms, BackupFileNamesHaveOneDotBeforeFab) {
    formstest::RunningCompany run;
    TPl pl(*run.tab);
    Seams seams;
    // A name ending in a dot lends that dot to the extension, so "s.r.o." gives "s.r.o.fab" and
    // not "s.r.o..fab". The space at the end of the last name has to go first, or its dot would
    // not be the final character.
    const struct {
        const char* firma;
        const char* proposed;
    } companies[] = {
        {"Firma", "Firma.fab"},
        {"Drevovýroba Kováč s.r.o.", "Drevovýroba Kováč s.r.o.fab"},
        {"Obchod a.s. ", "Obchod a.s.fab"},
    };
    for (const auto& c : companies) {
        run.tab->Firma = QString::fromUtf8(c.firma);
        // The name is offered before the user cancels, so it can be checked without writing a
        // file. The three expected names differ, so one left from the round before would not pass.
        seams.file.clear();   // cancelled
        pl.AZal->trigger();
        EXPECT_EQ(QFileInfo(seams.proposed).fileName(), QString::fromUtf8(c.proposed)) << c.firma;
    }
    // Only "fab" counts as the extension, in either case and kept as typed. In "zaloha s.r.o" the
    // final "o" is part of the name, so ".fab" is added.
    const struct {
        const char* typed;
        const char* written;
    } typed[] = {
        {"zaloha s.r.o.", "zaloha s.r.o.fab"},
        {"zaloha s.r.o", "zaloha s.r.o.fab"},
        {"zaloha.FAB", "zaloha.FAB"},
        {"zaloha.fab", "zaloha.fab"},
    };
    for (const auto& t : typed) {
        run.dialogs.clear();
        seams.file = TempPath(run, QString::fromUtf8(t.typed));
        pl.AZal->trigger();
        EXPECT_TRUE(QFileInfo(TempPath(run, QString::fromUtf8(t.written))).isFile()) << t.typed;
        // The first two names lead to the same file, so its existence proves little in the second
        // round; the message has to name it as well. value(0) gives an empty text when no dialog
        // was shown, which fails the check instead of reading past the list.
        EXPECT_TRUE(run.dialogs.texts().value(0).endsWith(QString::fromUtf8(t.written))) << t.typed;
    }
}
