#include "app/core/dataset/stale_journals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "app/core/dataset/connection.h"
#include "app/core/dataset/file_steps.h"
#include "app/core/dataset/table.h"

namespace morvane::dataset {

namespace {

// The first bytes of a rollback journal whose header was written: only such a journal can ever
// be played back.
constexpr std::array<unsigned char, 8> kJournalMagic = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// A list of journals names two files here; one far longer is not SQLite's and is left alone.
constexpr qint64 kMostListBytes = 64 * 1024;

// A plain file, not a link, folder or pipe someone put under that name.
bool IsPlainFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first `count` bytes of a plain file (all of it when `whole` and it has no more), read
// without following a link; empty when it cannot be read or is longer than `count` and `whole`.
QByteArray ReadStart(const QString& path, qint64 count, bool whole) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (!whole || st.st_size <= count)) {
        bytes.resize(static_cast<qsizetype>(std::min<qint64>(count, st.st_size)));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
            if (n <= 0) break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    return bytes;
}

bool MayBePlayedBack(const QString& journal) {
    const QByteArray head = ReadStart(journal, qint64(kJournalMagic.size()), false);
    return head.size() == qsizetype(kJournalMagic.size()) &&
           std::memcmp(head.constData(), kJournalMagic.data(), kJournalMagic.size()) == 0;
}

// A list of journals is still needed while one of the journals it names could be played back:
// SQLite then looks for the list to decide whether that transaction was committed.
bool ListStillNeeded(const QString& list) {
    if (!IsPlainFile(list)) return true;
    const QByteArray bytes = ReadStart(list, kMostListBytes, true);
    if (bytes.isEmpty() && QFileInfo(list).size() != 0) return true;   // unreadable or too long: kept
    for (const QByteArray& name : bytes.split('\0'))
        if (!name.isEmpty() && MayBePlayedBack(QFile::decodeName(name))) return true;
    return false;
}

}  // namespace

void RemoveStaleJournals(sqlite3* db, const QString& path) {
    // Only what is there at once: a table held alone must not wait for a reader outside the
    // program (a backup's snapshot) to finish.
    sqlite3_busy_timeout(db, 0);
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        // SQLite opens a transaction's journal only at its first write: this one is none of ours.
        const QString journal = path + QStringLiteral("-journal");
        if (IsPlainFile(journal)) files::Remove(journal);
        const QFileInfo file(path);
        const QDir folder = file.absoluteDir();
        for (const QString& name : folder.entryList({file.fileName() + QStringLiteral("-mj*")}, QDir::Files | QDir::System | QDir::Hidden)) {
            const QString list = folder.filePath(name);
            if (!ListStillNeeded(list)) files::Remove(list);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(db, sql::kBusyTimeoutMs);
}

bool RemoveStaleJournals(const TableDef& def, const QString& folder) {
    Table table(def, folder);
    try {
        table.open(true);   // removes them, as every exclusive open does
    } catch (const DbError&) {
        return false;
    }
    table.close();
    return true;
}

}  // namespace morvane::dataset
