// The XML data packet:
//   <DATAPACKET Version="2.0">
//     <METADATA><FIELDS><FIELD attrname=".." fieldtype=".." [WIDTH=".."] [SUBTYPE=".."]/>..</FIELDS>
//               <PARAMS [CHANGE_LOG="record original state ..."]/></METADATA>
//     <ROWDATA><ROW [RowState=".."] Field="value" .../>..</ROWDATA>
//   </DATAPACKET>
// A field missing from a ROW is empty, or unchanged in an edited row.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>
#include <QXmlStreamReader>
#include <cmath>

#include "app/core/import/data_packet.h"
#include "platform/codepage.h"

namespace morvane::import {

namespace {

// Turns a UTF-8 literal into a QString; it looks up no translation.
QString Tr(const char* text) { return QString::fromUtf8(text); }

// Pairs a fieldtype spelling with the kind it is read as. Names are compared exactly, case
// included, which is why datetime and dateTime each have an entry.
struct XmlType {
    const char* name;
    OldKind kind;
};
// The field types of the XML form, as data.
constexpr XmlType kXmlTypes[] = {
    {"i1", OldKind::Integer},   {"i2", OldKind::Integer},      {"i4", OldKind::Integer},  {"i8", OldKind::Integer},
    {"ui1", OldKind::Integer},  {"ui2", OldKind::Integer},     {"ui4", OldKind::Integer}, {"ui8", OldKind::Integer},
    {"boolean", OldKind::Boolean}, {"r8", OldKind::Float},     {"fixed", OldKind::Bcd},   {"fixedFMT", OldKind::Bcd},
    {"date", OldKind::Date},    {"time", OldKind::Time},       {"datetime", OldKind::DateTime},
    {"dateTime", OldKind::DateTime}, {"string", OldKind::Text}, {"string.uni", OldKind::Text},
    {"bin.hex", OldKind::Bytes},
};

// The document as UTF-8 for the XML reader: a declared Windows-1250 document (or one without a
// declaration that is not valid UTF-8) goes through our own code-page table.
QByteArray AsUtf8(const QByteArray& bytes) {
    // A UTF-8 or UTF-16 byte order mark settles the encoding, so these bytes pass unchanged,
    // whatever their declaration says.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return bytes;
    static const QRegularExpression decl(QStringLiteral(R"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([^"']*)["'])"));
    // Latin-1 gives one character per byte, so positions found by the match are also byte offsets
    // into the document. An encoding declared beyond the first 256 bytes counts as not declared.
    const QString head = QString::fromLatin1(bytes.left(256));
    const QRegularExpressionMatch m = decl.match(head);
    // The declared name is replaced after the conversion, or the XML reader would go by the old
    // name and decode UTF-8 bytes as Windows-1250. The offset found in the original bytes still
    // fits because the ASCII text before the name keeps its length in UTF-8.
    const auto toUtf8 = [&] {
        const std::string s = platform::Cp1250ToUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        QByteArray out(s.data(), static_cast<qsizetype>(s.size()));
        if (m.hasMatch()) out.replace(m.capturedStart(1), m.capturedLength(1), "UTF-8");
        return out;
    };
    if (!m.hasMatch()) {
        // Stateless makes a multi-byte sequence cut off at the end of the data an error instead of
        // something kept for a next call. Only hasError() matters here; the decoded text is
        // dropped.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(bytes);   // decodes only when turned into a QString
        return utf8.hasError() ? toUtf8() : bytes;
    }
    // The prefix test also takes utf-16le and utf-16be. A declared encoding outside these lists is
    // refused, so its letters are not read through a wrong table.
    const QString enc = m.captured(1).toLower();
    if (enc == QLatin1String("utf-8") || enc == QLatin1String("utf8") || enc.startsWith(QLatin1String("utf-16"))) return bytes;
    if (enc == QLatin1String("windows-1250") || enc == QLatin1String("cp1250") || enc == QLatin1String("x-cp1250")) return toUtf8();
    throw DataPacketError(Tr("Súbor je v kódovaní %1, ktoré program nepozná.").arg(m.captured(1)));
}

// Each case sets v and ok, and the single check at the end throws with the field's name and at
// most 40 characters of the value. An empty attribute fails for numbers, booleans, dates and
// times, but is a valid empty Text or Memo.
QVariant ParseValue(const OldField& f, const QString& text) {
    bool ok = true;
    QVariant v;
    switch (f.kind) {
    // All integer widths share qint64, so a ui8 value above 9223372036854775807 is refused.
    case OldKind::Integer: v = QVariant::fromValue<qint64>(text.trimmed().toLongLong(&ok)); break;
    case OldKind::Boolean: {
        const QString t = text.trimmed().toUpper();
        ok = t == QLatin1String("TRUE") || t == QLatin1String("FALSE") || t == QLatin1String("1") || t == QLatin1String("0");
        v = t == QLatin1String("TRUE") || t == QLatin1String("1");
        break;
    }
    case OldKind::Float:
    case OldKind::Currency: {
        const double d = text.trimmed().toDouble(&ok);   // C notation, whatever the user's locale
        ok = ok && std::isfinite(d);
        if (f.kind == OldKind::Float) {
            v = d;
        } else {
            // Currency is held as ten-thousandths: "12.34" becomes 123400. The limit of 9e14 keeps
            // the product at 9e18 or less, inside qint64, and a refused value skips llround(),
            // whose result would be unspecified out of range.
            ok = ok && std::fabs(d) <= 9e14;
            v = QVariant::fromValue<qint64>(ok ? std::llround(d * 10000.0) : 0);
        }
        break;
    }
    case OldKind::Date: {
        // Eight digits without separators, such as 20240131.
        const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
        ok = d.isValid();
        v = d;
        break;
    }
    case OldKind::Time: {
        const QString t = text.trimmed();
        // Milliseconds follow the seconds with no dot between them, as in 08:05:09123. Text
        // without them fails this format and gets its chance in the next one.
        QTime tm = QTime::fromString(t, QStringLiteral("HH:mm:sszzz"));
        if (!tm.isValid()) tm = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        ok = tm.isValid();
        v = tm;
        break;
    }
    case OldKind::DateTime: {
        const QString t = text.trimmed();
        QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyyMMddTHH:mm:sszzz"));
        if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyyMMddTHH:mm:ss"));
        ok = dt.isValid();
        v = dt;
        break;
    }
    // Taken without trimming, so spaces in texts survive. Bcd stays as text too, so its digits are
    // not rounded by a double.
    case OldKind::Bcd:
    case OldKind::Text:
    case OldKind::Memo: v = text; break;
    case OldKind::Bytes: v = text.toUtf8(); break;
    }
    if (!ok) throw DataPacketError(Tr("Pole \"%1\" obsahuje neplatnú hodnotu \"%2\".").arg(f.name, text.left(40)));
    return v;
}

}  // namespace

// Reads the document in one forward pass, with the in... flags telling which section the reader is
// in. Fields must be complete before the first row, because each record is sized by the fields
// known at that moment. Any problem throws DataPacketError, so a caller never gets a half-filled
// packet.
DataPacket ParseXmlPacket(const QByteArray& bytes) {
    if (bytes.size() > kMaxPacketBytes) throw DataPacketError(Tr("Súbor je väčší, než môže byť tabuľka programu."));
    QXmlStreamReader xml(AsUtf8(bytes));
    // With this off, a prefix that no namespace declares is not an error.
    xml.setNamespaceProcessing(false);
    // Entities may not grow a small file into a big one.
    xml.setEntityExpansionLimit(64);
    DataPacket p;
    // Lower-case field name to its index in p.fields. FIELD fills it and ROW looks attributes up
    // in it, so names match regardless of case.
    QHash<QString, int> byName;
    bool inRoot = false, inFields = false, inRows = false, seenRoot = false;
    // Always throws, so the code after a call can count on the condition it tested. The line
    // number is taken at the moment of the call.
    const auto bad = [&] {
        throw DataPacketError(Tr("Súbor nie je platným XML súborom s údajmi (riadok %1).").arg(xml.lineNumber()));
    };
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // Refused at its own token, which comes before the root element, so no entity it declares
        // is ever used.
        if (token == QXmlStreamReader::DTD) throw DataPacketError(Tr("Súbor obsahuje definíciu typu dokumentu, tú program neprijíma."));
        // Leaving DATAPACKET clears inRoot but not seenRoot, so a second root is not accepted.
        if (token == QXmlStreamReader::EndElement) {
            const auto n = xml.name();
            if (n == QLatin1String("FIELDS")) inFields = false;
            else if (n == QLatin1String("ROWDATA")) inRows = false;
            else if (n == QLatin1String("DATAPACKET")) inRoot = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        const QXmlStreamAttributes attrs = xml.attributes();
        if (!inRoot) {
            if (name != QLatin1String("DATAPACKET") || seenRoot) bad();
            inRoot = seenRoot = true;
        } else if (name == QLatin1String("FIELDS")) {
            // A field added after the first record would leave that record with fewer values and
            // flags than there are fields.
            if (!p.records.empty() || inFields) bad();
            inFields = true;
        } else if (name == QLatin1String("FIELD")) {
            if (!inFields) throw DataPacketError(Tr("Súbor obsahuje vnorenú tabuľku, tú program neprečíta."));
            OldField f;
            f.name = attrs.value(QLatin1String("attrname")).toString();
            const QString type = attrs.value(QLatin1String("fieldtype")).toString();
            const QString subtype = attrs.value(QLatin1String("SUBTYPE")).toString();
            // A missing or unreadable WIDTH gives 0.
            f.size = attrs.value(QLatin1String("WIDTH")).toInt();
            // Two names that differ only in case would share one key in byName, so the second is
            // refused as a duplicate.
            if (f.name.isEmpty() || byName.contains(f.name.toLower())) bad();
            const XmlType* known = nullptr;
            for (const auto& t : kXmlTypes)
                if (type == QLatin1String(t.name)) known = &t;
            if (!known) throw DataPacketError(Tr("Pole \"%1\" má neznámy typ \"%2\".").arg(f.name, type.left(40)));
            f.kind = known->kind;
            // The subtype changes the kind before the field is stored, so ParseValue reads an r8
            // field with subtype Money as a scaled Currency integer and a bin.hex field with
            // subtype Text as a Memo.
            if (f.kind == OldKind::Float && subtype.compare(QLatin1String("Money"), Qt::CaseInsensitive) == 0) f.kind = OldKind::Currency;
            if (f.kind == OldKind::Bytes && subtype.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0) f.kind = OldKind::Memo;
            f.autoInc = subtype.compare(QLatin1String("Autoinc"), Qt::CaseInsensitive) == 0;
            if (p.fields.size() >= kMaxFields) throw DataPacketError(Tr("Súbor má priveľa polí."));
            byName.insert(f.name.toLower(), static_cast<int>(p.fields.size()));
            p.fields << f;
        } else if (name == QLatin1String("PARAMS")) {
            const QString log = attrs.value(QLatin1String("CHANGE_LOG")).toString();
            // The log is a flat list read in threes: "1 0 4 2 1 8" gives the entries {1, 0, 4} and
            // {2, 1, 8}. A missing or empty attribute gives no entries.
            const QStringList numbers = log.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (numbers.size() % 3) throw DataPacketError(Tr("Záznam zmien v súbore je poškodený."));
            for (qsizetype i = 0; i < numbers.size(); i += 3) {
                bool a = false, b = false, c = false;
                p.changeLog.push_back({numbers[i].toLongLong(&a), numbers[i + 1].toLongLong(&b), numbers[i + 2].toLongLong(&c)});
                if (!a || !b || !c) throw DataPacketError(Tr("Záznam zmien v súbore je poškodený."));
            }
        } else if (name == QLatin1String("ROWDATA")) {
            if (p.fields.isEmpty()) bad();
            inRows = true;
        } else if (name == QLatin1String("ROW")) {
            if (!inRows) bad();
            PacketRecord rec;
            bool ok = true;
            // toUInt() fails for a missing attribute as well as for a malformed one; the next line
            // refuses only the malformed one, and a missing RowState means status 0.
            rec.status = static_cast<uint8_t>(attrs.value(QLatin1String("RowState")).toUInt(&ok));
            if (!ok && attrs.hasAttribute(QLatin1String("RowState"))) bad();
            // Every flag starts with this value, and an attribute found for the field resets it to
            // 0. Values and flags both hold one entry per field, in the order of p.fields.
            const uint8_t absent = (rec.status & kRowModified) ? kFieldUnchanged : kFieldNull;
            rec.flags.assign(static_cast<size_t>(p.fields.size()), absent);
            for (int i = 0; i < p.fields.size(); ++i) rec.values << QVariant();
            for (const QXmlStreamAttribute& a : attrs) {
                const int i = byName.value(a.name().toString().toLower(), -1);
                if (i < 0) continue;   // RowState and whatever else the row carries
                rec.values[i] = ParseValue(p.fields[i], a.value().toString());
                rec.flags[static_cast<size_t>(i)] = 0;
            }
            p.records.push_back(std::move(rec));
        }
        // Other elements (METADATA and what a newer writer adds) carry nothing we read.
    }
    // atEnd() is also true after a reader error, so without this check a truncated document would
    // pass as a shorter but complete one.
    if (xml.hasError()) throw DataPacketError(Tr("Súbor nie je platným XML súborom s údajmi (riadok %1).").arg(xml.lineNumber()));
    if (!seenRoot || p.fields.isEmpty()) throw DataPacketError(Tr("Súbor neopisuje žiadne polia."));
    return p;
}

}  // namespace morvane::import
