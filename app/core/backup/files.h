#pragma once
// Small POSIX file helpers of backup and restore: whole-file streaming, durable writes and
// renames. Every path is opened without following a symbolic link, and only as a regular file.
#include <QString>
#include <cstdint>

#include "app/core/dataset/file_steps.h"
#include "app/core/utils/regular_file.h"

namespace morvane::backup {

// A file opened for reading or writing; closed with the object.
class PlainFile {
public:
    PlainFile() = default;
    ~PlainFile();
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    // Only a regular file, never through a link, and without ever blocking (a named pipe is
    // refused); `status` says why it failed.
    bool openRead(const QString& path, utils::FileStatus* status = nullptr);
    // A new file (an old one of that name is replaced), mode 0600.
    bool create(const QString& path);
    int64_t read(char* buffer, int64_t max);
    bool write(const char* data, size_t size);
    bool sync();
    void close();
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Makes the entries of `folder` (new files, renames, removals) durable.
using dataset::files::SyncFolder;
// rename(2): atomic within one file system.
bool RenameFile(const QString& from, const QString& to);
// Bytes free for an unprivileged user on the file system of `folder`; -1 when unknown.
int64_t FreeBytes(const QString& folder);

}  // namespace morvane::backup
