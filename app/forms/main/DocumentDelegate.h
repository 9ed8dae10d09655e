#pragma once

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <memory>

namespace morvane::forms {

// Draws the document grid exactly as QStyledItemDelegate does, but lays out each distinct cell
// text once. The style lays out a cell's text on every paint, first to find where to cut it off
// and then again to draw it, which is most of what a change of the list spends painting.
// Backgrounds, selection, the focus frame and the text colour still come from the style itself;
// only the text is drawn from a layout kept for that text, font and cell size.
class DocumentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // How many laid-out texts are kept: many screenfuls of cells, so scrolling back and forth and
    // changing the list find theirs, while a long session stays small.
    static constexpr qsizetype kMaxKept = 4096;

    struct Key {
        QString text;
        QFont font;
        int width = 0;    // of the text's rectangle, without the margins
        int height = 0;
        int alignment = 0;
        int direction = 0;
        int elide = 0;
        bool wrap = false;
        bool operator==(const Key&) const = default;
    };

private:
    struct Laid {
        Laid(const QString& text, const QFont& font) : layout(text, font) {}
        QTextLayout layout;
        QPointF offset;   // where the layout is drawn, from the text rectangle's top left
    };
    const Laid& laid(const Key& key) const;

    mutable QHash<Key, std::shared_ptr<Laid>> kept_;
};

size_t qHash(const DocumentDelegate::Key& key, size_t seed = 0);

}  // namespace morvane::forms
