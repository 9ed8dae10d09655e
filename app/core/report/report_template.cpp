/*
 * Turns report templates from XML bytes, plain or gzipped, into a ReportTemplate and back. Load
 * reads a file under a size limit and hands its bytes to FromBytes, which unpacks them if needed
 * and walks the XML with a pull reader: report, then page and bands, then the objects in each
 * band. toBytes writes the same structure, and save puts it on disk. Reading and writing share the
 * two name tables, and their defaults have to agree, because toBytes leaves out many attributes
 * that still hold the default. Faults in the input end in a TemplateError with a Slovak message,
 * so a caller gets either a whole template or none.
 */
#include "app/core/report/report_template.h"

#include <QFile>
#include <QSaveFile>

#include "app/core/utils/regular_file.h"
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <zlib.h>

#include <cmath>

namespace morvane::report {

namespace {

// Used twice: on the file as stored and again on the unpacked XML, so a small compressed file
// cannot grow past it either.
constexpr qsizetype kMaxTemplateBytes = 16 * 1024 * 1024;
constexpr int kMaxBands = 1000;
// Counted over the whole template, not per band.
constexpr int kMaxObjects = 10000;

// The names a template file uses, and the Slovak ones the designer and the messages show.
struct TypeName { Band::Type type; const char* name; const char* label; };
// Both directions go through this table: FromBytes looks up the type attribute here and toBytes
// gets the name to write from here. A Band::Type without a row would be written with an empty
// type, which FromBytes refuses. The names are plain ASCII, the labels UTF-8, hence the different
// conversions in the functions below.
constexpr TypeName kBandTypes[] = {
    {Band::Type::Title, "title", "Hlavička zostavy"},
    {Band::Type::PageHeader, "pageHeader", "Hlavička strany"},
    {Band::Type::Header, "header", "Hlavička údajov"},
    {Band::Type::Master, "master", "Údaje"},
    {Band::Type::Detail, "detail", "Podriadené údaje"},
    {Band::Type::Footer, "footer", "Päta údajov"},
    {Band::Type::PageFooter, "pageFooter", "Päta strany"},
    {Band::Type::Summary, "summary", "Záver zostavy"},
};
struct KindName { ReportObject::Kind kind; const char* name; const char* label; };
constexpr KindName kKinds[] = {
    {ReportObject::Kind::Text, "text", "Text"},
    {ReportObject::Kind::Picture, "picture", "Obrázok"},
    {ReportObject::Kind::Line, "line", "Čiara"},
    {ReportObject::Kind::Rect, "rect", "Obdĺžnik"},
};

// The line is the one the reader has reached, so call this before moving on from the element at
// fault. Being noreturn, it lets callers use the checked value straight afterwards.
[[noreturn]] void Fail(const QXmlStreamReader& r, const QString& what) {
    throw TemplateError(QStringLiteral("%1 (riadok %2)").arg(what).arg(r.lineNumber()));
}

// A missing or empty attribute gives `def`, which is not checked against the range; the bounds
// themselves are allowed. The number is read with a decimal point whatever the user's locale,
// matching what Num writes.
double Length(const QXmlStreamReader& r, const QXmlStreamAttributes& a, const char* name, double def,
              double lo = 0, double hi = 2000) {
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty()) return def;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d < lo || d > hi)
        Fail(r, QStringLiteral("Nesprávna hodnota %1=\"%2\"").arg(QLatin1String(name), v.toString().left(40)));
    return d;
}

// Only exactly "1" or "true" turn a flag on; anything else, "TRUE" or "yes" included, reads as off
// without an error.
bool Flag(const QXmlStreamAttributes& a, const char* name) {
    const QStringView v = a.value(QLatin1String(name));
    return v == QLatin1String("1") || v == QLatin1String("true");
}

// `def` may be an invalid colour, which is how a missing fill comes to mean no background; a
// colour that is given but cannot be read is an error.
QColor Color(const QXmlStreamReader& r, const QXmlStreamAttributes& a, const char* name, QColor def) {
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty()) return def;
    QColor c = QColor::fromString(v);
    if (!c.isValid()) Fail(r, QStringLiteral("Nesprávna farba \"%1\"").arg(v.toString().left(40)));
    return c;
}

// Ten significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3, not
// 0.30000000000000004. The decimal point does not depend on the locale, so Length can read it
// back.
QString Num(double d) { return QString::number(d, 'g', 10); }

// What the XML reader stopped on, in the user's language (the reader's own texts are English),
// with the place to look for it.
QString XmlFault(const QXmlStreamReader& r, const QByteArray& bytes) {
    // Tested first, since the reader would report an empty file as one that ends too early.
    // `bytes` must be the unpacked XML, not the gzip data.
    if (bytes.trimmed().isEmpty()) return QStringLiteral("Súbor je prázdny");
    switch (r.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("Súbor sa končí uprostred zápisu XML (riadok %1)").arg(r.lineNumber());
    // Raised, for example, when a text object contains a child element, as readElementText is told
    // to refuse those.
    case QXmlStreamReader::UnexpectedElementError:
        return QStringLiteral("Prvok na nesprávnom mieste (riadok %1, stĺpec %2)").arg(r.lineNumber()).arg(r.columnNumber());
    default:
        return QStringLiteral("Chybný zápis XML (riadok %1, stĺpec %2)").arg(r.lineNumber()).arg(r.columnNumber());
    }
}

}  // namespace

QString BandTypeName(Band::Type t) {
    for (const auto& b : kBandTypes) if (b.type == t) return QString::fromLatin1(b.name);
    return {};
}
QString ObjectKindName(ReportObject::Kind k) {
    for (const auto& o : kKinds) if (o.kind == k) return QString::fromLatin1(o.name);
    return {};
}
QString BandTypeLabel(Band::Type t) {
    for (const auto& b : kBandTypes) if (b.type == t) return QString::fromUtf8(b.label);
    return {};
}
QString ObjectKindLabel(ReportObject::Kind k) {
    for (const auto& o : kKinds) if (o.kind == k) return QString::fromUtf8(o.label);
    return {};
}

// The casts matter where char is signed: the byte 0x8B would be -117 there and never equal 139.
// The size test comes first, so empty input is simply not gzip.
bool IsGzip(const QByteArray& b) {
    return b.size() >= 2 && static_cast<uint8_t>(b[0]) == 0x1F && static_cast<uint8_t>(b[1]) == 0x8B;
}

// Unpacks in 64 KiB steps, so the limit is checked as the output grows rather than after it is
// complete. z_stream has no destructor, so each throw in the loop has to call inflateEnd first.
QByteArray Gunzip(const QByteArray& in, qsizetype limit) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // format.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw TemplateError(QStringLiteral("Nemôžem rozbaliť súbor"));
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char buf[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw TemplateError(QStringLiteral("Skomprimovaný súbor je poškodený"));
        }
        out.append(buf, static_cast<qsizetype>(sizeof buf - z.avail_out));
        // The output may pass the limit by at most one buffer before this stops it; output of
        // exactly `limit` bytes is accepted. With 16 MiB, 256 full buffers pass and the first byte
        // of the 257th fails.
        if (out.size() > limit) {
            inflateEnd(&z);
            throw TemplateError(QStringLiteral("Súbor je príliš veľký"));
        }
        // Input used up with room left in the buffer and no end of stream means the data was cut
        // off. If the buffer is full, more output may still be waiting inside zlib, so the loop
        // goes round again.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            throw TemplateError(QStringLiteral("Skomprimovaný súbor je neúplný"));
        }
    }
    inflateEnd(&z);
    return out;
}

QByteArray Gzip(const QByteArray& in) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for the settings just made, so it has to follow
    // deflateInit2. With that much room a single deflate call with Z_FINISH can write everything,
    // and no loop is needed.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(in.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts off the uninitialized tail; total_out is the number of bytes really written.
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

// With duplicate names the first band wins, and an empty name finds the first unnamed band. The
// pointer leads into `bands`, so adding or removing bands can leave it dangling.
const Band* ReportTemplate::band(const QString& name) const {
    for (const Band& b : bands) if (b.name == name) return &b;
    return nullptr;
}

ReportTemplate ReportTemplate::Load(const QString& path) {
    QByteArray bytes;
    bool tooLarge = false;
    const utils::FileStatus found = utils::ReadRegularFile(path, kMaxTemplateBytes, &bytes, utils::Links::Follow, false, &tooLarge);
    // Asked before the status, so an oversized file gets its own message whatever status comes
    // with it.
    if (tooLarge) throw TemplateError(QStringLiteral("Súbor je príliš veľký"));
    if (found == utils::FileStatus::NotRegular) throw TemplateError(QStringLiteral("Nie je to obyčajný súbor"));
    if (found != utils::FileStatus::Ok) throw TemplateError(QStringLiteral("Súbor sa nedá čítať"));
    return FromBytes(bytes);
}

ReportTemplate ReportTemplate::FromBytes(const QByteArray& raw) {
    ReportTemplate t;
    QByteArray bytes = raw;
    if (IsGzip(raw)) {
        bytes = Gunzip(raw, kMaxTemplateBytes);
        t.gzipped = true;
    }
    QXmlStreamReader r(bytes);
    bool seenReport = false;
    int objects = 0;
    while (!r.atEnd()) {
        r.readNext();
        // Without a DTD a file cannot declare entities of its own, so short markup cannot expand
        // into huge text.
        if (r.isDTD()) Fail(r, QStringLiteral("Šablóna nesmie obsahovať DTD"));
        if (!r.isStartElement()) continue;
        if (r.name() != QLatin1String("report")) Fail(r, QStringLiteral("Chýba prvok report"));
        seenReport = true;
        t.name = r.attributes().value(QLatin1String("name")).toString();
        // readNextStartElement returns false at the end tag of the current element, so each branch
        // must consume its element to the end. A branch that stopped halfway would make this loop
        // take a child's end tag for the end of the report. It also returns false on an XML error,
        // which is picked up after the loops.
        while (r.readNextStartElement()) {
            const auto a = r.attributes();
            // Without a page element the defaults of PageSetup stay; the defaults given here
            // repeat them and must be kept the same. If page occurs twice, the later one replaces
            // the earlier.
            if (r.name() == QLatin1String("page")) {
                t.page.width = Length(r, a, "width", 210, 10, 2000);
                t.page.height = Length(r, a, "height", 297, 10, 2000);
                t.page.landscape = a.value(QLatin1String("orientation")) == QLatin1String("landscape");
                t.page.left = Length(r, a, "left", 10, 0, 500);
                t.page.top = Length(r, a, "top", 10, 0, 500);
                t.page.right = Length(r, a, "right", 10, 0, 500);
                t.page.bottom = Length(r, a, "bottom", 10, 0, 500);
                r.skipCurrentElement();
            } else if (r.name() == QLatin1String("band")) {
                if (t.bands.size() >= kMaxBands) Fail(r, QStringLiteral("Príliš veľa pásov"));
                Band b;
                const QStringView type = a.value(QLatin1String("type"));
                bool known = false;
                for (const auto& bt : kBandTypes)
                    if (type == QLatin1String(bt.name)) { b.type = bt.type; known = true; }
                // b.type starts as Title, so without this check a misspelt type would quietly
                // become a title band.
                if (!known) Fail(r, QStringLiteral("Neznámy typ pásu \"%1\"").arg(type.toString().left(40)));
                b.name = a.value(QLatin1String("name")).toString();
                b.height = Length(r, a, "height", 10, 0, 2000);
                b.dataset = a.value(QLatin1String("dataset")).toString();
                // Kept as a plain name and not looked up here, so a header may stand before the
                // data band it belongs to.
                b.forBand = a.value(QLatin1String("for")).toString();
                b.visible = a.value(QLatin1String("visible")).toString();
                b.stretch = Flag(a, "stretch");
                while (r.readNextStartElement()) {
                    // Counts on from band to band: the 10000th object is accepted, the 10001st is
                    // not.
                    if (++objects > kMaxObjects) Fail(r, QStringLiteral("Príliš veľa objektov"));
                    ReportObject o;
                    bool kindKnown = false;
                    for (const auto& k : kKinds)
                        if (r.name() == QLatin1String(k.name)) { o.kind = k.kind; kindKnown = true; }
                    if (!kindKnown) Fail(r, QStringLiteral("Neznámy objekt \"%1\"").arg(r.name().toString().left(40)));
                    // Taken before the text is read, because reading it moves the reader on to the
                    // end tag, which has no attributes.
                    const auto oa = r.attributes();
                    o.name = oa.value(QLatin1String("name")).toString();
                    // Positions may be negative, sizes below may not.
                    o.x = Length(r, oa, "x", 0, -2000, 2000);
                    o.y = Length(r, oa, "y", 0, -2000, 2000);
                    o.w = Length(r, oa, "w", 0, 0, 2000);
                    o.h = Length(r, oa, "h", 0, 0, 2000);
                    o.source = oa.value(QLatin1String("source")).toString();
                    // Replaced only when the attribute is present, so a missing one keeps the
                    // default of ReportObject, whereas `a.value` alone would give an empty name.
                    // align and valign below work the same way.
                    if (oa.hasAttribute(QLatin1String("font"))) o.font = oa.value(QLatin1String("font")).toString();
                    o.size = Length(r, oa, "size", 10, 1, 400);
                    o.bold = Flag(oa, "bold");
                    o.italic = Flag(oa, "italic");
                    o.underline = Flag(oa, "underline");
                    o.color = Color(r, oa, "color", Qt::black);
                    o.fill = Color(r, oa, "fill", QColor());
                    if (oa.hasAttribute(QLatin1String("align"))) o.align = oa.value(QLatin1String("align")).toString();
                    if (oa.hasAttribute(QLatin1String("valign"))) o.valign = oa.value(QLatin1String("valign")).toString();
                    o.wrap = Flag(oa, "wrap");
                    o.stretch = Flag(oa, "stretch");
                    o.frame = Flag(oa, "frame");
                    o.skipEmpty = Flag(oa, "skipempty");
                    // "width" is the thickness of the line, "w" the width of the object.
                    o.lineWidth = Length(r, oa, "width", 0.2, 0, 50);
                    // Both calls leave the reader on the object's end tag, as the loop needs. A
                    // child element inside a text sets the reader's error, which ends the loops
                    // and is reported below.
                    if (o.kind == ReportObject::Kind::Text)
                        o.text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                    else
                        r.skipCurrentElement();
                    b.objects.push_back(std::move(o));
                }
                t.bands.push_back(std::move(b));
            } else {
                // Unknown elements are refused, while unknown attributes pass unnoticed.
                Fail(r, QStringLiteral("Neznámy prvok \"%1\"").arg(r.name().toString().left(40)));
            }
        }
    }
    // The loops merely stop on malformed or truncated XML, so this is where it becomes an
    // exception; without it a half-read template would be returned.
    if (r.hasError()) throw TemplateError(XmlFault(r, bytes));
    if (!seenReport) throw TemplateError(QStringLiteral("Súbor nie je tlačová zostava"));
    return t;
}

// Attributes that are left out must read back as the value they had, so a default changed in
// FromBytes or ReportObject has to be changed here too.
QByteArray ReportTemplate::toBytes() const {
    QByteArray out;
    QXmlStreamWriter w(&out);
    // Indentation goes only between elements, so the text inside a text object is not altered.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("name"), name);
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    // An empty element closes itself: the attributes that follow still belong to it, and it takes
    // no writeEndElement.
    w.writeEmptyElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("width"), Num(page.width));
    w.writeAttribute(QStringLiteral("height"), Num(page.height));
    w.writeAttribute(QStringLiteral("orientation"), page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), Num(page.left));
    w.writeAttribute(QStringLiteral("top"), Num(page.top));
    w.writeAttribute(QStringLiteral("right"), Num(page.right));
    w.writeAttribute(QStringLiteral("bottom"), Num(page.bottom));
    for (const Band& b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), BandTypeName(b.type));
        if (!b.name.isEmpty()) w.writeAttribute(QStringLiteral("name"), b.name);
        w.writeAttribute(QStringLiteral("height"), Num(b.height));
        if (!b.dataset.isEmpty()) w.writeAttribute(QStringLiteral("dataset"), b.dataset);
        if (!b.forBand.isEmpty()) w.writeAttribute(QStringLiteral("for"), b.forBand);
        if (!b.visible.isEmpty()) w.writeAttribute(QStringLiteral("visible"), b.visible);
        if (b.stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
        for (const ReportObject& o : b.objects) {
            w.writeStartElement(ObjectKindName(o.kind));
            if (!o.name.isEmpty()) w.writeAttribute(QStringLiteral("name"), o.name);
            w.writeAttribute(QStringLiteral("x"), Num(o.x));
            w.writeAttribute(QStringLiteral("y"), Num(o.y));
            w.writeAttribute(QStringLiteral("w"), Num(o.w));
            w.writeAttribute(QStringLiteral("h"), Num(o.h));
            if (o.kind == ReportObject::Kind::Picture) w.writeAttribute(QStringLiteral("source"), o.source);
            if (o.kind == ReportObject::Kind::Text) {
                w.writeAttribute(QStringLiteral("font"), o.font);
                w.writeAttribute(QStringLiteral("size"), Num(o.size));
                if (o.bold) w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
                if (o.italic) w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
                if (o.underline) w.writeAttribute(QStringLiteral("underline"), QStringLiteral("1"));
                if (o.align != QLatin1String("left")) w.writeAttribute(QStringLiteral("align"), o.align);
                if (o.valign != QLatin1String("top")) w.writeAttribute(QStringLiteral("valign"), o.valign);
                if (o.wrap) w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
                if (o.stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
                if (o.frame) w.writeAttribute(QStringLiteral("frame"), QStringLiteral("1"));
                if (o.skipEmpty) w.writeAttribute(QStringLiteral("skipempty"), QStringLiteral("1"));
            }
            // Written as #rrggbb, which Color reads back.
            if (o.color != QColor(Qt::black)) w.writeAttribute(QStringLiteral("color"), o.color.name());
            // An invalid colour's name is "#000000", so without the test an object with no
            // background would come back filled with black.
            if (o.fill.isValid()) w.writeAttribute(QStringLiteral("fill"), o.fill.name());
            // Exact comparison works here, since the default and a parsed "0.2" are the same
            // double. Texts write it too, as it is also the thickness of their frame.
            if (o.kind != ReportObject::Kind::Picture && o.lineWidth != 0.2)
                w.writeAttribute(QStringLiteral("width"), Num(o.lineWidth));
            // Has to come after the attributes, because writing text closes the start tag. Special
            // characters are escaped: a < b becomes a &lt; b.
            if (o.kind == ReportObject::Kind::Text) w.writeCharacters(o.text);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return gzipped ? Gzip(out) : out;
}

void ReportTemplate::save(const QString& path) const {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so if opening
    // or writing fails the chain stops and the old template stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(toBytes()) < 0 || !f.commit())
        throw TemplateError(QStringLiteral("Nemôžem zapísať súbor %1").arg(path));
}

}  // namespace morvane::report
