// The PDF export draws one-line texts from glyphs shaped once per font and text, and stretched
// texts from the lines their preparation laid out. What it writes must be what QPainter's
// drawText into the same rectangles writes: the same glyphs at the same places, the same clipping,
// the same fonts and text a reader extracts.
#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "app/core/report/page_painter.h"
#include "app/core/report/report_engine.h"
#include "app/core/report/wrapped_text.h"
#include "report_fixture.h"

using namespace morvane::report;

namespace {

// Every stream of a PDF file, inflated where it is compressed, in a fixed order (the order of
// the embedded fonts varies from run to run).
QList<QByteArray> Streams(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray pdf = f.readAll();
    QList<QByteArray> out;
    static const QRegularExpression start(QStringLiteral("stream\\r?\\n"));
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = start.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        const qsizetype from = m.capturedEnd();
        const qsizetype to = pdf.indexOf("endstream", from);
        if (to < 0) break;
        QByteArray raw = pdf.mid(from, to - from);
        QByteArray sized = QByteArray("\x00\x10\x00\x00", 4) + raw;   // a size hint for qUncompress
        const QByteArray inflated = qUncompress(sized);
        out << (inflated.isEmpty() ? raw : inflated);
    }
    std::sort(out.begin(), out.end());
    return out;
}

PreparedItem Text(QRectF rect, QString text, quint8 align, quint8 valign, double size = 8, bool bold = false,
                  bool italic = false, bool underline = false, bool wrap = false, bool frame = false) {
    PreparedItem it;
    it.kind = PreparedItem::Kind::Text;
    it.rect = rect;
    it.text = std::move(text);
    it.font = QStringLiteral("Arial");
    it.size = size;
    it.bold = bold;
    it.italic = italic;
    it.underline = underline;
    it.wrap = wrap;
    it.frame = frame;
    it.align = align;
    it.valign = valign;
    return it;
}

// Exports `r` and paints the same pages through the painter every view uses, which draws every
// text with drawText; the two files must hold the same streams.
void ExpectExportWritesWhatDrawTextWrites(const PreparedReport& r) {
    QTemporaryDir dir;
    const QString cached = dir.filePath("cached.pdf"), plain = dir.filePath("plain.pdf");
    ASSERT_TRUE(ExportPdf(r, cached, {QStringLiteral("x"), {}, {}}));
    {
        QPdfWriter writer(plain);
        writer.setCreator(QStringLiteral("Morvane"));
        writer.setTitle(QStringLiteral("x"));
        writer.setResolution(600);
        QPainter painter;
        for (size_t i = 0; i < r.pages.size(); ++i) {
            const PreparedPage& page = r.pages[i];
            writer.setPageSize(QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter));
            if (i == 0) {
                writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
                ASSERT_TRUE(painter.begin(&writer));
            } else {
                writer.newPage();
            }
            PaintPage(painter, page, writer.resolution() / 25.4, {});
        }
    }
    const QList<QByteArray> a = Streams(cached), b = Streams(plain);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "stream " << i;
}

}  // namespace

TEST(PdfTextDrawing, OneLineTextsComeOutAsDrawTextWritesThem) {
    reporttest::EnsureGuiApp();
    PreparedReport r;
    r.name = QStringLiteral("x");
    PreparedPage page;
    double y = 10;
    auto row = [&](QString text, quint8 align, quint8 valign, double size = 8, bool bold = false, bool italic = false,
                   bool underline = false, bool wrap = false, bool frame = false, double w = 40) {
        page.items.push_back(Text(QRectF(10, y, w, 6), std::move(text), align, valign, size, bold, italic, underline, wrap, frame));
        y += 7;
    };
    // Every alignment; sizes and faces; texts repeated (drawn from the cache the second time).
    for (int twice = 0; twice < 2; ++twice)
        for (quint8 a = 0; a < 3; ++a)
            for (quint8 v = 0; v < 3; ++v) row(QStringLiteral("1 234,50 €"), a, v);
    row(QStringLiteral("Tovar číslo 7 s dlhším popisom položky"), 0, 0, 9, true);
    row(QStringLiteral("Ďakujeme za objednávku"), 1, 1, 7, false, true);
    row(QStringLiteral("  medzery okolo  "), 2, 0);            // leading and trailing spaces
    row(QStringLiteral("podčiarknuté"), 0, 0, 8, false, false, true);
    row(QStringLiteral("v rámčeku"), 2, 1, 8, false, false, false, false, true);
    row(QStringLiteral("text, ktorý sa do stĺpca nezmestí a drawText ho oreže"), 2, 0, 10, false, false, false, false,
        false, 12);                                             // wider than its rectangle: clipped
    row(QStringLiteral("prvý riadok\ndruhý riadok"), 0, 0);     // two lines
    row(QStringLiteral("zalomený text, ktorý sa nezmestí na jeden riadok stĺpca"), 0, 0, 8, false, false, false, true);
    row(QStringLiteral("tab\ttext"), 0, 0);
    row(QStringLiteral("שלום עולם"), 2, 0);                     // right to left
    row(QString(), 0, 0);                                       // empty: nothing drawn
    row(QStringLiteral("ks"), 0, 0);
    row(QStringLiteral("ks"), 2, 2, 16, true);
    r.pages.push_back(page);
    r.pages.push_back(page);                                   // the second page from the cache alone

    ExpectExportWritesWhatDrawTextWrites(r);
}

// Stretched texts prepared by the engine carry the lines laid out to measure them; the export
// draws them from those lines where drawText would draw the same, and with drawText elsewhere (a
// frame narrows the text, a line break, an underline, a word wider than its column, a text that
// the PDF painter, of automatic direction, lays out right to left).
TEST(PdfTextDrawing, StretchedTextsComeOutAsDrawTextWritesThem) {
    reporttest::EnsureGuiApp();
    struct Case { const char* text; const char* align; const char* valign; double w, h, size; bool bold, frame, underline; bool fromLayout; };
    const Case cases[] = {
        {"Tovar číslo 7 s dlhším popisom položky, ktorý sa zalomí do viacerých riadkov", "left", "top", 68, 4.5, 8, false, false, false, true},
        {"Tovar číslo 8 s dlhším popisom položky, ktorý sa zalomí do viacerých riadkov", "right", "top", 40, 4.5, 8, false, false, false, true},
        {"Tovar číslo 9 s dlhším popisom položky, ktorý sa zalomí do viacerých riadkov", "center", "top", 40, 4.5, 9, true, false, false, true},
        {"Krátky text v vysokom poli vpravo dole", "right", "bottom", 60, 30, 8, false, false, false, true},
        {"Krátky text v vysokom poli v strede", "center", "center", 60, 30, 8, false, false, false, true},
        {"  medzery   na začiatku, v strede a na konci   ", "right", "center", 25, 10, 7, false, false, false, true},
        {"Cena 1 234,50 € – zľava 5 % „v akcii“ (platí do 31. 12.)", "left", "bottom", 30, 4, 8, false, false, false, true},
        {"a potom שלום עולם זה טקסט מימין לשמאל", "right", "top", 30, 4, 8, false, false, false, true},
        {"שלום עולם זה טקסט מימין לשמאל with some words from the left", "right", "top", 30, 4, 8, false, false, false, false},
        {"text v rámčeku, ktorý sa zalomí do viacerých riadkov", "left", "top", 40, 4, 8, false, true, false, false},
        {"prvý riadok\ndruhý riadok, ktorý sa ešte zalomí", "left", "top", 30, 4, 8, false, false, false, false},
        {"podčiarknutý text, ktorý sa zalomí do viacerých riadkov", "left", "top", 40, 4, 8, false, false, true, false},
        {"Nerozdeliteľnéslovodlhšienežcelýstĺpec a ďalšie slová", "left", "top", 15, 4, 8, false, false, false, false},
    };
    ReportTemplate t;
    t.name = QStringLiteral("x");
    Band band;
    band.type = Band::Type::Title;
    band.stretch = true;
    band.height = 0;
    double y = 0;
    for (const Case& c : cases) {
        ReportObject o;
        o.kind = ReportObject::Kind::Text;
        o.text = QString::fromUtf8(c.text);
        o.x = 5;
        o.y = y;
        o.w = c.w;
        o.h = c.h;
        o.size = c.size;
        o.bold = c.bold;
        o.frame = c.frame;
        o.underline = c.underline;
        o.align = QString::fromLatin1(c.align);
        o.valign = QString::fromLatin1(c.valign);
        o.wrap = o.stretch = true;
        band.objects.push_back(o);
        y += c.h + 12;
    }
    t.bands.push_back(band);
    ReportData data;
    const PreparedReport r = Prepare(t, data);
    ASSERT_EQ(r.pages.size(), 1u);
    const std::vector<PreparedItem>& items = r.pages[0].items;
    ASSERT_EQ(items.size(), std::size(cases));
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter p(&image);
    for (size_t i = 0; i < items.size(); ++i) {
        const Case& c = cases[i];
        const PreparedItem& it = items[i];
        ASSERT_EQ(it.text, QString::fromUtf8(c.text));
        // As the painter calls it: the rectangle in hundredths of a millimetre, a frame's gap.
        const QRectF rect(it.rect.x() * kUnitsPerMm, it.rect.y() * kUnitsPerMm, it.rect.width() * kUnitsPerMm,
                          it.rect.height() * kUnitsPerMm);
        const QRectF inner = it.frame ? rect.adjusted(80, 30, -80, -30) : rect;
        const int flags = Qt::TextWordWrap | (it.align == 1 ? Qt::AlignHCenter : it.align == 2 ? Qt::AlignRight : Qt::AlignLeft) |
                          (it.valign == 1 ? Qt::AlignVCenter : it.valign == 2 ? Qt::AlignBottom : Qt::AlignTop);
        const QFont font = ReportFont(it.font, it.size, it.bold, it.italic, it.underline);
        const bool fromLayout = it.wrapped && !it.underline && DrawWrapped(p, *it.wrapped, it.text, font.key(), inner, flags);
        EXPECT_EQ(fromLayout, c.fromLayout) << c.text;
    }
    ExpectExportWritesWhatDrawTextWrites(r);
}
