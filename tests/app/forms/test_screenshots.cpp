// Pictures of the forms for a person to look at: written only when MORVANE_SCREENSHOTS names
// a folder, skipped otherwise.
#include <gtest/gtest.h>

#include <QDir>

#include "app/core/dataset/table.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/TPl.h"
#include "app/forms/dialogs/message_box.h"
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "app/forms/help/TAbo.h"
#include "app/forms/import/TKonv.h"
#include "app/forms/lists/OneFieldEditor.h"
#include "app/forms/lists/RegisterListForm.h"
#include "app/forms/lists/TAdr.h"
#include "app/forms/lists/TEdAdr.h"
#include "app/forms/lists/TEdFir.h"
#include "app/forms/lists/TEdUct.h"
#include "app/forms/lists/TEdUsP.h"
#include "app/forms/lists/TEdUsT.h"
#include "app/forms/lists/TPrec.h"
#include "app/forms/lists/TUsP.h"
#include "app/forms/settings/TOst.h"
#include "app/forms/settings/TStp.h"
#include "app/forms/startup/TEdDir.h"
#include "app/forms/startup/TSelDir.h"
#include "app/forms/users/TEdHes.h"
#include "app/forms/users/TEdUsr.h"
#include "app/forms/users/TLog.h"
#include "app/forms/users/TLogn.h"
#include "app/forms/users/TUsr.h"
#include "forms_fixture.h"
#include "support/temp_dir.h"

using namespace morvane;

TEST(Screenshots, EveryForm) {
    const QString out = qEnvironmentVariable("MORVANE_SCREENSHOTS");
    if (out.isEmpty()) GTEST_SKIP() << "MORVANE_SCREENSHOTS not set";
    formstest::App();
    QDir().mkpath(out);
    testsupport::TempDir dir;
    const QString home = QString::fromStdString((dir / "home").string());
    QDir().mkpath(home);
    setenv("MORVANE_HOME", home.toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    utils::ScriptedDialogs dialogs;
    startup::TTab::Ui ui;
    ui.chooseCompany = [](startup::TTab& t) {
        startup::CreateCompanyFolder(t.PthData, "Moja firma s.r.o.");
        startup::CreateCompanyFolder(t.PthData, "Druhá firma");
        t.Firma = "Moja firma s.r.o.";
        return true;
    };
    startup::TTab tab(dialogs, ui);
    ASSERT_EQ(tab.DataModuleCreate(), startup::TTab::Start::Ready);
    tab.AddToLog("Usr", "Poznámka k editácii");

    const auto shot = [&](QWidget& w, const char* name) {
        w.show();
        QApplication::processEvents();
        w.grab().save(out + "/" + name + ".png");
    };
    startup::TTab sel(dialogs, {});
    sel.PthData = home + "/Data/";
    { forms::TSelDir f(sel); shot(f, "TSelDir"); }
    { forms::TEdDir f(home + "/Data/"); shot(f, "TEdDir"); }
    { forms::TLog f(tab); shot(f, "TLog"); }
    { forms::TUsr f(tab); shot(f, "TUsr"); }
    tab.table("Usr").edit();
    { forms::TEdUsr f(tab); shot(f, "TEdUsr"); f.reject(); }
    { forms::TEdHes f(tab); shot(f, "TEdHes"); }
    tab.LimitLgn("Usr");
    { forms::TLogn f(tab); shot(f, "TLogn"); }
    { forms::TStp f(tab); shot(f, "TStp"); f.reject(); }
    { forms::TOst f(tab); shot(f, "TOst"); }
    { forms::TPl f(tab); shot(f, "TPl"); }

    // The lists and their editors, with a few rows each.
    auto& adr = tab.table("Adr");
    for (const char* n : {"Zeleninársky obchod Čerešňa s.r.o.", "Ábelová Anna", "Stavebniny Žilina a.s."}) {
        adr.insert();
        adr.setValue("PCSk", 1);
        adr.setValue("Nazov1", QString::fromUtf8(n));
        adr.setValue("Ulica", "Hlavná 12");
        adr.setValue("PSC", "811 01");
        adr.setValue("Mesto", "Bratislava");
        adr.setValue("Tel", "02/123 456");
        adr.setValue("ICO", "12345678");
        adr.setValue("ICDPH", "SK2020123456");
        adr.post();
    }
    auto& usp = tab.table("UsP");
    for (const char* n : {"Skrutka pozinkovaná M8", "Montáž a doprava"}) {
        usp.insert();
        usp.setValue("PCSk", 1);
        usp.setValue("Popis", QString::fromUtf8(n));
        usp.setValue("MJ", "ks");
        usp.setValue("Cena", qint64(123450));
        usp.setValue("DPH", 2);
        usp.post();
    }
    { forms::TAdr f(tab); shot(f, "TAdr"); f.reject(); }
    {
        forms::TUsP f(tab);
        shot(f, "TUsP");
        { forms::TPrec p(tab, f.list(), &f); shot(p, "TPrec"); }
        f.reject();
    }
    { forms::TUct f(tab); shot(f, "TUct"); f.reject(); }
    { forms::TSpc f(tab); shot(f, "TSpc"); f.reject(); }
    { forms::TUsT f(tab); shot(f, "TUsT"); f.reject(); }
    adr.first();
    adr.edit();
    { forms::TEdAdr f(tab); shot(f, "TEdAdr"); f.reject(); }
    tab.table("AdS").edit();
    { forms::TEdAdS f(tab); shot(f, "TEdAdS"); f.reject(); }
    tab.table("UsS").edit();
    { forms::TEdUsS f(tab); shot(f, "TEdUsS"); f.reject(); }
    usp.first();
    usp.edit();
    { forms::TEdUsP f(tab); shot(f, "TEdUsP"); f.reject(); }
    tab.table("Uct").edit();
    { forms::TEdUct f(tab); shot(f, "TEdUct"); f.reject(); }
    tab.table("Spc").insert();
    { forms::TEdSpc f(tab); shot(f, "TEdSpc"); f.reject(); }
    tab.table("UsT").insert();
    { forms::TEdUsT f(tab); shot(f, "TEdUsT"); f.reject(); }
    tab.table("Fir").edit();
    { forms::TEdFir f(tab); shot(f, "TEdFir"); f.reject(); }
    {
        forms::TKonv f(tab);
        f.LStav->setText("Konvertujem " + f.FrDi->text() + "/Faktúry.dat");
        f.PB->setRange(0, 120);
        f.PB->setValue(45);
        shot(f, "TKonv");
    }
    { forms::TAbo f; shot(f, "TAbo"); }
    {
        std::unique_ptr<forms::MessageBox> b(forms::VytvorDialog(
            "Databáza \"Dok\" je poškodená ! Mám sa pokúsiť o jej opravu ?", utils::DialogKind::Question,
            utils::DialogButton::Ano | utils::DialogButton::Nie));
        shot(*b, "SpravaOtazka");
    }
}
