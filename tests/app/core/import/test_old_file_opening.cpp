// The older program's files are opened only as regular files: a named pipe under one of their
// names once blocked the import for good. Now it is refused at once, with the reason, and
// nothing is imported.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <sys/stat.h>

#include "app/core/database/company_db.h"
#include "app/core/import/konverzia.h"
#include "app/core/utils/dialogs.h"
#include "old_company.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using namespace morvane::import;
using namespace packettest;

TEST(OldFileOpening, APipeInPlaceOfAnOldFileIsRefusedAtOnce) {
    testsupport::HangGuard guard;
    for (const char* name : {"Adresár.dat", "Faktúry.dat", "Texty.dat", "Ucty.dat"}) {
        testsupport::TempDir dir;
        const QString root = QString::fromStdString(dir.path().string());
        const QString company = root + "/Data/Nová firma", old = root + "/Tarvex";
        QDir().mkpath(company);
        WriteOldCompany(old, Form::Binary);
        const QString pipe = old + "/" + QString::fromUtf8(name);
        QFile::remove(pipe);
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        utils::ScriptedDialogs dialogs;
        {
            database::CompanyDb db(company, 1051, dialogs);
            ASSERT_EQ(db.createAll(), database::CompanyDb::Creation::Created);
        }
        EXPECT_EQ(Konverzia(company, dialogs).Konvertuj(old), Vysledok::ChybaSuboru) << name;
        ASSERT_EQ(dialogs.texts().size(), 1) << name;
        EXPECT_TRUE(dialogs.texts()[0].startsWith("Nemôžem otvoriť súbor ")) << dialogs.texts()[0].toStdString();
        EXPECT_TRUE(dialogs.texts()[0].contains("Nie je to obyčajný súbor")) << dialogs.texts()[0].toStdString();
        database::CompanyDb db(company, 1051, dialogs);
        ASSERT_TRUE(db.openAll());
        EXPECT_EQ(db.table("Adr").recordCount(), 0) << name;
    }
}
