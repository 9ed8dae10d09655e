// A company's tables in real company folders under a temp dir.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>

#include "app/core/database/company_db.h"
#include "app/core/users/passwords.h"
#include "app/core/utils/dialogs.h"
#include "tests/app/core/dataset/child_process.h"
#include "tests/app/core/dataset/kill_points.h"
#include "tests/app/core/dataset/sqlite_watch.h"
#include "tests/support/temp_dir.h"

using namespace morvane::database;
using morvane::dataset::DataState;
using morvane::dataset::DbError;
using morvane::dataset::TableMeta;
using morvane::utils::DialogButton;
using morvane::utils::ScriptedDialogs;
using testsupport::ChildProcess;
using testsupport::TempDir;

namespace {

// Makes Data/<company> under the temp dir and returns its path. The last part of the path matters:
// a new company takes its first Fir name from it, so "Firma A" here comes back as Nazov1. The
// tests that look for leftovers list the Data folder above it.
QString MakeFolder(const TempDir& dir, const QString& company) {
    const QString path = QDir(QString::fromStdString(dir.path().string())).filePath("Data/" + company);
    QDir().mkpath(path);
    return path;
}

// Changes one value of a table file's own metadata, as an older program or a damaged disk would.
void SetMeta(const QString& folder, const QString& table, const char* key, const QVariant& value) {
    sqlite3* db = nullptr;
    // Opened for writing but without the create flag, so a missing table file fails here instead
    // of leaving a new empty one behind.
    ASSERT_EQ(sqlite3_open_v2(QDir(folder).filePath(table + ".dat").toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE _meta SET value=? WHERE key=?", -1, &st, nullptr);
    // The value keeps its type: an int such as locale 0 is bound as an integer, and the rest, such
    // as a description, as text.
    if (value.typeId() == QMetaType::Int) sqlite3_bind_int(st, 1, value.toInt());
    else sqlite3_bind_text(st, 1, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, key, -1, SQLITE_STATIC);
    // An UPDATE that matches no row also ends in SQLITE_DONE, so the key passed in has to be one
    // the table's _meta already holds.
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Damages one index and leaves the table's rows alone: it looks up the index's root page in
// sqlite_master, then overwrites the start of that page directly in the file. A repair can
// therefore still bring back every row. The callers close their CompanyDb first, so no open
// connection works on the file meanwhile.
void SmashIndex(const QString& folder, const QString& table, const QString& index) {
    const QString path = QDir(folder).filePath(table + ".dat");
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name=?", -1, &st, nullptr);
    // Indexes are stored under the table's name and their own, for example "Adr.idxNazov".
    const QByteArray n = (table + "." + index).toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), -1, SQLITE_TRANSIENT);
    // 0 stands for an index that was not found; the check below stops before anything is written
    // in that case.
    const int page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Page 1 holds the SQLite header and the schema. Writing there would ruin the whole file, not
    // one index.
    ASSERT_GT(page, 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // SQLite counts pages from 1, and the tables use pages of 4096 bytes: root page 5 starts at 4
    // * 4096 = 16384.
    f.seek(static_cast<qint64>(page - 1) * 4096);
    f.write(QByteArray(64, '\xA5'));
}

// Inserts a row, sets the values in the order given and posts it. The table stays on the new row
// afterwards, which the tests use to read its number with asInt("PC") or its calculated fields.
void AddRow(Table& t, std::initializer_list<std::pair<const char*, QVariant>> values) {
    t.insert();
    for (const auto& [f, v] : values) t.setValue(f, v);
    t.post();
}

// Gives each test its own temp dir, scripted dialogs and a CompanyDb for "Firma A" that has no
// tables yet. The order of the members matters: folder needs dir, and db needs folder and dialogs.
// They are destroyed in reverse, so db goes while its folder and its dialogs still exist.
class CompanyTest : public ::testing::Test {
protected:
    // Its tests make whole companies again and again, each table synced: in memory when possible.
    TempDir dir{TempDir::Medium::Memory};
    ScriptedDialogs dialogs;
    QString folder = MakeFolder(dir, "Firma A");
    // Constructing a CompanyDb neither creates nor opens tables; a test calls createAll(),
    // openAll() or upgradeAndOpen() for that.
    std::unique_ptr<CompanyDb> db = std::make_unique<CompanyDb>(folder, 1051, dialogs);

    // Stands for a restart of the program on the same folder. The new CompanyDb is constructed
    // before the assignment destroys the old one, but openAll() runs only after the old one is
    // gone. A failed assertion in here leaves this helper, not the calling test.
    void reopen() {
        db = std::make_unique<CompanyDb>(folder, 1051, dialogs);
        ASSERT_TRUE(db->openAll());
    }
};

}  // namespace

TEST_F(CompanyTest, NewCompanyHasExactlyItsFirstRows) {
    EXPECT_EQ(db->countPresent(), 0);
    db->createAll();
    EXPECT_EQ(db->countPresent(), 13);
    db.reset();  // what the next start finds on disk
    reopen();

    Table& usr = db->table("Usr");
    ASSERT_EQ(usr.recordCount(), 1);
    EXPECT_EQ(usr.asInt("PC"), 1);
    EXPECT_EQ(usr.asString("Meno"), "Administrator");
    EXPECT_EQ(usr.asInt("Opr"), 2222222);
    // Null is asked about separately, so that a value never stored cannot pass for a stored false.
    EXPECT_FALSE(usr.isNull("Zruseny"));
    EXPECT_FALSE(usr.asBool("Zruseny"));
    EXPECT_EQ(usr.asString("xHes"), "?");
    EXPECT_TRUE(morvane::users::IsNoPassword(usr.asString("Heslo")));
    // The description of the Usr table serves as the salt of the rights check. KSO is therefore
    // bound to this very table as well as to the rights "2222222", and would not match in another
    // company's table.
    const QString salt = Table::ReadMeta(folder, "Usr").description;
    EXPECT_EQ(usr.asString("KSO"), morvane::users::RightsCheck(salt, "2222222"));

    Table& fir = db->table("Fir");
    ASSERT_EQ(fir.recordCount(), 1);
    EXPECT_EQ(fir.asString("Nazov1"), "Firma A");
    EXPECT_TRUE(fir.asBool("Platca"));
    EXPECT_EQ(fir.asString("xNazov"), "Firma A");
    Table& uct = db->table("Uct");
    ASSERT_EQ(uct.recordCount(), 1);
    EXPECT_EQ(uct.asString("Banka"), "Naša banka");
    EXPECT_EQ(uct.asString("Ucet"), "Náš účet");
    // xBU is calculated from the two fields above: the account, then the bank in brackets.
    EXPECT_EQ(uct.asString("xBU"), "Náš účet (Naša banka)");
    ASSERT_EQ(db->table("UsS").recordCount(), 1);
    EXPECT_EQ(db->table("UsS").asString("Popis"), "Základný sortiment");
    ASSERT_EQ(db->table("AdS").recordCount(), 1);
    EXPECT_EQ(db->table("AdS").asString("Nazov"), "Hlavní odberatelia");
    // Five tables start with one row and these eight with none, which makes up the 13 of the set.
    for (const char* empty : {"Lgn", "UsT", "UsP", "Adr", "Spc", "Dok", "DoP", "DoT"})
        EXPECT_TRUE(db->table(empty).isEmpty()) << empty;

    const QRegularExpression random("^[0-9A-Z]{30}$");
    QSet<QString> descriptions;
    for (const auto& name : CompanyTableNames()) {
        const TableMeta m = Table::ReadMeta(folder, name);
        EXPECT_TRUE(random.match(m.description).hasMatch()) << name.toStdString();
        EXPECT_EQ(m.locale, 1051);
        EXPECT_EQ(m.userMajor, 1);
        EXPECT_EQ(m.indexPageSize, 4096);
        const bool big = QStringList{"Fir", "Uct", "UsS", "AdS", "Spc"}.contains(name);
        EXPECT_EQ(m.blobBlockSize, big ? 512 : 64) << name.toStdString();
        descriptions.insert(m.description);
    }
    // The set drops duplicates, so 13 entries mean that no two tables got the same description.
    // The stamp relies on that to tell tables apart.
    EXPECT_EQ(descriptions.size(), 13);
    EXPECT_EQ(db->table("Usr").indexName(), "idxMeno");
    EXPECT_EQ(db->table("Dok").indexName(), "idx");
    EXPECT_TRUE(db->stampMatches());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A creation stopped at any write (a crash, a kill) leaves the company folder without any
// table, so the next start creates the company anew, or with the whole set: never part of it,
// which every later start would refuse. Nothing of the cut creation stays behind either.
TEST_F(CompanyTest, NewCompanyCutShortAtAnyWriteLeavesNoTableOrTheWholeSet) {
    // The parent folder is watched, not the company folder alone, so that anything a cut creation
    // leaves beside the company is found too.
    const QString data = QFileInfo(folder).path();
    int none = 0, whole = 0;
    const auto run = testsupport::RunKillPoints(
        [&] {
            // The whole Data folder goes before a run, so leftovers of the previous stopping point
            // cannot be mistaken for those of the next.
            QDir(data).removeRecursively();
            QDir().mkpath(folder);
        },
        [&] {
            ScriptedDialogs quiet;
            CompanyDb creating(folder, 1051, quiet);
            // An unfinished creation has to be an error here; otherwise the run would count as
            // complete although no set was made.
            if (creating.createAll() != CompanyDb::Creation::Created) throw std::runtime_error("not created");
        },
        [&](int point) {
            dialogs.clear();
            // Plays the next start of the program. It looks at what is on disk before opening
            // anything: with no table it creates the company, with tables it demands the full,
            // matching set.
            CompanyDb next(folder, 1051, dialogs);
            const int present = next.countPresent();
            if (present == 0) {
                ++none;
                ASSERT_EQ(next.createAll(), CompanyDb::Creation::Created) << "write " << point;
            } else {
                ++whole;
                // Any count between 1 and 12 ends up here and fails: a partial set is what must
                // not occur.
                ASSERT_EQ(present, 13) << "write " << point;
                ASSERT_TRUE(next.stampMatches()) << "write " << point;
                ASSERT_TRUE(next.openAll()) << "write " << point;
            }
            // Whichever branch was taken, the tables are open now, because createAll() leaves them
            // open just as openAll() does. A company with its first row missing or doubled would
            // show here.
            for (const char* t : {"Usr", "Fir", "Uct", "UsS", "AdS"}) EXPECT_EQ(next.table(t).recordCount(), 1) << t << " write " << point;
            // Hidden entries are listed as well, so a temporary file or folder with a leading dot
            // counts as a leftover.
            EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Firma A"})
                << "write " << point;
            EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join("|").toStdString();
        });
    ASSERT_GT(run.writes, 0);
    // Both outcomes must have come up at least once. If one never did, the stopping points all
    // fell on one side of the moment the set appears, and the other branch was not tested.
    EXPECT_GT(none, 0);
    EXPECT_GT(whole, 0);
}

// Two instances that create the same new company at the same moment: one set of tables comes
// out, the second instance is told so and works with it, and nobody sees a storage error.
TEST_F(CompanyTest, TwoInstancesCreatingOneCompanyMakeOneSet) {
    // Exit codes of the child processes. Their order is used below, where the smaller and the
    // larger code of a round are compared.
    enum { kCreated = 10, kMadeByOther = 11, kFailed = 12 };
    const QString data = QFileInfo(folder).path();
    const int rounds = testsupport::Rounds(8);
    for (int round = 0; round < rounds; ++round) {
        QDir(data).removeRecursively();
        QDir().mkpath(folder);
        // Runs in a child process. It prepares its CompanyDb, then waits for a byte from the
        // parent, so that the two children enter createAll() as close together as possible. The
        // one that did not create the set must still find it matching and be able to open it.
        auto creator = [&](ChildProcess& c) {
            ScriptedDialogs quiet;
            CompanyDb mine(folder, 1051, quiet);
            c.receive();
            try {
                if (mine.createAll() == CompanyDb::Creation::Created) return int(kCreated);
                return mine.stampMatches() && mine.openAll() ? int(kMadeByOther) : int(kFailed);
            } catch (const DbError&) {
                return int(kFailed);
            }
        };
        ChildProcess a(creator), b(creator);
        // The signal to go is sent only when both children run; a lone creator would make the
        // round meaningless.
        ASSERT_TRUE(a.started() && b.started());
        a.send('g');
        b.send('g');
        const int ra = a.wait(), rb = b.wait();
        // Together the two checks allow one result: 10 and 11. Two creators (10, 10) fail the
        // second check, two that were told (11, 11) fail the first, and a failure (12) fails the
        // second.
        EXPECT_EQ(std::min(ra, rb), int(kCreated)) << "round " << round;
        EXPECT_EQ(std::max(ra, rb), int(kMadeByOther)) << "round " << round;
        // A third CompanyDb in the parent judges the files on disk, independently of what the
        // children reported.
        CompanyDb check(folder, 1051, dialogs);
        ASSERT_EQ(check.countPresent(), 13) << "round " << round;
        EXPECT_TRUE(check.stampMatches()) << "round " << round;
        ASSERT_TRUE(check.openAll()) << "round " << round;
        EXPECT_EQ(check.table("Usr").recordCount(), 1) << "round " << round;
        EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Firma A"});
    }
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join("|").toStdString();
}

TEST(TableSetStamp, EveryPositionDependsOnEveryDescriptionAndNothingCancels) {
    QStringList d;
    for (int i = 0; i < 12; ++i) d << NahodnyPopis();
    // Folds a list of descriptions into one stamp. The first description is the start value and is
    // then folded in again like the others, with positions counted from 1.
    auto stampOf = [](const QStringList& ds) {
        QString s = ds[0];
        for (int i = 0; i < ds.size(); ++i) s = PridajDoPecate(s, ds[i], i + 1);
        return s;
    };
    const QString stamp = stampOf(d);
    EXPECT_TRUE(QRegularExpression("^[0-9A-Z]{30}$").match(stamp).hasMatch());
    EXPECT_EQ(stampOf(d), stamp);  // deterministic
    for (int k = 0; k < 12; ++k)
        for (int pos : {0, 13, 29}) {
            // One character of one description is changed, at the start, in the middle or at the
            // end of its 30. Only the same position of the stamp may differ afterwards, and it has
            // to.
            QStringList changed = d;
            const QChar c = changed[k][pos];
            // Steps to the next character of 0-9A-Z and wraps round: '4' becomes '5', '9' becomes
            // 'A', 'Z' becomes '0'. The result is therefore another character, and still a
            // permitted one.
            changed[k][pos] = c == QLatin1Char('Z') ? QLatin1Char('0') : QChar(c.unicode() == '9' ? 'A' : c.unicode() + 1);
            const QString other = stampOf(changed);
            EXPECT_NE(other[pos], stamp[pos]) << "description " << k + 1 << " position " << pos;
            EXPECT_EQ(other.left(pos) + other.mid(pos + 1), stamp.left(pos) + stamp.mid(pos + 1));
        }
    // Two sets that differ only in the user table's description (the start value that is also
    // folded in) never meet.
    QSet<QString> seen;
    // The QByteArray leaves out the closing zero of the literal, which a loop over the literal
    // itself would visit as a 37th character.
    for (char c : QByteArray("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        QStringList x = d;
        x[0][0] = QLatin1Char(c);
        seen.insert(stampOf(x).left(1));
    }
    // 36 start characters give 36 different first characters of the stamp, so none of them is
    // mapped onto another's.
    EXPECT_EQ(seen.size(), 36);
}

TEST_F(CompanyTest, TableSetChecksCatchSwappedMissingAndDamagedTables) {
    db->createAll();
    // Closed before its files are renamed and replaced below, so that no open connection holds on
    // to a file that has been moved away.
    db.reset();
    CompanyDb other(MakeFolder(dir, "Firma B"), 1051, dialogs);
    other.createAll();
    other.closeAll();

    // This CompanyDb is never opened. The count and the stamp are worked out from the files at
    // each call, which is why it can follow the swapping and restoring of files below.
    CompanyDb check(folder, 1051, dialogs);
    EXPECT_TRUE(check.stampMatches());

    // Dok taken from another company.
    QFile::rename(folder + "/Dok.dat", folder + "/Dok.mine");
    // The copy is a sound Dok table with the right name, so the count of tables stays 13. Only its
    // description, made for the other company, gives it away through the stamp.
    QFile::copy(other.folder() + "/Dok.dat", folder + "/Dok.dat");
    EXPECT_EQ(check.countPresent(), 13);
    EXPECT_FALSE(check.stampMatches());
    QFile::remove(folder + "/Dok.dat");
    EXPECT_EQ(check.countPresent(), 12);
    QFile::rename(folder + "/Dok.mine", folder + "/Dok.dat");
    EXPECT_TRUE(check.stampMatches());
    // A stamp that does not match is only returned, without a message. A message comes when a
    // description cannot be used at all, as in the next step.
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // A description that is not 30 characters is reported and left out.
    SetMeta(folder, "Fir", "description", QStringLiteral("KRATKY"));
    // "KRATKY" has 6 characters instead of 30, so it cannot take part position by position.
    EXPECT_FALSE(check.stampMatches());
    EXPECT_EQ(dialogs.texts(), QStringList({"Chyba databázy č.3\nObnovte údaje zo zálohy !"}));
}

// Another table's file copied over one of the set (Adr.dat over Fir.dat) is damage: the
// table-set check says so, opening offers the repair, and nothing touches a closed connection
// or leaves one open on the way.
TEST_F(CompanyTest, TableFileHoldingAnotherTableIsReportedAsDamage) {
    testsupport::SqliteLog log;
    db->createAll();
    db.reset();
    // QFile::copy does not overwrite an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(folder + "/Fir.dat"));
    ASSERT_TRUE(QFile::copy(folder + "/Adr.dat", folder + "/Fir.dat"));
    // Counted while no CompanyDb is open. The same count after the block shows that the failed
    // check and the refused opening both closed what they had opened.
    const int before = testsupport::OpenFiles();
    {
        CompanyDb check(folder, 1051, dialogs);
        // The count goes by the files that are there, not by what they hold, so the wrong table is
        // still counted.
        EXPECT_EQ(check.countPresent(), 13);
        EXPECT_FALSE(check.stampMatches());
        EXPECT_EQ(dialogs.texts(), QStringList({"Chyba databázy č.3\nObnovte údaje zo zálohy !"}));
        dialogs.clear();
        dialogs.answer(DialogButton::Nie);
        EXPECT_FALSE(check.openAll());
        EXPECT_EQ(dialogs.texts(), QStringList({"Databáza \"Fir\" je poškodená ! Mám sa pokúsiť o jej opravu ?"}));
    }
    EXPECT_EQ(testsupport::OpenFiles(), before);
    EXPECT_EQ(log.misuses().join('\n').toStdString(), "");
}

TEST_F(CompanyTest, UpgradeAddsOstAndLocaleKeepingDescriptionsAndRows) {
    db->createAll();
    AddRow(db->table("Uct"), {{"Banka", "Druhá banka"}, {"Ucet", "123"}});
    db.reset();
    // The description is kept for the table made anew below: the stamp is built from the
    // descriptions, so a table with a fresh one would no longer belong to the set.
    const TableMeta old = Table::ReadMeta(folder, "Uct");
    // Uct as an older program made it: no Ost, no locale.
    {
        TableDef oldDef = CompanyTableDef("Uct");
        // Ost is the last field of Uct, so leaving out the last one gives the older form of the
        // table.
        oldDef.fields.removeLast();
        ASSERT_EQ(QFile::remove(folder + "/Uct.dat"), true);
        Table t(oldDef, folder);
        TableMeta m = old;
        // Locale 0 means that none was recorded; the upgrade fills it in.
        m.locale = 0;
        t.create(m);
        t.open();
        AddRow(t, {{"Banka", "Naša banka"}, {"Ucet", "Náš účet"}});
    }
    SetMeta(folder, "Adr", "locale", 0);

    // Started with another locale than the 1051 the company was made with. Tables the upgrade had
    // to fill in then show 1029, and those it rightly left alone still show 1051.
    db = std::make_unique<CompanyDb>(folder, 1029, dialogs);
    ASSERT_TRUE(db->stampMatches());
    ASSERT_TRUE(db->upgradeAndOpen());
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join("|").toStdString();
    Table& uct = db->table("Uct");
    EXPECT_TRUE(uct.hasStoredField("Ost"));
    // The row written in the old form of the table has to come through the conversion, and it must
    // take a value in the new field just like a new row.
    EXPECT_EQ(uct.recordCount(), 1);
    uct.edit();
    uct.setValue("Ost", "SWIFT: ABCDSKBX");
    uct.post();
    EXPECT_EQ(Table::ReadMeta(folder, "Uct").locale, 1029);
    EXPECT_EQ(Table::ReadMeta(folder, "Uct").description, old.description);
    EXPECT_EQ(Table::ReadMeta(folder, "Adr").locale, 1029);
    EXPECT_EQ(Table::ReadMeta(folder, "Usr").locale, 1051);  // tables with a locale keep it
    EXPECT_TRUE(db->stampMatches());
}

// A field the upgrade could not add (another instance had the table open all along) makes the
// table refused at the start, never a failure in the middle of the user's work.
TEST_F(CompanyTest, UpgradeThatCannotHaveTheTableToItselfSaysSoAndRefusesTheTable) {
    db->createAll();
    db.reset();
    const TableMeta old = Table::ReadMeta(folder, "Uct");
    {
        TableDef oldDef = CompanyTableDef("Uct");
        oldDef.fields.removeLast();
        QFile::remove(folder + "/Uct.dat");
        Table t(oldDef, folder);
        // Created with its old metadata unchanged, locale included, so the missing field is the
        // one thing to upgrade in Uct. Adr, in turn, lacks only its locale.
        t.create(old);
    }
    SetMeta(folder, "Adr", "locale", 0);
    // Another instance works in both tables.
    Table adr(CompanyTableDef("Adr"), folder), uct(CompanyTableDef("Uct"), folder);
    // Having the tables open is enough to block the upgrade; no row is being edited.
    adr.open();
    uct.open();

    db = std::make_unique<CompanyDb>(folder, 1051, dialogs);
    EXPECT_FALSE(db->upgradeAndOpen());
    // The order of the texts follows the steps: the locale of Adr, the conversion of Uct, and then
    // the refusal to open Uct, which still lacks a field.
    EXPECT_EQ(dialogs.texts(), QStringList({"Chyba pri konvertovaní databázy Adr !",
                                            "Chyba pri konvertovaní súboru Uct.dat !\nObnovte prosím údaje zo zálohy !",
                                            "Tabuľka Uct nemá všetky polia, ktoré program potrebuje !\nUkončite ostatné "
                                            "spustené programy a spustite program znovu, prípadne obnovte údaje zo zálohy."}));
    EXPECT_EQ(Table::ReadMeta(folder, "Adr").locale, 0);  // left as it was
    EXPECT_FALSE(db->table("Uct").isOpen());
    EXPECT_EQ(Table::MissingFields(CompanyTableDef("Uct"), folder), QStringList{"Ost"});

    // Once the other instance has let go, the next start adds the field and opens the table.
    adr.close();
    uct.close();
    dialogs.clear();
    db = std::make_unique<CompanyDb>(folder, 1051, dialogs);
    EXPECT_TRUE(db->upgradeAndOpen());
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join("|").toStdString();
    EXPECT_TRUE(db->table("Uct").hasStoredField("Ost"));
}

TEST_F(CompanyTest, ASaveCutShortByACrashIsRolledBackAtTheNextStart) {
    db->createAll();
    db.reset();
    ChildProcess writer([&](ChildProcess& c) {
        // A long write that has already reached the table file when the process dies.
        sqlite3* raw = nullptr;
        sqlite3_open_v2((folder + "/Usr.dat").toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // A cache of two pages cannot hold the 20000 rows of 200 random bytes, about 4 MB, so
        // SQLite has to write changed pages into the table file before the commit. The description
        // is overwritten in the same transaction: if it were not rolled back, the stamp check
        // below would fail.
        sqlite3_exec(raw, "PRAGMA cache_size=2; BEGIN; UPDATE _meta SET value='XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX' "
                          "WHERE key='description'; CREATE TABLE filler(x); "
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000) "
                          "INSERT INTO filler SELECT randomblob(200) FROM n;",
                     nullptr, nullptr, nullptr);
        // The transaction stays open while the child waits here, so the kill arrives before any
        // commit.
        c.send('w');
        c.receive(60000);
        return 0;
    });
    ASSERT_EQ(writer.receive(), 'w');
    writer.kill();
    // Makes sure the case was really set up: the journal left behind is what SQLite needs to undo
    // the half-written changes.
    ASSERT_TRUE(QFile::exists(folder + "/Usr.dat-journal"));

    CompanyDb next(folder, 1051, dialogs);
    // This is the first access after the crash, even before openAll(), so the rollback must
    // already happen when the descriptions are read.
    EXPECT_TRUE(next.stampMatches());
    EXPECT_TRUE(next.openAll());
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join("|").toStdString();
    EXPECT_EQ(next.table("Usr").recordCount(), 1);
    EXPECT_TRUE(Table::Verify(CompanyTableDef("Usr"), folder).ok);
}

TEST_F(CompanyTest, DamagedTableIsOfferedRepairOnOpen) {
    db->createAll();
    for (int i = 0; i < 5; ++i) AddRow(db->table("Adr"), {{"PCSk", 1}, {"Nazov1", QString("Odberateľ %1").arg(i)}});
    db.reset();
    SmashIndex(folder, "Adr", "idxNazov");
    const QString question = "Databáza \"Adr\" je poškodená ! Mám sa pokúsiť o jej opravu ?";

    struct Case {
        DialogButton answer;
        bool opens;
        QStringList texts;
    };
    // The refusals come first because they must leave the table as damaged as it was; the question
    // then has to be asked again in the next round. Ano comes last, since it mends the table.
    // Closing the question without an answer (None) counts as a refusal.
    const Case cases[] = {
        {DialogButton::Nie, false, {question}},
        {DialogButton::None, false, {question}},
        {DialogButton::Ano, true, {question, "Databáza bola opravená !"}},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        dialogs.answer(c.answer);
        db = std::make_unique<CompanyDb>(folder, 1051, dialogs);
        EXPECT_EQ(db->openAll(), c.opens);
        EXPECT_EQ(dialogs.texts(), c.texts);
    }
    // Still the instance that was opened after the repair. Only an index had been damaged, so all
    // five rows are back.
    EXPECT_EQ(db->table("Adr").recordCount(), 5);
    db.reset();

    // A file that cannot be read at all cannot be repaired.
    QFile f(folder + "/Spc.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A page of the same byte has neither a SQLite header nor a schema, so there is nothing from
    // which rows could be recovered, even with the answer Ano.
    f.write(QByteArray(4096, '\x11'));
    f.close();
    dialogs.clear();
    dialogs.answer(DialogButton::Ano);
    db = std::make_unique<CompanyDb>(folder, 1051, dialogs);
    EXPECT_FALSE(db->openAll());
    EXPECT_EQ(dialogs.texts(), QStringList({"Databáza \"Spc\" je poškodená ! Mám sa pokúsiť o jej opravu ?",
                                            "Databázu nie je možné opraviť ! Obnovte údaje zo zálohy !"}));
}

// A table file cut short (a disk full, a copy broken off) is found at the start and repaired
// with every row still in the part that is there; the rest of the company is untouched.
TEST_F(CompanyTest, TableCutShortIsRepairedAtTheStartWithItsReadableRows) {
    db->createAll();
    constexpr int kItems = 400;
    Table& dop = db->table("DoP");
    // Ten items go to each document number, 1 to 40. The 200 letters take two bytes each in UTF-8,
    // so the 400 rows hold about 160 kB of text and spread over many pages; the cut then loses
    // some rows but not all.
    for (int i = 0; i < kItems; ++i)
        AddRow(dop, {{"PCDok", 1 + i / 10}, {"PopisFree", QString("Položka %1 ").arg(i) + QString(200, QChar(u'ž'))}});
    db.reset();
    QFile f(folder + "/DoP.dat");
    const qint64 full = f.size();
    ASSERT_TRUE(f.resize(full * 3 / 4));

    // The answer has to be ready before reopen(), because openAll() asks the question while it
    // runs.
    dialogs.answer(DialogButton::Ano);
    reopen();
    // The repaired table must keep its description; with a new one it would no longer fit the
    // stamp of the set.
    EXPECT_TRUE(db->stampMatches());
    db.reset();
    EXPECT_TRUE(Table::Verify(CompanyTableDef("DoP"), folder).ok);
    Table items(CompanyTableDef("DoP"), folder);   // all of them, not only a document's
    items.open();
    const int kept = items.recordCount();
    // The rows past the cut are lost, and the user is told so.
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_EQ(dialogs.texts()[0], "Databáza \"DoP\" je poškodená ! Mám sa pokúsiť o jej opravu ?");
    // The number of rescued rows in the message has to equal the rows really found in the table
    // afterwards.
    EXPECT_TRUE(dialogs.texts()[1].startsWith("Databáza bola opravená !\nZ tabuľky DoP sa však nepodarilo prečítať všetky záznamy.\n"
                                              "Zachránené záznamy: " + QString::number(kept) + "\nStratené záznamy: "))
        << dialogs.texts()[1].toStdString();
    // With 400 rows written, more than 200 and fewer than 400 must remain: the cut at three
    // quarters may cost rows, but not most of them.
    EXPECT_GT(kept, kItems / 2);
    EXPECT_LT(kept, kItems);
    // The first row was written first and has to survive with its own text, not merely be counted.
    ASSERT_TRUE(items.locate({"PC"}, {1}));
    EXPECT_TRUE(items.asString("PopisFree").startsWith("Položka 0 ž"));
}

// Something other than a plain file where a table's lock file belongs is a lock problem, said
// as such: no repair is offered (none would mend it) and the table file is left as it was.
TEST_F(CompanyTest, LockFileThatIsNoPlainFileIsReportedWithoutARepair) {
    db->createAll();
    db.reset();
    const QString lck = folder + "/Adr.lck";
    const QString dat = folder + "/Adr.dat";
    QFile before(dat);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    // Four ways to spoil the lock file: a folder, a link to another table's file, a link to
    // nothing, and a FIFO. The link to Dok.dat could be opened without an error, and opening a
    // FIFO can block until its other end is opened, so waiting for an open to fail would not cover
    // them all.
    const std::function<void()> breakers[] = {
        [&] { QDir().mkpath(lck); },
        [&] { QFile::link(folder + "/Dok.dat", lck); },
        [&] { QFile::link(folder + "/nikde", lck); },
        [&] { ASSERT_EQ(mkfifo(lck.toUtf8().constData(), 0644), 0); },
    };
    for (const auto& breakLock : breakers) {
        // Clears whatever the previous round left: remove() takes the file, link or FIFO, rmdir()
        // takes the folder, and the call that does not fit simply fails.
        QFile::remove(lck);
        QDir().rmdir(lck);
        breakLock();
        dialogs.clear();
        // Ano is prepared although no question is expected. If a repair were offered after all, it
        // would be carried out and would show in the texts.
        dialogs.answer(DialogButton::Ano);
        db = std::make_unique<CompanyDb>(folder, 1051, dialogs);
        EXPECT_FALSE(db->openAll());
        EXPECT_EQ(dialogs.texts(), QStringList{"Súbor zámkov tabuľky Adr (Adr.lck) sa nedá použiť !\n"
                                               "Skontrolujte zložku firmy a prístupové práva."});
        db.reset();
        QFile after(dat);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
    }
}

TEST_F(CompanyTest, DatabaseCheckVerifiesAndRepairs) {
    db->createAll();
    for (int i = 0; i < 5; ++i) AddRow(db->table("UsP"), {{"PCSk", 1}, {"Popis", QString("Tovar %1").arg(i)}});
    // The check is run with the tables open. It closes them for its own work and opens them again,
    // so a sound company sees no dialog.
    EXPECT_EQ(db->kontrolaDB(), CheckResult::Done);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Closed so that the file can be damaged from outside. The check works from this state as well
    // and leaves the tables open, as the reading of UsP below shows.
    db->closeAll();
    SmashIndex(folder, "UsP", "idxPopis");
    dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(db->kontrolaDB(), CheckResult::Done);
    EXPECT_EQ(dialogs.texts(), QStringList({"Tabuľka UsP je poškodená, mám sa ju pokúsiť opraviť ?"}));
    EXPECT_EQ(db->table("UsP").recordCount(), 5);
    EXPECT_TRUE(Table::Verify(CompanyTableDef("UsP"), folder).ok);
}

TEST_F(CompanyTest, TwoProcessesOnOneCompany) {
    db->createAll();
    AddRow(db->table("Adr"), {{"PCSk", 1}, {"Nazov1", "Odberateľ"}});
    // The other instance is a process of its own, with its own connections. It reports 'e' only
    // once its edit() has succeeded, then keeps the row in edit until it is killed.
    ChildProcess other([&](ChildProcess& c) {
        ScriptedDialogs quiet;
        CompanyDb mine(folder, 1051, quiet);
        if (!mine.openAll()) return 1;
        mine.table("Adr").first();
        mine.table("Adr").edit();
        c.send('e');
        c.receive(60000);
        return 0;
    });
    ASSERT_EQ(other.receive(), 'e');

    Table& adr = db->table("Adr");
    adr.refresh();
    adr.first();
    const QString before = adr.asString("Nazov1");
    // A locked row is reported by an exception, and the caller chooses the message: one for
    // editing and another for deleting. Both attempts must leave the row there and unchanged.
    try {
        adr.edit();
        FAIL() << "edited a row the other instance is editing";
    } catch (const DbError& e) {
        ASSERT_EQ(e.kind(), DbError::Kind::RowLocked);
        db->SpravaZamknutyEdit();
    }
    try {
        adr.remove();
        FAIL() << "deleted a row the other instance is editing";
    } catch (const DbError& e) {
        ASSERT_EQ(e.kind(), DbError::Kind::RowLocked);
        db->SpravaZamknutyDelete();
    }
    EXPECT_EQ(adr.recordCount(), 1);
    EXPECT_EQ(adr.asString("Nazov1"), before);
    // The check needs every table to itself, so another instance with the company open is enough
    // to refuse it.
    EXPECT_EQ(db->kontrolaDB(), CheckResult::InUse);
    EXPECT_EQ(dialogs.texts(), QStringList({"Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !",
                                            "Nemôžem vymazať tento záznam, pretože ho práve edituje iný užívateľ !",
                                            "Nemôžem vykonať kontrolu databázy, pretože s ňou pracuje viac užívateľov !"}));
    EXPECT_TRUE(db->table("UsT").isOpen());  // given back after the refused check

    // The killed process never cancels its edit. Its hold on the row and on the tables must end
    // with it, so that both the check and a new edit() succeed.
    other.kill();
    dialogs.clear();
    EXPECT_EQ(db->kontrolaDB(), CheckResult::Done);
    adr.first();
    adr.edit();
    adr.cancel();
}

TEST_F(CompanyTest, NewDocumentsNeverShareTheirItemsNumber) {
    db->createAll();
    CompanyDb second(folder, 1051, dialogs);  // another program instance on the same company
    ASSERT_TRUE(second.openAll());
    Table& dok1 = db->table("Dok");
    Table& dok2 = second.table("Dok");
    // Both rows are begun before either is saved. Numbers taken from the highest saved one would
    // be equal here, and the items of the two documents would mix.
    dok1.insert();
    dok2.insert();
    // PC_ has its value from insert() on, so items can be linked to a document that is not saved
    // yet.
    const qint64 pc1 = dok1.asInt("PC_"), pc2 = dok2.asInt("PC_");
    EXPECT_NE(pc1, pc2);
    int code = 0;
    qint64 pc = 0;
    // The code of the table and the number of its current row come back through the last two
    // arguments; the return value tells whether the table has a code.
    ASSERT_TRUE(db->DBToNumPC("Dok", code, pc));
    EXPECT_EQ(code, 30);
    EXPECT_EQ(pc, pc1);  // the number the unsaved row will get
    // Saved in the opposite order of the inserts. The final number has to be the one given at
    // insert(), whichever row is saved first.
    for (Table* d : {&dok2, &dok1}) {
        d->setValue("Typ", 2);
        d->setValue("Mena", 2);
        d->setValue("DVyst", QDate(2025, 3, 1));
        d->post();
        EXPECT_EQ(d->asInt("PC"), d->asInt("PC_"));
    }
    EXPECT_EQ(dok1.asInt("PC"), pc1);
    ASSERT_TRUE(db->DBToNumPC("Dok", code, pc));
    EXPECT_EQ(pc, pc1);

    Table& ads = db->table("AdS");
    ads.insert();
    // AdS works without a PC_ field, and still the number it will get is known before post().
    ASSERT_TRUE(db->DBToNumPC("AdS", code, pc));
    EXPECT_EQ(code, 20);
    ads.setValue("Nazov", "Noví");
    ads.post();
    EXPECT_EQ(ads.asInt("PC"), pc);

    // DoT has the table code 0, so there is nothing to return: the call reports the table by name
    // and gives false.
    EXPECT_FALSE(db->DBToNumPC("DoT", code, pc));
    EXPECT_EQ(dialogs.texts(), QStringList({"?? Lgn : DoT"}));
}

TEST_F(CompanyTest, CalculatedFieldsOfAddressesDocumentsAndItems) {
    db->createAll();
    // The context supplies what the tables cannot know: the list of payment methods, the current
    // day and the texts of types and currencies. The day is fixed at 15 June 2025, so that the
    // checks for overdue documents do not depend on when the test runs.
    CalcContext& calc = db->calcContext();
    calc.paymentMethods = {"Hotovosť", "Prevodný príkaz"};
    calc.today = [] { return QDate(2025, 6, 15); };
    calc.typeName = [](int typ) { return typ == 2 ? QStringLiteral("Faktúra") : QString(); };

    Table& adr = db->table("Adr");
    AddRow(adr, {{"PCSk", 1}, {"Nazov1", "Alfa s.r.o."}, {"Nazov2", "divízia Juh"}, {"Ulica", "Hlavná 1"}, {"PSC", "811 01"},
                 {"Mesto", "Bratislava"}, {"Stat", "Slovensko"}, {"ICO", "12345678"}, {"ICDPH", "SK2020123456"},
                 {"DIC", "2020123456"}});
    const qint64 alfa = adr.asInt("PC");
    EXPECT_EQ(adr.asString("xNazov"), "Alfa s.r.o. divízia Juh");
    EXPECT_EQ(adr.asString("xAdresa"), "Hlavná 1, 811 01  Bratislava, Slovensko");
    EXPECT_EQ(adr.asString("xID"), "IČO: 12345678   IČ DPH: SK2020123456");
    // The VAT number is preferred; the second address below has none and gives its DIČ instead.
    EXPECT_EQ(adr.asString("xDPHDIC"), "SK2020123456");
    EXPECT_EQ(adr.asString("xKNazov1"), "Alfa s.r.o.");  // no correspondence address: the main one
    EXPECT_EQ(adr.asString("xKMesto"), "Bratislava");
    // The two spaces that normally stand between PSC and town remain when there is no
    // correspondence address. Unlike xKNazov1 and xKMesto, this field does not fall back to the
    // main address.
    EXPECT_EQ(adr.asString("xKAdresa"), "  ");

    AddRow(adr, {{"PCSk", 1}, {"Nazov1", "Beta"}, {"PSC", "040 01"}, {"Mesto", "Košice"}, {"DIC", "2020999999"},
                 {"KNazov1", "Beta pobočka"}, {"KUlica", "Nová 5"}, {"KPSC", "010 01"}, {"KMesto", "Žilina"}});
    const qint64 beta = adr.asInt("PC");
    EXPECT_EQ(adr.asString("xAdresa"), "040 01  Košice");
    EXPECT_EQ(adr.asString("xID"), "DIČ: 2020999999");
    EXPECT_EQ(adr.asString("xDPHDIC"), "2020999999");
    EXPECT_EQ(adr.asString("xKAdresa"), "Beta pobočka, Nová 5, 010 01  Žilina");
    EXPECT_EQ(adr.asString("xKNazov1"), "Beta pobočka");
    EXPECT_EQ(adr.asString("xKNazov2"), "");

    Table& uct = db->table("Uct");
    AddRow(uct, {{"Banka", "Prvá"}, {"Ucet", "1111/0200"}, {"IBAN", "SK31 1200"}, {"Ost", "BIC: XYZ"}});
    const qint64 account = uct.asInt("PC");
    AddRow(db->table("Spc"), {{"Popis", "Tovar"}});
    const qint64 spec = db->table("Spc").asInt("PC");

    Table& dok = db->table("Dok");
    AddRow(dok, {{"Typ", 2}, {"Mena", 2}, {"Odb", alfa}, {"Ucet", account}, {"Spc", spec}, {"DVyst", QDate(2025, 5, 1)},
                 {"DSpl", QDate(2025, 6, 1)}, {"Cislo", "FA-2012/0015"}, {"SpUhr", 1}, {"Popis", "Oprava"}, {"D1", 10}, {"D2", 20}});
    // The payment symbol keeps only the digits of the document number: "FA-2012/0015" becomes
    // "20120015".
    EXPECT_EQ(dok.asString("xVS"), "20120015");
    EXPECT_EQ(dok.asString("xOdb"), "Alfa s.r.o. divízia Juh");
    EXPECT_EQ(dok.asString("xKNaz1"), "");  // the stored correspondence name, which he lacks
    EXPECT_EQ(dok.asString("xNaz1"), "Alfa s.r.o.");
    EXPECT_EQ(dok.asString("xID"), "IČO: 12345678   IČ DPH: SK2020123456");
    EXPECT_EQ(dok.asString("xOdbPPD"), "Alfa s.r.o. divízia Juh, Bratislava");
    EXPECT_EQ(dok.asString("xPopis"), "Oprava - Alfa s.r.o. divízia Juh");
    EXPECT_EQ(dok.asString("xBUcetEdDok"), "1111/0200 (Prvá)");
    EXPECT_EQ(dok.asString("xBId"), "IBAN :  SK31 1200\nBIC: XYZ");
    // SpUhr is a position in the list counted from 0, so 1 gives the second method. The value 40
    // further down lies outside and gives an empty text.
    EXPECT_EQ(dok.asString("xSpUhr"), "Prevodný príkaz");
    EXPECT_EQ(dok.asString("xSpec"), "Tovar");
    EXPECT_EQ(dok.asString("xUx"), "!");  // unpaid and past due
    EXPECT_EQ(dok.asString("xTypPop"), "Faktúra");
    EXPECT_EQ(dok.asString("xMena"), "");  // no main window yet
    EXPECT_EQ(dok.asString("xMenaWorld"), "");
    calc.currencyText = [](int m) { return m == 2 ? QStringLiteral("EUR") : QStringLiteral("Sk"); };
    // Calculated values are kept until the row is read again, so the new currency function shows
    // only after a refresh.
    dok.refresh();
    EXPECT_EQ(dok.asString("xMena"), "EUR");
    EXPECT_EQ(dok.asString("xMenaWorld"), "EUR");
    // The fields are computed a group at a time, as they are asked for: whatever is asked
    // first, every field reads as when all are read in the order of their definition.
    const auto calcFields = CompanyTableDef("Dok").calcFields;
    QVariantMap inOrder;
    for (const auto& f : calcFields) inOrder.insert(f.name, dok.value(f.name));
    // Starts with a different field each round, after a refresh that drops the computed values,
    // then reads all fields backwards. A group that relied on another group having been computed
    // earlier would differ from the ordered reading here.
    for (int first = 0; first < calcFields.size(); ++first) {
        dok.refresh();
        EXPECT_EQ(dok.value(calcFields[first].name), inOrder.value(calcFields[first].name)) << calcFields[first].name.toStdString();
        for (int i = calcFields.size() - 1; i >= 0; --i)
            EXPECT_EQ(dok.value(calcFields[i].name), inOrder.value(calcFields[i].name))
                << calcFields[i].name.toStdString() << " after " << calcFields[first].name.toStdString();
    }

    // The second document tests the gaps: an account number that does not exist, and a due date of
    // 1 July, after the fixed day, which gives "?" for unpaid but not yet due.
    AddRow(dok, {{"Typ", 2}, {"Mena", 0}, {"Odb", beta}, {"Ucet", 999}, {"DVyst", QDate(2025, 5, 2)}, {"DSpl", QDate(2025, 7, 1)},
                 {"SpUhr", 40}});
    EXPECT_EQ(dok.asString("xKNaz1"), "Beta pobočka");
    EXPECT_EQ(dok.asString("xMenaWorld"), "SKK");
    EXPECT_EQ(dok.asString("xUx"), "?");
    EXPECT_EQ(dok.asString("xPopis"), "Beta");
    EXPECT_EQ(dok.asString("xBanka"), "");  // the account is gone
    EXPECT_EQ(dok.asString("xSpUhr"), "");  // outside the list
    dok.edit();
    dok.setValue("Uhr", true);
    dok.post();
    EXPECT_EQ(dok.asString("xUx"), "");

    // Items of the current document, one of a catalogue item that was deleted.
    Table& usp = db->table("UsP");
    AddRow(usp, {{"PCSk", 1}, {"Popis", "Skrutka"}, {"MJ", "ks"}});
    const qint64 kept = usp.asInt("PC");
    // Created and deleted at once to obtain a number that no longer has a row behind it; the item
    // that uses it shows "?" for name and unit.
    AddRow(usp, {{"PCSk", 1}, {"Popis", "Matica"}, {"MJ", "bal"}});
    const qint64 gone = usp.asInt("PC");
    usp.remove();
    // The items table shows only the items of the current document, so the first document has to
    // be current again before items are added and counted.
    ASSERT_TRUE(dok.locate({"Cislo"}, {"FA-2012/0015"}));
    Table& dop = db->table("DoP");
    AddRow(dop, {{"PCDok", dok.value("PC_")}, {"PCUsP", kept}, {"DPH", 1}, {"Zlava", 5}});
    AddRow(dop, {{"PCDok", dok.value("PC_")}, {"PCUsP", gone}, {"DPH", 2}});
    AddRow(dop, {{"PCDok", dok.value("PC_")}, {"PCUsP", 0}, {"PopisFree", "Práca"}, {"MJFree", "hod"}, {"DPH", 0}});
    struct Item {
        const char* popis;
        const char* mj;
        const char* dph;
        const char* zlava;
    };
    // DPH holds the choice of rate, not the percentage: 1 gives 10%, 2 gives 20%, 0 gives 0%. A
    // discount of 0 or none shows as empty text, not as "0%".
    const Item items[] = {{"Skrutka", "ks", "10%", "5%"}, {"?", "?", "20%", ""}, {"Práca", "hod", "0%", ""}};
    ASSERT_EQ(dop.recordCount(), 3);
    dop.first();
    for (const auto& it : items) {
        EXPECT_EQ(dop.asString("xPopis"), QString::fromUtf8(it.popis));
        EXPECT_EQ(dop.asString("xMJ"), QString::fromUtf8(it.mj));
        EXPECT_EQ(dop.asString("xDPHPerc"), QString::fromUtf8(it.dph));
        EXPECT_EQ(dop.asString("xZlPerc"), QString::fromUtf8(it.zlava));
        dop.next();
    }
    dok.first();  // Mena 0 sorts first
    EXPECT_EQ(dok.asString("xMenaWorld"), "SKK");
    EXPECT_TRUE(dop.isEmpty());  // the other document has no items
}

TEST_F(CompanyTest, CalculatedFieldsToldTheirInputsReadTheirRowsAtMostOnceMore) {
    db->createAll();
    // Each table with calculated fields needs a row of its own, or the assertion on empty tables
    // in the loop would stop the test.
    AddRow(db->table("Lgn"), {{"DB", 1}, {"PC", 1}, {"Kedy", QDateTime(QDate(2025, 5, 1), QTime(8, 0))}, {"Kto", 1}, {"Pozn", "x"}});
    AddRow(db->table("Uct"), {{"Banka", "Prvá"}, {"Ucet", "1111/0200"}});
    AddRow(db->table("Adr"), {{"PCSk", 1}, {"Nazov1", "Alfa"}, {"Mesto", "Nitra"}});
    AddRow(db->table("UsP"), {{"PCSk", 1}, {"Popis", "Skrutka"}, {"Cena", 10000}, {"DPH", 2}});
    Table& dok = db->table("Dok");
    AddRow(dok, {{"Typ", 2}, {"Mena", 2}, {"Odb", db->table("Adr").asInt("PC")}, {"Cislo", "FA-1"}, {"D1", 10}, {"D2", 20},
                 {"S2", 50000}, {"SpUhr", 1}, {"DSpl", QDate(2025, 6, 1)}});
    AddRow(db->table("DoP"), {{"PCDok", dok.value("PC_")}, {"PopisFree", "Práca"}, {"Cena", 50000}, {"Mnoz", 10000}, {"DPH", 2}});
    // Every table with calculated fields, each on a fresh open (no field read yet, or only
    // those its details' link reads): told the inputs, its first row's calculated fields read
    // that row's window, and its master's, at most once more; not told, each input first
    // asked for reads the window again.
    for (const QString& name : CompanyTableNames()) {
        if (CompanyTableDef(name).calcFields.isEmpty()) continue;
        reopen();
        Table& t = db->table(name);
        ASSERT_FALSE(t.isEmpty()) << name.toStdString();
        Table* master = t.master();
        // Counted after the reopening, because opening and linking already fetch rows; only the
        // difference from here on is judged.
        const qint64 own = t.rowsFetched(), masters = master ? master->rowsFetched() : 0;
        // Has to come before the first calculated value is read: it announces the inputs, so that
        // one fetch can bring them all.
        WantCalcInputs(t);
        t.first();
        for (const auto& f : t.def().calcFields) t.value(f.name);
        // The limit is one window of up to 64 rows, or the whole table if it is smaller. A table
        // with one row may therefore fetch one row more, however many calculated fields it has.
        EXPECT_LE(t.rowsFetched() - own, std::min(64, t.recordCount())) << name.toStdString();
        if (master) EXPECT_LE(master->rowsFetched() - masters, std::min(64, master->recordCount())) << name.toStdString();
    }
}

TEST_F(CompanyTest, SmallTableOperations) {
    db->createAll();
    // KopirujZaznam: an item into the copied-items table.
    Table& dop = db->table("DoP");
    Table& dok = db->table("Dok");
    AddRow(dok, {{"Typ", 1}, {"Mena", 2}, {"DVyst", QDate(2025, 1, 2)}});
    AddRow(dop, {{"PCDok", dok.value("PC_")}, {"PCUsP", 0}, {"PopisFree", "Voľný"}, {"Cena", Q_INT64_C(125000)}, {"Mnoz", 20000}});
    Table& dopt = db->recreateDoPt();
    // The target row has to be begun before the copying and posted after it; KopirujZaznam only
    // fills the fields of the current row.
    dopt.insert();
    CompanyDb::KopirujZaznam(dop, dopt);
    dopt.post();
    EXPECT_EQ(dopt.asString("PopisFree"), "Voľný");
    EXPECT_EQ(dopt.asInt("Cena"), 125000);
    EXPECT_EQ(dopt.asInt("PCDok"), dok.asInt("PC_"));
    EXPECT_NE(dopt.asInt("PC"), 0);
    EXPECT_EQ(db->recreateDoPt().recordCount(), 0);  // made anew each time

    // ZmenIndex stays on the same row.
    Table& uct = db->table("Uct");
    AddRow(uct, {{"Banka", "Áno banka"}, {"Ucet", "1"}});
    AddRow(uct, {{"Banka", "Zeta"}, {"Ucet", "2"}});
    // The row created with the company is chosen because it has the lowest number: after the
    // change to idxPC it must still be the current row and now stand at position 0.
    ASSERT_TRUE(uct.locate({"Banka"}, {"Naša banka"}));
    CompanyDb::ZmenIndex(uct, "idxPC");
    EXPECT_EQ(uct.indexName(), "idxPC");
    EXPECT_EQ(uct.asString("Banka"), "Naša banka");
    EXPECT_EQ(uct.recNo(), 0);

    // RefreshDB: a row added by another instance shows after the refresh of its code.
    CompanyDb other(folder, 1051, dialogs);
    ASSERT_TRUE(other.openAll());
    AddRow(other.table("Spc"), {{"Popis", "Nová"}});
    // A row saved by another instance does not appear by itself in a table that is already open.
    EXPECT_EQ(db->table("Spc").recordCount(), 0);
    // These refresh codes are a numbering of their own: Spc is 8 here, while its table code is 15.
    // Codes outside the range, such as 0 and 9 below, only give a message.
    db->RefreshDB(8);
    EXPECT_EQ(db->table("Spc").recordCount(), 1);
    db->RefreshDB(0);
    db->RefreshDB(9);
    EXPECT_EQ(dialogs.texts(), QStringList({"Refresh error !", "Refresh error !"}));

    // Stlpce: the document grid of the main window.
    EXPECT_EQ(StlpceSirky(1016, 10, {10, 12, 22, 37, 15}), QList<int>({102, 122, 224, 376, 152, 35}));
    // With one row the base is 1016 - 16 = 1000, so 50% gives 500 and the last column 1000 - 500 -
    // 1 = 499.
    EXPECT_EQ(StlpceSirky(1016, 1, {50}), QList<int>({500, 499}));  // less 16 with under 2 rows
    dialogs.clear();
    Stlpce("GrDok", 5, 1016, 10, {10, 12, 22, 37, 15}, dialogs);
    EXPECT_EQ(dialogs.texts(), QStringList({"GrDok 5"}));
}

TEST(CompanyTables, EveryCalculatedFieldOfADocumentIsInExactlyOneGroup) {
    QStringList grouped;
    for (const auto& group : DokCalcGroupFields()) {
        EXPECT_FALSE(group.empty());
        for (const char* f : group) grouped << QString::fromUtf8(f);
    }
    QStringList defined;
    for (const auto& f : CompanyTableDef("Dok").calcFields) defined << f.name;
    // A field listed in two groups would make the list longer than the set made from it.
    EXPECT_EQ(grouped.size(), QSet<QString>(grouped.begin(), grouped.end()).size()) << grouped.join(' ').toStdString();
    // The groups and the definition need not follow the same order, so both lists are sorted
    // before they are compared. A difference then means a field that is missing or unknown.
    grouped.sort();
    defined.sort();
    EXPECT_EQ(grouped, defined);
}

TEST(CompanyTables, DefinitionsAreComplete) {
    ASSERT_EQ(CompanyTableNames().size(), 13);
    struct Shape {
        const char* table;
        int fields;
        int indexes;
        const char* current;
    };
    // The field counts cover stored fields; calculated ones are listed separately in calcFields.
    // Changing a table's definition means changing its line here.
    const Shape shapes[] = {{"Usr", 7, 1, "idxMeno"}, {"Lgn", 6, 1, "idxDBPC"}, {"Fir", 14, 1, "idxNazov"},
                            {"Uct", 6, 2, "idxBank"}, {"UsT", 3, 1, "idxPopis"}, {"UsS", 2, 1, "idxPopis"},
                            {"UsP", 7, 1, "idxPopis"}, {"AdS", 2, 1, "idxNazov"}, {"Adr", 25, 2, "idxNazov"},
                            {"Spc", 2, 2, "idxPopis"}, {"Dok", 28, 8, "idx"},     {"DoP", 10, 1, "idxPC"},
                            {"DoT", 11, 1, "idx"}};
    for (const auto& s : shapes) {
        const TableDef& d = CompanyTableDef(s.table);
        EXPECT_EQ(d.fields.size(), s.fields) << s.table;
        EXPECT_EQ(d.indexes.size(), s.indexes) << s.table;
        EXPECT_EQ(d.currentIndex, s.current) << s.table;
        // An index that names a field the table lacks would otherwise show up only when the table
        // is created or used.
        for (const auto& idx : d.indexes)
            for (const auto& f : idx.fields) EXPECT_NE(d.field(f), nullptr) << s.table << "." << f.toStdString();
    }
    EXPECT_EQ(CompanyTableDef("Dok").index("idxOSU")->fields, QStringList({"Typ", "Mena", "Odb", "Spc", "Uhr", "DVyst"}));
    // Items are copied field by field between DoP and DoPt, so a field added to one has to be
    // added to the other.
    EXPECT_EQ(MemoryTableDef("DoPt").fields.size(), CompanyTableDef("DoP").fields.size());
    EXPECT_TRUE(MemoryTableDef("DoPt").currentIndex.isEmpty());
    EXPECT_EQ(MemoryTableDef("Pol").currentIndex, "idxDat");
    // Lgn and DoT have 0, meaning no code, which is why DBToNumPC refuses DoT.
    const std::pair<const char*, int> codes[] = {{"Usr", 1}, {"Fir", 10}, {"Uct", 11}, {"UsT", 12}, {"UsP", 13}, {"UsS", 14},
                                                 {"Spc", 15}, {"AdS", 20}, {"Adr", 21}, {"Dok", 30}, {"DoP", 31}, {"Lgn", 0}, {"DoT", 0}};
    for (const auto& [t, c] : codes) EXPECT_EQ(TableCode(t), c) << t;
}
