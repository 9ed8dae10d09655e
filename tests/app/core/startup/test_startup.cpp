/*
 * Runs complete program starts against a throwaway home and config folder and checks their
 * outcome, the dialogs shown and the company tables left open. Env must be built first, because it
 * sets the environment variables that place those folders. ScriptedForms then stands in for the
 * company choice and the login, ScriptedDialogs records messages, and DataModuleCreate walks the
 * road between them. What one start writes stays on disk, so several tests chain starts: an early
 * one makes a company, a helper alters its users or the setup record, and a later one shows the
 * effect. The last tests work directly on users, the edit log and folder names.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/settings/setup_record.h"
#include "app/core/users/passwords.h"
#include "app/core/users/users.h"
#include "startup_fixture.h"

using morvane::startup::TTab;
using morvane::utils::ScriptedDialogs;
using namespace startuptest;

namespace {
// Tests compare these with the whole list of dialog texts, so a changed letter fails them, and so
// does a second dialog in the same start.
const QString kDamaged = "POZOR ! Databáza bola narušená, obnovte ju zo zálohy !";
const QString kMissing = "POZOR ! Chýba časť databázy, obnovte ju zo zálohy !";

// Runs one whole start and returns its outcome; the data module is gone afterwards.
TTab::Start StartOnce(ScriptedForms& forms, ScriptedDialogs& dialogs,
                      const std::function<void(TTab&)>& whileRunning = {}) {
    TTab tab(dialogs, forms.ui());
    const TTab::Start result = tab.DataModuleCreate();
    // The callback runs while the tables are still open, and only after a Ready start. Any other
    // outcome skips it silently together with its checks, so callers that pass one must also
    // assert the returned result.
    if (result == TTab::Start::Ready && whileRunning) whileRunning(tab);
    return result;
}

// Needs an earlier start in the same Env: a first load would answer Created instead of Read, and a
// save refuses to make a missing file. A failed ASSERT leaves only this helper, and the calling
// test goes on.
void SetUvodneOkno(const Env& env, int value) {
    morvane::settings::SetupRecord r;
    ASSERT_EQ(morvane::settings::NacitajSetup(env.setup(), r), morvane::settings::SetupLoad::Read);
    r.setValue(morvane::settings::SetupField::UvodneOkno, value);
    ASSERT_TRUE(morvane::settings::UlozSetup(env.setup(), r));
}

// A second user with a password, added as the administrator would.
void AddUserWithPassword(TTab& tab, const QString& name, const QString& password) {
    auto& usr = tab.table("Usr");
    // The order matters. The new row stays open while its name is set, the rights are sealed
    // before post() stores them, and SetPassword then works on the row just posted, without an
    // edit() around it.
    morvane::users::InsertUser(usr);
    usr.setValue("Meno", name);
    morvane::users::SealRights(usr);
    usr.post();
    morvane::users::SetPassword(usr, password);
}
}  // namespace

TEST(StartUp, FirstStartInAnEmptyFolderRunsTheWholeRoad) {
    Env env;
    ScriptedDialogs dialogs;
    ScriptedForms forms;
    forms.company = "Firma A";
    TTab tab(dialogs, forms.ui());
    // A start that ends early usually explains itself in a dialog, so the recorded texts are
    // printed on failure.
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready) << dialogs.texts().join("|").toStdString();

    EXPECT_TRUE(QFileInfo(env.home + "/Data").isDir());
    EXPECT_TRUE(QFileInfo(env.home + "/PrintSets").isDir());
    EXPECT_EQ(QFileInfo(env.setup()).size(), 28363);
    EXPECT_EQ(forms.chooseShown, 1);     // no company yet: the choice is shown
    EXPECT_EQ(forms.loginShown, 0);      // no password anywhere: no login
    // With no login form shown, nothing in the scripted forms sets AU, so the start itself must
    // have taken user 1.
    EXPECT_EQ(tab.AU, 1);
    EXPECT_EQ(tab.AUS, "Administrator");
    EXPECT_EQ(tab.Titulok(), "Morvane  (Administrator)  -  Firma A");
    // PthData changes its meaning during the start: while the choice is shown it is the Data
    // folder, under which the scripted form creates the company, and afterwards it is the chosen
    // company's own folder.
    EXPECT_EQ(tab.PthData, env.company("Firma A"));
    EXPECT_EQ(tab.IniName, env.config + "/Morvane/Forms.ini");
    EXPECT_EQ(tab.DataDB().countPresent(), 13);
    EXPECT_EQ(tab.LSpUhr.size(), 9);
    EXPECT_EQ(tab.LSpUhr[1], "Prevodný príkaz");
    EXPECT_EQ(tab.LBckTab.size(), 13);
    // A new company has no Settings.ini: new documents get the defaults.
    EXPECT_EQ(tab.Stp.Uhr, 1);
    EXPECT_EQ(tab.Stp.KS, "0308");
    EXPECT_EQ(tab.Stp.Ucet, 1);
    // Creating a missing Setup.ini is a normal first start and must not raise a warning, unlike
    // the damaged file tested further down.
    EXPECT_EQ(dialogs.shown().size(), 0);
}

// The three starts share one Env and one set of forms: the first makes the company, the second
// skips the choice, and the third shows it and has it cancelled.
TEST(StartUp, CompanyChoiceFollowsUvodneOknoAndCancelEnds) {
    Env env;
    ScriptedDialogs dialogs;
    ScriptedForms forms;
    forms.company = "Firma A";
    ASSERT_EQ(StartOnce(forms, dialogs), TTab::Start::Ready);

    SetUvodneOkno(env, 0);
    forms.chooseShown = 0;
    // The scripted form does not run here, so Firma can only come from the folder the program
    // found by itself.
    ASSERT_EQ(StartOnce(forms, dialogs, [&](TTab& tab) { EXPECT_EQ(tab.Firma, "Firma A"); }), TTab::Start::Ready);
    EXPECT_EQ(forms.chooseShown, 0);     // one company and no choice asked for: straight in

    SetUvodneOkno(env, 1);
    // The form returns false before it creates or names a company, and the start must then end
    // although a usable company exists.
    forms.chooseOk = false;
    EXPECT_EQ(StartOnce(forms, dialogs), TTab::Start::Ended);
    EXPECT_EQ(forms.chooseShown, 1);
}

TEST(StartUp, HiddenFoldersAndLinksAreNotPreselected) {
    Env env;
    QDir().mkpath(env.data() + ".skryta");
    QDir().mkpath(env.data() + "Skutocna");
    // The names are picked for their sort order: .skryta and Odkaz both come before Skutocna, so a
    // preselection that merely took the first entry would fail. The full list still holds all
    // three.
    QFile::link(env.data() + "Skutocna", env.data() + "Odkaz");
    EXPECT_EQ(morvane::startup::FirstCompanyFolder(env.data()), "Skutocna");
    EXPECT_EQ(morvane::startup::CompanyFolders(env.data()), (QStringList{".skryta", "Odkaz", "Skutocna"}));
}

TEST(StartUp, IncompleteOrMixedTableSetsEndTheProgram) {
    Env env;
    ScriptedDialogs dialogs;
    ScriptedForms forms;
    forms.company = "A";
    ASSERT_EQ(StartOnce(forms, dialogs), TTab::Start::Ready);
    forms.company = "B";
    ASSERT_EQ(StartOnce(forms, dialogs), TTab::Start::Ready);
    // Both folders exist from here on, so the form only names one and no longer tries to create
    // it.
    forms.makeCompany = false;

    // Dok of another company swapped in: the stamp no longer matches.
    ASSERT_TRUE(QFile::remove(env.company("A") + "Dok.dat"));
    // The old file has to be removed first because QFile::copy does not overwrite. The copy also
    // leaves B's own set complete, so B can serve for the missing table below.
    ASSERT_TRUE(QFile::copy(env.company("B") + "Dok.dat", env.company("A") + "Dok.dat"));
    forms.company = "A";
    dialogs.clear();
    EXPECT_EQ(StartOnce(forms, dialogs), TTab::Start::Ended);
    EXPECT_EQ(dialogs.texts(), QStringList{kDamaged});

    // One table missing.
    ASSERT_TRUE(QFile::remove(env.company("B") + "Lgn.dat"));
    forms.company = "B";
    dialogs.clear();
    EXPECT_EQ(StartOnce(forms, dialogs), TTab::Start::Ended);
    EXPECT_EQ(dialogs.texts(), QStringList{kMissing});
}

TEST(StartUp, DamagedSetupFileIsReportedAndTheDefaultsUsed) {
    Env env;
    QDir().mkpath(env.config + "/Morvane");
    {
        QFile f(env.setup());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Ten bytes are far short of the 28363 a record needs, so the load gives up on the whole
        // file instead of correcting single fields. The enclosing block closes the file, which
        // flushes the bytes before the start reads them.
        f.write(QByteArray(10, '\x05'));
    }
    ScriptedDialogs dialogs;
    ScriptedForms forms;
    forms.company = "Firma";
    TTab tab(dialogs, forms.ui());
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].kind, morvane::utils::DialogKind::Warning);
    EXPECT_TRUE(tab.Setup == morvane::settings::SetupRecord());
    // DecimalsJC is derived, not copied: a stored PresnostJC of 3 would be out of range, yet the
    // default record yields 3 here.
    EXPECT_EQ(tab.DecimalsJC, 3);
    // The user's save writes a whole record over the damaged one.
    EXPECT_TRUE(tab.UlozSetup());
    EXPECT_EQ(QFileInfo(env.setup()).size(), 28363);
}

TEST(StartUp, SetupValuesOutsideTheirRangeAreReportedAndNotUsed) {
    Env env;
    QDir().mkpath(env.config + "/Morvane");
    // setValue does not check ranges, so a record of full size with bad fields can be built. For
    // example 255 is stored as it is, though the highest accepted ZakladnaSadzba is 99.
    morvane::settings::SetupRecord hostile;
    hostile.setValue(morvane::settings::SetupField::ZakladnaSadzba, 255);
    hostile.setValue(morvane::settings::SetupField::KonverznyKurz, INT64_MIN);
    hostile.setValue(morvane::settings::SetupField::PresnostJC, 9);
    {
        QFile f(env.setup());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hostile.bytes());
    }
    ScriptedDialogs dialogs;
    ScriptedForms forms;
    forms.company = "Firma";
    TTab tab(dialogs, forms.ui());
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    // Three fields are bad but the user gets one warning for the whole record, not one for each
    // field.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].kind, morvane::utils::DialogKind::Warning);
    EXPECT_TRUE(dialogs.texts()[0].contains("mimo povoleného rozsahu")) << dialogs.texts()[0].toStdString();
    EXPECT_EQ(tab.Setup.value(morvane::settings::SetupField::ZakladnaSadzba), 20);
    EXPECT_EQ(tab.Setup.value(morvane::settings::SetupField::KonverznyKurz), 0);
    EXPECT_EQ(tab.DecimalsJC, 3);
}

TEST(Login, AskedWhenAnyActiveUserHasAPassword) {
    Env env;
    ScriptedDialogs dialogs;
    ScriptedForms forms;
    forms.company = "Firma";
    // This start asks for no login because the password is added only once it is Ready. The new
    // user is saved in the company folder and counts from the next start.
    ASSERT_EQ(StartOnce(forms, dialogs, [](TTab& tab) { AddUserWithPassword(tab, "Jana Malá", "heslo1"); }),
              TTab::Start::Ready);
    forms.makeCompany = false;
    SetUvodneOkno(env, 0);

    // The administrator still has no password, but Jana has one: the login is asked.
    forms.loginPc = 2;
    forms.password = "zle";
    // The scripted login tries once and leaves AU alone on a wrong password, which the start takes
    // as a login given up.
    EXPECT_EQ(StartOnce(forms, dialogs), TTab::Start::Ended);
    EXPECT_EQ(forms.loginShown, 1);

    forms.password = "heslo1";
    ASSERT_EQ(StartOnce(forms, dialogs, [](TTab& tab) {
                  EXPECT_EQ(tab.AU, 2);
                  EXPECT_EQ(tab.AUS, "Jana Malá");
                  EXPECT_EQ(tab.Titulok(), "Morvane  (Jana Malá)  -  Firma");
              }),
              TTab::Start::Ready);

    // Jana cancelled: nobody active has a password any more.
    ASSERT_EQ(StartOnce(forms, dialogs, [](TTab& tab) {
                  // Jana is still logged in during this start and cancels her own row, so the
                  // change shows only at the next one.
                  auto& usr = tab.table("Usr");
                  ASSERT_TRUE(usr.locate({"PC"}, {qint64{2}}));
                  usr.edit();
                  usr.setValue("Zruseny", true);
                  usr.post();
              }),
              TTab::Start::Ready);
    // The counter stands at 3 by now, one for each start since Jana got her password.
    forms.loginShown = 0;
    ASSERT_EQ(StartOnce(forms, dialogs, [](TTab& tab) { EXPECT_EQ(tab.AU, 1); }), TTab::Start::Ready);
    EXPECT_EQ(forms.loginShown, 0);
}

TEST(Login, ThreeTriesRightsCheckAndCancelledUsers) {
    Env env;
    ScriptedDialogs dialogs;
    ScriptedForms forms;
    forms.company = "Firma";
    TTab tab(dialogs, forms.ui());
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    auto& usr = tab.table("Usr");
    AddUserWithPassword(tab, "Peter", "pp");
    AddUserWithPassword(tab, "Zrušený", "zz");
    // Numbers follow the order of adding: the administrator is 1, so Peter gets 2 and the next
    // user 3.
    const qint64 peter = 2, gone = 3;
    ASSERT_TRUE(usr.locate({"PC"}, {gone}));
    usr.edit();
    usr.setValue("Zruseny", true);
    usr.post();

    using R = morvane::users::LoginSession::Result;
    {
        morvane::users::LoginSession s(usr);
        EXPECT_EQ(s.tryLogin(peter, "x"), R::Wrong);
        EXPECT_EQ(s.tryLogin(peter, "y"), R::Wrong);
        EXPECT_EQ(s.tryLogin(peter, "pp"), R::LoggedIn);   // right on the third try
    }
    {
        // Tries are counted in the session object, so a new one begins again with three although
        // the last session used all of its own.
        morvane::users::LoginSession s(usr);
        EXPECT_EQ(s.tryLogin(peter, "x"), R::Wrong);
        EXPECT_EQ(s.tryLogin(peter, "x"), R::Wrong);
        EXPECT_EQ(s.tryLogin(peter, "x"), R::WrongLastTry);
        EXPECT_EQ(s.loggedIn(), -1);
    }
    // The cancelled user is neither offered nor let in.
    QStringList names;
    for (const auto& u : morvane::users::LoginUsers(usr)) names << u.meno;
    EXPECT_EQ(names, (QStringList{"Administrator", "Peter"}));
    // The password is the right one, so the refusal comes from the cancelled mark alone.
    EXPECT_FALSE(morvane::users::CheckUser(usr, gone, "zz"));

    // Rights changed outside the program: the right password no longer logs in.
    ASSERT_TRUE(usr.locate({"PC"}, {peter}));
    usr.edit();
    // The seal covers the rights as they were when SealRights ran, so changing Opr and posting
    // without sealing again leaves the two out of step.
    usr.setValue("Opr", qint64{2222222});
    usr.post();
    EXPECT_FALSE(morvane::users::CheckUser(usr, peter, "pp"));
    // The user editor's save seals them again.
    usr.edit();
    morvane::users::SealRights(usr);
    usr.post();
    EXPECT_TRUE(morvane::users::CheckUser(usr, peter, "pp"));
}

TEST(Users, PasswordChangeChecksOldThenRepeatedNew) {
    Env env;
    ScriptedDialogs dialogs;
    ScriptedForms forms;
    forms.company = "Firma";
    TTab tab(dialogs, forms.ui());
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    auto& usr = tab.table("Usr");
    ASSERT_TRUE(usr.locate({"PC"}, {qint64{1}}));
    using C = morvane::users::PasswordChange;
    // Each call has one cause for its result: here the new pair matches and only the old password
    // is wrong, while the next call passes the old check and fails on the pair.
    EXPECT_EQ(morvane::users::CheckPasswordChange(usr, "x", "a", "a"), C::WrongOld);
    EXPECT_EQ(morvane::users::CheckPasswordChange(usr, "", "a", "b"), C::Mismatch);
    ASSERT_EQ(morvane::users::CheckPasswordChange(usr, "", "nové", "nové"), C::Ok);
    morvane::users::SetPassword(usr, "nové");
    EXPECT_EQ(usr.asString("xHes"), "");
    // The old password accepted three lines of calls earlier is refused now, which shows that
    // SetPassword took effect on the row at once.
    EXPECT_EQ(morvane::users::CheckPasswordChange(usr, "", "a", "a"), C::WrongOld);
    EXPECT_TRUE(morvane::users::CheckUser(usr, 1, "nové"));
    EXPECT_TRUE(morvane::users::LoginNeeded(usr));
    morvane::users::RemovePassword(usr);
    EXPECT_EQ(usr.asString("xHes"), "?");
    EXPECT_FALSE(morvane::users::LoginNeeded(usr));
}

TEST(EditLog, RowsForSavedAndUnsavedRowsAndTheViewerRange) {
    Env env;
    ScriptedDialogs dialogs;
    ScriptedForms forms;
    forms.company = "Firma";
    TTab tab(dialogs, forms.ui());
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    const QDateTime at(QDate(2025, 3, 4), QTime(10, 20, 30));
    // The log takes its time from this hook, so a fixed moment lets Kedy be compared exactly.
    tab.now = [&] { return at; };

    auto& usr = tab.table("Usr");
    ASSERT_TRUE(usr.locate({"PC"}, {qint64{1}}));
    ASSERT_TRUE(tab.AddToLog("Usr", "prvá poznámka"));
    ASSERT_TRUE(tab.AddToLog("Usr", ""));
    auto& uct = tab.table("Uct");
    uct.first();
    ASSERT_TRUE(tab.AddToLog("Uct", "účet"));

    // A row not saved yet is logged under the number its save then gives it.
    uct.insert();
    uct.setValue("Banka", "Druhá banka");
    ASSERT_TRUE(tab.AddToLog("Uct", "nový účet"));
    uct.post();
    // The number is read only after post(), while the note was added before it. The lookup by
    // newPc at the end proves that both agree.
    const qint64 newPc = uct.asInt("PC");

    EXPECT_FALSE(tab.AddToLog("Xyz", "nič"));
    EXPECT_EQ(dialogs.texts().last(), "?? Lgn : Xyz");

    // LimitLgn narrows Lgn to the notes of the row the named table currently stands on, so that
    // table must be positioned first. User 1 has two notes.
    ASSERT_TRUE(tab.LimitLgn("Usr"));
    auto& lgn = tab.table("Lgn");
    ASSERT_EQ(lgn.recordCount(), 2);
    lgn.first();
    EXPECT_EQ(lgn.asInt("DB"), 1);
    EXPECT_EQ(lgn.asInt("PC"), 1);
    EXPECT_EQ(lgn.asInt("Kto"), 1);
    EXPECT_EQ(lgn.value("Kedy").toDateTime(), at);
    EXPECT_EQ(lgn.asString("Pozn"), "prvá poznámka");
    EXPECT_EQ(lgn.asString("xKto"), "Administrator");
    uct.first();
    ASSERT_TRUE(tab.LimitLgn("Uct"));
    // Uct has two notes in all, one on each of two rows, so a count of 1 shows that the limit goes
    // by row and not just by table.
    EXPECT_EQ(lgn.recordCount(), 1);
    EXPECT_EQ(lgn.asInt("DB"), 11);
    ASSERT_TRUE(uct.locate({"PC"}, {newPc}));
    ASSERT_TRUE(tab.LimitLgn("Uct"));
    ASSERT_EQ(lgn.recordCount(), 1);
    EXPECT_EQ(lgn.asString("Pozn"), "nový účet");
}

TEST(CompanyFolders, UnsafeNamesAreRefusedAndNothingIsMadeOutside) {
    Env env;
    QDir().mkpath(env.data());
    struct Case { const char* name; morvane::startup::NewCompany result; };
    using N = morvane::startup::NewCompany;
    // Dots alone do not decide: "Firma s.r.o." is accepted, while a leading dot or two dots in a
    // row are refused. Blanks only count as Refused, not as Empty.
    const Case cases[] = {
        {"", N::Empty},          {"../von", N::Refused},  {"a/b", N::Refused},  {"a\\b", N::Refused},
        {"..", N::Refused},      {".skryta", N::Refused}, {"x..y", N::Refused}, {"tab\tx", N::Refused},
        {"   ", N::Refused},     {"Firma s.r.o.", N::Created}, {"Účtovníctvo 2025", N::Created},
    };
    for (const auto& c : cases)
        EXPECT_EQ(morvane::startup::CreateCompanyFolder(env.data(), QString::fromUtf8(c.name)), c.result) << c.name;
    // From the Data folder, "../von" would land here, beside Data.
    EXPECT_FALSE(QFileInfo::exists(env.home + "/von"));
    EXPECT_EQ(morvane::startup::CreateCompanyFolder(env.data(), "Firma s.r.o."), N::Refused);   // exists
    EXPECT_EQ(morvane::startup::CompanyFolders(env.data()), (QStringList{"Firma s.r.o.", "Účtovníctvo 2025"}));
}
