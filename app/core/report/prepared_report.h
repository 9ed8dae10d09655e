#pragma once
// A prepared report: the pages the engine laid out, as drawing primitives in millimetres.
// It can be saved and loaded (our own binary format, checked on load: a damaged or hostile
// file gives a clear error and never an out-of-bounds read).
#include <QByteArray>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

namespace morvane::report {

struct WrappedText;

struct PreparedItem {
    enum class Kind : quint8 { Text = 0, Line = 1, Rect = 2, Picture = 3 };
    Kind kind = Kind::Text;
    QRectF rect;                   // mm on the page; a line runs from top-left to bottom-right
    QString text;
    QString font;
    double size = 10;              // points
    bool bold = false, italic = false, underline = false, wrap = false, frame = false;
    quint8 align = 0;              // 0 left, 1 center, 2 right
    quint8 valign = 0;             // 0 top, 1 center, 2 bottom
    QRgb color = 0xFF000000;
    QRgb fill = 0;                 // alpha 0 = none
    double lineWidth = 0.2;
    QByteArray picture;            // encoded image bytes
    // A stretched text's lines as the preparation laid them out to measure it, for the export to
    // draw without shaping the text again. Not saved: a report loaded from a file draws its texts
    // with drawText, as every screen and printer does.
    std::shared_ptr<const WrappedText> wrapped;
};

struct PreparedPage {
    double width = 210, height = 297;
    double left = 10, top = 10, right = 10, bottom = 10;
    std::vector<PreparedItem> items;
};

class PreparedError : public std::runtime_error {
public:
    explicit PreparedError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

struct PreparedReport {
    QString name;                  // report name
    std::vector<PreparedPage> pages;

    QByteArray toBytes() const;
    static PreparedReport FromBytes(const QByteArray& bytes);   // throws PreparedError
    void save(const QString& path) const;
    static PreparedReport Load(const QString& path);
};

}  // namespace morvane::report
