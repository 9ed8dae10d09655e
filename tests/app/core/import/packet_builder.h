/*
 * Turns a small in-memory table into the bytes a reader would find on disk, once as
 * length-prefixed binary records and once as XML attributes. A test fills a Table through the
 * chained calls, sets the change log if it needs one, and hands the same object to Binary or Xml.
 * Cells line up with fields by position, and the type of the field decides how the binary form
 * writes the cell. Texts end up in Windows-1250 unless the XML is asked for in UTF-8, and the
 * change log goes ahead of the rows in both forms.
 */
#pragma once
// Builds the older program's data files for tests, in the binary form and in the XML form,
// following the layout the reader documents (docs/backup.md). One description gives both forms.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "platform/codepage.h"

namespace packettest {

// The field types of the old tables.
enum class Type { String, AutoInc, Smallint, Integer, Boolean, Date, Currency, Memo };

struct Field {
    QString name;
    Type type;
    // Only Xml writes the width; the binary form stores 1 for a String, the size of its length
    // prefix.
    int width = 0;   // characters of a String
};

// Binary gives the two markers different flag bits, 1 and 2, while Xml leaves out the attribute
// for both, so a test that tells them apart needs the binary form.
struct Null {};
struct Unchanged {};
using Cell = std::variant<Null, Unchanged, qint64, double, bool, QString, QDate>;

struct Row {
    uint8_t status = 0;
    std::vector<Cell> cells;
};

struct Table {
    std::vector<Field> fields;
    std::vector<Row> rows;
    std::vector<int64_t> changeLog;   // triples: record, original, state

    Table& field(const QString& name, Type t, int width = 0) {
        fields.push_back({name, t, width});
        return *this;
    }
    Table& row(std::vector<Cell> cells, uint8_t status = 0) {
        rows.push_back({status, std::move(cells)});
        return *this;
    }
};

// Appends the low n bytes of v, lowest byte first: 18 in 4 bytes gives 12 00 00 00 in hex.
// Negative numbers cast to uint64_t keep their two's complement form when cut to n bytes.
inline void Le(QByteArray& b, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.append(static_cast<char>(v >> (8 * i)));
}
inline QByteArray Cp1250(const QString& s) {
    const std::string b = platform::Utf8ToCp1250(s.toStdString());
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}
// The length byte counts Windows-1250 bytes, not UTF-8 ones, and holds at most 255.
inline void Name(QByteArray& b, const QString& s) {
    const QByteArray n = Cp1250(s);
    b.append(static_cast<char>(n.size()));
    b.append(n);
}
// A property whose value is a text (type: variable 8-bit string, length in 1 byte).
inline void TextProperty(QByteArray& b, const char* name, const QString& value) {
    Name(b, QString::fromLatin1(name));
    Le(b, 1, 2);
    Le(b, 0x49, 2);
    const QByteArray v = Cp1250(value);
    b.append(static_cast<char>(v.size()));
    b.append(v);
}

// Day 1 is 1 January of year 1; 14 March 2011 is 40616 days after 30 December 1899 and gives
// 734210.
inline int64_t Days(const QDate& d) { return QDate(1899, 12, 30).daysTo(d) + 693594; }

inline QByteArray Binary(const Table& t) {
    QByteArray b("\x96\x19\xE0\xBD", 4);
    Le(b, 1, 4);
    Le(b, 18, 4);
    Le(b, t.fields.size(), 2);
    Le(b, t.rows.size(), 4);
    Le(b, 3, 4);
    // The header size is known only after the fields and properties, so two zero bytes hold its
    // place here, at offset 22, and are filled in below.
    const qsizetype headerSizeAt = b.size();
    Le(b, 0, 2);
    for (const Field& f : t.fields) {
        Name(b, f.name);
        int size = 0, type = 0;
        const char* subtype = nullptr;
        switch (f.type) {
        case Type::String: size = 1; type = 0x49; break;
        case Type::AutoInc: size = 4; type = 1; subtype = "Autoinc"; break;
        case Type::Smallint: size = 2; type = 1; break;
        case Type::Integer: size = 4; type = 1; break;
        case Type::Boolean: size = 2; type = 3; break;
        case Type::Date: size = 4; type = 6; break;
        case Type::Currency: size = 8; type = 4; subtype = "Money"; break;
        case Type::Memo: size = 4; type = 0x4B; subtype = "Text"; break;
        }
        Le(b, size, 2);
        Le(b, type, 2);
        Le(b, 0, 2);
        Le(b, subtype ? 1 : 0, 2);
        if (subtype) TextProperty(b, "SUBTYPE", QString::fromLatin1(subtype));
    }
    Le(b, t.changeLog.empty() ? 0 : 1, 2);
    if (!t.changeLog.empty()) {
        Name(b, QStringLiteral("CHANGE_LOG"));
        Le(b, 4, 2);
        Le(b, 0x81, 2);   // array of 32-bit integers
        Le(b, t.changeLog.size(), 4);
        for (int64_t v : t.changeLog) Le(b, static_cast<uint64_t>(v), 4);
    }
    const qsizetype headerSize = b.size();
    b[headerSizeAt] = static_cast<char>(headerSize);
    b[headerSizeAt + 1] = static_cast<char>(headerSize >> 8);
    for (const Row& r : t.rows) {
        b.append(static_cast<char>(r.status));
        // Two bits per field, rounded up to whole bytes: 3 fields take 1 byte, 5 take 2. The flags
        // stand before the data in the record, so the data is gathered in its own buffer.
        QByteArray flags((static_cast<int>(t.fields.size()) * 2 + 7) / 8, '\0');
        QByteArray data;
        for (size_t i = 0; i < t.fields.size(); ++i) {
            // A row with fewer cells than fields is filled up with nulls.
            const Cell& c = i < r.cells.size() ? r.cells[i] : Cell(Null{});
            int bits = 0;
            if (std::holds_alternative<Null>(c)) bits = 1;
            if (std::holds_alternative<Unchanged>(c)) bits = 2;
            // Field 0 sits in the lowest two bits; field 5 goes to byte 1, shifted by 2.
            flags[static_cast<qsizetype>(i / 4)] = static_cast<char>(flags[static_cast<qsizetype>(i / 4)] | (bits << (2 * (i % 4))));
            if (bits) continue;
            // The cell must hold the C++ type its field calls for, such as qint64 for the integer
            // types and double for Currency, or std::get throws std::bad_variant_access.
            switch (t.fields[i].type) {
            case Type::String: {
                const QByteArray s = Cp1250(std::get<QString>(c));
                data.append(static_cast<char>(s.size()));
                data.append(s);
                break;
            }
            case Type::Memo: {
                const QByteArray s = Cp1250(std::get<QString>(c));
                Le(data, s.size(), 4);
                data.append(s);
                break;
            }
            case Type::AutoInc:
            case Type::Integer: Le(data, static_cast<uint64_t>(std::get<qint64>(c)), 4); break;
            case Type::Smallint: Le(data, static_cast<uint64_t>(std::get<qint64>(c)), 2); break;
            case Type::Boolean: Le(data, std::get<bool>(c) ? 1 : 0, 2); break;
            case Type::Date: Le(data, static_cast<uint64_t>(Days(std::get<QDate>(c))), 4); break;
            case Type::Currency: {
                const double d = std::get<double>(c);
                uint64_t bitsOf;
                std::memcpy(&bitsOf, &d, sizeof d);
                Le(data, bitsOf, 8);
                break;
            }
            }
        }
        b.append(flags);
        b.append(data);
    }
    return b;
}

inline QString Escape(QString s) {
    // The ampersand goes first, or the entities added after it would be escaped again. Line breaks
    // become character references because an XML parser turns bare ones in an attribute into
    // spaces.
    return s.replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;").replace('\r', "&#13;").replace('\n', "&#10;");
}

// The XML form, declared and written in Windows-1250 (`utf8` writes it in UTF-8 instead).
inline QByteArray Xml(const Table& t, bool utf8 = false) {
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">"
                               "<METADATA><FIELDS>\n")
                    .arg(utf8 ? "UTF-8" : "windows-1250");
    for (const Field& f : t.fields) {
        // Indexed by the value of Type, so the order must follow the enum.
        static const char* const kTypes[] = {"string", "i4", "i2", "i4", "boolean", "date", "r8", "bin.hex"};
        x += QStringLiteral("<FIELD attrname=\"%1\" fieldtype=\"%2\"").arg(f.name, kTypes[static_cast<int>(f.type)]);
        if (f.type == Type::String) x += QStringLiteral(" WIDTH=\"%1\"").arg(f.width);
        if (f.type == Type::AutoInc) x += QStringLiteral(" SUBTYPE=\"Autoinc\"");
        if (f.type == Type::Currency) x += QStringLiteral(" SUBTYPE=\"Money\"");
        if (f.type == Type::Memo) x += QStringLiteral(" SUBTYPE=\"Text\"");
        x += QStringLiteral("/>\n");
    }
    x += QStringLiteral("</FIELDS><PARAMS");
    if (!t.changeLog.empty()) {
        QStringList n;
        for (int64_t v : t.changeLog) n << QString::number(v);
        x += QStringLiteral(" CHANGE_LOG=\"%1\"").arg(n.join(' '));
    }
    x += QStringLiteral("/></METADATA><ROWDATA>\n");
    for (const Row& r : t.rows) {
        x += QStringLiteral("<ROW");
        if (r.status) x += QStringLiteral(" RowState=\"%1\"").arg(r.status);
        for (size_t i = 0; i < t.fields.size() && i < r.cells.size(); ++i) {
            const Cell& c = r.cells[i];
            QString v;
            if (std::holds_alternative<Null>(c) || std::holds_alternative<Unchanged>(c)) continue;
            if (const auto* s = std::get_if<QString>(&c)) v = *s;
            if (const auto* n = std::get_if<qint64>(&c)) v = QString::number(*n);
            // 17 significant digits bring back the same double, and 1.5 still comes out as 1.5.
            if (const auto* d = std::get_if<double>(&c)) v = QString::number(*d, 'g', 17);
            if (const auto* b = std::get_if<bool>(&c)) v = *b ? "TRUE" : "FALSE";
            if (const auto* d = std::get_if<QDate>(&c)) v = d->toString("yyyyMMdd");
            // Name and value go in by one arg call, so a %1 inside a value stays as it is.
            x += QStringLiteral(" %1=\"%2\"").arg(t.fields[i].name, Escape(v));
        }
        x += QStringLiteral("/>\n");
    }
    x += QStringLiteral("</ROWDATA></DATAPACKET>\n");
    return utf8 ? x.toUtf8() : Cp1250(x);
}

}  // namespace packettest
