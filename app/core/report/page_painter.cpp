#include "app/core/report/page_painter.h"

#include <QFile>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <set>
#include <vector>

#include "app/core/report/report_engine.h"
#include "app/core/report/wrapped_text.h"

namespace morvane::report {

namespace {

QColor Colour(QRgb rgba) { return QColor::fromRgba(rgba); }

// The lightest a fill may be without colours: black text stays readable on any fill, also where
// the coloured print has light text on a dark one (a table header).
constexpr int kFillGrey = 0xD9;

QColor LineColour(QRgb rgba, const PaintOptions& o) {
    if (!o.withoutColours) return Colour(rgba);
    const int g = qGray(rgba);
    return QColor(g, g, g, qAlpha(rgba));
}
QColor FillColour(QRgb rgba, const PaintOptions& o) {
    if (!o.withoutColours) return Colour(rgba);
    const int g = std::max(qGray(rgba), kFillGrey);
    return QColor(g, g, g, qAlpha(rgba));
}

// Texts of one line, shaped once per font and text: an item list repeats its units, quantities,
// rates and amounts on every row, and shaping them again for every row was most of an export's
// text layout. A text drawn from here gives the same glyphs at the same places as QPainter's
// drawText into the same rectangle: the line is laid out as drawText lays out a line that is not
// wrapped, and placed by the same rules.
class LineCache {
public:
    struct Line {
        QList<QGlyphRun> runs;   // positions from the line's top-left corner
        double width = 0;        // with trailing spaces, as drawText measures the block
        double advance = 0;      // as drawText aligns the line
        double height = 0;
    };
    using Lines = QHash<QString, Line>;
    // The lines of the font made for `fontKey`: looked up once per font, not once per text.
    Lines& of(const QString& fontKey) { return byFont_[fontKey]; }
    // The line of `text` in `font`, from the font's `lines`; null for a text drawText would treat
    // otherwise (line breaks, tabs, controls, right-to-left scripts).
    static const Line* line(Lines& lines, const QFont& font, const QString& text) {
        for (const QChar c : text)
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) || c.unicode() >= 0x0590) return nullptr;
        if (const auto it = lines.constFind(text); it != lines.cend()) return &*it;
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);   // else the runs taken below shape the text a second time
        layout.beginLayout();
        QTextLine l = layout.createLine();
        l.setLineWidth(0x01000000);
        const bool more = layout.createLine().isValid();
        layout.endLayout();
        if (more) return nullptr;
        Line out;
        out.runs = l.glyphRuns();
        out.width = l.naturalTextWidth();
        out.advance = l.horizontalAdvance();
        out.height = l.ascent() + l.descent();
        return &*lines.insert(text, std::move(out));
    }

private:
    QHash<QString, Lines> byFont_;
};

// Draws `text` as drawText(r, flags, text) would, from the cache; false when it cannot (the
// caller then uses drawText): a wrapped or underlined text, or one drawText would clip.
bool DrawCachedLine(QPainter& p, LineCache::Lines& lines, const QFont& font, const QRectF& r, int flags,
                    const QString& text) {
    if (flags & Qt::TextWordWrap) return false;
    const LineCache::Line* line = LineCache::line(lines, font, text);
    if (!line) return false;
    double yoff = 0, xoff = 0;
    if (flags & Qt::AlignBottom) yoff = r.height() - line->height;
    else if (flags & Qt::AlignVCenter) yoff = (r.height() - line->height) / 2;
    if (flags & Qt::AlignRight) xoff = r.width() - line->width;
    else if (flags & Qt::AlignHCenter) xoff = (r.width() - line->width) / 2;
    if (!r.contains(QRectF(r.x() + xoff, r.y() + yoff, line->width, line->height))) return false;
    if (flags & Qt::AlignRight) xoff = r.width() - line->advance;
    else if (flags & Qt::AlignHCenter) xoff = (r.width() - line->advance) / 2;
    else xoff = 0;
    for (const QGlyphRun& run : line->runs) p.drawGlyphRun(QPointF(r.x() + xoff, r.y() + yoff), run);
    return true;
}

void Paint(QPainter& p, const PreparedPage& page, double pxPerMm, const PaintOptions& options, LineCache* lines) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Work in hundredths of a millimetre, the unit the fonts are sized in.
    p.scale(pxPerMm / kUnitsPerMm, pxPerMm / kUnitsPerMm);
    auto r = [](const QRectF& mm) {
        return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm);
    };
    bool fontSet = false;
    QFont font;
    QString fontKey;
    LineCache::Lines* fontLines = nullptr;
    // The colour of the text pen this loop set last, while nothing else has set the pen since:
    // the rows of a list mostly draw text after text in one colour, and setting the same pen
    // again changes nothing (QPainter ignores a pen equal to its own).
    bool textPenSet = false;
    QRgb textPen = 0;
    QString fontFamily;
    double fontSize = 0;
    bool fontBold = false, fontItalic = false, fontUnderline = false;
    auto linePen = [&](const PreparedItem& it) {
        QPen pen(LineColour(it.color, options));
        pen.setWidthF(std::max(0.01, it.lineWidth) * kUnitsPerMm);
        return pen;
    };
    for (const PreparedItem& it : page.items) {
        const QRectF rect = r(it.rect);
        switch (it.kind) {
        case PreparedItem::Kind::Line:
            p.setPen(linePen(it));
            textPenSet = false;
            p.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case PreparedItem::Kind::Rect:
            p.setPen(it.lineWidth > 0 ? linePen(it) : QPen(Qt::NoPen));
            textPenSet = false;
            p.setBrush(qAlpha(it.fill) ? QBrush(FillColour(it.fill, options)) : QBrush(Qt::NoBrush));
            p.drawRect(rect);
            p.setBrush(Qt::NoBrush);
            break;
        case PreparedItem::Kind::Picture: {
            QImage img;
            if (!img.loadFromData(it.picture)) break;   // an unreadable picture is left out
            const QSizeF fit = QSizeF(img.size()).scaled(rect.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(rect.topLeft(), fit), img);
            break;
        }
        case PreparedItem::Kind::Text: {
            if (qAlpha(it.fill)) {
                p.fillRect(rect, FillColour(it.fill, options));
                textPenSet = false;
            }
            if (it.frame) {
                QPen fp(options.withoutColours ? QColor(Qt::black) : Colour(it.color));
                fp.setWidthF(std::max(0.01, it.lineWidth) * kUnitsPerMm);
                p.setPen(fp);
                textPenSet = false;
                p.drawRect(rect);
            }
            // Neighbouring texts mostly share a font (an item line's columns): it is made and
            // set again only when it changes.
            if (!fontSet || it.font != fontFamily || it.size != fontSize || it.bold != fontBold || it.italic != fontItalic ||
                it.underline != fontUnderline) {
                fontSet = true;
                fontFamily = it.font;
                fontSize = it.size;
                fontBold = it.bold;
                fontItalic = it.italic;
                fontUnderline = it.underline;
                font = ReportFont(it.font, it.size, it.bold, it.italic, it.underline);
                fontKey = font.key();
                fontLines = lines ? &lines->of(fontKey) : nullptr;
                p.setFont(font);
            }
            const QRgb penColour = options.withoutColours ? QRgb(0xFF000000) : it.color;
            if (!textPenSet || textPen != penColour) {
                p.setPen(options.withoutColours ? QColor(Qt::black) : Colour(it.color));
                textPenSet = true;
                textPen = penColour;
            }
            int flags = it.align == 1 ? Qt::AlignHCenter : it.align == 2 ? Qt::AlignRight : Qt::AlignLeft;
            flags |= it.valign == 1 ? Qt::AlignVCenter : it.valign == 2 ? Qt::AlignBottom : Qt::AlignTop;
            if (it.wrap) flags |= Qt::TextWordWrap;
            // A small inner gap keeps framed texts off their frame.
            const QRectF inner = it.frame ? rect.adjusted(80, 30, -80, -30) : rect;
            if (it.text.isEmpty()) break;   // drawText draws nothing either
            // The export draws texts from their layouts where it can: a stretched text from the
            // lines its preparation laid out, a one-line text from the cache.
            bool drawn = false;
            if (lines && !it.underline)
                drawn = it.wrapped ? DrawWrapped(p, *it.wrapped, it.text, fontKey, inner, flags)
                                   : DrawCachedLine(p, *fontLines, font, inner, flags, it.text);
            if (!drawn) {
                p.drawText(inner, flags, it.text);
                textPenSet = false;   // drawText is not trusted to leave the pen as it found it
            }
            break;
        }
        }
    }
    p.restore();
}

}  // namespace

void PaintPage(QPainter& p, const PreparedPage& page, double pxPerMm, const PaintOptions& options) {
    Paint(p, page, pxPerMm, options, nullptr);
}

bool ExportPdf(const PreparedReport& report, const QString& path, const PdfOptions& options, QString* error) {
    if (report.pages.empty()) {
        if (error) *error = QStringLiteral("Zostava nemá žiadnu stranu");
        return false;
    }
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Morvane"));
    writer.setTitle(options.title.isEmpty() ? report.name : options.title);
    if (!options.subject.isEmpty()) {
        // QPdfWriter has no subject field of its own; the document's XMP metadata carries it.
        const QString esc = options.subject.toHtmlEscaped();
        const QString title = (options.title.isEmpty() ? report.name : options.title).toHtmlEscaped();
        writer.setDocumentXmpMetadata(QStringLiteral(
            "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
            "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
            "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
            "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
            "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>%2</rdf:li></rdf:Alt></dc:description>"
            "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>").arg(title, esc).toUtf8());
    }
    writer.setResolution(600);
    const PreparedPage& first = report.pages.front();
    writer.setPageSize(QPageSize(QSizeF(first.width, first.height), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error) *error = QStringLiteral("Nemôžem zapísať súbor %1").arg(path);
        return false;
    }
    const double pxPerMm = writer.resolution() / 25.4;
    LineCache lines;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        const PreparedPage& page = report.pages[i];
        if (i > 0) {
            writer.setPageSize(QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter));
            writer.newPage();
        }
        Paint(painter, page, pxPerMm, options.paint, &lines);
    }
    if (!painter.end()) {
        if (error) *error = QStringLiteral("Nemôžem zapísať súbor %1").arg(path);
        return false;
    }
    if (!QFile::exists(path) || QFile(path).size() == 0) {
        if (error) *error = QStringLiteral("Nemôžem zapísať súbor %1").arg(path);
        return false;
    }
    return true;
}

bool ParsePageList(const QString& list, int pageCount, std::vector<int>& pages) {
    pages.clear();
    std::set<int> seen;
    static const QRegularExpression item(QStringLiteral("^\\s*(\\d{1,9})\\s*(?:-\\s*(\\d{1,9})\\s*)?$"));
    for (const QString& part : list.split(QLatin1Char(','))) {
        if (part.trimmed().isEmpty()) continue;
        const auto m = item.match(part);
        if (!m.hasMatch()) return false;
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).isEmpty() ? a : m.captured(2).toInt();
        if (b < a) return false;
        for (int n = std::max(a, 1); n <= std::min(b, pageCount); ++n)
            if (seen.insert(n).second) pages.push_back(n);
    }
    return true;
}

}  // namespace morvane::report
