// Creating a company's tables. They are made in a private folder beside the company folder
// (".<company>.new-XXXXXXXX" in the data folder) and the whole folder is renamed over the empty
// company folder at the end, so the company folder holds either no table or the whole set: a
// creation cut short (a crash, a kill) leaves nothing the next start could take for a damaged
// company, and two program instances creating the same company never share a file.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/database/company_db.h"
#include "app/core/dataset/file_steps.h"

namespace morvane::database {

using dataset::DbError;
namespace files = dataset::files;

namespace {

constexpr char kSuffixAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kSuffixLength = 8;
// Held by the creator while it works in its folder. A folder whose lock nobody holds belongs
// to a creation that was cut short and is removed by the next creation.
const QString kCreatorLock = QStringLiteral("creating.lck");
// A folder without its lock file yet may belong to a creation that has only just begun.
constexpr qint64 kLocklessGraceSeconds = 60;

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString RandomSuffix() {
    QString s;
    for (int i = 0; i < kSuffixLength; ++i) s += QLatin1Char(kSuffixAlphabet[QRandomGenerator::global()->bounded(36)]);
    return s;
}

// An open-file-description lock on the creator's lock file: it vanishes with the process.
class CreatorLock {
public:
    ~CreatorLock() { release(); }
    bool take(const QString& path) {
        fd_ = ::open(Native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        return fd_ >= 0 && set(F_WRLCK);
    }
    // Whether the lock file at `path` is held by a living creator.
    static bool Held(const QString& path) {
        CreatorLock probe;
        probe.fd_ = ::open(Native(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        return probe.fd_ >= 0 && !probe.set(F_WRLCK);
    }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    bool set(short type) const {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_len = 1;
        return fcntl(fd_, F_OFD_SETLK, &fl) == 0;
    }
    int fd_ = -1;
};

// Private folders of creations that were cut short; a living creator's folder stays.
void RemoveStaleCreations(const QString& dataFolder) {
    const QStringList entries = QDir(dataFolder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (!IsCreationFolder(name)) continue;
        const QString path = QDir(dataFolder).filePath(name);
        const QFileInfo info(path);
        if (info.isSymLink()) continue;
        const QString lock = QDir(path).filePath(kCreatorLock);
        if (QFileInfo::exists(lock) ? CreatorLock::Held(lock)
                                    : info.lastModified().secsTo(QDateTime::currentDateTime()) < kLocklessGraceSeconds)
            continue;
        QDir(path).removeRecursively();
    }
}

}  // namespace

bool IsCreationFolder(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.new-[0-9A-Z]{%1}$").arg(kSuffixLength));
    return pattern.match(name).hasMatch();
}

CompanyDb::Creation CompanyDb::createAll() {
    const QString company = QDir::cleanPath(folder_);
    const QString dataFolder = QFileInfo(company).path();
    RemoveStaleCreations(dataFolder);

    // The private folder, with the creator's lock in it before anything else.
    QString staging;
    for (int attempt = 0;; ++attempt) {
        staging = QDir(dataFolder).filePath(QLatin1Char('.') + QFileInfo(company).fileName() + QStringLiteral(".new-") + RandomSuffix());
        if (::mkdir(Native(staging).constData(), 0755) == 0) break;
        if (errno != EEXIST || attempt >= 16)
            throw DbError(DbError::Kind::Io, QStringLiteral("cannot make the folder %1").arg(staging));
    }
    CreatorLock lock;
    auto abandon = [&] {
        lock.release();
        QDir(staging).removeRecursively();
    };
    if (!lock.take(QDir(staging).filePath(kCreatorLock))) {
        abandon();
        throw DbError(DbError::Kind::Io, QStringLiteral("cannot lock the folder %1").arg(staging));
    }
    try {
        CompanyDb staged(staging, codePage_, dialogs_);
        staged.buildTables(QFileInfo(company).fileName());
    } catch (...) {
        abandon();
        throw;
    }
    files::SyncFolder(staging);

    // Into place in one step. The company folder is empty (the company form made it so), and
    // rename(2) replaces an empty folder; it refuses a folder that holds something.
    QStringList moved;   // entries found in the company folder, moved into the new one
    bool placed = files::RenameOver(staging, company);
    if (!placed && (errno == ENOTEMPTY || errno == EEXIST)) {
        if (countPresent() > 0) {
            // Another instance created this company meanwhile: its tables stay.
            abandon();
            return Creation::MadeByOther;
        }
        // Files that are not tables (a settings file left behind) come along into the new folder.
        const QDir from(company), to(staging);
        bool movable = true;
        for (const QString& entry : from.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFileInfo::exists(to.filePath(entry)) || QFileInfo(to.filePath(entry)).isSymLink()) {
                // A lock file of a table carries nothing; anything else of the same name stays.
                if (entry.endsWith(QLatin1String(".lck")) && files::Remove(from.filePath(entry))) continue;
                movable = false;
                break;
            }
            if (!files::RenameOver(from.filePath(entry), to.filePath(entry))) {
                movable = false;
                break;
            }
            moved << entry;
        }
        placed = movable && files::RenameOver(staging, company);
    }
    if (!placed) {
        for (const QString& entry : moved) files::RenameOver(QDir(staging).filePath(entry), QDir(company).filePath(entry));
        abandon();
        if (countPresent() == CompanyTableNames().size()) return Creation::MadeByOther;
        throw DbError(DbError::Kind::Io, QStringLiteral("cannot move the new tables into %1").arg(company));
    }
    files::Remove(QDir(company).filePath(kCreatorLock));
    lock.release();
    files::SyncFolder(dataFolder);

    if (!openAll()) throw DbError(DbError::Kind::Damaged, QStringLiteral("the new tables of %1 cannot be opened").arg(company));
    return Creation::Created;
}

}  // namespace morvane::database
