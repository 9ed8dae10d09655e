#include "app/core/report/page_painter.h"

#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>

#include <set>

#include "app/core/report/report_engine.h"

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

}  // namespace

void PaintPage(QPainter& p, const PreparedPage& page, double pxPerMm, const PaintOptions& options) {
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
    QString fontFamily;
    double fontSize = 0;
    bool fontBold = false, fontItalic = false, fontUnderline = false;
    for (const PreparedItem& it : page.items) {
        const QRectF rect = r(it.rect);
        QPen pen(LineColour(it.color, options));
        pen.setWidthF(std::max(0.01, it.lineWidth) * kUnitsPerMm);
        switch (it.kind) {
        case PreparedItem::Kind::Line:
            p.setPen(pen);
            p.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case PreparedItem::Kind::Rect:
            p.setPen(it.lineWidth > 0 ? pen : QPen(Qt::NoPen));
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
            if (qAlpha(it.fill)) p.fillRect(rect, FillColour(it.fill, options));
            if (it.frame) {
                QPen fp(options.withoutColours ? QColor(Qt::black) : Colour(it.color));
                fp.setWidthF(std::max(0.01, it.lineWidth) * kUnitsPerMm);
                p.setPen(fp);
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
                p.setFont(ReportFont(it.font, it.size, it.bold, it.italic, it.underline));
            }
            p.setPen(options.withoutColours ? QColor(Qt::black) : Colour(it.color));
            int flags = it.align == 1 ? Qt::AlignHCenter : it.align == 2 ? Qt::AlignRight : Qt::AlignLeft;
            flags |= it.valign == 1 ? Qt::AlignVCenter : it.valign == 2 ? Qt::AlignBottom : Qt::AlignTop;
            if (it.wrap) flags |= Qt::TextWordWrap;
            // A small inner gap keeps framed texts off their frame.
            const QRectF inner = it.frame ? rect.adjusted(80, 30, -80, -30) : rect;
            p.drawText(inner, flags, it.text);
            break;
        }
        }
    }
    p.restore();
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
    for (size_t i = 0; i < report.pages.size(); ++i) {
        const PreparedPage& page = report.pages[i];
        if (i > 0) {
            writer.setPageSize(QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter));
            writer.newPage();
        }
        PaintPage(painter, page, pxPerMm, options.paint);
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
