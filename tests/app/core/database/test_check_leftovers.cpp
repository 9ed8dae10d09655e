// The database check clears what interrupted writes left beside every table: a list of journals
// ("Dok.dat-mj…") whose journals are gone and an empty journal stay for good otherwise, since
// nothing else opens Dok or DoP alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "app/core/database/company_db.h"
#include "app/core/utils/dialogs.h"
#include "tests/support/temp_dir.h"

using namespace morvane::database;
using morvane::utils::ScriptedDialogs;
using testsupport::TempDir;

TEST(DatabaseCheck, ClearsTheLeftoversOfInterruptedWritesOfEveryTable) {
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string()) + "/Data/Firma";
    QDir().mkpath(folder);
    ScriptedDialogs dialogs;
    CompanyDb db(folder, 1051, dialogs);
    ASSERT_EQ(db.createAll(), CompanyDb::Creation::Created);

    // A document deleted with its items, killed during its commit: the list names both
    // journals, which are gone; another table's journal was never written to.
    const QByteArray list = (folder + "/Dok.dat-journal").toUtf8() + '\0' + (folder + "/DoP.dat-journal").toUtf8() + '\0';
    const QStringList leftovers = {"Dok.dat-mj5A3C01F2", "DoP.dat-journal", "Adr.dat-journal", "Dok.dat-mj00000001"};
    for (const QString& name : leftovers) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (name.contains("-mj")) f.write(list);
    }
    db.closeAll();
    ASSERT_TRUE(db.openAll());
    for (const QString& name : leftovers) EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << "opened for work: " << name.toStdString();

    EXPECT_EQ(db.kontrolaDB(), CheckResult::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join("|").toStdString();
    for (const QString& name : leftovers) EXPECT_FALSE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
    db.table("Usr").first();
    EXPECT_EQ(db.table("Usr").asString("Meno"), "Administrator");
}
