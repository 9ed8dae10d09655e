// A pending restore (its marker written, the process gone) finished at the next start: only a
// staged set that still passes every check the restore made is swapped in, the tables it
// replaces are kept until the whole set is in, and a kill at any step of the swap or of its
// undoing leaves the old set or the new one whole. And an archive that is no regular file is
// refused before the tables are touched.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <signal.h>
#include <sys/stat.h>

#include "app/core/backup/backup.h"
#include "app/core/backup/restore.h"
#include "app/core/backup/table_locks.h"
#include "backup_fixture.h"
#include "tests/app/core/dataset/child_process.h"
#include "tests/app/core/dataset/kill_points.h"
#include "tests/app/core/startup/startup_fixture.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using namespace backuptest;
using backup::Recovery;
using backup::RestoreHooks;
using backup::RestoreStep;
using testsupport::ChildProcess;
using testsupport::TempDir;
using utils::DialogButton;
using utils::ScriptedDialogs;

namespace {

const QString kRefusedAtStart = "Prerušenú obnovu údajov zo zálohy nebolo možné dokončiť, pretože pripravené tabuľky už nie sú "
                                "v poriadku.\nÚdaje firmy zostali také, aké boli pred obnovou.";

QString In(const TempDir& dir, const QString& rel) { return QDir(QString::fromStdString(dir.path().string())).filePath(rel); }
const QStringList& Names() { return database::CompanyTableNames(); }
QString Staging(const QString& folder) { return QDir(folder).filePath(".restore"); }

void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray Sha(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex() : QByteArray();
}

// A copy of a folder tree that keeps its hard links (a staged table put in place is one file
// under two names) and its links, so a state left by a kill can be set up again and again.
void CloneTree(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    std::map<std::pair<dev_t, ino_t>, QString> copied;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        if (S_ISDIR(st.st_mode)) {
            QDir().mkpath(target);
            ::chmod(QFile::encodeName(target).constData(), st.st_mode & 0777);
        } else if (S_ISLNK(st.st_mode)) {
            QFile::link(QFile::symLinkTarget(path), target);
        } else if (const auto known = copied.find({st.st_dev, st.st_ino}); known != copied.end()) {
            ASSERT_EQ(::link(QFile::encodeName(known->second).constData(), QFile::encodeName(target).constData()), 0);
        } else {
            QDir().mkpath(QFileInfo(target).absolutePath());
            ASSERT_TRUE(QFile::copy(path, target)) << path.toStdString();
            copied[{st.st_dev, st.st_ino}] = target;
        }
    }
}

// The menu's restore on a company as a running program has it, in this process.
bool Restore(const QString& folder, const QString& archive, const RestoreHooks& hooks = {}) {
    ScriptedDialogs quiet;
    CompanyDb db(folder, 1051, quiet);
    if (!db.openAll()) return false;
    quiet.answer(DialogButton::Ano);
    return backup::ObnovaUdajov(db, archive, quiet, hooks);
}

// A restore run in a child process that a kill ends at its `at`-th checkpoint.
void RestoreKilledAt(const QString& folder, const QString& archive, int at) {
    ChildProcess restore([&](ChildProcess&) {
        RestoreHooks hooks;
        int step = 0;
        hooks.checkpoint = [&](RestoreStep, const QString&) {
            if (++step == at) raise(SIGKILL);
        };
        Restore(folder, archive, hooks);
        return 0;
    });
    EXPECT_EQ(restore.wait(), -1) << "not killed at checkpoint " << at;
}

// Checkpoints of a restore: 13 tables staged, checked, marker written, then the 13 tables swapped.
constexpr int kMarkerWritten = 15;
int SwappedCheckpoint(int tables) { return kMarkerWritten + tables; }

class PendingRestoreTest : public ::testing::Test {
protected:
    // Its tests kill restores at their every step, each table synced: in memory when possible.
    TempDir dir{TempDir::Medium::Memory};
    QString a = In(dir, "Data/Firma A"), b = In(dir, "Data/Firma B"), archive = In(dir, "zaloha.fab");
    QString savedB = In(dir, "B saved");
    QMap<QString, QString> oldFiles, newFiles;
    void SetUp() override {
        MakeCompany(a, 12, "A");
        MakeCompany(b, 15, "B");
        ASSERT_TRUE(backup::Zalohuj(a, Names(), archive).ok);
        CopyTables(b, savedB);
        oldFiles = FileDigests(b);
        newFiles = FileDigests(a);
    }
    // Company B's own tables again, nothing staged.
    void ResetB() {
        QDir(Staging(b)).removeRecursively();
        CopyTables(savedB, b);
    }
    // The company is one whole set, and nothing of the restore is left.
    void ExpectWhole(const QMap<QString, QString>& files, const std::string& where) {
        EXPECT_EQ(FileDigests(b), files) << where;
        EXPECT_FALSE(QFileInfo::exists(Staging(b))) << where;
        for (const QString& name : Names()) EXPECT_FALSE(QFileInfo::exists(b + "/" + name + ".dat.restored")) << where;
        ScriptedDialogs dialogs;
        CompanyDb db(b, 1051, dialogs);
        EXPECT_TRUE(db.stampMatches() && db.openAll()) << where << ": " << dialogs.texts().join("|").toStdString();
    }
};

}  // namespace

// What someone with write access to the company folder could leave there: a staging folder
// whose marker names a table of garbage. The start keeps the company's own tables and says so.
TEST_F(PendingRestoreTest, APlantedStagingIsNeverSwappedIn) {
    startuptest::Env env;
    const QString company = env.company("Firma B");
    struct Case {
        const char* what;
        std::function<void(const QString& staging)> plant;
    };
    const Case cases[] = {
        {"an older marker naming Dok, Dok of seven bytes",
         [&](const QString& s) {
             Put(s + "/Dok.dat", "1234567");
             Put(s + "/READY", "morvane-restore 1\nDok\n");
         }},
        {"a marker with the right digest of a Dok of garbage and nothing else",
         [&](const QString& s) {
             Put(s + "/Dok.dat", "1234567");
             Put(s + "/READY", "morvane-restore 2\nDok " + Sha(s + "/Dok.dat") + "\n");
         }},
        {"a whole set with right digests, Dok of garbage",
         [&](const QString& s) {
             QByteArray marker = "morvane-restore 2\n";
             for (const QString& name : Names()) {
                 if (name == "Dok") Put(s + "/Dok.dat", "1234567");
                 else QFile::copy(a + "/" + name + ".dat", s + "/" + name + ".dat");
                 marker += name.toLatin1() + ' ' + Sha(s + "/" + name + ".dat") + '\n';
             }
             Put(s + "/READY", marker);
         }},
    };
    for (const Case& c : cases) {
        QDir(company).removeRecursively();
        CopyTables(savedB, company);
        QDir().mkpath(Staging(company));
        c.plant(Staging(company));
        const auto before = Contents(company);

        ScriptedDialogs dialogs;
        startuptest::ScriptedForms forms;
        forms.company = "Firma B";
        forms.makeCompany = false;
        startup::TTab tab(dialogs, forms.ui());
        ASSERT_EQ(tab.DataModuleCreate(), startup::TTab::Start::Ready) << c.what << ": " << dialogs.texts().join("|").toStdString();
        EXPECT_EQ(dialogs.texts(), QStringList{kRefusedAtStart}) << c.what;
        tab.table("Dok").cancelRange();
        EXPECT_EQ(tab.table("Dok").recordCount(), 15) << c.what;
        EXPECT_EQ(Contents(company), before) << c.what;
        EXPECT_FALSE(QFileInfo::exists(Staging(company))) << c.what;
    }
}

// A staged table spoilt after the marker was written (a disk fault, someone else's hand): the
// start checks the set again, finds it, and puts back every table the swap had replaced.
TEST_F(PendingRestoreTest, AStagedTableSpoiltAfterTheMarkerIsNeverSwappedIn) {
    struct Case {
        int killedAt;      // checkpoint
        const char* spoilt;
        QByteArray bytes;  // written over the start of the staged file
    };
    const Case cases[] = {
        {kMarkerWritten, "Dok", "zničené"},
        {SwappedCheckpoint(1), "DoT", QByteArray(4096, '\0')},
        {SwappedCheckpoint(6), "Usr", "SQLite format 4"},      // already in place: the one file under two names
        {SwappedCheckpoint(11), "DoP", QByteArray(100, 'x')},
        {SwappedCheckpoint(12), "Spc", QByteArray()},          // cut to nothing
    };
    for (const Case& c : cases) {
        const std::string where = "killed at " + std::to_string(c.killedAt) + ", " + c.spoilt + " spoilt";
        ResetB();
        RestoreKilledAt(b, archive, c.killedAt);
        const QString staged = Staging(b) + "/" + c.spoilt + ".dat";
        QFile f(staged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << where;
        if (c.bytes.isEmpty()) f.resize(0);
        else f.write(c.bytes);
        f.close();
        EXPECT_EQ(backup::FinishInterruptedRestore(b, Names()), Recovery::Refused) << where;
        ExpectWhole(oldFiles, where);
    }
}

// Every rename, link and removal of a restore's swap is a point a kill may hit. The first is
// the marker's own rename, so from each of them the next start completes the restore (or, past
// the end of the swap, only clears the staging away).
TEST_F(PendingRestoreTest, AKillAtAnyStepOfTheSwapLeavesOneWholeSet) {
    const auto run = testsupport::RunKillPoints(
        [&] { ResetB(); }, [&] { Restore(b, archive); },
        [&](int point) {
            const Recovery r = backup::FinishInterruptedRestore(b, Names());
            EXPECT_TRUE(r == Recovery::Finished || r == Recovery::Discarded || r == Recovery::Nothing) << "point " << point;
            ExpectWhole(newFiles, "point " + std::to_string(point));
        },
        24);
    ASSERT_GT(run.writes, 13 * 2) << "every table's swap is made of steps a kill can come between";
}

TEST_F(PendingRestoreTest, AKillWhileAStartFinishesOrUndoesTheSwapLeavesOneWholeSet) {
    // A restore cut short after six tables were swapped in, kept as it was left.
    ResetB();
    RestoreKilledAt(b, archive, SwappedCheckpoint(6));
    const QString leftBehind = In(dir, "left behind");
    CloneTree(b, leftBehind);
    for (const bool spoilt : {false, true}) {
        const auto expected = spoilt ? oldFiles : newFiles;
        const auto run = testsupport::RunKillPoints(
            [&] {
                CloneTree(leftBehind, b);
                // A staged table still waiting to be swapped in, spoilt: the set must go back.
                if (spoilt) Put(Staging(b) + "/Adr.dat", "zničené");
            },
            [&] { backup::FinishInterruptedRestore(b, Names()); },
            [&](int point) {
                const std::string where = std::string(spoilt ? "undoing" : "finishing") + ", point " + std::to_string(point);
                backup::FinishInterruptedRestore(b, Names());
                ExpectWhole(expected, where);
            },
            24);
        ASSERT_GE(run.writes, 6) << (spoilt ? "undoing" : "finishing");   // at least the six tables going back
    }
}

TEST_F(PendingRestoreTest, AnArchiveThatIsAPipeIsRefusedBeforeTheTablesAreTouched) {
    testsupport::HangGuard guard;
    const QString pipe = In(dir, "rúra.fab");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ScriptedDialogs dialogs;
    CompanyDb db(b, 1051, dialogs);
    ASSERT_TRUE(db.openAll());
    dialogs.answer(DialogButton::Ano);
    EXPECT_FALSE(backup::ObnovaUdajov(db, pipe, dialogs));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith("Pri obnove údajov vznikla chyba !\nSúbor so zálohou sa nedá použiť. Nie je to obyčajný súbor"))
        << dialogs.texts()[0].toStdString();
    EXPECT_TRUE(db.table("Dok").isOpen());
    EXPECT_FALSE(QFileInfo::exists(Staging(b)));
    // No lock of the company is left behind: another instance is not told a restore runs.
    db.closeAll();
    backup::TableSetLock lock;
    EXPECT_TRUE(lock.acquire(b, Names()));
    lock.release();
    EXPECT_EQ(FileDigests(b), oldFiles);
}
