#pragma once
// Shows prepared pages at a zoom, one page or four at once, in a scroll area (the mouse wheel
// scrolls). Four pages are laid out in a row or two by two, whichever shows them larger, and
// never larger than lets all four fit the window. Drawing goes through the report engine's
// page painter.
#include <QScrollArea>

#include "app/core/report/page_painter.h"
#include "app/core/report/prepared_report.h"

namespace morvane::forms {

class PageCanvas;

class PageView : public QScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    void setReport(const report::PreparedReport* report, const report::PaintOptions& options);
    void setPage(int index);          // 0-based, clamped
    int page() const { return page_; }
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    void setFourPages(bool on);
    bool fourPages() const { return four_; }
    // The scale the pages are drawn at (1 = real size), how many are shown and how many stand
    // side by side.
    double shownScale() const;
    int shownPages() const;
    int columns() const;
    void refresh();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class PageCanvas;
    struct Layout { int columns = 1, rows = 1; double scale = 1; };
    Layout layout() const;
    const report::PreparedReport* report_ = nullptr;
    report::PaintOptions options_;
    PageCanvas* canvas_;
    int page_ = 0;
    double zoom_ = 1.0;
    bool four_ = false;
};

}  // namespace morvane::forms
