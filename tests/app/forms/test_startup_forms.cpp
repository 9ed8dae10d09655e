#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/core/dataset/table.h"
#include "app/core/settings/setup_record.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/users/users.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/main/TPl.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/startup/TEdDir.h"
#include "app/forms/startup/TSelDir.h"
#include "app/forms/users/TLog.h"
#include "forms_fixture.h"
#include "support/temp_dir.h"

using namespace morvane;
using startup::TTab;

namespace {
struct Env {
    testsupport::TempDir dir;
    QString home = QString::fromStdString((dir / "home").string());
    QString config = QString::fromStdString((dir / "config").string());
    Env() {
        QDir().mkpath(home);
        QDir().mkpath(config);
        setenv("MORVANE_HOME", home.toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    }
    QString setup() const { return config + "/Morvane/Setup.ini"; }
};

// A company made through the core road with scripted forms, the administrator given `password`.
void MakeCompany(const QString& name, const QString& password) {
    utils::ScriptedDialogs dialogs;
    TTab::Ui ui;
    ui.chooseCompany = [&](TTab& tab) {
        startup::CreateCompanyFolder(tab.PthData, name);
        tab.Firma = name;
        return true;
    };
    TTab tab(dialogs, ui);
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    auto& usr = tab.table("Usr");
    ASSERT_TRUE(usr.locate({"PC"}, {qint64{1}}));
    users::SetPassword(usr, password);
}
}  // namespace

TEST(StartUpForms, FirstStartCreatesACompanyThroughTheFormsAndShowsTheMainWindow) {
    formstest::App();
    Env env;
    utils::ScriptedDialogs dialogs;
    utils::DialogsGuard seam(dialogs);
    TTab tab(dialogs, forms::StartupForms());

    bool sawEmptyList = false;
    formstest::WhenShown<forms::TEdDir>([&](forms::TEdDir* ed) {
        auto* sel = qobject_cast<forms::TSelDir*>(ed->parentWidget());
        sawEmptyList = sel && sel->LB->count() == 0;
        // A name that would leave the data folder is refused and the form stays.
        ed->EdNazov->setText("../mimo");
        ed->xBut->BUloz->click();
        EXPECT_TRUE(ed->isVisible());
        ed->EdNazov->setText("");
        ed->xBut->BUloz->click();
        ed->EdNazov->setText("Firma A");
        ed->xBut->BUloz->click();
        formstest::WhenShown<forms::TSelDir>([](forms::TSelDir* s) {
            ASSERT_EQ(s->LB->count(), 1);
            EXPECT_EQ(s->LB->currentItem()->text(), "Firma A");
            s->BU->click();
        });
    });
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    EXPECT_TRUE(sawEmptyList);
    EXPECT_EQ(dialogs.texts(), (QStringList{"Nemôžem vytvoriť zložku s uvedeným názvom !", "Zadajte názov !"}));
    EXPECT_FALSE(QFileInfo::exists(env.home + "/mimo"));
    EXPECT_EQ(tab.AU, 1);

    {
        forms::TPl pl(tab);
        EXPECT_EQ(pl.windowTitle(), "Morvane  (Administrator)  -  Firma A");
        pl.show();
        pl.setMena(5);
        pl.close();
    }
    settings::SetupRecord r;
    ASSERT_EQ(settings::NacitajSetup(env.setup(), r), settings::SetupLoad::Read);
    EXPECT_EQ(r.value(settings::SetupField::PoslednaMena), 5);
    EXPECT_TRUE(QFileInfo::exists(env.config + "/Morvane/Forms.ini"));
}

TEST(StartUpForms, SpustiWithoutASelectionAsksForACompanyFirst) {
    formstest::App();
    Env env;
    utils::ScriptedDialogs dialogs;
    utils::DialogsGuard seam(dialogs);
    TTab tab(dialogs, {});
    tab.PthData = env.home + "/Data/";
    QDir().mkpath(tab.PthData + "Jedna");
    forms::TSelDir sel(tab);
    sel.LB->clearSelection();
    sel.spusti();
    EXPECT_EQ(dialogs.texts(), QStringList{"Najskôr vytvorte aspoň jednu firmu !"});
    EXPECT_EQ(sel.result(), 0);
    sel.LB->setCurrentRow(0);
    sel.spusti();
    EXPECT_EQ(tab.Firma, "Jedna");
}

TEST(StartUpForms, ClosingTheMainWindowDoesNotRecreateADeletedSetupFile) {
    formstest::App();
    Env env;
    MakeCompany("Firma", "");
    utils::ScriptedDialogs dialogs;
    TTab tab(dialogs, forms::StartupForms());
    formstest::WhenShown<forms::TSelDir>([](forms::TSelDir* s) { s->BU->click(); });
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    forms::TPl pl(tab);
    pl.show();
    ASSERT_TRUE(QFile::remove(env.setup()));
    pl.close();
    EXPECT_FALSE(QFileInfo::exists(env.setup()));
}

TEST(LoginForm, ThreeWrongPasswordsEndTheStart) {
    formstest::App();
    Env env;
    MakeCompany("Firma", "správne");
    utils::ScriptedDialogs dialogs;
    utils::DialogsGuard seam(dialogs);
    TTab tab(dialogs, forms::StartupForms());
    formstest::WhenShown<forms::TSelDir>([](forms::TSelDir* s) {
        s->BU->click();
        formstest::WhenShown<forms::TLog>([](forms::TLog* log) {
            EXPECT_EQ(log->windowTitle(), "Prihlásenie užívateľa");
            ASSERT_EQ(log->LB->count(), 1);
            EXPECT_EQ(log->LB->currentItem()->text(), "Administrator");
            for (int i = 0; i < 3; ++i) {
                log->EdHeslo->setText("zlé");
                log->BOK->click();
                EXPECT_EQ(log->EdHeslo->text(), "");
            }
        });
    });
    EXPECT_EQ(tab.DataModuleCreate(), TTab::Start::Ended);
    EXPECT_EQ(tab.AU, -1);
    EXPECT_EQ(dialogs.texts(), QStringList(3, "Nespravne heslo !"));
}

TEST(LoginForm, RightPasswordLogsIn) {
    formstest::App();
    Env env;
    MakeCompany("Firma", "správne");
    utils::ScriptedDialogs dialogs;
    utils::DialogsGuard seam(dialogs);
    TTab tab(dialogs, forms::StartupForms());
    formstest::WhenShown<forms::TSelDir>([](forms::TSelDir* s) {
        s->BU->click();
        formstest::WhenShown<forms::TLog>([](forms::TLog* log) {
            log->EdHeslo->setText("zlé");
            log->BOK->click();
            log->EdHeslo->setText("správne");
            QTest::keyClick(log->EdHeslo, Qt::Key_Return);   // OK is the default button
        });
    });
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    EXPECT_EQ(tab.AU, 1);
    EXPECT_EQ(tab.AUS, "Administrator");
    EXPECT_EQ(dialogs.texts(), QStringList{"Nespravne heslo !"});
}
