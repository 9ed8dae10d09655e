// Items left without their document by a program that ended while a new document was open,
// and the database check that finds them.
#include <QDir>
#include <gtest/gtest.h>

#include "app/core/database/company_db.h"
#include "app/core/database/orphan_items.h"
#include "app/core/utils/dialogs.h"
#include "tests/app/core/dataset/child_process.h"
#include "tests/support/temp_dir.h"

using namespace morvane::database;
using morvane::utils::DialogButton;
using morvane::utils::ScriptedDialogs;
using testsupport::ChildProcess;
using testsupport::TempDir;

namespace {

void AddItem(Table& dop, const QVariant& pcDok, const QString& popis) {
    dop.insert();
    dop.setValue("PCDok", pcDok);
    dop.setValue("PCUsP", 0);
    dop.setValue("PopisFree", popis);
    dop.post();
}

QStringList ItemNames(const QString& folder) {
    Table probe(CompanyTableDef("DoP"), folder);
    probe.open();
    QStringList out;
    for (probe.first(); !probe.eof(); probe.next()) out << probe.asString("PopisFree");
    out.sort();
    return out;
}

const QString kQuestion = QStringLiteral("Našli sa položky dokladov, ku ktorým neexistuje doklad (počet : 4).\n"
                                         "Mám ich vymazať ?");

}  // namespace

// A program killed while its new document held three saved items leaves them; one more item
// names no document at all. The check reports all four, keeps them on "Nie", and removes just
// them on "Áno"; the next check finds nothing.
TEST(OrphanItems, TheCheckReportsItemsOfAKilledNewDocumentAndRemovesThemOnAgreement) {
    TempDir dir;
    const QString folder = QDir(QString::fromStdString(dir.path().string())).filePath("Data/Firma");
    QDir().mkpath(folder);
    ScriptedDialogs dialogs;
    CompanyDb db(folder, 1051, dialogs);
    db.createAll();
    Table& dok = db.table("Dok");
    dok.insert();
    dok.setValue("Typ", 2);
    dok.setValue("Cislo", "FA-1");
    const qint64 saved = dok.asInt("PC_");
    dok.post();
    AddItem(db.table("DoP"), saved, "uložená 1");
    AddItem(db.table("DoP"), saved, "uložená 2");
    AddItem(db.table("DoP"), QVariant(), "bez čísla dokladu");

    ChildProcess killed([&](ChildProcess& self) {
        ScriptedDialogs quiet;
        CompanyDb mine(folder, 1051, quiet);
        if (!mine.openAll()) return 1;
        Table& d = mine.table("Dok");
        d.insert();                                   // a new document, never saved
        const qint64 pc = d.asInt("PC_");
        for (const char* name : {"nová 1", "nová 2", "nová 3"}) AddItem(mine.table("DoP"), pc, name);
        self.send('i');
        self.receive(60000);
        return 0;
    });
    ASSERT_TRUE(killed.started());
    ASSERT_EQ(killed.receive(), 'i');
    killed.kill();

    db.table("DoP").refresh();
    EXPECT_EQ(OrphanItems(db).size(), 4);
    dialogs.answer(DialogButton::Nie);
    EXPECT_EQ(db.kontrolaDB(), CheckResult::Done);
    EXPECT_EQ(dialogs.texts(), QStringList({kQuestion}));
    EXPECT_EQ(ItemNames(folder).size(), 6);

    dialogs.clear();
    dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(db.kontrolaDB(), CheckResult::Done);
    EXPECT_EQ(dialogs.texts(), QStringList({kQuestion}));
    EXPECT_EQ(ItemNames(folder), QStringList({"uložená 1", "uložená 2"}));
    EXPECT_EQ(db.table("DoP").recordCount(), 2);

    dialogs.clear();
    EXPECT_EQ(db.kontrolaDB(), CheckResult::Done);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}
