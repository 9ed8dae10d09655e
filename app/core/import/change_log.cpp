// From stored records to the rows the older program showed.
#include <QHash>

#include "app/core/import/data_packet.h"

namespace morvane::import {

namespace {

// An edit of an edited row points at an edit again; no honest file chains further than this.
constexpr int kMaxChain = 64;

QString Tr(const char* text) { return QString::fromUtf8(text); }

}  // namespace

int OldTable::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

OldTable ApplyChangeLog(const DataPacket& p) {
    const int64_t n = static_cast<int64_t>(p.records.size());
    // Which record each edited record was made from: the change log says so; without an entry,
    // the nearest original record before it.
    std::vector<int64_t> original(static_cast<size_t>(n), -1);
    for (const ChangeLogEntry& e : p.changeLog) {
        if (e.record < 1 || e.record > n || e.original < 0 || e.original > n || e.original == e.record)
            throw DataPacketError(Tr("Záznam zmien v súbore je poškodený."));
        if (e.original > 0) original[static_cast<size_t>(e.record - 1)] = e.original - 1;
    }
    int64_t lastOriginal = -1;
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t st = p.records[static_cast<size_t>(i)].status;
        if ((st & kRowModified) && original[static_cast<size_t>(i)] < 0) original[static_cast<size_t>(i)] = lastOriginal;
        if (st & kRowOriginal) lastOriginal = i;
    }
    // A record that a later record was made from (an edit of it, or its deletion) is an older
    // version of the same row: only the last version is the row, so a row edited twice comes
    // once, and an edit that was deleted afterwards not at all.
    std::vector<bool> superseded(static_cast<size_t>(n), false);
    for (int64_t i = 0; i < n; ++i) {
        if (original[static_cast<size_t>(i)] < 0) continue;
        superseded[static_cast<size_t>(original[static_cast<size_t>(i)])] = true;
        // A chain of versions that does not end (a circle) is damage, whether or not a row of it
        // comes out.
        int64_t at = i;
        for (int depth = 0; at >= 0; ++depth) {
            if (depth >= kMaxChain) throw DataPacketError(Tr("Záznam zmien v súbore je poškodený."));
            at = original[static_cast<size_t>(at)];
        }
    }
    const auto resolve = [&](int64_t record, int field) {
        for (int depth = 0; depth < kMaxChain; ++depth) {
            const PacketRecord& r = p.records[static_cast<size_t>(record)];
            if (r.flags[static_cast<size_t>(field)] != kFieldUnchanged) return r.values[field];
            record = original[static_cast<size_t>(record)];
            if (record < 0) return QVariant();
        }
        throw DataPacketError(Tr("Záznam zmien v súbore je poškodený."));
    };

    OldTable t;
    t.fields = p.fields;
    for (int64_t i = 0; i < n; ++i) {
        const PacketRecord& r = p.records[static_cast<size_t>(i)];
        // Originals and superseded versions live on in their latest edit; deleted and unused
        // records are gone.
        if (r.status & (kRowOriginal | kRowDeleted | kRowUnused) || superseded[static_cast<size_t>(i)]) continue;
        QVariantList row;
        row.reserve(p.fields.size());
        for (int f = 0; f < p.fields.size(); ++f) row << resolve(i, f);
        t.rows.push_back(std::move(row));
    }
    return t;
}

OldTable ReadDataPacket(const QByteArray& bytes) {
    if (bytes.startsWith("\x96\x19\xE0\xBD")) return ApplyChangeLog(ParseBinaryPacket(bytes));
    qsizetype i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    if (i < bytes.size() && bytes[i] == '<') return ApplyChangeLog(ParseXmlPacket(bytes));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return ApplyChangeLog(ParseXmlPacket(bytes));
    throw DataPacketError(Tr("Súbor nie je dátovým súborom programu."));
}

}  // namespace morvane::import
