#pragma once
// The older program's data files: client data sets saved as a "data packet", either in the
// binary form or in its XML form. This is a reader of our own for what the import needs; the
// layout it accepts is described in docs/backup.md ("Older program's files").
//
// Everything in a file is outside input: every count and length is checked against what is
// left of the file and against a fixed bound, field types the reader does not know are refused,
// and a refused file yields a DataPacketError with a Slovak reason, never a partial table.
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace morvane::import {

// A file larger than this is not one of the older program's tables.
inline constexpr qsizetype kMaxPacketBytes = 256 * 1024 * 1024;
inline constexpr int kMaxFields = 1024;

// Row states of a record (bits).
inline constexpr uint8_t kRowOriginal = 0x01;   // the values before an edit; not a row of its own
inline constexpr uint8_t kRowDeleted = 0x02;
inline constexpr uint8_t kRowInserted = 0x04;
inline constexpr uint8_t kRowModified = 0x08;   // an edited row; unchanged fields come from its original
inline constexpr uint8_t kRowUnused = 0x20;
// Per-field flags of a record.
inline constexpr uint8_t kFieldNull = 0x01;
inline constexpr uint8_t kFieldUnchanged = 0x02;

enum class OldKind {
    Integer,    // signed or unsigned, up to 64 bits -> qint64
    Boolean,    // -> bool
    Float,      // -> double
    Currency,   // money -> qint64 ten-thousandths
    Bcd,        // packed decimal: kept as its bytes (binary) or text (XML), not interpreted
    Date,       // -> QDate
    Time,       // -> QTime
    DateTime,   // -> QDateTime
    Text,       // -> QString
    Memo,       // text blob -> QString
    Bytes,      // other blob -> QByteArray
};

struct OldField {
    QString name;
    OldKind kind = OldKind::Text;
    int size = 0;
    bool autoInc = false;
};

// One record as the file stores it, before the change log is applied.
struct PacketRecord {
    uint8_t status = 0;
    QVariantList values;              // one per field; null when flagged
    std::vector<uint8_t> flags;       // one per field: 0, kFieldNull or kFieldUnchanged
};

// Links of the change log: record `record` (1-based) was made from record `original`.
struct ChangeLogEntry {
    int64_t record = 0;
    int64_t original = 0;
    int64_t status = 0;
};

struct DataPacket {
    QList<OldField> fields;
    std::vector<PacketRecord> records;
    std::vector<ChangeLogEntry> changeLog;
};

// The rows a user of the older program saw: deleted and superseded records gone, edited rows
// once, with their unchanged fields taken from the originals.
struct OldTable {
    QList<OldField> fields;
    std::vector<QVariantList> rows;
    int fieldIndex(const QString& name) const;   // case ignored; -1 when absent
};

class DataPacketError : public std::runtime_error {
public:
    explicit DataPacketError(const QString& reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

DataPacket ParseBinaryPacket(const QByteArray& bytes);
DataPacket ParseXmlPacket(const QByteArray& bytes);
OldTable ApplyChangeLog(const DataPacket& packet);
// Either form, told by its first bytes; the change log applied.
OldTable ReadDataPacket(const QByteArray& bytes);

// Dates of the format: days counted so that 693594 is 30 December 1899.
QDate DateFromDays(int64_t days);

}  // namespace morvane::import
