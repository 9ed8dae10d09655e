#pragma once
// Writing and reading backup archives (format: archive_format.h). Both stream: the writer takes
// each table from a read function, the reader hands each table to a sink as it goes, reading
// every byte of the archive exactly once and checking every length against its bound, each
// member against its SHA-256 and the whole archive against the trailer's SHA-256.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "app/core/backup/sha256.h"

namespace morvane::backup {

// Reads up to `max` bytes into `buffer`: the count read, 0 at the end, -1 on an error.
using ReadFn = std::function<int64_t(char* buffer, int64_t max)>;
// Writes all `size` bytes or returns false.
using WriteFn = std::function<bool(const char* data, size_t size)>;

class ArchiveWriter {
public:
    explicit ArchiveWriter(WriteFn out);

    bool begin(uint32_t memberCount, int64_t createdMs);
    // Streams one member from `read` until it reports the end. `threads` chunks are compressed
    // at a time (1 = on this thread only).
    bool addMember(const QString& name, const ReadFn& read, int threads = 1);
    bool finish();

    uint64_t bytesWritten() const { return written_; }
    const QString& error() const { return error_; }

private:
    bool put(const void* data, size_t size);
    bool fail(const QString& text);

    WriteFn out_;
    Sha256 whole_;
    uint64_t written_ = 0;
    uint32_t expected_ = 0, members_ = 0;
    QString error_;
};

// What the reader hands the tables to. A false return stops the reading; `error` says why.
class ArchiveSink {
public:
    virtual ~ArchiveSink() = default;
    virtual bool begin(const QString& name) = 0;
    virtual bool write(const char* data, size_t size) = 0;
    // The member's bytes are complete and match their digest.
    virtual bool end(const QString& name, uint64_t size) = 0;
    QString error;
};

enum class ArchiveError {
    None,
    NotArchive,     // no archive of ours at all
    NewerVersion,   // made by a newer program
    Damaged,        // a length, digest, name or structure does not fit
    Truncated,      // the file ends too early
    WrongTables,    // a name outside the allowed list, a table twice, or a table missing
    ReadFailed,
    SinkFailed,
};

struct ArchiveReadResult {
    ArchiveError error = ArchiveError::None;
    QString detail;             // for the log and the second line of the message
    uint64_t bytesRead = 0;     // archive bytes read (each once)
    int64_t createdMs = 0;
    bool ok() const { return error == ArchiveError::None; }
};

// Reads a whole archive whose members must be exactly the tables of `allowedNames` (each once,
// in any order) and hands them to `sink`. Nothing is trusted before it is checked; the result
// is ok only when the trailer's digest of the whole archive matched and the file ended there.
ArchiveReadResult ReadArchive(const ReadFn& in, const QStringList& allowedNames, ArchiveSink& sink);

// A Slovak sentence for the user about why an archive was refused.
QString ArchiveErrorText(const ArchiveReadResult& r);

}  // namespace morvane::backup
