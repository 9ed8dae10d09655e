#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/settings/setup_record.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/users/passwords.h"
#include "app/core/users/users.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/settings/TOst.h"
#include "app/forms/settings/TStp.h"
#include "app/forms/settings/Skins.h"
#include "app/forms/users/TEdHes.h"
#include "app/forms/users/TLog.h"
#include "app/forms/users/TEdUsr.h"
#include "app/forms/users/TUsr.h"
#include "forms_fixture.h"
#include "support/temp_dir.h"

using namespace morvane;
using startup::TTab;

namespace {
// A running program on a new company, the seam scripted.
struct Running : formstest::RunningCompany {
    dataset::Table& usr() { return tab->table("Usr"); }
};
}  // namespace

TEST(UserForms, NewUserThroughTheEditorIsSealedAndLogged) {
    Running run;
    forms::TUsr list(*run.tab);
    EXPECT_TRUE(list.ANovy->isEnabled());
    EXPECT_TRUE(list.AZmena->isEnabled());        // the administrator's own row
    EXPECT_FALSE(list.AZrusenie->isEnabled());    // he has no password to remove
    EXPECT_EQ(list.Gr->item(0, 2)->text(), "?");

    formstest::WhenShown<forms::TEdUsr>([](forms::TEdUsr* ed) {
        EXPECT_TRUE(ed->CBZruseny->isEnabled());
        ed->EdMeno->setText("Ing. Eva Nová");
        ed->EdKontakt->setText("eva@example.sk");
        ed->xBut->EInt->setText("nová kolegyňa");
        ed->xBut->BUloz->click();
    });
    list.novy();
    ASSERT_EQ(list.Gr->rowCount(), 2);
    const qint64 eva = list.currentPc();
    EXPECT_EQ(list.Gr->item(list.Gr->currentRow(), 0)->text(), "Ing. Eva Nová");
    EXPECT_FALSE(list.AZmena->isEnabled());       // not the logged-in user's row
    EXPECT_TRUE(users::CheckUser(run.usr(), eva, ""));   // rights sealed, no password

    ASSERT_TRUE(run.tab->LimitLgn("Usr"));
    auto& lgn = run.tab->table("Lgn");
    ASSERT_EQ(lgn.recordCount(), 1);
    EXPECT_EQ(lgn.asInt("PC"), eva);
    EXPECT_EQ(lgn.asString("Pozn"), "nová kolegyňa");

    // The administrator row cannot be cancelled in the editor; Back leaves the row unchanged.
    ASSERT_TRUE(run.usr().locate({"PC"}, {qint64{1}}));
    run.usr().edit();
    {
        forms::TEdUsr ed(*run.tab);
        EXPECT_FALSE(ed.CBZruseny->isEnabled());
        ed.EdMeno->setText("Zmenené");
        ed.reject();
    }
    EXPECT_EQ(run.usr().state(), dataset::DataState::Browse);
    EXPECT_EQ(run.usr().asString("Meno"), "Administrator");
}

TEST(UserForms, PasswordChangeAndRemoval) {
    Running run;
    ASSERT_TRUE(run.usr().locate({"PC"}, {qint64{1}}));
    {
        forms::TEdHes ed(*run.tab);
        ed.EdStare->setText("nie");
        ed.xBut->BUloz->click();
        ed.EdStare->setText("");
        ed.EdNove->setText("abc");
        ed.EdPotvrdenie->setText("abd");
        ed.xBut->BUloz->click();
        ed.EdPotvrdenie->setText("abc");
        ed.xBut->BUloz->click();
        EXPECT_EQ(ed.result(), QDialog::Accepted);
    }
    EXPECT_EQ(run.dialogs.texts(), (QStringList{"Nesprávne pôvodné heslo !", "Chybne zadané nové heslo !"}));
    EXPECT_TRUE(users::CheckUser(run.usr(), 1, "abc"));

    forms::TUsr list(*run.tab);
    EXPECT_TRUE(list.AZrusenie->isEnabled());
    run.dialogs.clear();
    run.dialogs.answer(utils::DialogButton::Nie);
    list.zrusenieHesla();
    EXPECT_TRUE(users::CheckUser(run.usr(), 1, "abc"));
    run.dialogs.answer(utils::DialogButton::Ano);
    list.zrusenieHesla();
    EXPECT_EQ(run.dialogs.texts(), QStringList(2, "Skutočne mám zrušiť prístupové heslo ?"));
    EXPECT_TRUE(users::CheckUser(run.usr(), 1, ""));
    EXPECT_FALSE(list.AZrusenie->isEnabled());
}

TEST(SettingsForms, BackDropsChangesAndSaveWritesTheRecord) {
    Running run;
    const QString path = run.tab->setupPath();
    {
        forms::TStp stp(*run.tab);
        stp.SkinB->setCurrentIndex(3);
        stp.SkinB->setCurrentIndex(7);
        EXPECT_EQ(run.tab->Setup.value(settings::SetupField::Vzhlad), 7);   // tried out at once
        stp.EdD1->setValue(10);
        stp.reject();
    }
    EXPECT_EQ(run.tab->Setup.value(settings::SetupField::Vzhlad), 12);
    EXPECT_EQ(run.tab->Setup.value(settings::SetupField::ZnizenaSadzba), 0);
    {
        forms::TStp stp(*run.tab);
        EXPECT_EQ(stp.EdKurz->text(), "0,0000");
        EXPECT_EQ(stp.CBPort->currentIndex(), 2);
        EXPECT_TRUE(stp.CBPort->currentText().startsWith("COM3  (")) << stp.CBPort->currentText().toStdString();
        EXPECT_EQ(stp.CBRychlost->currentText(), "38400 bauds");
        stp.EdD1->setValue(10);
        stp.EdD2->setValue(23);
        stp.EdKurz->setText("30,126");
        stp.CBPresnostJC->setCurrentIndex(2);
        stp.CBPort->setCurrentIndex(0);
        stp.xBut->BUloz->click();
        EXPECT_EQ(stp.result(), QDialog::Accepted);
    }
    settings::SetupRecord r;
    ASSERT_EQ(settings::NacitajSetup(path, r), settings::SetupLoad::Read);
    EXPECT_EQ(r.value(settings::SetupField::ZnizenaSadzba), 10);
    EXPECT_EQ(r.value(settings::SetupField::ZakladnaSadzba), 23);
    EXPECT_EQ(r.value(settings::SetupField::KonverznyKurz), 301260);
    EXPECT_EQ(r.value(settings::SetupField::PresnostJC), 2);
    EXPECT_EQ(r.value(settings::SetupField::PokladnaPort), 0);
    EXPECT_EQ(r.klavesnica(), "");
    EXPECT_EQ(run.tab->DecimalsJC, 4);
}

TEST(SettingsForms, OtherSettingsAreSavedForTheCompany) {
    Running run;
    {
        forms::TOst ost(*run.tab);
        EXPECT_EQ(ost.CBUhr->currentText(), "Prevodný príkaz");
        EXPECT_EQ(ost.EdKS->text(), "0308");
        EXPECT_EQ(ost.CBUcet->currentText(), "Náš účet (Naša banka)");
        ost.EdNazov->setText("Objednávka");
        ost.CBObj->setChecked(false);
        ost.CBUhr->setCurrentIndex(0);
        ost.BUloz->click();
    }
    const settings::CompanySettings s = settings::LoadCompanySettings(run.tab->dodStorPath());
    EXPECT_EQ(s.UNazov, "Objednávka");
    EXPECT_FALSE(s.UBObj);
    EXPECT_EQ(s.Uhr, 0);
    EXPECT_EQ(s.Ucet, 1);
    EXPECT_EQ(run.tab->Stp, s);
}

TEST(UserForms, RowHeldByAnotherUserGivesTheEditLockWarning) {
    Running run;
    // Another program instance editing the administrator's row.
    dataset::Table other(database::CompanyTableDef("Usr"), run.tab->PthData);
    other.open();
    ASSERT_TRUE(other.locate({"PC"}, {qint64{1}}));
    other.edit();

    forms::TUsr list(*run.tab);
    list.oprav();
    EXPECT_EQ(run.dialogs.texts(),
              QStringList{"Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !"});
    EXPECT_EQ(run.usr().state(), dataset::DataState::Browse);
    other.cancel();
}

TEST(UserForms, ListKeysWorkWhileTheGridHasTheFocus) {
    Running run;
    forms::TUsr list(*run.tab);
    int shown = 0;
    dataset::DataState stateInEditor = dataset::DataState::Browse;
    const auto back = [&](forms::TEdUsr* ed) {
        ++shown;
        stateInEditor = run.usr().state();
        ed->xBut->BNavrat->click();
    };
    // The grid holds the focus in the list, so the keys reach it before the form.
    formstest::WhenShown<forms::TEdUsr>(back);
    QTest::keyClick(list.Gr, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(stateInEditor, dataset::DataState::Insert);

    formstest::WhenShown<forms::TEdUsr>(back);
    QTest::keyClick(list.Gr, Qt::Key_Insert);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(stateInEditor, dataset::DataState::Insert);

    formstest::WhenShown<forms::TEdUsr>(back);
    QTest::keyClick(list.Gr, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(stateInEditor, dataset::DataState::Edit);

    // Back left nothing behind.
    EXPECT_EQ(list.Gr->rowCount(), 1);
    EXPECT_EQ(run.usr().state(), dataset::DataState::Browse);
}

// Password fields hide what is typed behind "*", the mark the program's texts use, under every
// skin.
TEST(UserForms, PasswordsAreMaskedWithStarsUnderEverySkin) {
    Running run;
    forms::TEdHes change(*run.tab);
    forms::TLog login(*run.tab);
    const QList<QLineEdit*> fields = {change.EdStare, change.EdNove, change.EdPotvrdenie, login.EdHeslo};
    for (QLineEdit* f : fields) f->setText("heslo");
    const QString style = QApplication::style()->name();
    const QPalette palette = QApplication::palette();
    for (int skin = 0; skin <= forms::kNoSkin; ++skin) {
        forms::NahrajSkin(skin);
        QApplication::processEvents();
        for (QLineEdit* f : fields) EXPECT_EQ(f->displayText(), "*****") << f->objectName().toStdString() << " skin " << skin;
    }
    QApplication::setStyle(style);
    QApplication::setPalette(palette);
}
