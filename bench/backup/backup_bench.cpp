// Backup and restore of a large company: 100,000 documents with 500,000 items. Prints
//  - a plain copy of the 13 table files (the baseline, measured in the same run),
//  - the backup into an archive (compressed on all cores, and on one for comparison),
//  - the restore into another company: unpacking (reading the archive, checking its digests,
//    writing the staged tables), checking the staged tables, and swapping them in,
//  - how many bytes of the archive the restore read, against the archive's size.
// Usage: backup_bench [work folder]   (default: a new folder under /tmp, removed after)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <sqlite3.h>

#include "app/core/backup/backup.h"
#include "app/core/backup/restore.h"
#include "app/core/backup/table_locks.h"
#include "app/core/database/company_db.h"
#include "app/core/dataset/collation.h"
#include "app/core/utils/dialogs.h"

using morvane::database::CompanyDb;
using morvane::database::CompanyTableNames;

namespace {

constexpr int kDocuments = 100000;
constexpr int kItemsPerDocument = 5;
constexpr int kCustomers = 2000;
// The target only picks the word that Verdict prints; a run slower than this still ends with exit
// code 0.
constexpr double kTargetMs = 5000;

// Accepts the three SQLite codes that mean success, so one helper serves opens, execs and steps.
// On any other code it prints the connection's last error and ends the process, so the code after
// a checked call may count on its result.
void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The flags leave out SQLITE_OPEN_CREATE, so a missing table file is an error instead of a new
// empty database. The connection comes back with a transaction open, which Commit has to end; this
// way the inserts share one commit instead of paying for one per row.
sqlite3* Open(const QString& path) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    // SQLite keeps collations per connection, so this has to be done again on each new one, before
    // the inserts update an index that sorts with it.
    morvane::dataset::RegisterCollation(db);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    return db;
}

// Also closes the connection. sqlite3_close refuses while a statement on it is not finalized, so
// callers finalize theirs first.
void Commit(sqlite3* db) {
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// With `fill` false the tables stay as createAll made them, which is how main prepares the company
// that receives the restore.
void MakeCompany(const QString& folder, bool fill) {
    QDir().mkpath(folder);
    {
        // The inner block ends the CompanyDb before Open connects to the same files.
        morvane::utils::ScriptedDialogs quiet;
        CompanyDb db(folder, 1051, quiet);
        db.createAll();
    }
    if (!fill) return;
    sqlite3* adr = Open(folder + "/Adr.dat");
    sqlite3_stmt* a = nullptr;
    sqlite3_prepare_v2(adr, "INSERT INTO Adr(PCSk,Nazov1,Ulica,Mesto,PSC,ICO,DIC) VALUES(1,?,'Hlavná 12',?,'811 01',?,?)", -1, &a, nullptr);
    for (int i = 1; i <= kCustomers; ++i) {
        const QByteArray name = QStringLiteral("Odberateľ č. %1 s.r.o.").arg(i).toUtf8();
        const QByteArray city = (i % 2 ? QStringLiteral("Bratislava") : QStringLiteral("Žilina")).toUtf8();
        const QByteArray ico = QByteArray::number(10000000 + i), dic = QByteArray::number(2020000000LL + i);
        // SQLITE_TRANSIENT makes SQLite copy the text: the byte arrays go away at the end of the
        // pass, while the binding stays with the statement.
        sqlite3_bind_text(a, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(a, 2, city.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(a, 3, ico.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(a, 4, dic.constData(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(a), adr, "Adr");
        sqlite3_reset(a);
    }
    sqlite3_finalize(a);
    Commit(adr);

    sqlite3* dok = Open(folder + "/Dok.dat");
    sqlite3* dop = Open(folder + "/DoP.dat");
    sqlite3_stmt* d = nullptr;
    sqlite3_stmt* p = nullptr;
    // ?1 fills both PC and PC_, and ?5 both DVyst and DDTS. PC is set from the loop counter
    // instead of being left to SQLite, so that the items can name their document in PCDok.
    sqlite3_prepare_v2(dok,
                       "INSERT INTO Dok(PC,PC_,Typ,Mena,Odb,Spc,DVyst,DDTS,DSpl,Cislo,SpUhr,S0,S1,S2,D1,D2,Zaokr,Uhr,Ucet,KS,Text1) "
                       "VALUES(?1,?1,?2,?3,?4,0,?5,?5,?6,?7,1,0,?8,?9,10,20,0,?10,1,'0308',?11)",
                       -1, &d, nullptr);
    sqlite3_prepare_v2(dop, "INSERT INTO DoP(PCDok,PCUsP,PopisFree,MJFree,Cena,DPH,Mnoz,Zlava) VALUES(?,0,?,'ks',?,2,?,0)", -1, &p,
                       nullptr);
    const QDate first(2021, 1, 1);
    for (int i = 1; i <= kDocuments; ++i) {
        // 7919 and 1800 share no factor, so 1800 documents in a row fall on 1800 different days,
        // in scattered order. Document 1 lands 7919 % 1800 = 719 days after 1 January 2021, on 21
        // December 2022, and is due on 4 January 2023.
        const QByteArray date = first.addDays(static_cast<qint64>(i) * 7919 % 1800).toString(Qt::ISODate).toUtf8();
        const QByteArray due = first.addDays(static_cast<qint64>(i) * 7919 % 1800 + 14).toString(Qt::ISODate).toUtf8();
        const QByteArray cislo = QStringLiteral("FA-%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
        const QByteArray text = QStringLiteral("Fakturujeme Vám za dodaný tovar podľa objednávky č. %1.").arg(i).toUtf8();
        sqlite3_bind_int(d, 1, i);
        // Numbers ending in 0, 1, 5 or 6 become type 2 and the rest take their last digit, so type
        // 2 covers half of them: 15 gives 2, 18 gives 8.
        sqlite3_bind_int(d, 2, (i % 5 < 2) ? 2 : i % 10);
        sqlite3_bind_int(d, 3, i % 17 == 0 ? 0 : 2);
        // Stays within 1 to kCustomers: document 1999 gets 2000, document 2000 gets 1.
        sqlite3_bind_int(d, 4, 1 + i % kCustomers);
        sqlite3_bind_text(d, 5, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(d, 6, due.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(d, 7, cislo.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(d, 8, static_cast<sqlite3_int64>(i % 300) * 10000);
        sqlite3_bind_int64(d, 9, static_cast<sqlite3_int64>(i % 1000) * 10000 + 2500);
        sqlite3_bind_int(d, 10, i % 3 == 0);
        sqlite3_bind_text(d, 11, text.constData(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(d), dok, "Dok");
        sqlite3_reset(d);
        for (int k = 0; k < kItemsPerDocument; ++k) {
            const QByteArray item = QStringLiteral("Položka %1/%2 – tovar").arg(i).arg(k).toUtf8();
            sqlite3_bind_int(p, 1, i);
            sqlite3_bind_text(p, 2, item.constData(), -1, SQLITE_TRANSIENT);
            // Varies with the item and slightly with the document: i = 100, k = 2 gives 37500 + 3
            // = 37503, and the quantity below is (1 + 2) * 10000 = 30000.
            sqlite3_bind_int64(p, 3, static_cast<sqlite3_int64>(k + 1) * 12500 + i % 97);
            sqlite3_bind_int64(p, 4, static_cast<sqlite3_int64>(1 + i % 7) * 10000);
            Check(sqlite3_step(p), dop, "DoP");
            sqlite3_reset(p);
        }
    }
    sqlite3_finalize(d);
    sqlite3_finalize(p);
    Commit(dok);
    Commit(dop);
}

qint64 TablesSize(const QString& folder) {
    qint64 n = 0;
    for (const QString& name : CompanyTableNames()) n += QFileInfo(folder + "/" + name + ".dat").size();
    return n;
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

const char* Verdict(double ms) { return ms < kTargetMs ? "ok" : "SLOWER THAN TARGET"; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    // A folder given on the command line keeps its company, so a later run there skips the
    // filling. The temporary folder goes away with `tmp` when main returns.
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const QString source = work + "/Data/Velka firma", target = work + "/Data/Druha firma", copy = work + "/kopia";
    const QString archive = work + "/zaloha.fab";
    if (!QFileInfo::exists(source + "/DoT.dat")) {
        std::printf("making the company (%d documents, %d items)...\n", kDocuments, kDocuments * kItemsPerDocument);
        MakeCompany(source, true);
    }
    const QStringList& names = CompanyTableNames();
    const double mb = static_cast<double>(TablesSize(source)) / 1e6;
    std::printf("company tables: %.1f MB\n", mb);

    // Baseline: the same files copied as they are.
    QDir(copy).removeRecursively();
    QDir().mkpath(copy);
    QElapsedTimer t;
    t.start();
    // copy_file throws when the destination exists, which is why the folder was emptied first.
    for (const QString& name : names)
        std::filesystem::copy_file((source + "/" + name + ".dat").toStdString(), (copy + "/" + name + ".dat").toStdString());
    const double copyMs = Ms(t);
    std::printf("baseline, plain copy of the 13 table files: %.0f ms\n", copyMs);

    // Both backups name the same archive path. The run on all cores comes second, so its archive
    // is the one restored below.
    t.restart();
    const auto one = morvane::backup::Zalohuj(source, names, archive, 1);
    const double oneMs = Ms(t);
    t.restart();
    const auto r = morvane::backup::Zalohuj(source, names, archive);
    const double backupMs = Ms(t);
    if (!one.ok || !r.ok) {
        std::fprintf(stderr, "backup failed: %s\n", qPrintable(r.detail + one.detail));
        return 1;
    }
    std::printf("backup: %.0f ms (%.1fx the plain copy), archive %.1f MB (%.0f %% of the tables)  [target < %.0f ms: %s]\n",
                backupMs, backupMs / copyMs, static_cast<double>(r.bytes) / 1e6, 100.0 * static_cast<double>(r.bytes) / 1e6 / mb,
                kTargetMs, Verdict(backupMs));
    std::printf("backup compressing on one core only: %.0f ms\n", oneMs);

    // Leftovers of an earlier run are cleared and the empty company is made before the timer
    // restarts, so neither counts as restore time.
    QDir(target).removeRecursively();
    MakeCompany(target, false);
    QElapsedTimer phase;
    double unpackMs = 0, checkMs = 0, swapMs = 0;
    morvane::backup::RestoreHooks hooks;
    int staged = 0;
    // Splits the restore into phases from the steps it reports. `staged` grows only on
    // TableStaged, and the call that brings it to the number of tables ends the unpacking; Checked
    // then ends the checking and Finished the swap. The lambda holds references to these locals,
    // so they must outlive both restore calls.
    hooks.checkpoint = [&](morvane::backup::RestoreStep step, const QString&) {
        using S = morvane::backup::RestoreStep;
        if (step == S::TableStaged && ++staged == names.size()) {
            unpackMs = Ms(phase);
            phase.restart();
        } else if (step == S::Checked) {
            checkMs = Ms(phase);
            phase.restart();
        } else if (step == S::Finished) {
            swapMs = Ms(phase);
        }
    };
    // Both timers start before the lock is taken, so waiting for it counts in the total and in the
    // unpacking.
    t.restart();
    phase.start();
    morvane::backup::TableSetLock lock;
    if (!lock.acquire(target, names)) return 1;
    const auto s = morvane::backup::StageRestore(archive, target, names, hooks);
    if (!s.ok) {
        std::fprintf(stderr, "restore refused: %s\n", qPrintable(s.detail));
        return 1;
    }
    // Restarted so that the swap is timed from here, without what StageRestore does after
    // reporting Checked. CommitRestore runs only after staging succeeded, under the same lock.
    phase.restart();
    if (morvane::backup::CommitRestore(target, names, hooks) != morvane::backup::Commit::Done) return 1;
    const double restoreMs = Ms(t);
    lock.release();
    std::printf("restore: %.0f ms (%.1fx the plain copy)  [target < %.0f ms: %s]\n", restoreMs, restoreMs / copyMs, kTargetMs,
                Verdict(restoreMs));
    std::printf("  unpacking (read archive, check digests, write staged tables): %.0f ms\n", unpackMs);
    std::printf("  checking the staged tables (structure, integrity, schema, stamp): %.0f ms\n", checkMs);
    std::printf("  swapping them in: %.0f ms\n", swapMs);
    // Compares totals: reading the whole archive a second time, say for the digests, would give
    // about twice its size and print "NOT ONCE".
    const qint64 size = QFileInfo(archive).size();
    std::printf("archive bytes read by the restore: %llu of %lld (%s)\n", static_cast<unsigned long long>(s.archiveBytes),
                static_cast<long long>(size), s.archiveBytes == static_cast<uint64_t>(size) ? "each byte once" : "NOT ONCE");
    QDir(copy).removeRecursively();
    return 0;
}
