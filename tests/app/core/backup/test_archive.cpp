// The archive format on its own: what goes in comes out, every damage is refused with the
// right reason, and the reader takes each byte once.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QMap>
#include <cstring>

#include "app/core/backup/archive.h"
#include "app/core/backup/archive_format.h"

using namespace morvane::backup;

namespace {

struct Member {
    QString name;
    QByteArray bytes;
};

// With announce below zero the header carries the true number of members.
QByteArray Write(const QList<Member>& members, int threads = 1, int announce = -1) {
    QByteArray out;
    ArchiveWriter w([&out](const char* d, size_t n) {
        out.append(d, static_cast<qsizetype>(n));
        return true;
    });
    // The creation time is a constant, so two calls with the same members give identical bytes,
    // which the comparison between thread counts relies on.
    EXPECT_TRUE(w.begin(announce < 0 ? members.size() : announce, 1700000000000));
    for (const auto& m : members) {
        // pos lives outside the lambda, so each call goes on where the last one stopped. If the
        // writer has room, 100000 bytes arrive as 77777, then 22223, then 0 for the end.
        qsizetype pos = 0;
        EXPECT_TRUE(w.addMember(m.name, [&](char* b, int64_t max) {
            // Hand the bytes over in odd slices, as a file may.
            const qsizetype n = std::min<qsizetype>({static_cast<qsizetype>(max), m.bytes.size() - pos, 77777});
            std::memcpy(b, m.bytes.constData() + pos, static_cast<size_t>(n));
            pos += n;
            return static_cast<int64_t>(n);
        }, threads)) << w.error().toStdString();
    }
    EXPECT_TRUE(w.finish());
    EXPECT_EQ(w.bytesWritten(), static_cast<uint64_t>(out.size()));
    return out;
}

// Gathers each member in memory; ended lists those that came through whole, in the order of the
// archive.
struct Collect : ArchiveSink {
    QMap<QString, QByteArray> got;
    QStringList ended;
    QString current;
    bool begin(const QString& name) override {
        current = name;
        // Creates the entry even when no write follows, so an empty table is found as empty and
        // not as missing.
        got[name].clear();
        return true;
    }
    bool write(const char* d, size_t n) override {
        got[current].append(d, static_cast<qsizetype>(n));
        return true;
    }
    bool end(const QString& name, uint64_t size) override {
        // Returning false makes the sink refuse the member if the announced size differs from the
        // bytes it received.
        if (static_cast<uint64_t>(got[name].size()) != size) return false;
        ended << name;
        return true;
    }
};

ArchiveReadResult Read(const QByteArray& archive, const QStringList& names, Collect& sink, int* calls = nullptr) {
    qsizetype pos = 0;
    return ReadArchive([&](char* b, int64_t max) {
        if (calls) ++*calls;
        // At the end of the archive this yields 0 again and again, so a cut archive looks to the
        // reader like a file that stops early.
        const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(max), archive.size() - pos);
        std::memcpy(b, archive.constData() + pos, static_cast<size_t>(n));
        pos += n;
        return static_cast<int64_t>(n);
    }, names, sink);
}

// The same size and seed give the same bytes, so separate calls of Sample can be compared with
// each other.
QByteArray Pseudo(int size, uint32_t seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) {
        // The unsigned arithmetic wraps by definition. The noise is taken from bit 16 up, since
        // the low bits of such a generator repeat after short periods. Bytes 0 to 63 follow i % 7,
        // bytes 64 to 127 are noise, and so on in turn.
        seed = seed * 1103515245u + 12345u;
        // Half compressible, half noise, like table pages.
        b[i] = static_cast<char>((i / 64) % 2 ? (seed >> 16) : (i % 7));
    }
    return b;
}

// In the order of Sample, because the round trip compares this list with the order in which
// members ended.
const QStringList kNames = {"Usr", "Dok", "DoP"};

QList<Member> Sample() {
    return {{"Usr", QByteArray("riadok používateľa")},
            {"Dok", Pseudo(static_cast<int>(kChunkSize) * 2 + 12345, 7)},   // three chunks
            {"DoP", QByteArray()}};                                         // an empty table
}

}  // namespace

TEST(BackupArchive, WhatGoesInComesOutWithOrWithoutThreads) {
    for (int threads : {1, 4}) {
        const QByteArray a = Write(Sample(), threads);
        Collect sink;
        int calls = 0;
        const ArchiveReadResult r = Read(a, kNames, sink, &calls);
        ASSERT_TRUE(r.ok()) << r.detail.toStdString();
        EXPECT_EQ(r.createdMs, 1700000000000);
        EXPECT_EQ(sink.ended, kNames);
        for (const auto& m : Sample()) EXPECT_EQ(sink.got[m.name], m.bytes) << m.name.toStdString();
        // Every byte of the archive read once, and only the final probe for its end on top.
        EXPECT_EQ(r.bytesRead, static_cast<uint64_t>(a.size()));
        // Shorter than the plain bytes of Dok alone, although the archive also holds the other
        // members and its own framing.
        EXPECT_LT(a.size(), Sample()[1].bytes.size());   // compressed
        // The same input gives the same archive whatever the number of threads.
        if (threads == 4) {
            EXPECT_EQ(a, Write(Sample(), 1));
        }
    }
}

TEST(BackupArchive, EveryDamageIsRefusedWithItsReason) {
    const QByteArray good = Write(Sample());
    // 3 skips the name and 8 the fields before the stored bytes, which begin with the raw length
    // that bigChunk overwrites below. This works because names stand uncompressed in the archive
    // and the first "Dok" found is the member's name.
    const qsizetype dokChunk = good.indexOf("Dok") + 3 + 8 + 100;   // inside Dok's first stored chunk
    // The last 40 bytes are 8 that begin with the trailer's tag and 32 of digest, so a cut at
    // trailer + 8 leaves the digest out entirely.
    const qsizetype trailer = good.size() - 40;
    struct Case {
        const char* what;
        QByteArray bytes;
        ArchiveError expected;
    };
    // XOR with a nonzero mask is sure to change the byte, whatever it was, and leaves the length
    // as it is.
    auto flip = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = static_cast<char>(b[at] ^ 0x20);
        return b;
    };
    // Overwrites as many bytes as it is given, so the offsets after them stay valid; the
    // substitute names have three letters for that reason.
    auto with = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // The length is little-endian, so byte 2 counts units of 65536: 0x20 * 65536 = 2097152.
    QByteArray bigChunk(4, '\0');
    bigChunk[2] = 0x20;  // raw length 2 MiB: above the chunk size
    // A changed byte also spoils the digest of the whole archive, so a reason such as NewerVersion
    // or WrongTables shows that the field was judged before that digest. The offsets follow the
    // layout: the version at 8, the number of members at 12, the first member at 24. A change to
    // the format has to be carried over here.
    const Case cases[] = {
        {"empty file", QByteArray(), ArchiveError::NotArchive},
        {"a PDF", QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj"), ArchiveError::NotArchive},
        {"magic altered", flip(1), ArchiveError::NotArchive},
        {"newer format", with(8, QByteArray("\x02\x00", 2)), ArchiveError::NewerVersion},
        {"header size", flip(10), ArchiveError::Damaged},
        {"member count", with(12, QByteArray("\x02\x00\x00\x00", 4)), ArchiveError::WrongTables},
        {"member tag", flip(24), ArchiveError::Damaged},
        {"name with a path", with(good.indexOf("Usr"), "../"), ArchiveError::Damaged},
        {"name of no table", with(good.indexOf("Usr"), "Abc"), ArchiveError::WrongTables},
        {"a table twice", with(good.lastIndexOf("DoP"), "Dok"), ArchiveError::WrongTables},
        {"chunk length beyond bounds", with(good.indexOf("Dok") + 3, bigChunk), ArchiveError::Damaged},
        {"compressed byte", flip(dokChunk), ArchiveError::Damaged},
        {"member digest", flip(good.lastIndexOf("DoP") - 7), ArchiveError::Damaged},
        {"trailer tag", flip(trailer), ArchiveError::Damaged},
        {"archive digest", flip(good.size() - 1), ArchiveError::Damaged},
        {"creation time", flip(17), ArchiveError::Damaged},   // only the whole digest sees this
        {"bytes after the end", good + QByteArray("x"), ArchiveError::Damaged},
        {"cut in the header", good.left(20), ArchiveError::Truncated},
        {"cut in a chunk", good.left(dokChunk), ArchiveError::Truncated},
        {"cut before the digest", good.left(trailer + 8), ArchiveError::Truncated},
        {"cut by one byte", good.left(good.size() - 1), ArchiveError::Truncated},
    };
    for (const auto& c : cases) {
        Collect sink;
        const ArchiveReadResult r = Read(c.bytes, kNames, sink);
        EXPECT_EQ(r.error, c.expected) << c.what << ": " << r.detail.toStdString();
        EXPECT_FALSE(ArchiveErrorText(r).isEmpty()) << c.what;
        EXPECT_LE(r.bytesRead, static_cast<uint64_t>(c.bytes.size())) << c.what;
    }
}

TEST(BackupArchive, OnlyTheAllowedTablesEachOnceAllPresent) {
    Collect sink;
    // The number of tables is right here, but DoP is not allowed and Adr is absent. The next line
    // has one member too many, and the last has the right number with Usr twice, so that counting
    // alone would not notice it.
    EXPECT_EQ(Read(Write(Sample()), {"Usr", "Dok", "Adr"}, sink).error, ArchiveError::WrongTables);
    EXPECT_EQ(Read(Write(Sample()), {"Usr", "Dok"}, sink).error, ArchiveError::WrongTables);
    EXPECT_EQ(Read(Write({{"Usr", "a"}, {"Usr", "b"}, {"Dok", "c"}}), kNames, sink).error, ArchiveError::WrongTables);

    // The writer itself takes bare table names only.
    QByteArray out;
    ArchiveWriter w([&](const char* d, size_t n) { out.append(d, static_cast<qsizetype>(n)); return true; });
    ASSERT_TRUE(w.begin(1, 0));
    // The source hands over no bytes, which is valid for an empty table, so the refusal can come
    // only from the name.
    for (const char* bad : {"../Usr", "Us r", "", "Dokument_s_dlhym_menom"})
        EXPECT_FALSE(w.addMember(QString::fromUtf8(bad), [](char*, int64_t) { return int64_t{0}; })) << bad;
}

TEST(BackupArchive, ASinkThatFailsStopsTheReading) {
    // The message is left in the sink's error, from where it has to reach the text shown to the
    // user unchanged.
    struct Full : Collect {
        bool write(const char*, size_t) override {
            error = "plný disk";
            return false;
        }
    } sink;
    const ArchiveReadResult r = Read(Write(Sample()), kNames, sink);
    EXPECT_EQ(r.error, ArchiveError::SinkFailed);
    EXPECT_EQ(ArchiveErrorText(r), "plný disk");
    EXPECT_TRUE(sink.ended.isEmpty() || sink.ended == QStringList{"Usr"});
}
