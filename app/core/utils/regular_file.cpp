/*
 * Opens, checks and reads files through POSIX calls and reports the outcome as a FileStatus. The
 * QString overload encodes the name and passes it to the byte overload, which does the checks and
 * the opening. ReadRegularFile builds on that and closes the descriptor on each way out, while a
 * direct caller of OpenRegularFile owns the descriptor it gets and must close it.
 */
#include "app/core/utils/regular_file.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvane::utils {

namespace {

// Lets a caller record the reason and return -1 in one expression; a null `status` is allowed.
int Fail(FileStatus* status, FileStatus why) {
    if (status) *status = why;
    return -1;
}

// Takes errno as a value, so it must be read right after the failing call. Codes not listed, such
// as EACCES, count as Failed.
FileStatus StatusOfErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return FileStatus::Missing;
    case ELOOP:    // O_NOFOLLOW met a link
    case ENXIO:    // a pipe opened for writing with nobody reading it
    case EISDIR: return FileStatus::NotRegular;
    default: return FileStatus::Failed;
    }
}

}  // namespace

int OpenRegularFile(const QByteArray& native, int flags, Links links, FileStatus* status, mode_t mode) {
    const char* path = native.constData();
    struct stat seen {};
    bool create = false;
    // lstat() describes a link itself, so under Refuse a link fails the S_ISREG test below; stat()
    // describes the file it points to.
    if ((links == Links::Refuse ? ::lstat(path, &seen) : ::stat(path, &seen)) != 0) {
        const FileStatus why = StatusOfErrno(errno);
        // Only a missing entry may go on, and only with O_CREAT. A missing parent folder also gets
        // past here, and then open() fails and reports Missing.
        if (why != FileStatus::Missing || !(flags & O_CREAT)) return Fail(status, why);
        // Nothing there to follow, unless a link that points nowhere: creating through it would
        // make a file wherever it points.
        if (::lstat(path, &seen) == 0) return Fail(status, FileStatus::NotRegular);
        create = true;
    } else if (!S_ISREG(seen.st_mode)) {
        return Fail(status, FileStatus::NotRegular);
    }
    // Never blocking, even for what was swapped in since it was looked at; and whatever it is,
    // it never becomes the process's terminal.
    int openFlags = flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // A new file is made with O_NOFOLLOW even under Links::Follow, so a link put there after the
    // check makes open() fail with ELOOP, which becomes NotRegular.
    if (links == Links::Refuse || create) openFlags |= O_NOFOLLOW;
    const int fd = ::open(path, openFlags, mode);
    if (fd < 0) return Fail(status, StatusOfErrno(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Fail(status, FileStatus::NotRegular);
    }
    // O_NONBLOCK was needed only for the open. Clearing that single bit keeps other status flags,
    // such as O_APPEND, for the caller.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    if (status) *status = FileStatus::Ok;
    return fd;
}

int OpenRegularFile(const QString& path, int flags, Links links, FileStatus* status, mode_t mode) {
    return OpenRegularFile(QFile::encodeName(path), flags, links, status, mode);
}

FileStatus RegularFileStatus(const QString& path, Links links) {
    const QByteArray native = QFile::encodeName(path);
    struct stat seen {};
    if ((links == Links::Refuse ? ::lstat(native.constData(), &seen) : ::stat(native.constData(), &seen)) != 0)
        return StatusOfErrno(errno);
    return S_ISREG(seen.st_mode) ? FileStatus::Ok : FileStatus::NotRegular;
}

// `bytes` must not be null; it is written only on success, so after a failure it keeps its old
// content.
FileStatus ReadRegularFile(const QString& path, qint64 limit, QByteArray* bytes, Links links, bool prefix, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    FileStatus status = FileStatus::Failed;
    const int fd = OpenRegularFile(path, O_RDONLY, links, &status);
    if (fd < 0) return status;
    struct stat st {};
    const bool sized = ::fstat(fd, &st) == 0;
    if (!sized || (!prefix && st.st_size > limit)) {
        ::close(fd);
        if (sized && tooLarge) *tooLarge = true;
        return FileStatus::Failed;
    }
    // One byte more than allowed: a file that grew since it was measured is refused too.
    const qint64 want = prefix ? limit : limit + 1;
    QByteArray data;
    // The measured size is only a hint for the reservation, clamped so that a huge file cannot ask
    // for more than `want`. The loop below decides where the data ends.
    data.reserve(static_cast<qsizetype>(std::clamp<qint64>(st.st_size, 0, want)));
    char buffer[64 * 1024];
    while (data.size() < want) {
        // The last request is cut to what is still wanted: with limit 100000 and no prefix, the
        // reads ask for at most 65536 and then 34465 bytes.
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(std::min<qint64>(sizeof buffer, want - data.size())));
        // A signal interrupted the read before any data came, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return FileStatus::Failed;
        }
        if (n == 0) break;
        data.append(buffer, n);
    }
    ::close(fd);
    // With limit 100, exactly 100 bytes pass; a 101st byte proves the file is too long.
    if (!prefix && data.size() > limit) {
        if (tooLarge) *tooLarge = true;
        return FileStatus::Failed;
    }
    *bytes = data;
    return FileStatus::Ok;
}

QString FileStatusText(FileStatus status) {
    switch (status) {
    case FileStatus::Ok: return {};
    case FileStatus::Missing: return QStringLiteral("Súbor neexistuje.");
    case FileStatus::NotRegular: return QStringLiteral("Nie je to obyčajný súbor (je to napr. pomenovaná rúra, zariadenie, zložka alebo odkaz).");
    case FileStatus::Failed: break;
    }
    return QStringLiteral("Súbor sa nedá otvoriť alebo prečítať.");
}

}  // namespace morvane::utils
