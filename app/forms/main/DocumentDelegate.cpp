#include "app/forms/main/DocumentDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

namespace morvane::forms {

size_t qHash(const DocumentDelegate::Key& key, size_t seed) {
    return qHashMulti(seed, key.text, key.font, key.width, key.height, key.alignment, key.direction, key.elide, key.wrap);
}

namespace {

QTextOption TextOption(const DocumentDelegate::Key& key) {
    QTextOption o;
    o.setWrapMode(key.wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    const auto dir = Qt::LayoutDirection(key.direction);
    o.setTextDirection(dir);
    o.setAlignment(QStyle::visualAlignment(dir, Qt::Alignment(key.alignment)));
    return o;
}

// Lays the text out line under line in the given width. With a height, it stops once the line
// after would not fit and says which line was the last one shown (-1: all of them were).
void LayOut(QTextLayout& layout, int width, int maxHeight = -1, int* lastShown = nullptr) {
    if (lastShown) *lastShown = -1;
    qreal height = 0;
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        if (maxHeight > 0 && lastShown && height + line.height() > maxHeight) {
            *lastShown = layout.createLine().isValid() ? i : -1;
            break;
        }
    }
    layout.endLayout();
}

}  // namespace

// What the style shows of a cell's text and where: the lines that fit the text's rectangle
// (placed by the vertical alignment), each cut off with the elide mode where it is wider than
// the rectangle, and the last one shown ending in an ellipsis when more of the text would not
// fit. Worked out and laid out once per text, font and rectangle size, relative to the
// rectangle's top left, which is all of it depends on.
const DocumentDelegate::Laid& DocumentDelegate::laid(const Key& key) const {
    if (auto it = kept_.constFind(key); it != kept_.constEnd()) return **it;
    if (kept_.size() >= kMaxKept) kept_.clear();

    const QTextOption option = TextOption(key);
    const Qt::Alignment align(key.alignment);
    const QRect area(0, 0, key.width, key.height);
    QTextLayout probe(key.text, key.font);
    probe.setTextOption(option);
    int lastShown = -1;
    LayOut(probe, key.width, align.testFlag(Qt::AlignVCenter) ? key.height : -1, &lastShown);
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, align,
                                             probe.boundingRect().size().toSize(), area);
    QPointF offset(area.x(), placed.top());

    const QFontMetrics metrics(key.font);
    QString shown;
    qreal height = 0;
    const int lines = probe.lineCount();
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = probe.lineAt(i);
        height += line.height();
        if (height + placed.top() <= area.top()) {   // above the rectangle
            offset.ry() += line.height();
            continue;
        }
        const bool wider = line.naturalTextWidth() > area.width();
        bool endsShort = lastShown == i;
        if (!wider && i + 1 < lines) {
            const int nextHeight = height + probe.lineAt(i + 1).height() / 2;
            // less than half of the next line would show
            if (nextHeight + placed.top() > area.height() + area.top()) endsShort = true;
        }
        QString text = key.text.mid(line.textStart(), line.textLength());
        if (wider || endsShort) {
            if (endsShort) {
                if (text.endsWith(QChar::LineSeparator)) text.chop(1);
                text += QChar(0x2026);
            }
            shown += metrics.elidedText(text, Qt::TextElideMode(key.elide), area.width());
            if (i < lines - 1 && !shown.endsWith(QChar::LineSeparator)) shown += QChar::LineSeparator;
        } else {
            shown += text;
        }
        if (height + placed.top() >= area.bottom() || (lastShown >= 0 && lastShown == i)) break;
    }

    auto kept = std::make_shared<Laid>(shown, key.font);
    kept->offset = offset;
    kept->layout.setTextOption(option);
    kept->layout.setCacheEnabled(true);
    LayOut(kept->layout, key.width);
    return **kept_.insert(key, std::move(kept));
}

void DocumentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    // Variants of a text separated by U+009C, of which the style shows the longest that fits, are
    // left to the style, and so is a cell being edited. So is every cell under another style than
    // Fusion (the skins' and, here, the native one): a desktop's own style or a style sheet may
    // draw item text its own way.
    const bool ownText = !opt.text.isEmpty() && !opt.text.contains(QChar(0x9c)) &&
                         !(opt.state & QStyle::State_Editing) &&
                         style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
    if (!ownText) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }

    // Everything but the text and the focus frame, which the style draws after the text.
    QStyleOptionViewItem back = opt;
    back.text.clear();
    back.state &= ~QStyle::State_HasFocus;

    // With the decoration beside the text and shown as selected, the text's rectangle is what is
    // left of the cell whatever the text, so it is found without laying the text out.
    const bool besides = opt.decorationPosition == QStyleOptionViewItem::Left ||
                         opt.decorationPosition == QStyleOptionViewItem::Right;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText,
                                                 opt.showDecorationSelected && besides ? &back : &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = textRect.adjusted(margin, 0, -margin, 0);
    const Laid& text = laid(Key{opt.text, opt.font, area.width(), area.height(), int(opt.displayAlignment),
                                int(opt.direction), int(opt.textElideMode),
                                bool(opt.features & QStyleOptionViewItem::WrapText)});

    style->drawControl(QStyle::CE_ItemViewItem, &back, painter, widget);

    painter->save();
    painter->setClipRect(opt.rect);
    QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active)) cg = QPalette::Inactive;
    painter->setPen(opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
    text.layout.draw(painter, QPointF(area.topLeft()) + text.offset);

    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup fg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = opt.palette.color(fg, opt.state & QStyle::State_Selected ? QPalette::Highlight
                                                                                         : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

}  // namespace morvane::forms
