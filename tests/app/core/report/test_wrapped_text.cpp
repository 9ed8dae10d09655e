// A stretched text is laid out once, to measure it, and drawn from those lines. Its height must be
// the one QFontMetricsF::boundingRect gives to the last bit (a band stretched by a hair more moves
// every page after it), and it may be drawn from its lines only where drawText would draw the
// same lines unclipped.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "app/core/report/report_engine.h"
#include "app/core/report/wrapped_text.h"
#include "report_fixture.h"

using namespace morvane::report;

namespace {

// The third test takes the first entry as its plain font and the second as a different one, so
// these two must stay unlike and the first without decoration.
struct FontCase { double points; bool bold, italic; };
constexpr FontCase kFonts[] = {{8, false, false}, {9, true, false}, {7, false, true}, {14, true, true}};

// The measuring test demands a layout for each of these, so none may hold a line break, a tab or a
// control character: wrap() gives no layout for such texts.
const QString kTexts[] = {
    QStringLiteral("Tovar číslo 7 s dlhším popisom položky"),
    QStringLiteral("krátky"),
    QStringLiteral("x"),
    QStringLiteral("slovo ").repeated(60),
    QStringLiteral("  medzery   na začiatku, v strede a na konci   "),
    QStringLiteral("Nerozdeliteľnéslovodlhšienežcelýstĺpecajehookraj a potom ďalšie slová"),
    QStringLiteral("Cena 1 234,50 € – zľava 5 % „v akcii“ (platí do 31. 12.)"),
    QStringLiteral("שלום עולם זה טקסט מימין לשמאל with some words from the left"),
    QStringLiteral("中文文本没有空格也要换行中文文本没有空格也要换行中文文本没有空格"),
};
// In millimetres. At 3 mm a word such as "krátky" does not fit, so the measured width exceeds the
// column's.
constexpr double kWidthsMm[] = {68, 40, 12.5, 3, 190};

// Called inside the tests and not for a constant, because Qt needs the application object before
// fonts are used.
QFont FontOf(const FontCase& f) { return ReportFont(QStringLiteral("Arial"), f.points, f.bold, f.italic, false); }

}  // namespace

TEST(WrappedText, MeasuresTheHeightAndWidthBoundingRectGives) {
    reporttest::EnsureGuiApp();
    for (const FontCase& f : kFonts) {
        const QFont font = FontOf(f);
        const QFontMetricsF fm(font);
        // One wrapper serves all texts and widths of a font, so anything left over from an earlier
        // wrap() would show as a wrong measure.
        const TextWrapper wrapper(font);
        for (const QString& text : kTexts)
            for (const double mm : kWidthsMm) {
                const double width = mm * kUnitsPerMm;
                const auto wrapped = wrapper.wrap(width, text);
                // Stops the test here, since the checks below dereference the layout.
                ASSERT_TRUE(wrapped) << text.toStdString();
                // The rectangle is 1e7 high so that its bottom never limits the lines; only the
                // width shapes the result.
                const QRectF need = fm.boundingRect(QRectF(0, 0, width, 1e7), Qt::TextWordWrap | Qt::AlignLeft, text);
                // EXPECT_EQ compares doubles exactly, whereas EXPECT_DOUBLE_EQ would let a
                // difference of a few last bits through.
                EXPECT_EQ(wrapped->height, need.height()) << text.toStdString() << " in " << mm << " mm, " << f.points << " pt";
                EXPECT_EQ(wrapped->width, need.width()) << text.toStdString() << " in " << mm << " mm, " << f.points << " pt";
                // The width asked for, not the one the text took. With the text and the font key
                // it records what the layout was made for, which DrawWrapped compares before using
                // it.
                EXPECT_EQ(wrapped->lineWidth, width);
                EXPECT_EQ(wrapped->text, text);
                EXPECT_EQ(wrapped->fontKey, font.key());
            }
    }
}

TEST(WrappedText, TextsDrawTextRewritesKeepToIt) {
    reporttest::EnsureGuiApp();
    const QFont plain = FontOf(kFonts[0]);
    // Each text has one feature that makes wrap() return no layout. The escape in the last one
    // ends at "z" because that is no hex digit; a letter from a to f there would become part of
    // the escape.
    for (const char* text : {"", "prvý riadok\ndruhý riadok", "tab\ttext", "koniec\r", "a\x01z"})
        EXPECT_FALSE(TextWrapper(plain).wrap(4000, QString::fromUtf8(text))) << text;
    QFont underlined = plain, struck = plain;
    underlined.setUnderline(true);
    struck.setStrikeOut(true);
    // The text itself could be wrapped, so only the font's line decoration can cause the refusal.
    EXPECT_FALSE(TextWrapper(underlined).wrap(4000, QStringLiteral("podčiarknuté")));
    EXPECT_FALSE(TextWrapper(struck).wrap(4000, QStringLiteral("prečiarknuté")));
}

// Where the layout may stand in for drawText: only for the text, font and width it was made for,
// and only where drawText would neither clip the text nor stop laying out its lines.
TEST(WrappedText, DrawnFromItsLinesOnlyWhereDrawTextDrawsThemWhole) {
    reporttest::EnsureGuiApp();
    const QFont font = FontOf(kFonts[0]);
    const QString text = QStringLiteral("Tovar číslo 7 s dlhším popisom položky, ktorý sa zalomí do viacerých riadkov");
    const double width = 4000;
    const TextWrapper wrapper(font);
    const auto w = wrapper.wrap(width, text);
    ASSERT_TRUE(w);
    // With a single line the cases below would say nothing about wrapped text.
    ASSERT_GT(w->lines.size(), 1u);
    const auto longWord = wrapper.wrap(500, QStringLiteral("Nerozdeliteľnéslovodlhšienežstĺpec"));
    // This text and the next mix the same two scripts in opposite order: under automatic direction
    // the first strong character decides, so one counts as right-to-left and the other as
    // left-to-right.
    const auto hebrew = wrapper.wrap(width, QStringLiteral("שלום עולם with some words from the left"));
    const auto mixed = wrapper.wrap(width, QStringLiteral("left first, then שלום עולם"));
    ASSERT_TRUE(longWord && hebrew && mixed);
    // Makes sure the word really sticks out of its 500 wide column, or the last case would not
    // test clipping.
    ASSERT_GT(longWord->width, 500);

    // Only DrawWrapped's return value is checked, never pixels, so a tiny image will do. It is
    // declared before the painter because it must outlive it.
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter p(&image);
    const int wrap = Qt::TextWordWrap;
    constexpr auto ltr = Qt::LeftToRight, rtl = Qt::RightToLeft, autoDir = Qt::LayoutDirectionAuto;
    // The layout is a borrowed pointer, owned by the variables above. Text and font key are kept
    // apart from it so that a case can pass ones that do not match.
    struct Case { const char* what; const WrappedText* layout; QString text, fontKey; QRectF r; int flags; Qt::LayoutDirection dir; bool drawn; };
    // Each refused case breaks one condition. The height limit is inclusive: a rectangle of
    // exactly the layout's height is accepted, one 0.01 lower is not. The width must match even
    // when there is room: 4000 - 160 = 3840 is refused for a layout made at 4000.
    const Case cases[] = {
        {"fits, top left", w.get(), text, font.key(), QRectF(100, 100, width, 2000), wrap, ltr, true},
        {"fits, bottom right", w.get(), text, font.key(), QRectF(100, 100, width, 2000), wrap | Qt::AlignRight | Qt::AlignBottom, ltr, true},
        {"fits, centred", w.get(), text, font.key(), QRectF(100, 100, width, 2000), wrap | Qt::AlignHCenter | Qt::AlignVCenter, ltr, true},
        {"exactly its height", w.get(), text, font.key(), QRectF(0, 0, width, w->height), wrap, ltr, true},
        {"a hair too low: clipped", w.get(), text, font.key(), QRectF(0, 0, width, w->height - 0.01), wrap, ltr, false},
        {"another width (a frame's inner gap)", w.get(), text, font.key(), QRectF(0, 0, width - 160, 2000), wrap, ltr, false},
        {"another text", w.get(), text + QLatin1Char('!'), font.key(), QRectF(0, 0, width, 2000), wrap, ltr, false},
        {"another font", w.get(), text, FontOf(kFonts[1]).key(), QRectF(0, 0, width, 2000), wrap, ltr, false},
        {"not wrapped", w.get(), text, font.key(), QRectF(0, 0, width, 2000), 0, ltr, false},
        {"right-to-left painter", w.get(), text, font.key(), QRectF(0, 0, width, 2000), wrap, rtl, false},
        {"automatic direction, left-to-right text", w.get(), text, font.key(), QRectF(0, 0, width, 2000), wrap, autoDir, true},
        {"automatic direction, right-to-left text first", hebrew.get(), hebrew->text, font.key(), QRectF(0, 0, width, 2000), wrap, autoDir, false},
        {"automatic direction, left-to-right text first", mixed.get(), mixed->text, font.key(), QRectF(0, 0, width, 2000), wrap, autoDir, true},
        {"left-to-right painter, right-to-left text", hebrew.get(), hebrew->text, font.key(), QRectF(0, 0, width, 2000), wrap, ltr, true},
        {"a word wider than the column: clipped", longWord.get(), longWord->text, font.key(), QRectF(0, 0, 500, 2000), wrap, ltr, false},
    };
    for (const Case& c : cases) {
        // Set for every case, since the shared painter would otherwise keep the previous case's
        // direction.
        p.setLayoutDirection(c.dir);
        EXPECT_EQ(DrawWrapped(p, *c.layout, c.text, c.fontKey, c.r, c.flags), c.drawn) << c.what;
    }
}
