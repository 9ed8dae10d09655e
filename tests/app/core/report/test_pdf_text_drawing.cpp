// The PDF export draws one-line texts from glyphs shaped once per font and text. What it writes
// must be what QPainter's drawText into the same rectangles writes: the same glyphs at the same
// places, the same clipping, the same fonts and text a reader extracts.
#include <gtest/gtest.h>

#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "app/core/report/page_painter.h"
#include "app/core/report/report_engine.h"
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

    QTemporaryDir dir;
    const QString cached = dir.filePath("cached.pdf"), plain = dir.filePath("plain.pdf");
    ASSERT_TRUE(ExportPdf(r, cached, {QStringLiteral("x"), {}, {}}));
    {
        // The same pages through the painter every view uses, which draws with drawText.
        QPdfWriter writer(plain);
        writer.setCreator(QStringLiteral("Morvane"));
        writer.setTitle(QStringLiteral("x"));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter painter(&writer);
        for (size_t i = 0; i < r.pages.size(); ++i) {
            if (i > 0) {
                writer.setPageSize(QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter));
                writer.newPage();
            }
            PaintPage(painter, r.pages[i], writer.resolution() / 25.4, {});
        }
    }
    const QList<QByteArray> a = Streams(cached), b = Streams(plain);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "stream " << i;
}
