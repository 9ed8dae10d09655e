#include "app/core/backup/restore.h"
#include "app/core/dataset/key_counts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <future>
#include <map>
#include <cerrno>
#include <sqlite3.h>
#include <sys/stat.h>

#include "app/core/backup/archive.h"
#include "app/core/backup/files.h"
#include "app/core/backup/staged_set.h"
#include "app/core/backup/table_locks.h"
#include "app/core/database/company_db.h"
#include "app/core/dataset/connection.h"
#include "app/core/dataset/key_counts.h"
#include "app/core/dataset/table.h"
#include "app/core/utils/dialogs.h"
#include "app/core/utils/regular_file.h"

namespace morvane::backup {

using dataset::DbError;

namespace {

const QString kViacUzivatelov = QStringLiteral("Nemôžem vykonať obnovu údajov, pretože s databázou pracuje viac užívateľov !");
const QString kOtazka = QStringLiteral("Pri obnove budú aktuálne údaje nenávratne stratené.\nPokračovať ?");
const QString kKoniec = QStringLiteral("Pre dokončenie obnovy údajov bude program ukončený.\nSpustite ho prosím znovu.");
const QString kChyba = QStringLiteral("Pri obnove údajov vznikla chyba !");
const QString kNedostatokMiesta = QStringLiteral("Na disku nie je dosť miesta na obnovu údajov.");
// Room left free on the disk beside the staged tables.
constexpr int64_t kSpareBytes = 32ll << 20;

QString Staging(const QString& folder) { return staged::Folder(folder); }

void Checkpoint(const RestoreHooks& h, RestoreStep step, const QString& table = {}) {
    if (h.checkpoint) h.checkpoint(step, table);
}

void RemoveStaging(const QString& folder) { staged::RemoveStaging(folder); }

QString ArchiveUnusable(utils::FileStatus status) {
    return QStringLiteral("Súbor so zálohou sa nedá použiť. ") + utils::FileStatusText(status);
}

// Writes each member of the archive into the staging folder as it arrives.
class StagingSink : public ArchiveSink {
public:
    StagingSink(QString dir, int64_t budget, const RestoreHooks& hooks, std::function<void(const QString&)> staged)
        : dir_(std::move(dir)), budget_(budget), hooks_(hooks), staged_(std::move(staged)) {}

    bool begin(const QString& name) override {
        if (!file_.create(QDir(dir_).filePath(name + QStringLiteral(".dat")))) {
            error = QStringLiteral("Do zložky firmy sa nedá zapisovať.");
            return false;
        }
        return true;
    }
    bool write(const char* data, size_t size) override {
        written_ += static_cast<int64_t>(size);
        if (budget_ >= 0 && written_ > budget_) {
            error = kNedostatokMiesta;
            return false;
        }
        if (!file_.write(data, size)) {
            error = errno == ENOSPC ? kNedostatokMiesta : QStringLiteral("Do zložky firmy sa nedá zapisovať.");
            return false;
        }
        return true;
    }
    bool end(const QString& name, uint64_t) override {
        const bool ok = file_.sync();
        file_.close();
        if (!ok) {
            error = QStringLiteral("Do zložky firmy sa nedá zapisovať.");
            return false;
        }
        Checkpoint(hooks_, RestoreStep::TableStaged, name);
        staged_(name);
        return true;
    }

private:
    QString dir_;
    int64_t budget_;
    const RestoreHooks& hooks_;
    std::function<void(const QString&)> staged_;
    PlainFile file_;
    int64_t written_ = 0;
};

// A table file from outside holds only what a table file of ours holds: the table, its indexes
// (over plain columns), its description and SQLite's AutoInc counter. Triggers, views, other
// tables or computed columns would run or show things no table of ours has.
bool SchemaIsOurs(const QString& path, const dataset::TableDef& def, QString* detail) {
    dataset::sql::Connection conn;
    try {
        conn = dataset::sql::Connection::Open(path, SQLITE_OPEN_READONLY);
    } catch (const DbError&) {
        *detail = QStringLiteral("cannot open");
        return false;
    }
    sqlite3* db = conn.get();
    QSet<QString> allowed = {QStringLiteral("table:") + def.name, QStringLiteral("table:_meta"),
                             QStringLiteral("table:sqlite_sequence"), QStringLiteral("index:sqlite_autoindex__meta_1")};
    for (const auto& idx : def.indexes) allowed.insert(QStringLiteral("index:") + def.name + QLatin1Char('.') + idx.name);
    bool ok = true;
    auto each = [&](const char* sql, const QString& arg, const std::function<bool(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            ok = false;
            *detail = QString::fromUtf8(sqlite3_errmsg(db));
            return;
        }
        const QByteArray a = arg.toUtf8();
        if (!arg.isNull()) sqlite3_bind_text(st, 1, a.constData(), -1, SQLITE_TRANSIENT);
        int rc;
        while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) ok = row(st);
        if (ok && rc != SQLITE_DONE) {
            ok = false;
            *detail = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(st);
    };
    auto text = [](sqlite3_stmt* st, int c) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); };
    QStringList indexes;
    // The keys' counts of a counted index: only exactly as this program makes them (their
    // triggers run on every write).
    const QHash<QString, QString> counts = dataset::format::KeyCountObjects(def);
    each("SELECT type, name, sql FROM sqlite_master", QString(), [&](sqlite3_stmt* st) {
        const QString key = text(st, 0) + QLatin1Char(':') + text(st, 1);
        const auto count = counts.constFind(key);
        if (count != counts.constEnd() && sqlite3_column_type(st, 2) == SQLITE_TEXT && *count == text(st, 2)) return true;
        if (!allowed.contains(key)) {
            *detail = QStringLiteral("foreign schema object %1").arg(key);
            return false;
        }
        if (text(st, 0) == QLatin1String("index") && !key.startsWith(QLatin1String("index:sqlite_"))) indexes << text(st, 1);
        return true;
    });
    if (ok)
        each("SELECT name, hidden FROM pragma_table_xinfo(?1)", def.name, [&](sqlite3_stmt* st) {
            if (sqlite3_column_int(st, 1) != 0 || !def.field(text(st, 0))) {
                *detail = QStringLiteral("foreign column %1").arg(text(st, 0));
                return false;
            }
            return true;
        });
    for (const QString& index : indexes) {
        if (!ok) break;
        each("SELECT cid, key FROM pragma_index_xinfo(?1)", index, [&](sqlite3_stmt* st) {
            if (sqlite3_column_int(st, 1) != 0 && sqlite3_column_int(st, 0) < 0) {
                *detail = QStringLiteral("index %1 over an expression").arg(index);
                return false;
            }
            return true;
        });
    }
    return ok;
}

struct TableCheck {
    bool ok = true;
    QString reason, detail;
};

// Every check of one staged table; run on a thread of its own while the archive is still read.
TableCheck CheckStagedTable(const QString& staging, const QString& name) {
    TableCheck c;
    const dataset::TableDef& def = database::CompanyTableDef(name);
    const dataset::VerifyResult v = dataset::Table::Verify(def, staging);
    if (!v.ok) return {false, QStringLiteral("Tabuľka %1 v zálohe je poškodená.").arg(name), v.detail};
    if (!SchemaIsOurs(QDir(staging).filePath(name + QStringLiteral(".dat")), def, &c.detail))
        return {false, QStringLiteral("Tabuľka %1 v zálohe nie je tabuľkou programu.").arg(name), c.detail};
    return c;
}

StageResult Refuse(StageResult r, const QString& folder, const QString& reason, const QString& detail) {
    RemoveStaging(folder);
    r.ok = false;
    r.reason = reason;
    r.detail = detail;
    return r;
}

// The table-set stamp over all staged tables: they must be one company's set.
bool StampMatches(const QString& staging) {
    utils::ScriptedDialogs quiet;   // a bad description only makes the stamp differ here
    database::CompanyDb staged(staging, 0, quiet);
    return staged.stampMatches();
}

// The checks a staged set passed before its marker was written, made again on the set as it is
// now: each file's digest against the marker, each table's own checks, the stamp over them all.
TableCheck RecheckStagedSet(const QString& folder, const QStringList& names, const staged::Digests& marked) {
    staged::Digests now;
    if (!staged::DigestStaged(folder, names, &now)) return {false, {}, QStringLiteral("a staged table cannot be read")};
    for (const QString& name : names)
        if (now[name] != marked.at(name)) return {false, {}, QStringLiteral("staged %1 differs from its digest").arg(name)};
    const QString staging = Staging(folder);
    std::vector<std::future<TableCheck>> checks;
    for (const QString& name : names) checks.push_back(std::async(std::launch::async, CheckStagedTable, staging, name));
    TableCheck result;
    for (auto& check : checks) {
        const TableCheck c = check.get();
        if (result.ok && !c.ok) result = c;
    }
    if (result.ok && !StampMatches(staging)) return {false, {}, QStringLiteral("table-set stamp differs")};
    return result;
}

}  // namespace

StageResult StageRestore(const QString& archivePath, const QString& folder, const QStringList& names, const RestoreHooks& hooks) {
    StageResult r;
    RemoveStaging(folder);
    const QString staging = Staging(folder);
    if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0)
        return Refuse(r, folder, QStringLiteral("Do zložky firmy sa nedá zapisovať."), QStringLiteral("cannot make the staging folder"));

    PlainFile archive;
    utils::FileStatus found = utils::FileStatus::Failed;
    if (!archive.openRead(archivePath, &found))
        return Refuse(r, folder, found == utils::FileStatus::NotRegular ? ArchiveUnusable(found) : QStringLiteral("Súbor so zálohou sa nedá otvoriť."),
                      QStringLiteral("cannot open the archive"));
    const int64_t free = FreeBytes(folder);
    // Each table is checked as soon as it is unpacked (SQLite's integrity check of a big table
    // takes longer than unpacking the rest), on a connection and a thread of its own.
    std::map<QString, std::future<TableCheck>> checks;
    StagingSink sink(staging, free < 0 ? -1 : std::max<int64_t>(0, free - kSpareBytes), hooks, [&](const QString& name) {
        checks[name] = std::async(std::launch::async, CheckStagedTable, staging, name);
    });
    const ArchiveReadResult read = ReadArchive([&archive](char* b, int64_t m) { return archive.read(b, m); }, names, sink);
    r.archiveBytes = read.bytesRead;
    std::map<QString, TableCheck> checked;
    for (auto& [name, check] : checks) checked[name] = check.get();   // all done before any file goes
    if (!read.ok()) return Refuse(r, folder, ArchiveErrorText(read), read.detail);

    // Every table must be a sound table of its kind, and together they must be one set.
    for (const QString& name : names) {
        const TableCheck& c = checked[name];
        if (!c.ok) return Refuse(r, folder, c.reason, c.detail);
    }
    if (!StampMatches(staging))
        return Refuse(r, folder, QStringLiteral("Tabuľky v zálohe nepatria k jednej firme."), QStringLiteral("table-set stamp differs"));
    Checkpoint(hooks, RestoreStep::Checked);
    r.ok = true;
    return r;
}

Commit CommitRestore(const QString& folder, const QStringList& names, const RestoreHooks& hooks, QString* detail) {
    // The marker holds the digest of every staged file as it lies on disk now, checked: a start
    // that finds the restore cut short swaps in only a set that still matches it.
    staged::Digests digests;
    if (!staged::DigestStaged(folder, names, &digests) || !staged::WriteMarker(folder, digests)) {
        if (detail) *detail = QStringLiteral("cannot write the marker");
        RemoveStaging(folder);
        return Commit::NotBinding;
    }
    Checkpoint(hooks, RestoreStep::MarkerWritten);
    if (!staged::SwapIn(folder, names, [&](const QString& name) { Checkpoint(hooks, RestoreStep::TableSwapped, name); })) {
        if (detail) *detail = QStringLiteral("cannot move the tables into place");
        // The old tables are all kept: they go back while the tables are still held.
        if (!staged::SwapBack(folder, names)) return Commit::Incomplete;
        RemoveStaging(folder);
        return Commit::NotBinding;
    }
    if (!staged::Finish(folder)) {
        if (detail) *detail = QStringLiteral("cannot finish the swap");
        return Commit::Incomplete;
    }
    Checkpoint(hooks, RestoreStep::Finished);
    return Commit::Done;
}

Recovery FinishInterruptedRestore(const QString& folder, const QStringList& names) {
    const QFileInfo staging(Staging(folder));
    if (!staging.exists() && !staging.isSymLink()) return Recovery::Nothing;
    // A restore of another instance may still be staging or swapping: it holds the tables.
    TableSetLock lock;
    if (!lock.acquire(folder, names, 5000)) return Recovery::InUse;
    if (staging.isSymLink() || !staging.isDir()) {
        RemoveStaging(folder);
        return Recovery::Discarded;
    }
    staged::Digests marked;
    switch (staged::ReadMarker(folder, names, &marked)) {
    case staged::MarkerState::Done:
        return staged::Finish(folder) ? Recovery::Finished : Recovery::Failed;
    case staged::MarkerState::Binding:
        if (RecheckStagedSet(folder, names, marked).ok)
            return staged::SwapIn(folder, names) && staged::Finish(folder) ? Recovery::Finished : Recovery::Failed;
        break;
    case staged::MarkerState::None:
        // Never binding: nothing of the company was touched.
        if (!staged::SwapBack(folder, names)) return Recovery::Failed;
        RemoveStaging(folder);
        return Recovery::Discarded;
    case staged::MarkerState::Damaged:
        break;
    }
    // A binding set that no longer passes its checks is never swapped in: every table it
    // replaced so far goes back, and the company is as it was before the restore.
    if (!staged::SwapBack(folder, names)) return Recovery::Failed;
    RemoveStaging(folder);
    return Recovery::Refused;
}

bool ObnovaUdajov(database::CompanyDb& db, const QString& archivePath, utils::Dialogs& dialogs, const RestoreHooks& hooks) {
    const auto busy = [&](bool on) {
        if (hooks.busy) hooks.busy(on);
    };
    // The archive is looked at before the tables are closed and held: a named pipe under its
    // name would otherwise block the restore with every table of the company locked.
    if (const utils::FileStatus found = utils::RegularFileStatus(archivePath, utils::Links::Refuse); found == utils::FileStatus::NotRegular) {
        dialogs.SpravaChyba(kChyba + QLatin1Char('\n') + ArchiveUnusable(found));
        return false;
    }
    // Single use: the user-text table opened exclusively and back. A table that cannot be
    // opened because it is damaged is no sign of another user (and is why one restores).
    dataset::Table& ust = db.table(QStringLiteral("UsT"));
    ust.close();
    try {
        ust.open(true);
        ust.close();
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::InUse) {
            try {
                ust.open();
            } catch (const DbError&) {
            }
            dialogs.SpravaChyba(kViacUzivatelov);
            return false;
        }
    }
    try {
        ust.open();
    } catch (const DbError&) {
    }
    if (dialogs.SpravaOtazka(kOtazka) != 2) return false;

    busy(true);
    const QString folder = db.folder();
    const QStringList& names = database::CompanyTableNames();
    db.closeAll();
    TableSetLock lock;
    if (!lock.acquire(folder, names)) {
        db.openAll();
        busy(false);
        dialogs.SpravaChyba(kViacUzivatelov);
        return false;
    }
    const StageResult staged = StageRestore(archivePath, folder, names, hooks);
    if (!staged.ok) {
        lock.release();
        db.openAll();
        busy(false);
        dialogs.SpravaChyba(kChyba + QLatin1Char('\n') + staged.reason);
        return false;
    }
    QString detail;
    const Commit commit = CommitRestore(folder, names, hooks, &detail);
    lock.release();
    if (commit == Commit::NotBinding) {
        db.openAll();
        busy(false);
        dialogs.SpravaChyba(kChyba + QLatin1Char('\n') + QStringLiteral("Do zložky firmy sa nedá zapisovať."));
        return false;
    }
    busy(false);
    if (commit == Commit::Incomplete) {
        // Binding, but not every file could be moved yet: the next start finishes the swap.
        dialogs.SpravaChyba(kChyba + QLatin1Char('\n') + QStringLiteral("Obnova sa dokončí pri ďalšom spustení programu."));
        return true;
    }
    dialogs.SpravaInfo(kKoniec);
    return true;
}

}  // namespace morvane::backup
