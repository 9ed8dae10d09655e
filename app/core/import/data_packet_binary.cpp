// The binary data packet: a 24-byte header, the field descriptors with their properties, the
// data set's properties (the change log among them), then the records.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <cstring>

#include "app/core/import/data_packet.h"
#include "platform/codepage.h"

namespace morvane::import {

namespace {

constexpr uint8_t kSignature[4] = {0x96, 0x19, 0xE0, 0xBD};
constexpr int kHeaderBytes = 24;
constexpr int kMaxProperties = 256;

// Field type word: the low six bits name the type, the flags say how it is stored.
constexpr uint16_t kTypeMask = 0x3F;
constexpr uint16_t kVariable = 0x40;   // a length of `size` bytes, then the bytes
constexpr uint16_t kArray = 0x80;      // a count, then the elements (nested data set for a field)

enum BaseType : uint16_t {
    kInt = 1, kUInt = 2, kBool = 3, kFloat = 4, kBcd = 5, kDate = 6, kTime = 7, kTimestamp = 8,
    kString8 = 9, kString16 = 10, kBytes = 11,
};

QString Tr(const char* text) { return QString::fromUtf8(text); }

[[noreturn]] void Damaged() { throw DataPacketError(Tr("Súbor je neúplný alebo poškodený.")); }

// Every read checks what is left of the file first.
class Cursor {
public:
    // Holds a bare pointer into the array, so the array must outlive the cursor and the pointers
    // take() returns.
    explicit Cursor(const QByteArray& b) : p_(reinterpret_cast<const uint8_t*>(b.constData())), size_(b.size()) {}
    qsizetype left() const { return size_ - pos_; }
    qsizetype pos() const { return pos_; }
    // The end of the file is a valid target; it leaves nothing to read.
    void seek(qsizetype pos) {
        if (pos < 0 || pos > size_) Damaged();
        pos_ = pos;
    }
    const uint8_t* take(qsizetype n) {
        // Compares with what is left instead of adding n to the position, so a huge n cannot
        // overflow the sum.
        if (n < 0 || n > left()) Damaged();
        const uint8_t* at = p_ + pos_;
        pos_ += n;
        return at;
    }
    uint64_t unsignedLe(int n) {
        const uint8_t* b = take(n);
        uint64_t v = 0;
        // The lowest byte comes first in the file, so the loop starts at the last one: bytes 34 12
        // give 0x12, then 0x1234.
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
        return v;
    }
    int64_t signedLe(int n) {
        const uint64_t v = unsignedLe(n);
        if (n == 8) return static_cast<int64_t>(v);
        const uint64_t sign = uint64_t{1} << (8 * n - 1);
        // Extends the sign of a narrow number. For the single byte 0xFF, 255 ^ 128 is 127, and 127
        // - 128 is -1; for 0x7F, 127 ^ 128 is 255, and 255 - 128 is 127 again.
        return static_cast<int64_t>((v ^ sign) - sign);
    }
    uint8_t u8() { return static_cast<uint8_t>(unsignedLe(1)); }
    uint16_t u16() { return static_cast<uint16_t>(unsignedLe(2)); }
    uint32_t u32() { return static_cast<uint32_t>(unsignedLe(4)); }
    double f64() {
        const uint64_t bits = unsignedLe(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

private:
    const uint8_t* p_;
    qsizetype size_;
    qsizetype pos_ = 0;
};

QString Cp1250(const uint8_t* data, qsizetype n) {
    return QString::fromStdString(platform::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(n))));
}

QString Name(Cursor& c) {
    const uint8_t n = c.u8();
    return Cp1250(c.take(n), n);
}

// How one type word with its size is stored and what it becomes.
struct Storage {
    uint16_t base = 0;
    bool variable = false;
    // Width of the value itself or, when variable, of the length stored in front of it.
    int size = 0;
};

// ReadValue takes the sizes as given and passes them on to the cursor, so a type must go through
// here first. For the numeric types the accepted widths also keep the shifts in signedLe within 64
// bits.
Storage CheckType(const QString& field, uint16_t type, int size) {
    Storage s{static_cast<uint16_t>(type & kTypeMask), (type & kVariable) != 0, size};
    const auto unknown = [&] {
        throw DataPacketError(Tr("Pole \"%1\" má neznámy typ %2 (dĺžka %3).").arg(field).arg(type).arg(size));
    };
    // The array flag passes here because both callers deal with it themselves: ReadProperty masks
    // it out and reads the elements, ParseBinaryPacket refuses the field beforehand.
    if (type & ~(kTypeMask | kVariable | kArray)) unknown();
    switch (s.base) {
    case kInt:
    case kUInt:
        if (s.variable || (size != 1 && size != 2 && size != 4 && size != 8)) unknown();
        break;
    case kBool:
        if (s.variable || (size != 1 && size != 2)) unknown();
        break;
    case kFloat:
        if (s.variable || (size != 4 && size != 8)) unknown();
        break;
    case kBcd:
        if (s.variable || size < 1 || size > 34) unknown();
        break;
    case kDate:
    case kTime:
        if (s.variable || size != 4) unknown();
        break;
    case kTimestamp:
        if (s.variable || size != 8) unknown();
        break;
    case kString8:
    case kString16:
    case kBytes:
        // Variable: `size` is the width of the length in front of the bytes.
        if (s.variable ? (size != 1 && size != 2 && size != 4) : (size < 1 || size > 65535)) unknown();
        break;
    default: unknown();
    }
    return s;
}

QDateTime TimestampFromMs(double ms) {
    // The upper limit keeps the conversion to int64_t defined; whether the day exists is left to
    // DateFromDays. NaN and infinity must be turned away before the cast as well.
    if (!std::isfinite(ms) || ms < 0 || ms > 4e17) return {};
    const auto whole = static_cast<int64_t>(ms);
    // Milliseconds run from the same origin as the day count: 59926521600000 / 86400000 is 693594,
    // midnight of 30 December 1899.
    const QDate d = DateFromDays(whole / 86400000);
    return d.isValid() ? QDateTime(d, QTime::fromMSecsSinceStartOfDay(static_cast<int>(whole % 86400000))) : QDateTime();
}

// One stored value. `kind` says what the field means (a money float, a text blob).
QVariant ReadValue(Cursor& c, const Storage& s, OldKind kind) {
    switch (s.base) {
    case kInt: return QVariant::fromValue<qint64>(c.signedLe(s.size));
    case kUInt: {
        const uint64_t v = c.unsignedLe(s.size);
        // Integers leave here as qint64, so an eight-byte unsigned value above INT64_MAX would
        // come out negative.
        if (v > static_cast<uint64_t>(INT64_MAX)) throw DataPacketError(Tr("Súbor obsahuje číslo mimo rozsahu."));
        return QVariant::fromValue<qint64>(static_cast<qint64>(v));
    }
    case kBool: return c.unsignedLe(s.size) != 0;
    case kFloat: {
        double d;
        if (s.size == 8) {
            d = c.f64();
        } else {
            const uint32_t bits = c.u32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            d = f;
        }
        if (kind != OldKind::Currency) return d;
        // Money is stored as a float: the amount is its value to four decimals.
        if (!std::isfinite(d) || std::fabs(d) > 9e14) throw DataPacketError(Tr("Súbor obsahuje sumu mimo rozsahu."));
        // Rounding removes the binary error of the float: 12.345 becomes 123450. The limit of 9e14
        // times 10000 is 9e18, still below the largest qint64.
        return QVariant::fromValue<qint64>(std::llround(d * 10000.0));
    }
    case kBcd: {
        const uint8_t* b = c.take(s.size);
        return QByteArray(reinterpret_cast<const char*>(b), s.size);
    }
    case kDate: {
        const QDate d = DateFromDays(c.signedLe(4));
        // A day outside the calendar range becomes null instead of refusing the file; times and
        // timestamps are treated the same way. The bytes are consumed either way, so the next
        // field is read from its right place.
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case kTime: {
        const int64_t ms = c.signedLe(4);
        return ms >= 0 && ms < 86400000 ? QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms))) : QVariant();
    }
    case kTimestamp: {
        const QDateTime t = TimestampFromMs(c.f64());
        return t.isValid() ? QVariant(t) : QVariant();
    }
    default: break;
    }
    // Texts and blobs.
    qsizetype n = s.size;
    if (s.variable) {
        const uint64_t len = c.unsignedLe(s.size);
        // Compared while still unsigned, before the length is narrowed to a signed size.
        if (len > static_cast<uint64_t>(c.left())) Damaged();
        n = static_cast<qsizetype>(len);
    }
    const uint8_t* b = c.take(n);
    if (s.base == kString8) {
        // A text ends at its first zero byte, if it has one.
        const auto* end = static_cast<const uint8_t*>(std::memchr(b, 0, static_cast<size_t>(n)));
        return Cp1250(b, end ? end - b : n);
    }
    // KindOf gives Memo to blobs alone, so this text, unlike the strings, is not cut at a zero
    // byte.
    if (kind == OldKind::Memo) return Cp1250(b, n);
    if (s.base == kString16) {
        if (n % 2) Damaged();
        QString t(static_cast<qsizetype>(n / 2), Qt::Uninitialized);
        // Two bytes make one UTF-16 unit, low byte first: 41 01 becomes U+0141.
        for (qsizetype i = 0; i < n / 2; ++i) t[i] = QChar(static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
        const qsizetype end = t.indexOf(QChar(0));
        return end < 0 ? t : t.left(end);
    }
    return QByteArray(reinterpret_cast<const char*>(b), n);
}

// ReadProperty fills either `value` or `numbers`, depending on the array flag; the other stays
// empty.
struct Property {
    QString name;
    QVariant value;               // a single value
    std::vector<int64_t> numbers; // the elements of an array of integers
};

Property ReadProperty(Cursor& c) {
    Property p;
    p.name = Name(c);
    const uint16_t size = c.u16();
    const uint16_t type = c.u16();
    const Storage s = CheckType(p.name, static_cast<uint16_t>(type & ~kArray), size);
    if (type & kArray) {
        if (s.base != kInt && s.base != kUInt) throw DataPacketError(Tr("Vlastnosť \"%1\" má neznámy typ %2.").arg(p.name).arg(type));
        const uint32_t count = c.u32();
        // Checked before the reserve, so a damaged count cannot ask for gigabytes. With 12 bytes
        // left and elements of 4 bytes, a count above 3 is refused. The size is not zero here, as
        // CheckType admits integers of 1, 2, 4 or 8 bytes.
        if (count > static_cast<uint64_t>(c.left()) / static_cast<uint64_t>(size)) Damaged();
        p.numbers.reserve(count);
        for (uint32_t i = 0; i < count; ++i) p.numbers.push_back(ReadValue(c, s, OldKind::Integer).toLongLong());
    } else {
        // A blob is read as Memo so that the value is text, which the SUBTYPE comparison needs.
        p.value = ReadValue(c, s, s.base == kBytes ? OldKind::Memo : OldKind::Text);
    }
    return p;
}

// Storage alone cannot tell money from a plain float or a text blob from other bytes; the subtype
// decides, so the field's properties have to be read first.
OldKind KindOf(const Storage& s, const QString& subtype) {
    switch (s.base) {
    case kInt:
    case kUInt: return OldKind::Integer;
    case kBool: return OldKind::Boolean;
    case kFloat: return subtype.compare(QLatin1String("Money"), Qt::CaseInsensitive) == 0 ? OldKind::Currency : OldKind::Float;
    case kBcd: return OldKind::Bcd;
    case kDate: return OldKind::Date;
    case kTime: return OldKind::Time;
    case kTimestamp: return OldKind::DateTime;
    case kString8:
    case kString16: return OldKind::Text;
    default:
        return subtype.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0 ? OldKind::Memo : OldKind::Bytes;
    }
}

}  // namespace

QDate DateFromDays(int64_t days) {
    // 693594 is 30 December 1899; a day count below 1 is no date.
    if (days < 1 || days > 3652059) return {};
    // Day 693595 is thus 31 December 1899. The accepted range, 1 to 3652059, runs from 1 January
    // of year 1 to 31 December 9999.
    return QDate(1899, 12, 30).addDays(days - 693594);
}

// Reads strictly front to back, since each part's position follows from the lengths before it.
// Values that are not needed are still read, to move the cursor past them.
DataPacket ParseBinaryPacket(const QByteArray& bytes) {
    if (bytes.size() > kMaxPacketBytes) throw DataPacketError(Tr("Súbor je väčší, než môže byť tabuľka programu."));
    Cursor c(bytes);
    // The size is tested first, so a file too short for a header is reported as foreign, not as
    // damaged by take().
    if (bytes.size() < kHeaderBytes || std::memcmp(c.take(4), kSignature, 4) != 0)
        throw DataPacketError(Tr("Súbor nie je dátovým súborom programu."));
    c.u32();                        // version
    c.u32();
    const uint16_t fieldCount = c.u16();
    const uint32_t recordCount = c.u32();
    c.u32();
    const uint16_t headerSize = c.u16();
    if (fieldCount == 0 || fieldCount > kMaxFields) throw DataPacketError(Tr("Súbor má neplatný počet polí (%1).").arg(fieldCount));

    DataPacket p;
    std::vector<Storage> storage;
    for (int f = 0; f < fieldCount; ++f) {
        OldField field;
        field.name = Name(c);
        field.size = c.u16();
        const uint16_t type = c.u16();
        c.u16();                    // attributes
        const uint16_t properties = c.u16();
        if (properties > kMaxProperties) Damaged();
        // Has to come before CheckType, which lets the array flag through.
        if (type & kArray) throw DataPacketError(Tr("Pole \"%1\" je vnorená tabuľka, tú program neprečíta.").arg(field.name));
        const Storage s = CheckType(field.name, type, field.size);
        QString subtype;
        for (int i = 0; i < properties; ++i) {
            const Property prop = ReadProperty(c);
            if (prop.name.compare(QLatin1String("SUBTYPE"), Qt::CaseInsensitive) == 0) subtype = prop.value.toString();
        }
        field.kind = KindOf(s, subtype);
        field.autoInc = subtype.compare(QLatin1String("Autoinc"), Qt::CaseInsensitive) == 0;
        p.fields << field;
        // Kept in step with p.fields: the record loop uses one index for both.
        storage.push_back(s);
    }
    const uint16_t dataSetProperties = c.u16();
    if (dataSetProperties > kMaxProperties) Damaged();
    for (int i = 0; i < dataSetProperties; ++i) {
        const Property prop = ReadProperty(c);
        // Other properties are skipped only after being read in full, because their length is
        // known no sooner.
        if (prop.name.compare(QLatin1String("CHANGE_LOG"), Qt::CaseInsensitive) != 0) continue;
        // The log is a flat list of triples: 5, 2 and a status say that record 5 was made from
        // record 2. ApplyChangeLog checks the record numbers.
        if (prop.numbers.size() % 3) throw DataPacketError(Tr("Záznam zmien v súbore je poškodený."));
        for (size_t k = 0; k < prop.numbers.size(); k += 3)
            p.changeLog.push_back({prop.numbers[k], prop.numbers[k + 1], prop.numbers[k + 2]});
    }
    // The records start after the header; a header size beyond what was read skips the rest.
    if (headerSize > c.pos()) c.seek(headerSize);

    // Two bits per field, rounded up to whole bytes: four fields need (8 + 7) / 8 = 1 byte, five
    // need (10 + 7) / 8 = 2.
    const int flagBytes = (fieldCount * 2 + 7) / 8;
    // Each record takes at least its state byte and its flags: more than that cannot fit.
    if (recordCount > static_cast<uint64_t>(c.left()) / static_cast<uint64_t>(1 + flagBytes)) Damaged();
    p.records.reserve(recordCount);
    for (uint32_t r = 0; r < recordCount; ++r) {
        PacketRecord rec;
        rec.status = c.u8();
        const uint8_t* flags = c.take(flagBytes);
        rec.flags.resize(fieldCount);
        for (int f = 0; f < fieldCount; ++f) {
            // Four fields share a byte, the first in the lowest bits. Field 5 sits in byte 1,
            // shifted by 2: a byte of 0x08 gives 2, kFieldUnchanged.
            const uint8_t bits = (flags[f / 4] >> (2 * (f % 4))) & 0x03;
            // Null wins over unchanged: a field with both bits set holds nothing.
            rec.flags[f] = (bits & kFieldNull) ? kFieldNull : bits;
            // A flagged field has no bytes in the record, so reading one would shift everything
            // after it. An unchanged field stays null here until ApplyChangeLog looks up its value
            // in the original.
            rec.values << (rec.flags[f] ? QVariant() : ReadValue(c, storage[f], p.fields[f].kind));
        }
        p.records.push_back(std::move(rec));
    }
    if (c.left() != 0) throw DataPacketError(Tr("Súbor obsahuje za poslednou vetou neznáme údaje."));
    return p;
}

}  // namespace morvane::import
