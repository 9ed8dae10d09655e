// "Kontrola databázy" from the main window's menu while a table is damaged under the running
// program, with the message boxes answered through the dialog seam.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/forms/main/TPl.h"
#include "tests/app/forms/forms_fixture.h"

using namespace morvane;
using utils::DialogButton;

// The items of the document on screen are cut short while the program shows them. The check
// asks once, repairs them, says what it kept and lost, and the program goes on; once it failed
// before it began and offered itself again after every "Áno".
TEST(DatabaseCheckForm, ADamagedItemsTableIsCheckedAndRepairedOnce) {
    formstest::RunningCompany run;
    dataset::Table& dok = run.tab->table("Dok");
    dataset::Table& dop = run.tab->table("DoP");
    const QDate today = QDate::currentDate();
    for (int d = 1; d <= 3; ++d) {
        dok.insert();
        const qint64 pc = dok.asInt("PC_");
        dok.setValue("Typ", 2);
        dok.setValue("Mena", 2);
        dok.setValue("DVyst", today);
        dok.setValue("Cislo", QString("FA-%1").arg(d));
        dok.post();
        for (int i = 0; i < 40; ++i) {
            dop.insert();
            dop.setValue("PCDok", pc);
            dop.setValue("PopisFree", QString("Položka %1 ").arg(i) + QString(100, QChar(u'ž')));
            dop.post();
        }
    }
    forms::TPl pl(*run.tab);
    pl.show();
    QApplication::processEvents();
    ASSERT_GT(dop.recordCount(), 0);   // the items of the current document are shown
    const QString items = QDir(run.tab->PthData).filePath("DoP.dat");
    ASSERT_TRUE(QFile(items).resize(12288));

    for (int i = 0; i < 6; ++i) run.dialogs.answer(DialogButton::Ano);
    // From the menu, through the event loop, as the user starts it.
    QTimer::singleShot(0, pl.MRep, &QAction::trigger);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 3000 && run.dialogs.pendingAnswers() > 0 &&
           !run.dialogs.texts().contains("Kontrola bola dokončená."))
        QTest::qWait(20);
    QTest::qWait(100);

    const QStringList texts = run.dialogs.texts();
    ASSERT_EQ(texts.size(), 3) << texts.join("|").toStdString();
    EXPECT_EQ(texts[0], "Tabuľka DoP je poškodená, mám sa ju pokúsiť opraviť ?");
    EXPECT_TRUE(texts[1].startsWith("Databáza bola opravená !\nZ tabuľky DoP sa však nepodarilo prečítať všetky záznamy.\n"
                                    "Zachránené záznamy: 0\n"))
        << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QDir::toNativeSeparators(items) + ".damaged")) << texts[1].toStdString();
    EXPECT_EQ(texts[2], "Kontrola bola dokončená.");
    EXPECT_TRUE(pl.isVisible());
    EXPECT_TRUE(run.tab->table("DoP").isOpen());
    EXPECT_TRUE(dataset::Table::Verify(database::CompanyTableDef("DoP"), run.tab->PthData).ok);
}
