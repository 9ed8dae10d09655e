// Tables damaged under a company: the database check while the program works with them, the
// repair at the start, and what the user is told a repair kept and lost.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/core/database/company_db.h"
#include "app/core/dataset/sql.h"
#include "app/core/utils/dialogs.h"
#include "tests/app/core/dataset/child_process.h"
#include "tests/support/temp_dir.h"

using namespace morvane::database;
using morvane::dataset::RepairReport;
using morvane::utils::DialogButton;
using morvane::utils::ScriptedDialogs;

namespace {

constexpr int kDocuments = 5, kItemsPerDocument = 23;   // 115 items
constexpr qint64 kCut = 12288;                          // three pages of a table file

// A company at work: documents with their items, user texts and specifications, the first
// document current (its items shown).
struct Company {
    testsupport::TempDir dir;
    QString folder = QString::fromStdString((dir.path() / "Data" / "Firma").string());
    ScriptedDialogs dialogs;
    std::unique_ptr<CompanyDb> db;

    Company() {
        QDir().mkpath(folder);
        db = std::make_unique<CompanyDb>(folder, 1051, dialogs);
        db->createAll();
        Table& dok = db->table("Dok");
        Table& dop = db->table("DoP");
        for (int d = 0; d < kDocuments; ++d) {
            dok.insert();
            const qint64 pc = dok.asInt("PC_");
            dok.setValue("Typ", 2);
            dok.setValue("Mena", 2);
            dok.setValue("Cislo", QString("FA-%1").arg(d + 1));
            dok.post();
            morvane::dataset::sql::Exec(dop.connection(), "BEGIN");
            for (int i = 0; i < kItemsPerDocument; ++i) {
                dop.insert();
                dop.setValue("PCDok", pc);
                dop.setValue("PopisFree", QString("Položka %1/%2 ").arg(d + 1).arg(i + 1) + QString(120, QChar(u'ž')));
                dop.setValue("Cena", 125000);
                dop.setValue("Mnoz", 10000);
                dop.post();
            }
            morvane::dataset::sql::Exec(dop.connection(), "COMMIT");
        }
        for (const char* name : {"UsT", "Spc"}) {
            Table& t = db->table(name);
            for (int i = 0; i < 3; ++i) {
                t.insert();
                t.setValue("Popis", QString("Záznam %1").arg(i + 1));
                t.post();
            }
        }
        dok.first();
    }
    QString file(const QString& table) const { return folder + "/" + table + ".dat"; }
    int rowsOnDisk(const QString& table) const {
        Table t(CompanyTableDef(table), folder);   // every row, not only a document's
        t.open();
        return t.recordCount();
    }
};

void Cut(const QString& path, qint64 size) {
    QFile f(path);
    ASSERT_TRUE(f.resize(size));
}

// Zeroes the second page of the table's own rows, as a disk that lost one block would; returns
// how many rows that page held.
int ZeroRowPage(const QString& path, const char* table) {
    sqlite3* c = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(c, "SELECT pageno, ncell FROM dbstat WHERE name=? AND pagetype='leaf' ORDER BY pageno LIMIT 1 OFFSET 1",
                                 -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    const int page = found ? sqlite3_column_int(st, 0) : 0, cells = found ? sqlite3_column_int(st, 1) : 0;
    sqlite3_finalize(st);
    sqlite3_close(c);
    EXPECT_GT(page, 1);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(static_cast<qint64>(page - 1) * 4096);
    f.write(QByteArray(4096, '\0'));
    return cells;
}

QString Lost(const QString& table, int kept, const QString& lost, const QString& damagedFile) {
    return "Databáza bola opravená !\nZ tabuľky " + table + " sa však nepodarilo prečítať všetky záznamy.\nZachránené záznamy: " +
           QString::number(kept) + "\nStratené záznamy: " + lost + "\nPoškodený súbor zostal uložený ako:\n" +
           QDir::toNativeSeparators(damagedFile) + "\nStratené údaje obnovte zo zálohy.";
}

}  // namespace

// A table damaged while the program works with it (the items of the document on screen
// included) is checked and repaired by "Kontrola databázy", which then says what the repair
// kept, what it could not read and where the damaged file is. Once, the items made the check
// fail before it began, and the user was offered the check again and again; a damaged user
// texts table was taken for another user working.
TEST(DamagedTables, TheDatabaseCheckRepairsATableDamagedWhileTheProgramWorks) {
    struct Case {
        const char* table;
        bool cut;               // else one page of its rows zeroed
    };
    for (const Case c : {Case{"DoP", true}, Case{"UsT", true}, Case{"Spc", true}, Case{"DoP", false}}) {
        SCOPED_TRACE(std::string(c.table) + (c.cut ? " cut short" : " with a page of rows zeroed"));
        Company co;
        const int before = co.rowsOnDisk(c.table);
        const int lostRows = c.cut ? 0 : ZeroRowPage(co.file(c.table), c.table);
        if (c.cut) Cut(co.file(c.table), kCut);
        for (int i = 0; i < 4; ++i) co.dialogs.answer(DialogButton::Ano);

        CheckResult result = CheckResult::OpenFailed;
        EXPECT_NO_THROW(result = co.db->kontrolaDB());
        EXPECT_EQ(result, CheckResult::Done);
        const int kept = co.rowsOnDisk(c.table);
        if (c.cut) EXPECT_EQ(kept, 0);
        else EXPECT_EQ(kept, before - lostRows);
        EXPECT_EQ(co.dialogs.texts(),
                  QStringList({QString("Tabuľka %1 je poškodená, mám sa ju pokúsiť opraviť ?").arg(c.table),
                               Lost(c.table, kept, c.cut ? "počet sa nedá zistiť" : QString::number(lostRows),
                                    co.file(c.table) + ".damaged")}))
            << co.dialogs.texts().join("|").toStdString();
        EXPECT_TRUE(QFile::exists(co.file(c.table) + ".damaged"));
        EXPECT_TRUE(Table::Verify(CompanyTableDef(c.table), co.folder).ok);
        for (const auto& name : CompanyTableNames()) EXPECT_TRUE(co.db->table(name).isOpen()) << name.toStdString();
        EXPECT_EQ(co.rowsOnDisk("Dok"), kDocuments);
    }
}

// The repair at the start says the same: "Databáza bola opravená !" alone would tell a user
// whose items are all gone that nothing happened.
TEST(DamagedTables, TheRepairAtTheStartSaysWhatItKeptAndLost) {
    Company co;
    co.db.reset();
    Cut(co.file("DoP"), kCut);
    co.dialogs.answer(DialogButton::Ano);
    co.db = std::make_unique<CompanyDb>(co.folder, 1051, co.dialogs);
    ASSERT_TRUE(co.db->openAll());
    EXPECT_EQ(co.dialogs.texts(), QStringList({"Databáza \"DoP\" je poškodená ! Mám sa pokúsiť o jej opravu ?",
                                               Lost("DoP", 0, "počet sa nedá zistiť", co.file("DoP") + ".damaged")}))
        << co.dialogs.texts().join("|").toStdString();
    EXPECT_EQ(co.dialogs.shown().last().kind, morvane::utils::DialogKind::Warning);
}

// What a repair reports: every row kept and nothing lost when only the indexes were broken; the
// rows an intact index still knows of when a page of rows is gone; when the file lost every
// page that could tell, that the number cannot be known.
TEST(DamagedTables, ARepairCountsWhatItKeptAndWhatItCouldNotRead) {
    Company co;
    co.db.reset();
    const QString path = co.file("DoP");
    QFile::copy(path, path + ".orig");
    struct Case {
        const char* what;
        std::function<int()> damage;   // the rows lost, -1 when nothing tells
        qint64 kept;
    };
    const int total = kDocuments * kItemsPerDocument;
    int zeroed = 0;
    const Case cases[] = {
        {"an index page overwritten",
         [&] {
             sqlite3* c = nullptr;
             sqlite3_open(path.toUtf8().constData(), &c);
             sqlite3_stmt* st = nullptr;
             sqlite3_prepare_v2(c, "SELECT rootpage FROM sqlite_master WHERE name='DoP.idxPC'", -1, &st, nullptr);
             const int page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
             sqlite3_finalize(st);
             sqlite3_close(c);
             QFile f(path);
             f.open(QIODevice::ReadWrite);
             f.seek(static_cast<qint64>(page - 1) * 4096 + 8);
             f.write(QByteArray(64, '\xA5'));
             return 0;
         },
         total},
        {"a page of rows zeroed", [&] { return zeroed = ZeroRowPage(path, "DoP"); }, -1},
        {"cut short", [&] { Cut(path, kCut); return -1; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QFile::remove(path + ".damaged");
        ASSERT_TRUE(QFile::copy(path + ".orig", path));
        const int lost = c.damage();
        RepairReport report;
        ASSERT_TRUE(Table::Repair(CompanyTableDef("DoP"), co.folder, nullptr, &report));
        EXPECT_EQ(report.kept, c.kept >= 0 ? c.kept : total - zeroed);
        EXPECT_EQ(report.kept, co.rowsOnDisk("DoP"));
        EXPECT_EQ(report.lost, std::max(lost, 0));
        EXPECT_EQ(report.lostExact, lost >= 0);
        EXPECT_EQ(report.nothingLost(), lost == 0);
        EXPECT_EQ(report.damagedFile, lost == 0 ? QString() : path + ".damaged");
    }
}

// A program that ends while the items table is damaged under it ends normally: once, letting go
// of the items table read its rows again, and the failure ended the process.
TEST(DamagedTables, TheProgramEndsNormallyWithADamagedItemsTable) {
    Company co;
    const QString folder = co.folder;
    co.db.reset();
    testsupport::ChildProcess program([&](testsupport::ChildProcess&) {
        ScriptedDialogs quiet;
        CompanyDb db(folder, 1051, quiet);
        if (!db.openAll()) return 1;
        db.table("Dok").first();
        QFile f(folder + "/DoP.dat");
        if (!f.resize(kCut)) return 2;
        return 0;   // the company closes here, as at the program's end
    });
    EXPECT_EQ(program.wait(), 0);
}
