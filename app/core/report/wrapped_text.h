#pragma once
// A wrapped text laid out once: measured while a report is prepared and drawn from the same lines
// when it is exported, so a description is shaped once and not again for the PDF. The text is laid
// out as QFontMetricsF::boundingRect and QPainter::drawText lay out a text with Qt::TextWordWrap:
// the same lines and exactly the same height (the band it stretches, and so every page after it,
// stay where boundingRect put them), and drawn with the same glyphs at the same places.
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace morvane::report {

struct WrappedText {
    struct Line {
        QList<QGlyphRun> runs;   // positions from the text's top-left corner
        double advance = 0;      // as drawText aligns the line
    };
    QString text;
    QString fontKey;             // QFont::key() of the font it was laid out in
    double lineWidth = 0;        // the width it was wrapped to
    double width = 0;            // the widest line, as drawText measures the block
    double height = 0;           // the height boundingRect gives
    bool rightToLeft = false;    // the direction a painter of automatic direction would give it
    // The lines' glyph runs, kept rather than the layout they came from: about 1.1 KB a text
    // against 2.2 KB, and a report's first run pays for every page of memory it touches first (a
    // page fault per 4 KB), more than taking the runs out costs.
    std::vector<Line> lines;
};

// Lays texts out in one font; made once per font, as the font's key and leading are.
class TextWrapper {
public:
    explicit TextWrapper(const QFont& font);
    const QFont& font() const { return font_; }
    // `text` wrapped to `lineWidth` (in the font's pixels). Null where drawText would first rewrite
    // the text or draw more than glyphs: an empty text, line breaks, tabs and other control
    // characters, an underlined or struck-out font. Those keep to boundingRect and drawText.
    std::shared_ptr<const WrappedText> wrap(double lineWidth, const QString& text) const;

private:
    QFont font_;
    QString key_;
    double leading_ = 0;
    bool decorated_ = false;
};

// Draws `wrapped` as p.drawText(r, flags, text) would with a font whose key is `fontKey`. False
// when it cannot and drawText has to: another text, font or width than it was laid out for, flags
// without Qt::TextWordWrap, a text drawText would clip, a painter laying it out right to left
// (the measuring lays every text out left to right).
bool DrawWrapped(QPainter& p, const WrappedText& wrapped, const QString& text, const QString& fontKey, const QRectF& r,
                 int flags);

}  // namespace morvane::report
