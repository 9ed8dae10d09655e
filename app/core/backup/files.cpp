/*
 * Wraps one POSIX descriptor, where -1 means closed: opening closes the previous file first, and
 * read, write and sync fail without one. The free functions pass paths to rename and statvfs in
 * the file system's encoding.
 */
#include "app/core/backup/files.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "app/core/utils/regular_file.h"

namespace morvane::backup {

namespace {
QByteArray Native(const QString& path) { return QFile::encodeName(path); }
}  // namespace

PlainFile::~PlainFile() { close(); }

void PlainFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool PlainFile::openRead(const QString& path, utils::FileStatus* status) {
    close();
    fd_ = utils::OpenRegularFile(path, O_RDONLY, utils::Links::Refuse, status);
    return fd_ >= 0;
}

bool PlainFile::create(const QString& path) {
    close();
    fd_ = utils::OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC, utils::Links::Refuse, nullptr, 0600);
    return fd_ >= 0;
}

int64_t PlainFile::read(char* buffer, int64_t max) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(max));
        // A signal that arrives before any byte is read is no error, so the call is repeated; 0
        // means end of file.
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool PlainFile::write(const char* data, size_t size) {
    if (fd_ < 0) return false;
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // One call may take fewer bytes than asked: of 100 bytes with 60 taken, the next turn
        // writes the last 40.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool PlainFile::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool RenameFile(const QString& from, const QString& to) { return ::rename(Native(from).constData(), Native(to).constData()) == 0; }

int64_t FreeBytes(const QString& folder) {
    struct statvfs s {};
    if (::statvfs(Native(folder).constData(), &s) != 0) return -1;
    // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 give 4096000.
    return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

}  // namespace morvane::backup
