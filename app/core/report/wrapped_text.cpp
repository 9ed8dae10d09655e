#include "app/core/report/wrapped_text.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace morvane::report {

TextWrapper::TextWrapper(const QFont& font)
    : font_(font), key_(font.key()), leading_(QFontMetricsF(font).leading()),
      decorated_(font.underline() || font.strikeOut() || font.overline()) {}

std::shared_ptr<const WrappedText> TextWrapper::wrap(double lineWidth, const QString& text) const {
    if (text.isEmpty() || decorated_) return nullptr;
    // drawText turns these into spaces or line separators before laying the text out.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) return nullptr;
    auto out = std::make_shared<WrappedText>();
    out->text = text;
    out->fontKey = key_;
    out->lineWidth = lineWidth;
    out->rightToLeft = text.isRightToLeft();
    QTextLayout layout(text, font_);
    QTextOption option;   // wrapped at word boundaries, as Qt::TextWordWrap asks
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);   // the glyphs stay for the runs taken below
    // The lines are stacked as drawText stacks them: a leading between two lines and each line on
    // a whole unit, its height its ascent and descent. The arithmetic is drawText's, step by step,
    // so the height comes out the same to the last bit.
    const double leading = leading_;
    double height = -leading;
    layout.beginLayout();
    for (;;) {
        QTextLine l = layout.createLine();
        if (!l.isValid()) break;
        l.setLineWidth(std::max(0.0, lineWidth));
        height += leading;
        height = qCeil(height);
        l.setPosition(QPointF(0, height));
        height += l.ascent() + l.descent();
        out->width = std::max(out->width, l.naturalTextWidth());
    }
    layout.endLayout();
    out->height = height;
    out->lines.reserve(layout.lineCount());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine l = layout.lineAt(i);
        out->lines.push_back({l.glyphRuns(), l.horizontalAdvance()});
    }
    return out;
}

bool DrawWrapped(QPainter& p, const WrappedText& w, const QString& text, const QString& fontKey, const QRectF& r,
                 int flags) {
    // The width is compared exactly: it is the same number when the rectangle is the one measured.
    if (!(flags & Qt::TextWordWrap) || r.width() != w.lineWidth || text != w.text || fontKey != w.fontKey ||
        !(p.layoutDirection() == Qt::LeftToRight || (p.layoutDirection() == Qt::LayoutDirectionAuto && !w.rightToLeft)))
        return false;
    double yoff = 0, xoff = 0;
    if (flags & Qt::AlignBottom) yoff = r.height() - w.height;
    else if (flags & Qt::AlignVCenter) yoff = (r.height() - w.height) / 2;
    if (flags & Qt::AlignRight) xoff = r.width() - w.width;
    else if (flags & Qt::AlignHCenter) xoff = (r.width() - w.width) / 2;
    // drawText clips a text that overflows its rectangle (and stops laying out lines below it).
    if (!r.contains(QRectF(r.x() + xoff, r.y() + yoff, w.width, w.height))) return false;
    for (const WrappedText::Line& line : w.lines) {
        xoff = 0;
        if (flags & Qt::AlignRight) xoff = r.width() - line.advance;
        else if (flags & Qt::AlignHCenter) xoff = (r.width() - line.advance) / 2;
        for (const QGlyphRun& run : line.runs) p.drawGlyphRun(QPointF(r.x() + xoff, r.y() + yoff), run);
    }
    return true;
}

}  // namespace morvane::report
