// The older program's files are opened only as regular files: a named pipe under one of their
// names once blocked the import for good. Now it is refused at once, with the reason; the
// stages before it stay imported and its own stage writes nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>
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
        // The refusal comes first; a closing note on what the earlier stages brought may follow.
        ASSERT_FALSE(dialogs.texts().isEmpty()) << name;
        const QString refusal = dialogs.texts().first();
        EXPECT_TRUE(refusal.startsWith("Nemôžem otvoriť súbor ")) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(name))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains("Nie je to obyčajný súbor")) << refusal.toStdString();
        database::CompanyDb db(company, 1051, dialogs);
        ASSERT_TRUE(db.openAll());
        // The address book is the first stage: only a pipe in its own place leaves it empty.
        if (std::string(name) == "Adresár.dat")
            EXPECT_EQ(db.table("Adr").recordCount(), 0);
        else
            EXPECT_GT(db.table("Adr").recordCount(), 0) << name;
    }
}
