#include "app/core/backup/staged_set.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/backup/files.h"
#include "app/core/backup/sha256.h"
#include "app/core/dataset/file_steps.h"
#include "app/core/utils/regular_file.h"

namespace morvane::backup::staged {

namespace files = dataset::files;

namespace {

const QByteArray kMarkerHead = QByteArrayLiteral("morvane-restore 2\n");
// A marker names 13 tables with a digest each: a few hundred bytes.
constexpr qint64 kMostMarkerBytes = 64 * 1024;

QString In(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }
QString Dat(const QString& table) { return table + QStringLiteral(".dat"); }
QString Kept(const QString& company) { return In(Folder(company), QString::fromLatin1(kKept)); }

// lstat: what is under the name itself, never what a link points at.
bool Entry(const QString& path, struct stat* st) { return ::lstat(QFile::encodeName(path).constData(), st) == 0; }
bool Exists(const QString& path) {
    struct stat st {};
    return Entry(path, &st);
}
// Both names stand for the same file (the new table already put in place by a link).
bool SameFile(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    return Entry(a, &sa) && Entry(b, &sb) && S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool MakeFolder(const QString& path) {
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) return true;
    struct stat st {};
    return errno == EEXIST && Entry(path, &st) && S_ISDIR(st.st_mode);
}

QByteArray Hex(const Digest& d) { return QByteArray(reinterpret_cast<const char*>(d.data()), static_cast<qsizetype>(d.size())).toHex(); }

// A copy made whole under `temporary` and synced, for a file system without hard links.
bool CopyWhole(const QString& from, const QString& temporary) {
    PlainFile in, out;
    if (!in.openRead(from) || !out.create(temporary)) return false;
    char buffer[256 * 1024];
    for (;;) {
        const int64_t n = in.read(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) break;
        if (!out.write(buffer, static_cast<size_t>(n))) return false;
    }
    return out.sync();
}

// The staged table under its own name: a second name of the staged file (the staged set stays
// whole in the staging folder until the restore is over), made under a temporary name first.
bool PutInPlace(const QString& staged, const QString& target) {
    const QString temporary = target + QStringLiteral(".restored");
    files::Remove(temporary);
    if (!files::Link(staged, temporary) && !CopyWhole(staged, temporary)) {
        files::Remove(temporary);
        return false;
    }
    return files::RenameOver(temporary, target);
}

// Moves `from` to `to` when there is something to move.
bool MoveIfThere(const QString& from, const QString& to) { return !Exists(from) || files::RenameOver(from, to); }

}  // namespace

QString Folder(const QString& company) { return In(company, QString::fromLatin1(kFolder)); }

bool DigestStaged(const QString& company, const QStringList& names, Digests* digests) {
    digests->clear();
    for (const QString& name : names) {
        PlainFile f;
        if (!f.openRead(In(Folder(company), Dat(name)))) return false;
        Sha256 hash;
        char buffer[256 * 1024];
        for (;;) {
            const int64_t n = f.read(buffer, sizeof buffer);
            if (n < 0) return false;
            if (n == 0) break;
            hash.add(buffer, static_cast<size_t>(n));
        }
        (*digests)[name] = Hex(hash.digest());
    }
    return true;
}

bool WriteMarker(const QString& company, const Digests& digests) {
    QByteArray text = kMarkerHead;
    for (const auto& [name, digest] : digests) text += name.toLatin1() + ' ' + digest + '\n';
    const QString folder = Folder(company);
    const QString temporary = In(folder, QStringLiteral("READY.new"));
    PlainFile marker;
    const bool written = marker.create(temporary) && marker.write(text.constData(), static_cast<size_t>(text.size())) && marker.sync();
    marker.close();
    return written && files::RenameOver(temporary, In(folder, QString::fromLatin1(kMarker))) && files::SyncFolder(folder);
}

MarkerState ReadMarker(const QString& company, const QStringList& names, Digests* digests) {
    const QString folder = Folder(company);
    if (utils::RegularFileStatus(In(folder, QString::fromLatin1(kDone)), utils::Links::Refuse) == utils::FileStatus::Ok)
        return MarkerState::Done;
    const QString marker = In(folder, QString::fromLatin1(kMarker));
    if (!Exists(marker)) return MarkerState::None;
    QByteArray text;
    if (utils::ReadRegularFile(marker, kMostMarkerBytes, &text, utils::Links::Refuse) != utils::FileStatus::Ok ||
        !text.startsWith(kMarkerHead) || !text.endsWith('\n'))
        return MarkerState::Damaged;
    Digests read;
    for (const QByteArray& line : text.mid(kMarkerHead.size()).chopped(1).split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2 || parts[1].size() != 64 || QByteArray::fromHex(parts[1]).toHex() != parts[1]) return MarkerState::Damaged;
        const QString name = QString::fromLatin1(parts[0]);
        if (!names.contains(name) || read.count(name)) return MarkerState::Damaged;
        read[name] = parts[1];
    }
    if (read.size() != static_cast<size_t>(names.size())) return MarkerState::Damaged;
    *digests = read;
    return MarkerState::Binding;
}

bool SwapIn(const QString& company, const QStringList& names, const std::function<void(const QString&)>& swapped) {
    const QString kept = Kept(company);
    if (!MakeFolder(kept)) return false;
    for (const QString& name : names) {
        const QString staged = In(Folder(company), Dat(name));
        const QString target = In(company, Dat(name));
        const QString keptTable = In(kept, Dat(name));
        const QString absent = In(kept, name + QStringLiteral(".absent"));
        if (!Exists(staged)) return false;
        if (!SameFile(target, staged)) {
            // A journal beside the table is the old table's: it goes with it, and is never
            // played into the new file.
            if (!MoveIfThere(target + QStringLiteral("-journal"), keptTable + QStringLiteral("-journal"))) return false;
            if (!Exists(keptTable) && !Exists(absent)) {
                if (Exists(target)) {
                    if (!files::RenameOver(target, keptTable)) return false;
                } else {
                    PlainFile mark;
                    if (!mark.create(absent) || !mark.sync()) return false;
                }
                // The old table is safe under its kept name before its own name is given away.
                if (!files::SyncFolder(kept) || !files::SyncFolder(company)) return false;
            }
            if (!PutInPlace(staged, target)) return false;
        }
        if (swapped) swapped(name);
    }
    return files::SyncFolder(company);
}

bool SwapBack(const QString& company, const QStringList& names) {
    const QString kept = Kept(company);
    bool ok = true;
    for (const QString& name : names) {
        const QString target = In(company, Dat(name));
        const QString keptTable = In(kept, Dat(name));
        const QString absent = In(kept, name + QStringLiteral(".absent"));
        if (Exists(keptTable)) {
            ok = files::RenameOver(keptTable, target) && ok;
        } else if (Exists(absent)) {
            ok = files::Remove(target) && files::Remove(absent) && ok;
        }
        ok = MoveIfThere(keptTable + QStringLiteral("-journal"), target + QStringLiteral("-journal")) && ok;
    }
    return files::SyncFolder(company) && ok;
}

bool Finish(const QString& company) {
    const QString folder = Folder(company);
    const QString done = In(folder, QString::fromLatin1(kDone));
    // From here the kept tables are no longer needed, whatever happens to the marker.
    if (!Exists(done) && (!files::RenameOver(In(folder, QString::fromLatin1(kMarker)), done) || !files::SyncFolder(folder)))
        return false;
    // The rest is clean-up: what a failure or a kill leaves of it the next start removes.
    const QString kept = Kept(company);
    for (const QString& entry : QDir(kept).entryList(QDir::Files | QDir::Hidden | QDir::System)) files::Remove(In(kept, entry));
    ::rmdir(QFile::encodeName(kept).constData());
    files::SyncFolder(folder);
    if (files::Remove(done) && files::SyncFolder(folder)) RemoveStaging(company);
    return true;
}

void RemoveStaging(const QString& company) {
    const QString s = Folder(company);
    const QFileInfo info(s);
    if (info.isSymLink() || (info.exists() && !info.isDir())) files::Remove(s);
    else if (info.exists()) QDir(s).removeRecursively();
    files::SyncFolder(company);
}

}  // namespace morvane::backup::staged
