// Feeds arbitrary bytes to the backup archive reader as the archive of a company's tables.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/core/backup/archive.h"
#include "app/core/database/company_db.h"

using namespace morvane::backup;

namespace {
// Accepts whatever it is given and notes the names and bytes, so that a stop always comes from the
// reader itself and the checks below can compare what was begun with what was ended.
struct Count : ArchiveSink {
    QStringList begun, ended;
    uint64_t bytes = 0;
    bool begin(const QString& name) override {
        begun << name;
        return true;
    }
    bool write(const char*, size_t n) override {
        bytes += n;
        return true;
    }
    bool end(const QString& name, uint64_t) override {
        ended << name;
        return true;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t pos = 0;
    Count sink;
    const QStringList& names = morvane::database::CompanyTableNames();
    const ArchiveReadResult r = ReadArchive([&](char* b, int64_t max) {
        // When the data runs out, n is 0, which tells the reader that the input has ended.
        const size_t n = std::min(static_cast<size_t>(max), size - pos);
        if (n) std::memcpy(b, data + pos, n);
        pos += n;
        return static_cast<int64_t>(n);
    }, names, sink);
    if (r.bytesRead > size) __builtin_trap();
    for (const QString& n : sink.begun)
        if (!names.contains(n)) __builtin_trap();   // only the company's own tables reach the sink
    // An accepted archive must have used up the whole input and completed as many tables as a
    // company has.
    if (r.ok() && (r.bytesRead != size || sink.ended.size() != names.size())) __builtin_trap();
    // A refusal needs a text for the user, except when the sink failed, as that text comes from
    // the sink.
    if (!r.ok() && ArchiveErrorText(r).isEmpty() && r.error != ArchiveError::SinkFailed) __builtin_trap();
    return 0;
}
