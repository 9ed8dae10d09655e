// The import form through the main window's menu on a running company, with the older
// program's files in a temp folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/forms/main/TPl.h"
#include "app/forms/import/TKonv.h"
#include "tests/app/core/import/old_company.h"
#include "tests/app/forms/forms_fixture.h"

using namespace morvane;

namespace {

int Rows(const formstest::RunningCompany& run, const char* name) {
    dataset::Table t(database::CompanyTableDef(name), run.tab->PthData);
    t.open();
    return t.recordCount();
}

}  // namespace

// A user of the older program who never kept bank accounts has no "Ucty.dat": the form says
// so and closes, with his addresses, documents, texts and catalogue imported.
TEST(ImportForm, AFolderWithoutTheAccountsFileImportsTheStagesBeforeItAndCloses) {
    formstest::RunningCompany run;
    const QString old = QString::fromStdString((run.dir / "Tarvex").string());
    packettest::WriteOldCompany(old, packettest::Form::Binary);
    ASSERT_TRUE(QFile::remove(old + "/Ucty.dat"));
    forms::TPl pl(*run.tab);
    pl.show();

    bool clicked = false;
    formstest::WhenShown<forms::TKonv>([&](forms::TKonv* form) {
        form->FrDi->setText(old);
        QTest::mouseClick(form->KB, Qt::LeftButton);
        clicked = true;
        if (form->isVisible()) {
            ADD_FAILURE() << "the form stayed open";
            form->reject();
        }
    });
    pl.AKon->trigger();
    ASSERT_TRUE(clicked);

    const QStringList texts = run.dialogs.texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), "Nemôžem otvoriť súbor " + QDir::toNativeSeparators(old) + "/Ucty.dat\nSúbor sa v zložke nenachádza.");
    EXPECT_EQ(Rows(run, "Adr"), 4);
    EXPECT_EQ(Rows(run, "Dok"), 5);
    EXPECT_EQ(Rows(run, "UsT"), 1);
    EXPECT_EQ(Rows(run, "UsP"), 2);
    EXPECT_EQ(Rows(run, "Uct"), 1);
    EXPECT_EQ(run.tab->table("Uct").lookup("PC", 1).value("Banka").toString(), "Naša banka");
}
