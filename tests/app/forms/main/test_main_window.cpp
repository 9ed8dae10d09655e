// The main window on a real company under the offscreen platform: the filter bar and the grid,
// deleting from the grid, the number proposed for a new document and the period picker.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "app/core/database/company_db.h"
#include "app/core/documents/document_list.h"
#include "app/core/dataset/table.h"
#include "app/core/settings/setup_record.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/main/TPl.h"
#include <QPushButton>

#include "app/forms/lists/TAdr.h"
#include "app/forms/editors/TEdDok.h"
#include "app/forms/main/DocumentModel.h"
#include "app/forms/main/TSelObd.h"
#include "app/forms/sale/erp.h"
#include "tests/app/core/sale/recording_ecr.h"
#include "tests/app/forms/forms_fixture.h"
#include "support/qt_layout.h"
#include "support/temp_dir.h"
#include "tests/app/core/dataset/child_process.h"

using namespace morvane;
using forms::DocumentModel;
using forms::TPl;
using startup::TTab;
using utils::DialogButton;

namespace {

struct Running : formstest::RunningCompany {
    const int year = QDate::currentDate().year();

    Running() {
        tab->Setup.setValue(settings::SetupField::PoslednaMena, 2);   // EUR
    }

    dataset::Table& dok() { return tab->table("Dok"); }

    qint64 addDoc(int typ, int mena, const QDate& date, const QString& cislo, bool paid = false, qint64 s2 = 0,
                  const QDate& due = {}) {
        auto& t = dok();
        t.insert();
        t.setValue("Typ", typ);
        t.setValue("Mena", mena);
        t.setValue("DVyst", date);
        t.setValue("Cislo", cislo);
        t.setValue("Uhr", paid);
        t.setValue("S2", s2);
        t.setValue("D1", 10);
        t.setValue("D2", 20);
        t.setValue("Zaokr", 3);
        if (due.isValid()) t.setValue("DSpl", due);
        const qint64 pc = t.asInt("PC_");
        t.post();
        return pc;
    }
};

QStringList Column(TPl& pl, int col) {
    QStringList out;
    for (int r = 0; r < pl.model()->rowCount(); ++r) out << pl.model()->index(r, col).data().toString();
    return out;
}

}  // namespace

TEST(MainWindow, FilterBarNarrowsTheGridAndDescribesTheList) {
    Running run;
    const int y = run.year;
    run.addDoc(2, 2, QDate(y, 1, 10), "F1", true, 1000000);
    run.addDoc(2, 2, QDate(y, 5, 10), "F2", false, 2000000, QDate(2000, 1, 1));   // overdue
    run.addDoc(2, 0, QDate(y, 2, 10), "S1");
    run.addDoc(4, 2, QDate(y, 3, 10), "DL1");
    run.addDoc(2, 2, QDate(y - 1, 12, 31), "OLD");

    TPl pl(*run.tab);
    forms::TPlFormulare f;
    f.cashRegister = [](TPl&) {};
    pl.setFormulare(f);
    EXPECT_EQ(pl.FiTyp->currentText(), "Faktúry");
    EXPECT_EQ(pl.FiMena->currentText(), "EUR");
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"F1", "F2"}));
    EXPECT_EQ(pl.model()->index(0, DocumentModel::kSuma).data().toString(), QString("120") + QLocale().decimalPoint() + "00");
    EXPECT_EQ(pl.model()->index(1, DocumentModel::kU).data().toString(), "!");
    EXPECT_EQ(pl.model()->index(1, DocumentModel::kU).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(pl.model()->index(0, DocumentModel::kU).data(Qt::BackgroundRole).isValid());   // paid
    EXPECT_EQ(run.dok().asString("Cislo"), "F2");   // the last document is current
    EXPECT_TRUE(pl.AERP->isEnabled());               // an invoice in EUR
    EXPECT_TRUE(run.tab->Tx.startsWith("Faktúry (EUR) za obdobie "));
    if (const QString out = qEnvironmentVariable("MORVANE_SCREENSHOTS"); !out.isEmpty()) {
        pl.show();
        QApplication::processEvents();
        pl.grab().save(out + "/TPl_list.png");
    }

    pl.CBUhr->setCurrentIndex(2);   // "Neuhradené"
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), QStringList{"F2"});
    EXPECT_TRUE(run.tab->Tx.endsWith(" (neuhradené)"));
    pl.CBUhr->setCurrentIndex(0);

    pl.FiMena->setCurrentIndex(0);   // "Sk"
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), QStringList{"S1"});
    EXPECT_FALSE(pl.AERP->isEnabled());
    pl.FiMena->setCurrentIndex(2);
    pl.FiTyp->setCurrentIndex(4);    // delivery notes
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), QStringList{"DL1"});
    EXPECT_FALSE(pl.AERP->isEnabled());
    pl.FiTyp->setCurrentIndex(5);
    EXPECT_EQ(pl.model()->rowCount(), 0);
    EXPECT_FALSE(pl.AERP->isEnabled());

    // Choosing a row in the grid makes that document current.
    pl.FiTyp->setCurrentIndex(2);
    pl.Gr->setCurrentIndex(pl.model()->index(0, 1));
    EXPECT_EQ(run.dok().asString("Cislo"), "F1");

    // Painting rows not read yet leaves the current document and its current item alone.
    run.tab->table("DoP").insert();
    run.tab->table("DoP").setValue("PCDok", run.dok().asInt("PC_"));
    run.tab->table("DoP").post();
    run.tab->table("DoP").insert();
    run.tab->table("DoP").setValue("PCDok", run.dok().asInt("PC_"));
    run.tab->table("DoP").post();
    run.tab->table("DoP").last();
    const qint64 item = run.tab->table("DoP").bookmark();
    pl.model()->reread();
    EXPECT_EQ(pl.model()->index(1, DocumentModel::kCislo).data().toString(), "F2");
    EXPECT_EQ(run.dok().asString("Cislo"), "F1");
    EXPECT_EQ(run.tab->table("DoP").bookmark(), item);

    // The period picker's dates count however it is closed.
    formstest::WhenShown<forms::TSelObd>([&](forms::TSelObd* p) {
        p->CBRok->setCurrentIndex(p->CBRok->findText(QString::number(y - 1)));
        EXPECT_EQ(p->od(), QDate(y - 1, 1, 1));
        EXPECT_EQ(p->doDna(), QDate(y - 1, 12, 31));
        QTest::keyClick(p, Qt::Key_Escape);
    });
    pl.SObd->click();
    EXPECT_EQ(pl.FDOd, QDate(y - 1, 1, 1));
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), QStringList{"OLD"});
    EXPECT_EQ(pl.FiObd->text(), documents::PeriodText(pl.FDOd, pl.FDDo, QLocale()));
}

TEST(MainWindow, EveryActionIsEnabledAndOpensItsFormAndOneWithoutAFormIsDisabled) {
    Running run;
    TPl pl(*run.tab);
    // The program's own connections: every form of the main window. Those that act on a
    // document, or on the listed ones, wait for a row.
    for (QAction* a : {pl.AIDok, pl.ADoT, pl.AAdr, pl.AUsT, pl.AUsP, pl.ASpc, pl.ADod, pl.AUct, pl.AZal, pl.AObn,
                       pl.AKon, pl.AAb, pl.AHlp})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(pl.SOdb->isEnabled());    // the filter choosers use the editors' lists
    EXPECT_TRUE(pl.SSpc->isEnabled());
    for (QAction* a : {pl.AEDok, pl.ADDok, pl.AUDok, pl.APrn, pl.APrnDok, pl.AERP, pl.ACopy, pl.AFPol, pl.AUhr})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();   // connected, but the list is empty

    // Each action opens its own form, with a document in the list for those that work on one.
    run.tab->Setup.setValue(settings::SetupField::ZnizenaSadzba, 10);   // the document's rates: no question
    run.tab->Setup.setValue(settings::SetupField::ZakladnaSadzba, 20);
    run.addDoc(2, 2, QDate(run.year, 1, 5), "F1");
    pl.Filter();
    ASSERT_EQ(pl.model()->rowCount(), 1);
    QStringList opened;
    // A form leaves the tables it was given in edit mode as it found them.
    auto leave = [](TPl& w) {
        for (const char* t : {"Dok", "DoT", "Fir"})
            if (w.tab().table(t).state() != dataset::DataState::Browse) w.tab().table(t).cancel();
    };
    auto form = [&](const QString& name) { return [&opened, &leave, name](TPl& w) { opened << name; leave(w); }; };
    forms::TPlFormulare f;
    f.editDocument = [&](TPl& w, int typ) { opened << QStringLiteral("editDocument %1").arg(typ); leave(w); };
    f.print = [&](TPl& w, int printType) { opened << QStringLiteral("print %1").arg(printType); leave(w); };
    f.payment = form("payment");
    f.commonText = form("commonText");
    f.copyItems = form("copyItems");
    f.itemOverview = form("itemOverview");
    f.addressBook = form("addressBook");
    f.userTexts = form("userTexts");
    f.catalogue = form("catalogue");
    f.specifications = form("specifications");
    f.company = form("company");
    f.bankAccounts = form("bankAccounts");
    f.backup = form("backup");
    f.restore = form("restore");
    f.importOld = form("importOld");
    f.about = form("about");
    f.help = form("help");
    pl.setFormulare(f);
    struct Case { QAction* action; const char* form; };
    const Case cases[] = {
        {pl.AIDok, "editDocument 2"}, {pl.AEDok, "editDocument 2"}, {pl.APrn, "print 2"},
        {pl.APrnDok, "print 100"},    {pl.ACopy, "copyItems"},      {pl.AFPol, "itemOverview"},
        {pl.AUhr, "payment"},         {pl.ADoT, "commonText"},      {pl.AAdr, "addressBook"},
        {pl.AUsT, "userTexts"},       {pl.AUsP, "catalogue"},       {pl.ASpc, "specifications"},
        {pl.ADod, "company"},         {pl.AUct, "bankAccounts"},    {pl.AZal, "backup"},
        {pl.AObn, "restore"},         {pl.AKon, "importOld"},       {pl.AAb, "about"},
        {pl.AHlp, "help"},
    };
    for (const Case& c : cases) {
        opened.clear();
        ASSERT_TRUE(c.action->isEnabled()) << c.action->text().toStdString();
        c.action->trigger();
        EXPECT_EQ(opened.join('|').toStdString(), c.form) << c.action->text().toStdString();
    }

    // A form left out (a test's scripted set) keeps its action disabled rather than doing nothing.
    pl.setFormulare({});
    for (QAction* a : {pl.AIDok, pl.AEDok, pl.APrn, pl.APrnDok, pl.AERP, pl.ACopy, pl.AFPol, pl.AUhr, pl.ADoT, pl.AAdr,
                       pl.AUsT, pl.AUsP, pl.ASpc, pl.ADod, pl.AUct, pl.AZal, pl.AObn, pl.AKon, pl.AAb, pl.AHlp})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QAction* a : {pl.ADDok, pl.AUDok, pl.AOst, pl.AStp, pl.MUs, pl.MRep}) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST(MainWindow, ChoosingACustomerNarrowsTheListToTheirDocuments) {
    Running run;
    auto& adr = run.tab->table("Adr");
    auto addCustomer = [&](const QString& name) {
        adr.insert();
        adr.setValue("PCSk", 1);   // in the first group, as the address book files it
        adr.setValue("Nazov1", name);
        adr.post();
        return adr.asInt("PC");
    };
    const qint64 alfa = addCustomer("Alfa s.r.o.");
    const qint64 beta = addCustomer("Beta a.s.");
    const int y = run.year;
    for (auto [cislo, odb] : {std::pair{"F1", alfa}, std::pair{"F2", beta}, std::pair{"F3", alfa}}) {
        run.addDoc(2, 2, QDate(y, 2, 1), cislo);
        auto& dok = run.dok();
        ASSERT_TRUE(dok.locate({"Cislo"}, {QString(cislo)}));
        dok.edit();
        dok.setValue("Odb", odb);
        dok.post();
    }
    TPl pl(*run.tab);
    pl.show();
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"F1", "F2", "F3"}));
    formstest::WhenShown<forms::TAdr>([&](forms::TAdr* list) {
        ASSERT_TRUE(list->selectPc(alfa));
        QTest::keyClick(list->Gr, Qt::Key_Return);
    });
    QTest::mouseClick(pl.SOdb, Qt::LeftButton);
    EXPECT_EQ(pl.FOdb, alfa);
    EXPECT_EQ(pl.FiOdb->text(), "Alfa s.r.o.");
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"F1", "F3"}));
}

TEST(MainWindow, DeleteKeyAsksTwiceInTheMiddleAndOnceAtTheEnd) {
    Running run;
    const int y = run.year;
    for (int m = 1; m <= 3; ++m) run.addDoc(2, 2, QDate(y, m, 1), QString("F%1").arg(m));
    TPl pl(*run.tab);
    pl.show();
    pl.Gr->setFocus();
    pl.Gr->setCurrentIndex(pl.model()->index(1, 0));

    run.dialogs.answer(DialogButton::Ano);
    run.dialogs.answer(DialogButton::Ano);
    QTest::keyClick(pl.Gr, Qt::Key_Delete);
    EXPECT_EQ(run.dialogs.texts(), (QStringList{"Skutočne si želáte vymazať doklad č. F2 a všetky jeho položky ?",
                                                "Doklad č. F2 nie je posledný ! Ak ho vymažete, číselný rad bude prerušený ! "
                                                "Skutočne si želáte napriek tomu vymazať tento doklad ?"}));
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"F1", "F3"}));

    run.dialogs.clear();
    pl.Gr->setCurrentIndex(pl.model()->index(1, 0));
    run.dialogs.answer(DialogButton::Ano);
    QTest::keyClick(pl.Gr, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(run.dialogs.texts(), QStringList{"Skutočne si želáte vymazať doklad č. F3 a všetky jeho položky ?"});
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), QStringList{"F1"});
    EXPECT_EQ(run.dok().asString("Cislo"), "F1");
}

// Another program instance deletes the document this one shows selected. Every action then
// works on the document the user sees: editing says it is gone and reads the list again, so the
// grid and the cursor agree; deleting asks about the document selected now, by its number, and
// takes that one and no other.
TEST(MainWindow, ActionsWorkOnTheDocumentTheUserSeesWhenAnotherInstanceDeletedIt) {
    Running run;
    for (int n = 1; n <= 5; ++n) run.addDoc(2, 2, QDate(run.year, 1, n), QString("26/0000%1").arg(n));
    TPl pl(*run.tab);
    int opened = 0;
    forms::TPlFormulare f;
    f.editDocument = [&](TPl& w, int) {
        ++opened;
        w.tab().table("Dok").cancel();
    };
    f.payment = [&](TPl& w) {
        ++opened;
        w.tab().table("Dok").cancel();
    };
    pl.setFormulare(f);
    pl.show();
    pl.Gr->setCurrentIndex(pl.model()->index(2, 0));
    ASSERT_EQ(pl.model()->index(2, DocumentModel::kCislo).data().toString(), "26/00003");

    const QString folder = run.tab->PthData;
    testsupport::ChildProcess other([&](testsupport::ChildProcess&) {
        utils::ScriptedDialogs quiet;
        database::CompanyDb mine(folder, 1051, quiet);
        if (!mine.openAll() || !mine.table("Dok").locate({"Cislo"}, {"26/00003"})) return 1;
        quiet.answer(DialogButton::Ano);
        quiet.answer(DialogButton::Ano);
        return documents::DeleteDocument(mine, quiet) == documents::DeleteResult::Deleted ? 0 : 2;
    });
    ASSERT_EQ(other.wait(), 0);

    for (QAction* action : {pl.AEDok, pl.AUhr}) {
        run.dialogs.clear();
        pl.Gr->setCurrentIndex(pl.model()->index(2, 0));
        const QString shown = pl.model()->index(2, DocumentModel::kCislo).data().toString();
        action->trigger();
        if (shown == "26/00003") {
            EXPECT_EQ(run.dialogs.texts(), QStringList{"Doklad č. 26/00003 medzitým vymazal iný užívateľ !"});
            EXPECT_EQ(opened, 0);
        }
        EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"26/00001", "26/00002", "26/00004", "26/00005"}));
        const int row = pl.Gr->currentIndex().row();
        EXPECT_EQ(pl.model()->index(row, DocumentModel::kCislo).data().toString(), run.dok().asString("Cislo"));
    }
    EXPECT_EQ(opened, 1);   // the payment note opened on the document selected after the list was read again
    EXPECT_EQ(run.dok().asString("Cislo"), "26/00004");

    // The delete asks about the document the grid shows, and takes exactly that one.
    run.dialogs.clear();
    pl.Gr->setCurrentIndex(pl.model()->index(3, 0));
    run.dialogs.answer(DialogButton::Ano);
    pl.ADDok->trigger();
    EXPECT_EQ(run.dialogs.texts(), QStringList{"Skutočne si želáte vymazať doklad č. 26/00005 a všetky jeho položky ?"});
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"26/00001", "26/00002", "26/00004"}));

    // The other instance adds a document before the selected one (the day of 26/00001, later),
    // and the documents are read again underneath the grid (as another form's refresh does)
    // before the grid is: the rows the grid shows and the cursor's positions differ by one. A
    // move in the grid and a delete right after it still ask about, and take, the document the
    // grid highlights.
    testsupport::ChildProcess adder([&](testsupport::ChildProcess&) {
        dataset::Table d(database::CompanyTableDef("Dok"), folder);
        d.open();
        d.insert();
        d.setValue("Typ", 2);
        d.setValue("Mena", 2);
        d.setValue("DVyst", QDate(run.year, 1, 1));
        d.setValue("Cislo", "26/00000");
        d.post();
        return 0;
    });
    ASSERT_EQ(adder.wait(), 0);
    pl.Gr->setCurrentIndex(pl.model()->index(1, 0));   // 26/00002
    run.dok().refresh();
    QTest::keyClick(pl.Gr, Qt::Key_Down);               // the grid highlights 26/00004
    const int row = pl.Gr->currentIndex().row();
    ASSERT_EQ(pl.model()->index(row, DocumentModel::kCislo).data().toString(), "26/00004");
    run.dialogs.clear();
    run.dialogs.answer(DialogButton::Ano);
    pl.ADDok->trigger();
    EXPECT_EQ(run.dialogs.texts(), QStringList{"Skutočne si želáte vymazať doklad č. 26/00004 a všetky jeho položky ?"});
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"26/00001", "26/00000", "26/00002"}))
        << Column(pl, DocumentModel::kCislo).join(' ').toStdString();
}

TEST(MainWindow, NewDocumentGetsTheNextNumberAndStaysInTheList) {
    Running run;
    const int y = run.year;
    run.addDoc(2, 2, QDate(y, 1, 5), "FA-0098");
    run.tab->Setup.setValue(settings::SetupField::ZakladnaSadzba, 23);
    TPl pl(*run.tab);
    QString seenNumber;
    int seenType = -1;
    forms::TPlFormulare f;
    f.editDocument = [&](TPl& w, int typ) {
        auto& d = w.tab().table("Dok");
        seenNumber = d.asString("Cislo");
        seenType = typ;
        EXPECT_EQ(d.asInt("D2"), 23);
        EXPECT_EQ(d.asInt("Mena"), 2);
        EXPECT_EQ(d.asDate("DVyst"), QDate::currentDate());
        if (seenNumber == "?") d.setValue("Cislo", "FA-0099");
        d.post();
    };
    pl.setFormulare(f);
    pl.show();

    // One document in the period: the user numbers the new one.
    pl.FDDo = QDate(y, 1, 31);   // ends before today's document would be dated, unless today is in January
    pl.CBUhr->setCurrentIndex(1);
    QTest::keyClick(pl.Gr, Qt::Key_Insert);
    EXPECT_EQ(run.dialogs.texts(), QStringList{"Očíslujte, prosím, tento doklad ručne. Automatické číslovanie je možné až od tretieho dokladu."});
    EXPECT_EQ(seenNumber, "?");
    EXPECT_EQ(seenType, 2);
    EXPECT_EQ(pl.FDDo, QDate(y, 12, 31));
    EXPECT_EQ(pl.CBUhr->currentIndex(), 0);
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"FA-0098", "FA-0099"}));

    run.dialogs.clear();
    pl.AIDok->trigger();
    EXPECT_TRUE(run.dialogs.texts().isEmpty());
    EXPECT_EQ(pl.DalsieCislo, "FA-0100");
    EXPECT_EQ(seenNumber, "FA-0100");
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"FA-0098", "FA-0099", "FA-0100"}));
    EXPECT_EQ(run.dok().asString("Cislo"), "FA-0100");

    // No bank account: the user is sent to create one first.
    auto& uct = run.tab->table("Uct");
    while (!uct.isEmpty()) {
        uct.first();
        uct.remove();
    }
    run.dialogs.clear();
    seenNumber.clear();
    pl.AIDok->trigger();
    EXPECT_EQ(run.dialogs.texts(), QStringList{"Najskôr vytvorte aspoň jeden bankový účet !"});
    EXPECT_TRUE(seenNumber.isEmpty());
}

TEST(MainWindow, EditAndPaymentTakeTheDocumentsLockAndEditOffersTheCurrentRates) {
    Running run;
    run.addDoc(2, 2, QDate(run.year, 1, 5), "F1");
    run.tab->Setup.setValue(settings::SetupField::ZnizenaSadzba, 10);
    run.tab->Setup.setValue(settings::SetupField::ZakladnaSadzba, 23);
    TPl pl(*run.tab);
    int opened = 0;
    int payments = 0;
    forms::TPlFormulare f;
    f.editDocument = [&](TPl& w, int) {
        ++opened;
        w.tab().table("Dok").post();
    };
    f.payment = [&](TPl& w) {
        ++payments;
        EXPECT_EQ(w.tab().table("Dok").state(), dataset::DataState::Edit);   // the note edits the document
        w.tab().table("Dok").setValue("Uhr", true);
        w.tab().table("Dok").post();
    };
    pl.setFormulare(f);
    pl.AUhr->trigger();
    EXPECT_EQ(payments, 1);
    EXPECT_TRUE(run.dok().asBool("Uhr"));

    run.dialogs.answer(DialogButton::Ano);
    pl.AEDok->trigger();
    EXPECT_EQ(run.dialogs.texts(), QStringList{"Upraviť sadzby DPH v tomto doklade podľa aktuálneho nastavenia ?"});
    EXPECT_EQ(run.dok().asInt("D2"), 23);
    EXPECT_EQ(opened, 1);

    auto other = std::make_unique<dataset::Table>(database::CompanyTableDef("Dok"), run.tab->PthData);
    other->open();
    other->first();
    other->edit();
    run.dialogs.clear();
    pl.AEDok->trigger();
    EXPECT_EQ(run.dialogs.texts(), QStringList{"Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !"});
    EXPECT_EQ(opened, 1);
    run.dialogs.clear();
    pl.AUhr->trigger();
    EXPECT_EQ(run.dialogs.texts(), QStringList{"Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !"});
    EXPECT_EQ(payments, 1);
    other->cancel();
}

// A failure to start an edit is a lock only when another user holds the row. A damaged table
// file is said to be damaged, never passed off as someone else's edit.
TEST(MainWindow, EditOfADamagedTableSaysSoAndNotThatSomeoneIsEditing) {
    Running run;
    run.addDoc(2, 2, QDate(run.year, 1, 5), "F1");
    dataset::Table& dot = run.tab->table("DoT");
    dot.insert();
    dot.setValue("TypDok", 2);
    dot.setValue("Info", "Ďakujeme za objednávku.");
    dot.post();
    TPl pl(*run.tab);
    int opened = 0;
    forms::TPlFormulare f;
    f.editDocument = [&](TPl&, int) { ++opened; };
    f.payment = [&](TPl&) { ++opened; };
    f.commonText = [&](TPl&) { ++opened; };
    f.company = [&](TPl&) { ++opened; };
    pl.setFormulare(f);

    // The program has the tables open while their files are damaged underneath it.
    auto damage = [&](const char* table) {
        QFile file(QDir(run.tab->PthData).filePath(QString::fromLatin1(table) + ".dat"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(4096, '\xA5'));
    };
    struct Case { QAction* action; const char* table; };
    const Case cases[] = {{pl.AEDok, "Dok"}, {pl.AUhr, "Dok"}, {pl.ADoT, "DoT"}, {pl.ADod, "Fir"}};
    for (const Case& c : cases) {
        damage(c.table);
        run.dialogs.clear();
        c.action->trigger();
        // Said as damage, and the database check offered.
        EXPECT_EQ(run.dialogs.texts().join("|").toStdString(),
                  "Tabuľka " + std::string(c.table) + " je poškodená !\nSpustite kontrolu databázy, prípadne obnovte údaje zo zálohy."
                  "\n\nMám teraz spustiť kontrolu databázy ?")
            << c.action->text().toStdString();
        EXPECT_EQ(run.tab->table(c.table).state(), dataset::DataState::Browse) << c.table;
    }
    EXPECT_EQ(opened, 0);
}

TEST(PeriodPicker, YearsReachTheCurrentYearAndPeriodsSetBothDates) {
    formstest::App();
    const int y = QDate::currentDate().year();
    forms::TSelObd p(QDate(2020, 3, 4), QDate(2020, 5, 6));
    EXPECT_EQ(p.od(), QDate(2020, 3, 4));   // opens on the current period
    EXPECT_EQ(p.CBRok->itemText(0), "2000");
    EXPECT_EQ(p.CBRok->itemText(p.CBRok->count() - 1), QString::number(y + 1));
    EXPECT_EQ(p.CBRok->currentText(), "2020");   // the period's year
    // A period beyond the list's usual years widens it; the list shows the period's year.
    const struct {
        QDate od, doDna;
        int first, last;
    } periods[] = {
        {QDate(y + 1, 1, 1), QDate(y + 1, 12, 31), 2000, y + 1},
        {QDate(y + 3, 2, 1), QDate(y + 4, 1, 31), 2000, y + 4},
        {QDate(1998, 1, 1), QDate(1998, 3, 31), 1998, y + 1},
    };
    for (const auto& c : periods) {
        forms::TSelObd other(c.od, c.doDna);
        EXPECT_EQ(other.CBRok->currentText(), QString::number(c.od.year())) << c.od.year();
        EXPECT_EQ(other.CBRok->itemText(0), QString::number(c.first));
        EXPECT_EQ(other.CBRok->itemText(other.CBRok->count() - 1), QString::number(c.last));
        EXPECT_EQ(other.od(), c.od);   // opening changes no date
        EXPECT_EQ(other.doDna(), c.doDna);
    }
    ASSERT_EQ(p.CBObd->count(), 17);
    EXPECT_EQ(p.CBObd->itemText(2), "2. štvrťrok");
    EXPECT_EQ(p.CBObd->itemText(16), "december");

    struct Case { int year, period; QDate od, doDna; };
    const Case cases[] = {
        {2024, 0, {2024, 1, 1}, {2024, 12, 31}},   {2024, 1, {2024, 1, 1}, {2024, 3, 31}},
        {2024, 2, {2024, 4, 1}, {2024, 6, 30}},    {2024, 3, {2024, 7, 1}, {2024, 9, 30}},
        {2024, 4, {2024, 10, 1}, {2024, 12, 31}},  {2024, 6, {2024, 2, 1}, {2024, 2, 29}},
        {2023, 6, {2023, 2, 1}, {2023, 2, 28}},    {2023, 16, {2023, 12, 1}, {2023, 12, 31}},
    };
    for (const auto& c : cases) {
        p.CBRok->setCurrentIndex(p.CBRok->findText(QString::number(c.year)));
        p.CBObd->setCurrentIndex(c.period);
        EXPECT_EQ(p.od(), c.od) << c.year << " " << c.period;
        EXPECT_EQ(p.doDna(), c.doDna) << c.year << " " << c.period;
    }
}

TEST(MainWindow, CustomerAndSpecificationChoosersNarrowTheListAndDoubleClickOpensPaymentOrEditor) {
    Running run;
    const int y = run.year;
    auto add = [&](const char* cislo, qint64 odb, qint64 spc) {
        run.addDoc(2, 2, QDate(y, 2, 1), cislo);
        auto& d = run.dok();
        d.last();
        d.edit();
        d.setValue("Odb", odb);
        d.setValue("Spc", spc);
        d.post();
    };
    add("A", 1, 0);
    add("B", 2, 5);
    TPl pl(*run.tab);
    qint64 offered = -1;
    int payments = 0, edits = 0;
    forms::TPlFormulare f;
    f.chooseCustomer = [&](TPl&, qint64& pc, QString& text) {
        offered = pc;
        pc = 2;
        text = "Beta a.s.";
        return true;
    };
    f.chooseSpecification = [&](TPl&, qint64& pc, QString& text) {
        pc = 9;
        text = "Iná";
        return false;   // closed without OK: nothing changes
    };
    f.payment = [&](TPl&) { ++payments; };
    f.editDocument = [&](TPl& w, int) {
        ++edits;
        w.tab().table("Dok").cancel();
    };
    pl.setFormulare(f);
    pl.show();

    QTest::keyClick(pl.FiOdb, Qt::Key_Space);   // the read-only text opens its chooser
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(pl.FOdb, 2);
    EXPECT_EQ(pl.FiOdb->text(), "Beta a.s.");
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), QStringList{"B"});
    EXPECT_TRUE(run.tab->Tx.endsWith("   *   Odberateľ :  Beta a.s."));
    EXPECT_TRUE(pl.COdb->isVisible());
    EXPECT_FALSE(pl.SOdb->isVisible());

    QTest::mouseClick(pl.FiSpc, Qt::LeftButton);
    EXPECT_EQ(pl.FSpc, 0);
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), QStringList{"B"});

    pl.COdb->click();
    EXPECT_EQ(pl.FOdb, 0);
    EXPECT_TRUE(pl.FiOdb->text().isEmpty());
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"A", "B"}));

    const QRect u = pl.Gr->visualRect(pl.model()->index(0, DocumentModel::kU));
    QTest::mouseDClick(pl.Gr->viewport(), Qt::LeftButton, {}, u.center());
    EXPECT_EQ(payments, 1);
    EXPECT_EQ(edits, 0);
    const QRect cislo = pl.Gr->visualRect(pl.model()->index(0, DocumentModel::kCislo));
    QTest::mouseDClick(pl.Gr->viewport(), Qt::LeftButton, {}, cislo.center());
    EXPECT_EQ(payments, 1);
    EXPECT_EQ(edits, 1);
    QTest::mouseClick(pl.Gr->viewport(), Qt::LeftButton, {}, cislo.center());
    EXPECT_EQ(pl.ClickCol, DocumentModel::kCislo);
}

TEST(MainWindow, DatabaseCheckFiltersTheListAgain) {
    Running run;
    run.addDoc(2, 2, QDate(run.year, 3, 1), "F1");
    run.addDoc(2, 2, QDate(run.year, 4, 1), "F2");
    run.addDoc(3, 2, QDate(run.year, 4, 1), "D1");
    TPl pl(*run.tab);
    pl.show();
    pl.MRep->trigger();
    EXPECT_EQ(run.dialogs.texts(), QStringList{"Kontrola bola dokončená."});
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"F1", "F2"}));
    EXPECT_EQ(pl.Gr->currentIndex().row(), run.dok().recNo());   // grid and cursor agree again
    QApplication::processEvents();
}

TEST(MainWindow, NewDocumentOpensTheDocumentEditorOnTheProposedNumber) {
    Running run;
    run.addDoc(2, 2, QDate(run.year, 1, 5), "2012004");
    run.addDoc(2, 2, QDate(run.year, 1, 6), "2012005");
    TPl pl(*run.tab);   // the forms as the program connects them
    QString shownNumber;
    formstest::WhenShown<forms::TEdDok>([&](forms::TEdDok* ed) {
        shownNumber = ed->EdCis->text();
        ed->reject();   // Back: nothing is saved
    }, &pl);
    pl.AIDok->trigger();
    EXPECT_EQ(shownNumber, "2012006");
    EXPECT_EQ(run.dok().state(), dataset::DataState::Browse);
    EXPECT_EQ(Column(pl, DocumentModel::kCislo), (QStringList{"2012004", "2012005"}));
}

// The grid reads its rows without dragging the items along: the items stay those of the
// current document while rows are painted, and follow when the current document changes.
TEST(MainWindow, GridPaintsRowsWithoutReadingTheirItems) {
    Running run;
    auto& dop = run.tab->table("DoP");
    for (int i = 1; i <= 40; ++i) {
        const qint64 pc = run.addDoc(2, 2, QDate(run.year, 1, 1).addDays(i), QStringLiteral("F%1").arg(i));
        dop.insert();
        dop.setValue("PCDok", pc);
        dop.setValue("PopisFree", QStringLiteral("item of F%1").arg(i));
        dop.post();
    }
    TPl pl(*run.tab);
    pl.show();
    QApplication::processEvents();
    auto items = [&] {
        QStringList out;
        for (dop.first(); !dop.eof(); dop.next()) out << dop.asString("xPopis");
        return out;
    };
    EXPECT_EQ(items(), QStringList{"item of F40"});   // the last document is current

    const qint64 before = dop.idsRead();
    pl.Gr->scrollToTop();
    pl.Gr->viewport()->repaint();
    pl.Gr->scrollToBottom();
    pl.Gr->viewport()->repaint();
    EXPECT_GE(pl.model()->rowsRead(), 40);
    EXPECT_EQ(dop.idsRead(), before);                  // no document's items were looked up
    EXPECT_EQ(items(), QStringList{"item of F40"});

    pl.Gr->setCurrentIndex(pl.model()->index(2, DocumentModel::kCislo));
    EXPECT_EQ(run.dok().asString("Cislo"), "F3");
    EXPECT_EQ(items(), QStringList{"item of F3"});
}

// A filter change reads the rows the grid shows and no page beyond them, keeps the document
// the user is on, and every row shows its own document, scrolling up or down.
TEST(MainWindow, AFilterChangeReadsTheRowsInSightAndEveryRowShowsItsOwnDocument) {
    Running run;
    for (int i = 1; i <= 300; ++i) run.addDoc(2, 2, QDate(run.year, 1, 1).addDays(i), QStringLiteral("F%1").arg(i));
    TPl pl(*run.tab);
    pl.resize(900, 500);
    pl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pl));
    QTableView& gr = *pl.Gr;
    const int rowHeight = gr.verticalHeader()->defaultSectionSize();
    EXPECT_EQ(pl.model()->pageRows(), gr.viewport()->height() / rowHeight + 2);
    // Every row in sight shows its document; none below or above them was read.
    auto checkInSight = [&](const char* what) {
        const int top = gr.rowAt(0), bottom = gr.rowAt(gr.viewport()->height() - 1);
        ASSERT_GE(top, 0) << what;
        const int last = bottom < 0 ? pl.model()->rowCount() - 1 : bottom;
        for (int r = top; r <= last; ++r)
            EXPECT_EQ(pl.model()->index(r, DocumentModel::kCislo).data().toString(), QStringLiteral("F%1").arg(r + 1)) << what;
    };

    gr.setCurrentIndex(pl.model()->index(149, DocumentModel::kCislo));
    ASSERT_EQ(run.dok().asString("Cislo"), "F150");
    pl.CBUhr->setCurrentIndex(2);   // unpaid: all of them, so F150 stays
    gr.viewport()->repaint();
    EXPECT_EQ(gr.currentIndex().row(), 149);
    EXPECT_EQ(run.dok().asString("Cislo"), "F150");
    const int inSight = gr.viewport()->height() / rowHeight + 1;
    EXPECT_GE(pl.model()->rowsRead(), inSight - 1);
    EXPECT_LE(pl.model()->rowsRead(), pl.model()->pageRows());
    checkInSight("after the filter change");

    // A screen up and a screen down: a page each way.
    for (const int step : {-1, 3}) {
        const int before = pl.model()->rowsRead();
        gr.verticalScrollBar()->setValue(gr.verticalScrollBar()->value() + step * (inSight + 5));
        gr.viewport()->repaint();
        EXPECT_LE(pl.model()->rowsRead() - before, pl.model()->pageRows() + 1) << step;
        checkInSight(step < 0 ? "a screen up" : "a screen down");
    }
    EXPECT_EQ(Column(pl, DocumentModel::kCislo).mid(0, 3), (QStringList{"F1", "F2", "F3"}));
    EXPECT_EQ(run.dok().asString("Cislo"), "F150");   // reading rows moves no cursor
}

// The sale marks the invoice paid: the list shows it at once, not after the row is clicked.
TEST(MainWindow, AnInvoicePaidThroughTheCashRegisterShowsPaidAtOnce) {
    Running run;
    run.addDoc(2, 2, QDate(run.year, 3, 1), "F1", false, 1000000);
    TPl pl(*run.tab);
    saletest::RecordingEcr ecr;
    auto formulare = forms::PripojeneFormulare();
    formulare.cashRegister = [&ecr](TPl& w) {
        forms::TERP form(w.tab(), ecr, &w);
        form.ButClick();
    };
    pl.setFormulare(formulare);
    pl.show();
    QApplication::processEvents();
    ASSERT_EQ(Column(pl, DocumentModel::kU), QStringList{"?"});
    ASSERT_TRUE(pl.AERP->isEnabled());
    run.dialogs.answer(DialogButton::Ano);
    pl.AERP->trigger();
    EXPECT_EQ(run.dialogs.texts(), QStringList{"Označiť doklad ako uhradený ?"});
    EXPECT_TRUE(run.dok().asBool("Uhr"));
    EXPECT_EQ(Column(pl, DocumentModel::kU), QStringList{""});
}

// The whole program is reachable from the keyboard: every menu and every entry has a letter of
// its own (Alt + the menu's letter, then the entry's), none taken twice in one place.
TEST(MainWindow, EveryMenuAndEntryHasItsOwnLetter) {
    Running run;
    TPl pl(*run.tab);
    const auto letter = [](const QString& text) {
        const int at = static_cast<int>(text.indexOf('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    QSet<QChar> bar;
    for (QAction* m : pl.menuBar()->actions()) {
        const QChar l = letter(m->text());
        EXPECT_FALSE(l.isNull()) << m->text().toStdString();
        EXPECT_FALSE(bar.contains(l)) << m->text().toStdString();
        bar.insert(l);
        QSet<QChar> entries;
        for (QAction* a : m->menu()->actions()) {
            if (a->isSeparator()) continue;
            const QChar e = letter(a->text());
            EXPECT_FALSE(e.isNull()) << a->text().toStdString();
            EXPECT_FALSE(entries.contains(e)) << a->text().toStdString();
            entries.insert(e);
        }
    }
    EXPECT_EQ(bar.size(), 5);
}

// On an empty list the actions on a document are disabled (in the menu and on the tool bar) and
// the keys that would start them do nothing; the first row enables them, an empty list again
// disables them.
TEST(MainWindow, ActionsOnADocumentWaitForARow) {
    Running run;
    TPl pl(*run.tab);
    int edits = 0;
    forms::TPlFormulare f = forms::TPlFormulare{};
    f.editDocument = [&](TPl& w, int) {
        ++edits;
        if (w.tab().table("Dok").state() != dataset::DataState::Browse) w.tab().table("Dok").cancel();
    };
    f.print = [](TPl&, int) {};
    f.payment = [](TPl&) {};
    f.copyItems = [](TPl&) {};
    f.itemOverview = [](TPl&) {};
    f.cashRegister = [](TPl&) {};
    pl.setFormulare(f);
    pl.show();
    const QList<QAction*> onADocument = {pl.AEDok, pl.ADDok, pl.AUDok, pl.APrn, pl.APrnDok,
                                         pl.ACopy, pl.AFPol, pl.AUhr};
    const auto enabled = [&](bool expected, const char* when) {
        for (QAction* a : onADocument) EXPECT_EQ(a->isEnabled(), expected) << a->text().toStdString() << " " << when;
        // The tool bar's buttons follow their actions.
        for (QAction* a : {pl.AEDok, pl.ADDok, pl.APrn, pl.AUhr})
            for (QObject* w : a->associatedObjects()) {
                if (auto* b = qobject_cast<QToolButton*>(w)) {
                    EXPECT_EQ(b->isEnabled(), expected) << when;
                }
            }
    };
    enabled(false, "empty");
    EXPECT_TRUE(pl.AIDok->isEnabled());
    QTest::keyClick(pl.Gr, Qt::Key_Return);
    EXPECT_EQ(edits, 0);

    run.addDoc(2, 2, QDate(run.year, 1, 5), "F1");
    pl.Filter();
    enabled(true, "one row");
    EXPECT_TRUE(pl.AERP->isEnabled());

    pl.FiTyp->setCurrentIndex(5);   // a type without documents
    enabled(false, "another type");
    EXPECT_FALSE(pl.AERP->isEnabled());
}


// Enabling and disabling the tool bar's actions only repaints their buttons: a type change that
// toggles them does not lay the tool bar or the window out again, and every button keeps its
// place, its text and its keyboard behaviour.
TEST(MainWindow, ToggledToolBarActionsOnlyRepaintTheirButtons) {
    Running run;
    run.addDoc(2, 2, QDate(run.year, 1, 5), "F1");
    TPl pl(*run.tab);
    pl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pl));
    const auto settle = testsupport::SettleEvents;
    settle();
    auto* bar = pl.findChild<QToolBar*>(QStringLiteral("Nastroje"));
    ASSERT_NE(bar, nullptr);
    struct Shown {
        QToolButton* button;
        QRect place;
        QString text;
    };
    QList<Shown> shown;
    for (QAction* a : {pl.AIDok, pl.AEDok, pl.ADDok, pl.APrn, pl.AERP, pl.AUhr}) {
        QToolButton* button = nullptr;
        for (QObject* o : a->associatedObjects())
            if (auto* b = qobject_cast<QToolButton*>(o); b && b->parentWidget() == bar) button = b;
        ASSERT_NE(button, nullptr) << a->text().toStdString();
        EXPECT_EQ(button->defaultAction(), a);
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);   // the keyboard stays in the list and filters
        EXPECT_TRUE(button->autoRaise());
        EXPECT_TRUE(button->isVisible());
        shown.append({button, button->geometry(), button->text()});
    }
    EXPECT_EQ(shown[1].text, QStringLiteral("Oprav"));
    testsupport::LayoutRequests window(&pl), tools(bar);
    struct Step {
        int typ;
        bool onADocument;   // the actions on a document (all but "Nový") enabled
        const char* when;
    };
    const Step steps[] = {{5, false, "a type without documents"}, {2, true, "invoices again"}};
    for (const Step& step : steps) {
        pl.FiTyp->setCurrentIndex(step.typ);
        settle();
        EXPECT_EQ(pl.AEDok->isEnabled(), step.onADocument) << step.when;
        EXPECT_EQ(window.count, 0) << step.when;
        EXPECT_EQ(tools.count, 0) << step.when;
        for (const Shown& s : shown) {
            const bool enabled = s.button->defaultAction() == pl.AIDok || step.onADocument;
            EXPECT_EQ(s.button->isEnabled(), enabled) << s.text.toStdString() << " " << step.when;
            EXPECT_EQ(s.button->geometry(), s.place) << s.text.toStdString() << " " << step.when;
            EXPECT_EQ(s.button->text(), s.text) << step.when;
        }
    }
}

// Enter opens the current document as a double click does, the numeric pad's Enter too; a type
// chosen in the opened type list sends the keyboard back to the documents, so Insert works.
TEST(MainWindow, EnterOpensTheDocumentAndAChosenTypeGivesTheKeysBackToTheList) {
    Running run;
    run.addDoc(2, 2, QDate(run.year, 1, 5), "F1");
    run.addDoc(4, 2, QDate(run.year, 1, 6), "DL1");
    TPl pl(*run.tab);
    QStringList opened;
    forms::TPlFormulare f;
    f.editDocument = [&](TPl& w, int typ) {
        auto& d = w.tab().table("Dok");
        opened << QStringLiteral("%1 %2").arg(d.state() == dataset::DataState::Insert ? "nový" : d.asString("Cislo")).arg(typ);
        d.cancel();
    };
    pl.setFormulare(f);
    pl.show();
    QApplication::setActiveWindow(&pl);
    QTest::keyClick(pl.Gr, Qt::Key_Return);
    QTest::keyClick(pl.Gr, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(opened, (QStringList{"F1 2", "F1 2"}));

    opened.clear();
    pl.FiTyp->setFocus();
    pl.FiTyp->showPopup();
    QAbstractItemView* types = pl.FiTyp->view();
    ASSERT_TRUE(types->isVisible());
    types->setCurrentIndex(types->model()->index(4, 0));   // "Dodacie listy"
    QTest::keyClick(types, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(types->isVisible());
    EXPECT_EQ(pl.FiTyp->currentIndex(), 4);
    // The window's focus (whether or not the desktop made the window active).
    ASSERT_EQ(pl.focusWidget(), pl.Gr);
    QTest::keyClick(pl.focusWidget(), Qt::Key_Insert);
    QTest::keyClick(pl.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(opened, (QStringList{"nový 4", "DL1 4"}));

    // The arrow keys on the closed box go through the types and keep the keyboard there.
    pl.FiTyp->setFocus();
    QTest::keyClick(pl.FiTyp, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(pl.FiTyp->currentIndex(), 5);
    EXPECT_EQ(pl.focusWidget(), pl.FiTyp);
}

// While a dialog works on the current document (its row in edit), the list stays drawn as it
// was: the rows keep their texts and the grid its picture.
TEST(MainWindow, TheListStaysDrawnWhileADialogWorksOnADocument) {
    Running run;
    run.addDoc(2, 2, QDate(run.year, 1, 5), "F1");
    run.addDoc(2, 2, QDate(run.year, 1, 6), "F2");
    TPl pl(*run.tab);
    QStringList during;
    QImage before, meanwhile;
    const auto look = [&](TPl& w) {
        EXPECT_NE(w.tab().table("Dok").state(), dataset::DataState::Browse);
        during.clear();
        for (int r = 0; r < w.model()->rowCount(); ++r)
            during << w.model()->index(r, DocumentModel::kCislo).data().toString() + " " +
                          w.model()->index(r, DocumentModel::kDatum).data().toString();
        meanwhile = w.Gr->viewport()->grab().toImage();
        w.tab().table("Dok").cancel();
    };
    forms::TPlFormulare f;
    f.editDocument = [&](TPl& w, int) { look(w); };
    f.payment = look;
    pl.setFormulare(f);
    pl.show();
    QApplication::processEvents();
    const QStringList rows = {"F1 " + QLocale().toString(QDate(run.year, 1, 5), QLocale::ShortFormat),
                              "F2 " + QLocale().toString(QDate(run.year, 1, 6), QLocale::ShortFormat)};
    for (QAction* a : {pl.AUhr, pl.AEDok}) {
        before = pl.Gr->viewport()->grab().toImage();
        a->trigger();
        EXPECT_EQ(during, rows) << a->text().toStdString();
        EXPECT_EQ(meanwhile, before) << a->text().toStdString();
    }
}

// A new document is due from the start by the settings' days where its type has a due date; a
// customer chosen later replaces them with their own (the editor's part).
TEST(MainWindow, ANewDocumentIsDueByTheSettingsDays) {
    Running run;
    run.tab->Setup.setValue(settings::SetupField::DniSplatnosti, 21);
    TPl pl(*run.tab);
    QMap<int, QDate> due;
    forms::TPlFormulare f;
    f.editDocument = [&](TPl& w, int typ) {
        due[typ] = w.tab().table("Dok").asDate("DSpl");
        w.tab().table("Dok").cancel();
    };
    pl.setFormulare(f);
    const QDate today = QDate::currentDate();
    const struct {
        int typ;
        QDate expected;
    } cases[] = {{2, today.addDays(21)}, {0, today.addDays(21)}, {4, QDate()}, {8, QDate()}, {7, QDate()}};
    for (const auto& c : cases) {
        pl.FiTyp->setCurrentIndex(c.typ);
        pl.AIDok->trigger();
        ASSERT_TRUE(due.contains(c.typ)) << c.typ;
        EXPECT_EQ(due[c.typ], c.expected) << c.typ;
    }
}

// A document saved with a date outside the period shown leaves the list with a note naming it;
// one saved inside the period, or an editor left without saving, says nothing. The number
// proposed next skips the numbers in use.
TEST(MainWindow, ADocumentSavedOutsideThePeriodIsNamedAndTheNextNumberIsFree) {
    Running run;
    const int y = run.year;
    run.addDoc(2, 2, QDate(y, 1, 5), "FA-0001");
    run.addDoc(2, 2, QDate(y, 12, 31), "FA-0002");
    run.tab->Setup.setValue(settings::SetupField::ZnizenaSadzba, 10);   // the documents' rates: no question
    run.tab->Setup.setValue(settings::SetupField::ZakladnaSadzba, 20);
    TPl pl(*run.tab);
    QDate dateToSave;
    bool save = true;
    QString proposed;
    forms::TPlFormulare f;
    f.editDocument = [&](TPl& w, int) {
        auto& d = w.tab().table("Dok");
        if (d.state() == dataset::DataState::Insert) proposed = d.asString("Cislo");
        if (!save) return;
        d.setValue("DVyst", dateToSave);
        d.post();
    };
    pl.setFormulare(f);
    const QString note = "Doklad č. %1 s dátumom %2 je mimo zobrazeného obdobia, preto ho zoznam neukazuje.";
    const struct {
        const char* what;
        QAction* action;
        QDate date;
        bool save;
        const char* proposed;   // for a new one
        bool named;             // the note names the document
    } cases[] = {
        {"new, next year", pl.AIDok, QDate(y + 1, 1, 1), true, "FA-0003", true},
        // "FA-0003" is in use, though not listed.
        {"new, today", pl.AIDok, QDate::currentDate(), true, "FA-0004", false},
        {"new, not saved", pl.AIDok, QDate(y + 1, 1, 1), false, "FA-0005", false},
        {"edited into last year", pl.AEDok, QDate(y - 1, 6, 30), true, "", true},
        {"edited, not saved", pl.AEDok, QDate(y - 1, 6, 30), false, "", false},
    };
    for (const auto& c : cases) {
        run.dialogs.clear();
        proposed.clear();
        dateToSave = c.date;
        save = c.save;
        if (c.action == pl.AEDok) {
            ASSERT_TRUE(pl.Gr->model()->rowCount() > 0);
            pl.Gr->setCurrentIndex(pl.model()->index(pl.model()->rowCount() - 1, 0));   // the last listed
        }
        const QString edited = pl.model()->index(pl.model()->rowCount() - 1, DocumentModel::kCislo).data().toString();
        c.action->trigger();
        EXPECT_EQ(proposed, QString::fromUtf8(c.proposed)) << c.what;
        const QString cislo = c.action == pl.AIDok ? QString::fromUtf8(c.proposed) : edited;
        EXPECT_EQ(run.dialogs.texts(), c.named ? QStringList{note.arg(cislo, c.date.toString("d.M.yyyy"))} : QStringList())
            << c.what;
    }
}

// At the main window's smallest width the dates show whole, under every skin's font metrics.
// The vertical scroll bar comes with a list longer than the grid and goes with a short one; the
// columns are fitted to the room it leaves, so no horizontal scroll bar ever appears for them.
TEST(MainWindow, ColumnsFitTheGridWhenTheVerticalScrollBarComesOrGoes) {
    Running run;
    for (int i = 0; i < 40; ++i) run.addDoc(2, 2, QDate(run.year, 1, 1 + i % 28), QStringLiteral("F%1").arg(i));
    run.addDoc(3, 2, QDate(run.year, 2, 1), "D1");
    TPl pl(*run.tab);
    pl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pl));
    const auto settle = testsupport::SettleEvents;
    struct Step {
        int typ;
        bool scrolls;   // the list is longer than the grid
        const char* what;
    };
    const Step steps[] = {{2, true, "40 invoices"}, {5, false, "no documents"}, {2, true, "40 invoices after none"},
                          {3, false, "one credit note"}, {2, true, "40 invoices after one"}};
    for (const Step& step : steps) {
        pl.FiTyp->setCurrentIndex(step.typ);
        settle();
        EXPECT_EQ(pl.Gr->verticalScrollBar()->isVisible(), step.scrolls) << step.what;
        EXPECT_FALSE(pl.Gr->horizontalScrollBar()->isVisible()) << step.what;
        int total = 0;
        for (int c = 0; c < DocumentModel::kColumnCount; ++c) total += pl.Gr->columnWidth(c);
        EXPECT_LE(total, pl.Gr->viewport()->width()) << step.what;
        // The same room left to the right of the last column as after a resize of the window.
        const QList<int> fitted = database::StlpceSirky(pl.Gr->viewport()->width(), pl.model()->rowCount(), {10, 12, 22, 37, 15});
        EXPECT_EQ(pl.Gr->columnWidth(DocumentModel::kColumnCount - 1), fitted.back()) << step.what;
    }
}

TEST(MainWindow, DatesShowWholeAtTheSmallestWidth) {
    Running run;
    run.addDoc(2, 2, QDate(run.year, 12, 28), "F1");
    run.addDoc(2, 2, QDate(run.year, 12, 29), "F2");
    TPl pl(*run.tab);
    pl.show();
    for (const int width : {pl.minimumWidth(), 1000}) {
        pl.resize(width, 600);
        QApplication::processEvents();
        const QFontMetrics fm(pl.Gr->font());
        const int margin = 2 * (pl.Gr->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pl.Gr) + 1);
        for (int r = 0; r < pl.model()->rowCount(); ++r) {
            const QString date = pl.model()->index(r, DocumentModel::kDatum).data().toString();
            EXPECT_LE(fm.horizontalAdvance(date) + margin, pl.Gr->columnWidth(DocumentModel::kDatum)) << width << " " << date.toStdString();
        }
        int total = 0;
        for (int c = 0; c < DocumentModel::kColumnCount; ++c) total += pl.Gr->columnWidth(c);
        EXPECT_LE(total, pl.Gr->viewport()->width() + DocumentModel::kColumnCount) << width;
    }
}
