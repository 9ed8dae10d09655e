// Backup and restore of real companies on disk: the round trip between two companies, archives
// that must be refused, single use, and restores cut short by a kill at any moment.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <random>
#include <signal.h>

#include "app/core/backup/backup.h"
#include "app/core/backup/restore.h"
#include "app/core/backup/table_locks.h"
#include "backup_fixture.h"
#include "tests/app/core/dataset/child_process.h"
#include "tests/app/core/startup/startup_fixture.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using namespace backuptest;
using backup::RestoreHooks;
using backup::RestoreStep;
using utils::DialogButton;
using utils::ScriptedDialogs;
using testsupport::ChildProcess;
using testsupport::TempDir;

namespace {

// These four texts are compared with what the dialogs recorded, character for character, so a
// change of wording in the program has to be made here as well.
const QString kQuestion = "Pri obnove budú aktuálne údaje nenávratne stratené.\nPokračovať ?";
const QString kEnd = "Pre dokončenie obnovy údajov bude program ukončený.\nSpustite ho prosím znovu.";
const QString kError = "Pri obnove údajov vznikla chyba !";
const QString kInUse = "Nemôžem vykonať obnovu údajov, pretože s databázou pracuje viac užívateľov !";

QString In(const TempDir& dir, const QString& rel) { return QDir(QString::fromStdString(dir.path().string())).filePath(rel); }

const QStringList& Names() { return database::CompanyTableNames(); }

// A restore unpacks here before it touches the tables, so the tests take this folder as the sign
// of a restore that is not finished.
QString Staging(const QString& folder) { return QDir(folder).filePath(".restore"); }

// The menu's restore on a company as a running program has it: tables open, the question
// answered with `answer`.
bool Restore(const QString& folder, const QString& archive, ScriptedDialogs& dialogs, DialogButton answer = DialogButton::Ano,
             const RestoreHooks& hooks = {}) {
    CompanyDb db(folder, 1051, dialogs);
    EXPECT_TRUE(db.openAll());
    // Given after the tables are open, so that it is there for the restore's question.
    dialogs.answer(answer);
    const bool replaced = backup::ObnovaUdajov(db, archive, dialogs, hooks);
    // After a refusal the user keeps working, so the tables have to be open again; after a success
    // they stay closed because the program is about to end.
    if (!replaced) {
        EXPECT_TRUE(db.table("Dok").isOpen()) << "tables given back after a refusal";
    }
    return replaced;
}

class BackupRestoreTest : public ::testing::Test {
protected:
    // Its tests kill restores and backups again and again, each table synced: in memory when
    // possible.
    TempDir dir{TempDir::Medium::Memory};
    // Members are initialised in the order of their declaration, so dir has to stand above the
    // paths made from it.
    QString a = In(dir, "Data/Firma A"), b = In(dir, "Data/Firma B"), archive = In(dir, "zaloha.fab");
    void SetUp() override {
        // Company A is the source and B the target. Different tags and numbers of documents make
        // their digests differ, so a test can tell from the files which of the two states it has.
        MakeCompany(a, 12, "A");
        MakeCompany(b, 2, "B");
        const auto r = backup::Zalohuj(a, Names(), archive);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with a missing archive.
        ASSERT_TRUE(r.ok) << r.detail.toStdString();
        EXPECT_EQ(static_cast<qint64>(r.bytes), QFileInfo(archive).size());
    }
};

}  // namespace

TEST(BackupRestore, RoundTripBetweenTwoCompaniesAndTheNextStartOpensThem) {
    startuptest::Env env;
    TempDir other;
    const QString a = In(other, "Firma A"), archive = In(other, "Firma A.fab");
    MakeCompany(a, 30, "A");
    ASSERT_TRUE(backup::Zalohuj(a, Names(), archive).ok);

    ScriptedDialogs dialogs;
    startuptest::ScriptedForms forms;
    forms.company = "Firma B";
    {
        startup::TTab tab(dialogs, forms.ui());
        ASSERT_EQ(tab.DataModuleCreate(), startup::TTab::Start::Ready);
        // Gives Firma B rows of its own, so that the comparisons below fail if anything of them
        // survives the restore.
        FillThroughTables(tab.DataDB(), 1, "B");
        dialogs.answer(DialogButton::Ano);
        EXPECT_TRUE(backup::ObnovaUdajov(tab.DataDB(), archive, dialogs));
        EXPECT_EQ(dialogs.texts(), QStringList({kQuestion, kEnd}));
        // The program ends here: its tables stay closed.
        EXPECT_FALSE(tab.table("Dok").isOpen());
    }
    // The restored files are the backed-up files, byte for byte, and no staging is left.
    EXPECT_EQ(FileDigests(env.company("Firma B")), FileDigests(a));
    EXPECT_FALSE(QFileInfo::exists(Staging(env.company("Firma B"))));

    // The next start opens them without a stamp complaint and shows company A's data.
    dialogs.clear();
    startup::TTab tab(dialogs, forms.ui());
    ASSERT_EQ(tab.DataModuleCreate(), startup::TTab::Start::Ready) << dialogs.texts().join("|").toStdString();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join("|").toStdString();
    tab.table("Dok").cancelRange();  // every document, not only this year's list
    EXPECT_EQ(tab.table("Dok").recordCount(), 30);
    tab.table("Fir").first();
    EXPECT_EQ(tab.table("Fir").asString("Nazov2"), "A s.r.o.");
    // Holds although the start has opened the tables: nothing it may have written shows in the
    // rows or in _meta, apart from the collation entry that Contents skips.
    EXPECT_EQ(Contents(env.company("Firma B")), Contents(a));
}

TEST_F(BackupRestoreTest, RefusedArchivesChangeNothing) {
    // Archives that pass the format but not the checks of their tables: made from copies of
    // company A spoiled in one way each, then backed up as they are.
    auto spoiled = [&](const char* name, const std::function<void(const QString&)>& spoil) {
        const QString folder = In(dir, QString("spoiled/") + name), file = In(dir, QString(name) + ".fab");
        CopyTables(a, folder);
        spoil(folder);
        // The backup has to succeed on the spoiled tables, otherwise the refusal below would not
        // come from the checks of the restore.
        EXPECT_TRUE(backup::Zalohuj(folder, Names(), file).ok) << name;
        return file;
    };
    // Each table is sound by itself here; only the set is wrong, as Dok comes from B and the other
    // tables from A.
    const QString swapped = spoiled("swapped", [&](const QString& f) {
        QFile::remove(f + "/Dok.dat");
        QFile::copy(b + "/Dok.dat", f + "/Dok.dat");
    });
    // The rows stay as they were, and only the schema gains an object. A trigger carried over by a
    // restore would fire on the program's own inserts.
    const QString trigger = spoiled("trigger", [](const QString& f) {
        Exec(f + "/Adr.dat", "CREATE TRIGGER t AFTER INSERT ON Adr BEGIN DELETE FROM Adr; END");
    });
    const QString view = spoiled("view", [](const QString& f) { Exec(f + "/Usr.dat", "CREATE VIEW v AS SELECT * FROM Usr"); });
    const QString renamed = spoiled("renamed", [](const QString& f) {
        QFile::remove(f + "/Spc.dat");
        QFile::copy(f + "/UsS.dat", f + "/Spc.dat");   // another table under this one's name
    });
    // Points the index at page 2 as its root while its definition still reads correctly, so the
    // names and columns of the table give no hint of the damage.
    const QString damaged = spoiled("damaged", [](const QString& f) {
        Exec(f + "/DoP.dat", "PRAGMA writable_schema=ON; UPDATE sqlite_master SET rootpage=2 WHERE name='DoP.idxPC'");
    });
    QFile whole(archive);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray good = whole.readAll();
    auto variant = [&](const char* name, const QByteArray& bytes) {
        const QString file = In(dir, QString(name) + ".fab");
        // f is closed by its destructor on return, so the bytes are in the file before a restore
        // opens it.
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file;
    };
    // One flipped bit in the middle keeps the length, so the expected reason is damage and not a
    // file that is incomplete.
    QByteArray altered = good;
    altered[altered.size() / 2] = static_cast<char>(altered[altered.size() / 2] ^ 1);

    struct Case {
        QString file;
        QString reason;
    };
    const Case cases[] = {
        {variant("truncated", good.left(good.size() / 2)), "Súbor so zálohou je neúplný."},
        {variant("altered", altered), "Súbor so zálohou je poškodený."},
        {variant("foreign", "<?xml version=\"1.0\"?><DATAPACKET/>"), "Súbor nie je zálohou údajov programu Morvane."},
        {In(dir, "nie je.fab"), "Súbor so zálohou sa nedá otvoriť."},
        {swapped, "Tabuľky v zálohe nepatria k jednej firme."},
        {trigger, "Tabuľka Adr v zálohe nie je tabuľkou programu."},
        {view, "Tabuľka Usr v zálohe nie je tabuľkou programu."},
        {renamed, "Tabuľka Spc v zálohe je poškodená."},
        {damaged, "Tabuľka DoP v zálohe je poškodená."},
    };
    // Taken once for the whole list: the cases run on the same company in turn, and each must
    // leave it exactly as it was.
    const auto before = FileDigests(b);
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        EXPECT_FALSE(Restore(b, c.file, dialogs)) << c.file.toStdString();
        // The question comes first in each case, even for a file that does not exist, so the
        // archive is judged only after the user has agreed.
        EXPECT_EQ(dialogs.texts(), QStringList({kQuestion, kError + "\n" + c.reason})) << c.file.toStdString();
        EXPECT_EQ(FileDigests(b), before) << c.file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Staging(b))) << c.file.toStdString();
    }
}

TEST_F(BackupRestoreTest, OnlyASingleUserWhoSaysYesRestores) {
    const auto before = FileDigests(b);
    {
        ScriptedDialogs dialogs;
        EXPECT_FALSE(Restore(b, archive, dialogs, DialogButton::Nie));
        // After a No there is just the question: neither an error nor the closing message may
        // follow.
        EXPECT_EQ(dialogs.texts(), QStringList({kQuestion}));
    }
    // Another instance working in the company: with all its tables open the single-use test
    // already refuses; with only the documents open the hold of every table refuses.
    for (const bool wholeCompany : {true, false}) {
        // The child opens its own CompanyDb inside the lambda, because SQLite connections must not
        // be carried across a fork. It reports 'o' once its tables are open and then waits, so its
        // locks last while the parent tries to restore.
        ChildProcess other([&](ChildProcess& c) {
            ScriptedDialogs quiet;
            CompanyDb mine(b, 1051, quiet);
            if (wholeCompany) {
                if (!mine.openAll()) return 1;
            } else {
                mine.table("Dok").open();
            }
            c.send('o');
            c.receive(60000);
            return 0;
        });
        ASSERT_EQ(other.receive(), 'o');
        ScriptedDialogs dialogs;
        dialogs.answer(DialogButton::Ano);
        CompanyDb db(b, 1051, dialogs);
        ASSERT_TRUE(db.openAll());
        EXPECT_FALSE(backup::ObnovaUdajov(db, archive, dialogs));
        // With the whole company open elsewhere the refusal comes before the question, otherwise
        // after it. So the first case shows one text and the second shows two.
        EXPECT_EQ(dialogs.texts(), wholeCompany ? QStringList({kInUse}) : QStringList({kQuestion, kInUse}));
        // UsT and Dok stand for the tables that the refused restore has to give back open.
        EXPECT_TRUE(db.table("UsT").isOpen());
        EXPECT_TRUE(db.table("Dok").isOpen());
    }
    EXPECT_EQ(FileDigests(b), before);
}

TEST_F(BackupRestoreTest, RestoreOverDamagedTablesStillWorks) {
    // The reason people restore: a table that no longer opens.
    QFile dok(b + "/UsT.dat");
    // Truncating and writing a few bytes leaves a file without an SQLite header, so it cannot be
    // read as a table.
    ASSERT_TRUE(dok.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dok.write("zničené");
    dok.close();
    ScriptedDialogs dialogs;
    CompanyDb db(b, 1051, dialogs);
    dialogs.answer(DialogButton::Nie);   // no repair
    // The result is ignored on purpose, since one table cannot open. The messages from this are
    // cleared next, so that the texts compared below come from the restore alone.
    db.openAll();
    dialogs.clear();
    dialogs.answer(DialogButton::Ano);
    EXPECT_TRUE(backup::ObnovaUdajov(db, archive, dialogs));
    EXPECT_EQ(dialogs.texts(), QStringList({kQuestion, kEnd}));
    // The damaged file is replaced like the others, so the whole set equals company A.
    EXPECT_EQ(FileDigests(b), FileDigests(a));
}

TEST_F(BackupRestoreTest, KilledAtEveryStepLeavesTheCompanyOldOrNewNeverMixed) {
    const auto oldFiles = FileDigests(b), newFiles = FileDigests(a);
    const QString saved = In(dir, "B saved");
    // A kill can leave B in either state, so each round ends by putting this copy back.
    CopyTables(b, saved);
    // Steps in order: 13 tables staged, checked, marker, 13 tables swapped, finished.
    const int steps = 13 + 1 + 1 + 13 + 1;
    // 13 + 1 + 1: the marker is the point of no return. A kill at step 14, after the check, has to
    // give the old company back, and one at step 15 the new one, though no table has been swapped
    // yet. The 13 is the number of tables, so both constants change with the list of tables.
    const int markerStep = 15;
    for (int kill = 1; kill <= steps; ++kill) {
        ChildProcess restore([&](ChildProcess&) {
            ScriptedDialogs quiet;
            RestoreHooks hooks;
            int step = 0;
            // SIGKILL cannot be caught, so no destructor and no cleanup runs in the child, much as
            // after a power cut of the process. The counter is local to the child and starts at
            // zero in each round.
            hooks.checkpoint = [&](RestoreStep, const QString&) {
                if (++step == kill) raise(SIGKILL);
            };
            Restore(b, archive, quiet, DialogButton::Ano, hooks);
            return 0;
        });
        // -1 is the result for a child ended by a signal. A normal end would mean that fewer
        // checkpoints were reached than steps counts.
        EXPECT_EQ(restore.wait(), -1) << "not killed at step " << kill;
        const auto recovery = backup::FinishInterruptedRestore(b, Names());
        // Before the marker the staging is thrown away, from the marker on the swap is completed,
        // and at step 29 the restore had already cleaned up, so nothing is left to do.
        EXPECT_EQ(recovery, kill < markerStep ? backup::Recovery::Discarded
                                              : kill == steps ? backup::Recovery::Nothing : backup::Recovery::Finished)
            << "step " << kill;
        EXPECT_EQ(FileDigests(b), kill < markerStep ? oldFiles : newFiles) << "step " << kill;
        EXPECT_FALSE(QFileInfo::exists(Staging(b))) << "step " << kill;
        ScriptedDialogs dialogs;
        CompanyDb db(b, 1051, dialogs);
        // Equal digests are not enough: the program itself must accept the stamp and open the
        // tables without help.
        EXPECT_TRUE(db.stampMatches() && db.openAll()) << "step " << kill;
        CopyTables(saved, b);
    }
}

TEST_F(BackupRestoreTest, KilledAtRandomMomentsLeavesTheCompanyOldOrNew) {
    // A bigger archive, so a restore lasts long enough to be hit anywhere.
    const QString big = In(dir, "big"), bigArchive = In(dir, "big.fab");
    MakeCompany(big, 20000, "C");
    ASSERT_TRUE(backup::Zalohuj(big, Names(), bigArchive).ok);
    const auto oldFiles = FileDigests(b), newFiles = FileDigests(big);
    const QString saved = In(dir, "B saved");
    CopyTables(b, saved);

    // A first complete restore is timed, so that the kills below can be spread over its length on
    // this machine.
    QElapsedTimer took;
    {
        ChildProcess once([&](ChildProcess&) {
            ScriptedDialogs quiet;
            // The child cannot hand back a bool, so its exit code carries the result.
            return Restore(b, bigArchive, quiet) ? 0 : 1;
        });
        took.start();
        ASSERT_EQ(once.wait(), 0);
    }
    // Nanoseconds to microseconds, the unit of usleep: 0.4 s gives 400000. The lower bound of 1000
    // keeps the range usable when the restore is very quick.
    const qint64 span = std::max<qint64>(took.nsecsElapsed() / 1000, 1000);
    CopyTables(saved, b);

    // The fixed seed repeats the same sequence of draws; the moments still vary with span and with
    // the load of the machine.
    std::mt19937 random(20240611);
    int old = 0, restored = 0;
    for (int round = 0; round < 16; ++round) {
        ChildProcess restore([&](ChildProcess&) {
            ScriptedDialogs quiet;
            Restore(b, bigArchive, quiet);
            return 0;
        });
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<qint64>(0, span)(random)));
        restore.kill();
        // The result is not checked, as the kill may have hit before the marker, after it or after
        // the end, and each of these has its own answer.
        backup::FinishInterruptedRestore(b, Names());
        const auto now = FileDigests(b);
        // A restore that finished before the kill counts as new as well, so the test does not
        // depend on hitting it.
        EXPECT_TRUE(now == oldFiles || now == newFiles) << "round " << round;
        (now == oldFiles ? old : restored)++;
        EXPECT_FALSE(QFileInfo::exists(Staging(b)));
        CopyTables(saved, b);
    }
    // Recorded and not asserted, because the split between old and restored depends on timing.
    RecordProperty("old", old);
    RecordProperty("restored", restored);
}

TEST_F(BackupRestoreTest, TheNextStartFinishesOrDiscardsAnInterruptedRestore) {
    startuptest::Env env;
    const QString company = env.company("Firma B");
    CopyTables(b, company);
    const auto oldContents = Contents(company);
    // The two steps lie on either side of the decision. Checked must come first: it leaves the old
    // rows in place, while the second round turns the company into A, after which oldContents
    // would no longer describe it.
    for (const RestoreStep at : {RestoreStep::Checked, RestoreStep::MarkerWritten}) {
        ChildProcess restore([&](ChildProcess&) {
            ScriptedDialogs quiet;
            RestoreHooks hooks;
            hooks.checkpoint = [&](RestoreStep step, const QString&) {
                if (step == at) raise(SIGKILL);
            };
            Restore(company, archive, quiet, DialogButton::Ano, hooks);
            return 0;
        });
        restore.wait();
        // Makes sure that the kill really left work behind; otherwise the start below would prove
        // nothing.
        ASSERT_TRUE(QFileInfo(Staging(company)).isDir());
        ScriptedDialogs dialogs;
        startuptest::ScriptedForms forms;
        forms.company = "Firma B";
        startup::TTab tab(dialogs, forms.ui());
        ASSERT_EQ(tab.DataModuleCreate(), startup::TTab::Start::Ready) << dialogs.texts().join("|").toStdString();
        // The recovery happens inside DataModuleCreate without asking or telling the user
        // anything.
        EXPECT_TRUE(dialogs.texts().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(Staging(company)));
        EXPECT_EQ(Contents(company), at == RestoreStep::Checked ? oldContents : Contents(a));
    }
}

TEST_F(BackupRestoreTest, AStartDuringAnotherInstancesRestoreWaitsForIt) {
    startuptest::Env env;
    const QString company = env.company("Firma B");
    CopyTables(b, company);
    // A staging folder together with a lock on the tables looks like a restore in progress.
    // Without the lock the start would take the folder for a leftover and discard it, which the
    // last expectation would notice.
    QDir().mkpath(Staging(company));
    // Has to live until the end of the test, as the start below must meet the tables still locked.
    backup::TableSetLock restoring;
    ASSERT_TRUE(restoring.acquire(company, Names()));
    ScriptedDialogs dialogs;
    startuptest::ScriptedForms forms;
    forms.company = "Firma B";
    startup::TTab tab(dialogs, forms.ui());
    EXPECT_EQ(tab.DataModuleCreate(), startup::TTab::Start::Ended);
    EXPECT_EQ(dialogs.texts(), QStringList({"Údaje firmy sa práve obnovujú zo zálohy. Spustite program neskôr."}));
    EXPECT_TRUE(QFileInfo(Staging(company)).isDir()) << "another instance's staging is not touched";
}

TEST_F(BackupRestoreTest, BackupOfATableWhoseWriteACrashCutShortHoldsTheLastSavedState) {
    // Values are written in hex, so a line break occurs only at the end of a row. The entries of
    // _meta are counted too, so the number serves for comparison and is not the number of
    // addresses.
    const int before = Contents(a)["Adr"].count('\n');
    // Another instance writes many addresses in one transaction with a tiny page cache (so
    // SQLite already writes pages into the file) and dies before committing.
    ChildProcess writer([&](ChildProcess& c) {
        sqlite3* db = nullptr;
        sqlite3_open_v2((a + "/Adr.dat").toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        dataset::RegisterCollation(db);
        sqlite3_exec(db, "PRAGMA cache_size=2; BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < 3000; ++i)
            sqlite3_exec(db, "INSERT INTO Adr(PCSk, Nazov1, Pozn) VALUES(1, 'rozpísané', hex(randomblob(200)))", nullptr, nullptr,
                         nullptr);
        // The transaction is still open here, so the kill is certain to come before any commit.
        c.send('w');
        c.receive(60000);
        return 0;
    });
    ASSERT_EQ(writer.receive(), 'w');
    writer.kill();
    // The journal holds the old pages that the child had overwritten. The archive takes only the
    // table files, so a plain copy of Adr.dat would contain unsaved rows; the write has to be
    // rolled back first.
    ASSERT_TRUE(QFileInfo::exists(a + "/Adr.dat-journal")) << "the crash left a write half done";

    const QString file = In(dir, "po havárii.fab");
    ASSERT_TRUE(backup::Zalohuj(a, Names(), file).ok);
    ScriptedDialogs dialogs;
    ASSERT_TRUE(Restore(b, file, dialogs)) << dialogs.texts().join("|").toStdString();
    // B now holds A's archive, so its count must equal the one taken from A before the crash,
    // without any of the 3000 new rows.
    EXPECT_EQ(Contents(b)["Adr"].count('\n'), before);
}

TEST_F(BackupRestoreTest, BackupWhileAnotherInstanceSavesGivesSoundArchives) {
    ChildProcess saver([&](ChildProcess& c) {
        ScriptedDialogs quiet;
        CompanyDb mine(a, 1051, quiet);
        if (!mine.openAll()) return 1;
        c.send('s');
        // receive(0) looks for a message without waiting and gives 0 while there is none, so the
        // child goes on saving until 'q' arrives.
        for (int i = 0; c.receive(0) == 0; ++i) FillThroughTables(mine, 1, QString::number(i));
        return 0;
    });
    ASSERT_EQ(saver.receive(), 's');
    for (int i = 0; i < 3; ++i) {
        const QString file = In(dir, QStringLiteral("počas práce %1.fab").arg(i));
        ASSERT_TRUE(backup::Zalohuj(a, Names(), file).ok);
        const QString target = In(dir, QStringLiteral("kontrola %1").arg(i));
        // Each archive is restored over a fresh copy of B, so that a failed round cannot help or
        // spoil the next one.
        CopyTables(b, target);
        // Takes the steps of a restore directly, without dialogs, in the order they need: hold the
        // tables, stage and check, then commit. The lock stays until the end of the round.
        backup::TableSetLock lock;
        ASSERT_TRUE(lock.acquire(target, Names()));
        const auto staged = backup::StageRestore(file, target, Names());
        EXPECT_TRUE(staged.ok) << staged.detail.toStdString();
        // The whole file was read while staging, to its last byte.
        EXPECT_EQ(staged.archiveBytes, static_cast<uint64_t>(QFileInfo(file).size()));
        EXPECT_EQ(backup::CommitRestore(target, Names()), backup::Commit::Done);
        // The saver writes each document before its items: no moment has an item without one.
        EXPECT_EQ(OrphanItemsAndDocuments(target).first, 0) << "backup " << i;
    }
    saver.send('q');
    EXPECT_EQ(saver.wait(), 0);
}

TEST_F(BackupRestoreTest, ADocumentSavedWhileTheBackupRunsIsWhollyInOrWhollyOut) {
    // Another instance saves a document with its items right after the backup has put the
    // documents into the archive, before it reads the items.
    ChildProcess saver([&](ChildProcess& c) {
        ScriptedDialogs quiet;
        CompanyDb mine(a, 1051, quiet);
        if (!mine.openAll()) return 1;
        c.send('s');
        if (c.receive(20000) != 'g') return 2;
        // Number 99 is clear of the twelve documents made in SetUp, so the new one gets FA-0099.
        SaveDocument(mine, 99, "počas zálohy");
        c.send('d');
        return 0;
    });
    ASSERT_EQ(saver.receive(), 's');
    // Twelve documents and no orphans at the start, from which both counts below are derived.
    const auto [orphansBefore, documentsBefore] = OrphanItemsAndDocuments(a);
    ASSERT_EQ(orphansBefore, 0);
    bool savedDuringBackup = false;
    backup::BackupHooks hooks;
    hooks.memberWritten = [&](const QString& table) {
        if (table != "Dok") return;
        saver.send('g');
        // The wait must have a limit: the save waits for the backup, and the backup waits for this
        // hook to return, so waiting for 'd' without end would block both. No 'd' within 1500 ms
        // shows that the save is held up.
        savedDuringBackup = saver.receive(1500) == 'd';
    };
    const QString file = In(dir, "počas ukladania.fab");
    const auto r = backup::Zalohuj(a, Names(), file, 0, hooks);
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    // The save waited for the backup and then went through whole.
    EXPECT_FALSE(savedDuringBackup) << "the save did not wait for the backup";
    // The child sends 'd' once, so it is awaited here only if the hook has not already taken it.
    if (!savedDuringBackup) EXPECT_EQ(saver.receive(), 'd');
    EXPECT_EQ(saver.wait(), 0);
    // In the company itself the save did arrive, with its items: 13 documents and no orphans.
    EXPECT_EQ(OrphanItemsAndDocuments(a), std::make_pair(0, documentsBefore + 1));

    // The archive holds the company as it was when the backup began: no item without its document.
    const QString target = In(dir, "kontrola");
    CopyTables(b, target);
    backup::TableSetLock lock;
    ASSERT_TRUE(lock.acquire(target, Names()));
    ASSERT_TRUE(backup::StageRestore(file, target, Names()).ok);
    ASSERT_EQ(backup::CommitRestore(target, Names()), backup::Commit::Done);
    // The archive still has the 12 documents from before. A backup that had let the save in
    // between would show orphans here, because the items would have come without their document.
    EXPECT_EQ(OrphanItemsAndDocuments(target), std::make_pair(0, documentsBefore));
}

TEST_F(BackupRestoreTest, AFailedBackupKeepsTheOlderArchiveOfThatName) {
    QFile old(archive);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    // One missing table makes the backup fail, although it is told to write to the name of an
    // archive that already exists.
    QFile::remove(a + "/Spc.dat");
    const auto r = backup::Zalohuj(a, Names(), archive);
    EXPECT_FALSE(r.ok);
    QFile again(archive);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), before);
    // Hidden files are listed too, so a temporary file left beside the archive would be found.
    // Folders such as Data are not listed, since only files are asked for.
    EXPECT_EQ(QDir(In(dir, "")).entryList(QDir::Files | QDir::Hidden), QStringList({"zaloha.fab"}));
}
