#pragma once
// Opening a file whose name comes from outside the program (settings, form placements, tables
// and their locks, backup archives, the older program's files, templates, pictures, help).
//
// Only a regular file is ever opened. A named pipe would block open() and read() for good (the
// program hangs with no window, or holding the company's locks); a device or a folder is no
// file of ours either. The entry is looked at first without opening it, so nothing that is not a
// regular file is ever opened at all; then it is opened without blocking and looked at again
// through the descriptor, so an entry swapped in between is refused too. Where a symbolic link
// must not be followed (a table file or its lock file: a link into another company would move
// its data or its locks there), a link is refused the same way.
#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace morvane::utils {

enum class FileStatus {
    Ok,
    Missing,      // no entry of that name (or a folder on the way is missing)
    NotRegular,   // a pipe, device, socket or folder; or a link where links are refused
    Failed,       // present, but it cannot be opened or read (access rights, an I/O error)
};

enum class Links { Follow, Refuse };

// Opens `path` with the open(2) `flags` (O_RDONLY, O_RDWR, O_WRONLY, with O_CREAT, O_TRUNC,
// O_EXCL as needed; close-on-exec is always added). A file made by O_CREAT gets `mode`.
// Returns the descriptor (blocking, as a regular file's always is) or -1, and why in `status`.
int OpenRegularFile(const QByteArray& nativePath, int flags, Links links = Links::Follow, FileStatus* status = nullptr,
                    mode_t mode = 0644);
int OpenRegularFile(const QString& path, int flags, Links links = Links::Follow, FileStatus* status = nullptr,
                    mode_t mode = 0644);

// What opening `path` would find, without opening it: Ok for a regular file.
FileStatus RegularFileStatus(const QString& path, Links links = Links::Follow);

// The bytes of the regular file `path`: all of them, or with `prefix` only its first `limit`.
// Without `prefix` a file longer than `limit` is refused: `*tooLarge` is set and Failed returned.
FileStatus ReadRegularFile(const QString& path, qint64 limit, QByteArray* bytes, Links links = Links::Follow,
                           bool prefix = false, bool* tooLarge = nullptr);

// The Slovak sentence for a status other than Ok, for the second line of a message.
QString FileStatusText(FileStatus status);

}  // namespace morvane::utils
