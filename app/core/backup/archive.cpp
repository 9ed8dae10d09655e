/*
 * Writes tables into a checksummed, chunk-compressed archive and reads them back, both as streams.
 * The writer needs begin, then addMember once for each announced table, then finish; put feeds
 * what it writes to the running digest that finish appends. ReadArchive pulls the bytes through
 * Input, which keeps the matching digest, and checks each length before using it. Inflated chunks
 * reach the sink before the member's digest and the archive's digest are checked, so a sink must
 * treat its data as provisional until the result is ok.
 */
#include "app/core/backup/archive.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <future>
#include <string>
#include <vector>
#include <zlib.h>

#include "app/core/backup/archive_format.h"

namespace morvane::backup {

namespace {

// These helpers move integers byte by byte, lowest byte first, so the archive is the same on a
// machine of either byte order.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// A member name is a bare table name: letters only, so it can never carry a path.
bool IsPlainName(const QByteArray& name) {
    // The empty name needs its own test, because all_of is true for an empty range.
    if (name.isEmpty() || name.size() > kMaxNameLength) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Runs on several threads at once, so it touches nothing but its two arguments.
bool Compress(const std::string& raw, std::string& stored) {
    // compress2 needs room for the worst case; it then sets len to the real size and the buffer is
    // cut to that.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    stored.resize(len);
    if (compress2(reinterpret_cast<Bytef*>(stored.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), kCompressionLevel) != Z_OK)
        return false;
    stored.resize(len);
    // Holds the writer to the same bound ReadArchive enforces, so a chunk the reader would refuse
    // is not written.
    return len <= kMaxStoredChunk;
}

// The archive as read: every byte goes through the whole-archive digest exactly once.
class Input {
public:
    explicit Input(const ReadFn& fn) : fn_(fn) {}

    // false: the file ended first (truncated) or could not be read (failed()).
    bool exact(void* out, size_t size, bool hashed = true) {
        char* p = static_cast<char*>(out);
        size_t got = 0;
        // The read function may deliver less than asked, so it is called until the full size is
        // there.
        while (got < size) {
            const int64_t n = fn_(p + got, static_cast<int64_t>(size - got));
            if (n < 0) {
                failed_ = true;
                return false;
            }
            // An early end leaves failed_ unset, which is how the caller tells a truncated file
            // from a read error.
            if (n == 0) return false;
            got += static_cast<size_t>(n);
        }
        if (hashed) hash_.add(out, size);
        count_ += size;
        return true;
    }
    // Tries to read one byte more and is true only on a clean end. That byte is not hashed.
    bool atEnd() {
        char c;
        const int64_t n = fn_(&c, 1);
        if (n > 0) ++count_;
        if (n < 0) failed_ = true;
        return n == 0;
    }
    bool failed() const { return failed_; }
    uint64_t count() const { return count_; }
    Digest digest() const { return hash_.digest(); }

private:
    // Only a reference: the read function must outlive this object.
    const ReadFn& fn_;
    Sha256 hash_;
    uint64_t count_ = 0;
    bool failed_ = false;
};

}  // namespace

// ----- writer --------------------------------------------------------------------------------

ArchiveWriter::ArchiveWriter(WriteFn out) : out_(std::move(out)) {}

// Keeps the first error, since later ones are usually its consequences, and returns false so that
// callers can return its result directly.
bool ArchiveWriter::fail(const QString& text) {
    if (error_.isEmpty()) error_ = text;
    return false;
}

// Digest and count advance only after the write succeeded.
bool ArchiveWriter::put(const void* data, size_t size) {
    if (!out_(static_cast<const char*>(data), size)) return fail(QStringLiteral("cannot write the archive"));
    whole_.add(data, size);
    written_ += size;
    return true;
}

// Must come before addMember: until it sets expected_, each member is refused as one too many.
bool ArchiveWriter::begin(uint32_t memberCount, int64_t createdMs) {
    if (memberCount == 0 || memberCount > kMaxMembers) return fail(QStringLiteral("bad member count"));
    uint8_t h[kHeaderSize];
    // The fields fill all 24 bytes (8 + 2 + 2 + 4 + 8), so no unset byte reaches the file.
    std::memcpy(h, kMagic, sizeof kMagic);
    Put16(h + 8, kFormatVersion);
    Put16(h + 10, kHeaderSize);
    Put32(h + 12, memberCount);
    Put64(h + 16, static_cast<uint64_t>(createdMs));
    expected_ = memberCount;
    return put(h, sizeof h);
}

// A failure can leave part of a member already written and nothing is taken back, so the caller
// has to discard the output.
bool ArchiveWriter::addMember(const QString& name, const ReadFn& read, int threads) {
    const QByteArray n = name.toLatin1();
    // The round trip makes sure the stored bytes stand for exactly the given name; the length
    // limit of 16 also lets it fit the one-byte length field.
    if (!IsPlainName(n) || QString::fromLatin1(n) != name) return fail(QStringLiteral("bad member name ") + name);
    if (members_ >= expected_) return fail(QStringLiteral("more members than announced"));
    uint8_t head[6];
    std::memcpy(head, kMemberTag, 4);
    head[4] = kMethodDeflate;
    head[5] = static_cast<uint8_t>(n.size());
    if (!put(head, sizeof head) || !put(n.constData(), static_cast<size_t>(n.size()))) return false;

    // Zero or a negative number counts as 1. The limit also bounds memory, as each thread has a
    // raw and a stored buffer of about 1 MiB.
    threads = std::clamp(threads, 1, 16);
    std::vector<std::string> raw(static_cast<size_t>(threads)), stored(static_cast<size_t>(threads));
    Sha256 rawHash;
    uint64_t total = 0;
    bool atEnd = false;
    while (!atEnd) {
        // Fill up to `threads` chunks from the table, then compress them together.
        int filled = 0;
        while (filled < threads && !atEnd) {
            std::string& chunk = raw[static_cast<size_t>(filled)];
            chunk.resize(kChunkSize);
            size_t got = 0;
            // Short reads are gathered until the chunk is full, so only the last chunk of a table
            // can be smaller than kChunkSize.
            while (got < kChunkSize) {
                const int64_t r = read(chunk.data() + got, static_cast<int64_t>(kChunkSize - got));
                if (r < 0) return fail(QStringLiteral("cannot read table ") + name);
                if (r == 0) {
                    atEnd = true;
                    break;
                }
                got += static_cast<size_t>(r);
            }
            chunk.resize(got);
            // The table ended exactly on a chunk boundary or is empty. An empty chunk must not be
            // written: its raw length of 0 is kept for the end mark.
            if (got == 0) break;
            // Hashed here, in table order, because the compression that follows may run in any
            // order.
            rawHash.add(chunk.data(), got);
            total += got;
            if (total > kMaxTableBytes) return fail(QStringLiteral("table too large: ") + name);
            ++filled;
        }
        bool ok = true;
        // With 4 threads a table of 2.5 MiB gives three chunks compressed side by side; a single
        // chunk is not worth starting a thread.
        if (filled > 1) {
            std::vector<std::future<bool>> jobs;
            for (int i = 0; i < filled; ++i)
                jobs.push_back(std::async(std::launch::async, Compress, std::cref(raw[static_cast<size_t>(i)]),
                                          std::ref(stored[static_cast<size_t>(i)])));
            // get() stands first so that each job is waited for even after one has failed; the
            // jobs use raw and stored by reference.
            for (auto& j : jobs) ok = j.get() && ok;
        } else if (filled == 1) {
            ok = Compress(raw[0], stored[0]);
        }
        if (!ok) return fail(QStringLiteral("compression failed"));
        // Written in table order whichever job finished first, as the reader inflates the chunks
        // one after another.
        for (int i = 0; i < filled; ++i) {
            uint8_t ch[8];
            Put32(ch, static_cast<uint32_t>(raw[static_cast<size_t>(i)].size()));
            Put32(ch + 4, static_cast<uint32_t>(stored[static_cast<size_t>(i)].size()));
            if (!put(ch, sizeof ch) || !put(stored[static_cast<size_t>(i)].data(), stored[static_cast<size_t>(i)].size()))
                return false;
        }
    }
    // The end mark and the footer go out together: 8 zero bytes, the raw size and the digest of
    // the raw bytes.
    uint8_t foot[8 + 8 + 32];
    Put32(foot, 0);
    Put32(foot + 4, 0);
    Put64(foot + 8, total);
    const Digest d = rawHash.digest();
    std::memcpy(foot + 16, d.data(), d.size());
    if (!put(foot, sizeof foot)) return false;
    // Counted only once the footer is out, so finish refuses an archive whose last member broke
    // off.
    ++members_;
    return true;
}

bool ArchiveWriter::finish() {
    if (members_ != expected_) return fail(QStringLiteral("fewer members than announced"));
    uint8_t t[8];
    std::memcpy(t, kTrailerTag, 4);
    Put32(t + 4, members_);
    if (!put(t, sizeof t)) return false;
    // Taken after the tag and count, so it covers them too. It goes straight to out_, because put
    // would hash it, and so written_ is raised by hand.
    const Digest d = whole_.digest();
    if (!out_(reinterpret_cast<const char*>(d.data()), d.size())) return fail(QStringLiteral("cannot write the archive"));
    written_ += d.size();
    return true;
}

// ----- reader --------------------------------------------------------------------------------

ArchiveReadResult ReadArchive(const ReadFn& fn, const QStringList& allowedNames, ArchiveSink& sink) {
    ArchiveReadResult r;
    Input in(fn);
    // Each refusal leaves through here, so the error, its detail and the bytes read so far are set
    // together.
    auto stop = [&](ArchiveError e, const QString& detail) {
        // A short read is a truncated file unless the read itself failed.
        if (e == ArchiveError::Truncated && in.failed()) e = ArchiveError::ReadFailed;
        r.error = e;
        r.detail = detail;
        r.bytesRead = in.count();
        return r;
    };
    const auto truncated = [&](const char* where) { return stop(ArchiveError::Truncated, QStringLiteral("ends inside the %1").arg(QLatin1String(where))); };

    uint8_t h[kHeaderSize];
    // The signature is read on its own, so a foreign file shorter than a header is reported as no
    // archive and not as a truncated one.
    if (!in.exact(h, sizeof kMagic) || std::memcmp(h, kMagic, sizeof kMagic) != 0)
        return in.failed() ? stop(ArchiveError::ReadFailed, QStringLiteral("read failed"))
                           : stop(ArchiveError::NotArchive, QStringLiteral("no archive signature"));
    if (!in.exact(h + 8, sizeof h - 8)) return truncated("header");
    const uint16_t version = Get16(h + 8);
    // Judged before the header size, so an archive with a higher version gets its own message even
    // if its header differs.
    if (version > kFormatVersion) return stop(ArchiveError::NewerVersion, QStringLiteral("format version %1").arg(version));
    if (version == 0 || Get16(h + 10) != kHeaderSize) return stop(ArchiveError::Damaged, QStringLiteral("bad header"));
    const uint32_t count = Get32(h + 12);
    if (count == 0 || count > kMaxMembers) return stop(ArchiveError::Damaged, QStringLiteral("member count %1").arg(count));
    if (count != static_cast<uint32_t>(allowedNames.size()))
        return stop(ArchiveError::WrongTables, QStringLiteral("%1 tables instead of %2").arg(count).arg(allowedNames.size()));
    r.createdMs = static_cast<int64_t>(Get64(h + 16));

    // With the equal count checked above, no repeats and no unknown names, each allowed table must
    // turn up, so no separate search for missing ones is needed.
    QSet<QString> seen;
    // Grown to the largest chunk met, never beyond the bounds checked before.
    std::string stored, raw;
    for (uint32_t m = 0; m < count; ++m) {
        uint8_t head[6];
        if (!in.exact(head, sizeof head)) return truncated("member header");
        if (std::memcmp(head, kMemberTag, 4) != 0 || head[4] != kMethodDeflate || head[5] == 0 || head[5] > kMaxNameLength)
            return stop(ArchiveError::Damaged, QStringLiteral("bad member header %1").arg(m));
        QByteArray nameBytes(head[5], '\0');
        if (!in.exact(nameBytes.data(), static_cast<size_t>(nameBytes.size()))) return truncated("member name");
        if (!IsPlainName(nameBytes)) return stop(ArchiveError::Damaged, QStringLiteral("member name is not a table name"));
        const QString name = QString::fromLatin1(nameBytes);
        if (!allowedNames.contains(name)) return stop(ArchiveError::WrongTables, QStringLiteral("unknown table %1").arg(name));
        if (seen.contains(name)) return stop(ArchiveError::WrongTables, QStringLiteral("table %1 twice").arg(name));
        seen.insert(name);
        // If reading stops after this, the sink gets no end call for the table and must cope with
        // one left incomplete.
        if (!sink.begin(name)) return stop(ArchiveError::SinkFailed, sink.error);

        Sha256 rawHash;
        uint64_t total = 0;
        for (;;) {
            uint8_t ch[8];
            if (!in.exact(ch, sizeof ch)) return truncated("chunk header");
            const uint32_t rawLen = Get32(ch), storedLen = Get32(ch + 4);
            // Only two zeros end the member; a single zero length is damage and is caught by the
            // next test.
            if (rawLen == 0 && storedLen == 0) break;
            if (rawLen == 0 || rawLen > kChunkSize || storedLen == 0 || storedLen > kMaxStoredChunk)
                return stop(ArchiveError::Damaged, QStringLiteral("table %1: chunk lengths out of bounds").arg(name));
            // The buffers only grow, so they may be longer than the current chunk; use rawLen and
            // storedLen, not size(). The bounds tested above keep a damaged length from causing a
            // huge allocation.
            if (stored.size() < storedLen) stored.resize(storedLen);
            if (raw.size() < rawLen) raw.resize(rawLen);
            if (!in.exact(stored.data(), storedLen)) return truncated("chunk");
            uLongf outLen = rawLen;
            uLong inLen = storedLen;
            const int rc = uncompress2(reinterpret_cast<Bytef*>(raw.data()), &outLen,
                                       reinterpret_cast<const Bytef*>(stored.data()), &inLen);
            // outLen now holds the bytes produced and inLen the bytes consumed. Comparing both
            // catches a stream that inflates to less than announced and stray bytes after its end.
            if (rc != Z_OK || outLen != rawLen || inLen != storedLen)
                return stop(ArchiveError::Damaged, QStringLiteral("table %1: chunk does not inflate to its length").arg(name));
            total += rawLen;
            // Tested before the write, so the sink gets at most kMaxTableBytes for one table.
            if (total > kMaxTableBytes) return stop(ArchiveError::Damaged, QStringLiteral("table %1 too large").arg(name));
            rawHash.add(raw.data(), rawLen);
            if (!sink.write(raw.data(), rawLen)) return stop(ArchiveError::SinkFailed, sink.error);
        }
        // Shorter than the writer's 48 bytes, because the loop has already consumed the 8-byte end
        // mark.
        uint8_t foot[8 + 32];
        if (!in.exact(foot, sizeof foot)) return truncated("member footer");
        const Digest d = rawHash.digest();
        if (Get64(foot) != total || std::memcmp(foot + 8, d.data(), d.size()) != 0)
            return stop(ArchiveError::Damaged, QStringLiteral("table %1 does not match its digest").arg(name));
        if (!sink.end(name, total)) return stop(ArchiveError::SinkFailed, sink.error);
    }
    uint8_t t[8];
    if (!in.exact(t, sizeof t)) return truncated("trailer");
    if (std::memcmp(t, kTrailerTag, 4) != 0 || Get32(t + 4) != count)
        return stop(ArchiveError::Damaged, QStringLiteral("bad trailer"));
    // Must be taken before the stamp is read, at the same point where the writer took its own; the
    // stamp is then read unhashed.
    const Digest whole = in.digest();
    uint8_t stamp[32];
    if (!in.exact(stamp, sizeof stamp, false)) return truncated("trailer");
    if (std::memcmp(stamp, whole.data(), whole.size()) != 0)
        return stop(ArchiveError::Damaged, QStringLiteral("archive does not match its digest"));
    if (!in.atEnd()) return stop(in.failed() ? ArchiveError::ReadFailed : ArchiveError::Damaged, QStringLiteral("bytes after the trailer"));
    // Success does not pass through stop, so the count is set here.
    r.bytesRead = in.count();
    return r;
}

// For a sink failure the user sees the sink's own text; the other errors have a fixed sentence,
// and no error gives an empty string.
QString ArchiveErrorText(const ArchiveReadResult& r) {
    switch (r.error) {
    case ArchiveError::None: return {};
    case ArchiveError::NotArchive: return QStringLiteral("Súbor nie je zálohou údajov programu Morvane.");
    case ArchiveError::NewerVersion: return QStringLiteral("Zálohu vytvorila novšia verzia programu.");
    case ArchiveError::Damaged: return QStringLiteral("Súbor so zálohou je poškodený.");
    case ArchiveError::Truncated: return QStringLiteral("Súbor so zálohou je neúplný.");
    case ArchiveError::WrongTables: return QStringLiteral("Záloha neobsahuje presne tabuľky jednej firmy.");
    case ArchiveError::ReadFailed: return QStringLiteral("Súbor so zálohou sa nedá prečítať.");
    case ArchiveError::SinkFailed: return r.detail;
    }
    return {};
}

}  // namespace morvane::backup
