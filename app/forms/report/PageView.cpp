/*
 * Draws the pages of a prepared report on a grey canvas inside a scroll area, one page at the
 * chosen zoom or up to four at once. PageView holds the state (report, page, zoom, four-page mode)
 * and the canvas reads it through its pointer to the view. Each setter changes that state and ends
 * in refresh(), which resizes the canvas to what the layout needs and repaints it. The report is
 * kept as a pointer, so it must stay alive while it is shown.
 */
#include "app/forms/report/PageView.h"

#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace morvane::forms {

namespace {
constexpr int kGap = 12;
const QColor kBackground(128, 128, 128);   // around the pages, also where the pages leave room

double PxPerMmAtRealSize(const QWidget* w) {
    const double dpi = w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
    return dpi / 25.4;
}
}  // namespace

class PageCanvas : public QWidget {
public:
    explicit PageCanvas(PageView* view) : QWidget(view), v_(view) {}

    double pxPerMm() const { return PxPerMmAtRealSize(this) * v_->layout().scale; }
    // Indices of the pages on show: one or up to four from the current page on, fewer at the end.
    // With 6 pages and page_ 4, four-page mode gives 4 and 5. layout() calls this, so it must not
    // ask for the layout itself.
    std::vector<int> shown() const {
        std::vector<int> out;
        if (!v_->report_ || v_->report_->pages.empty()) return out;
        const int n = static_cast<int>(v_->report_->pages.size());
        for (int i = v_->page_; i < std::min(n, v_->page_ + (v_->four_ ? 4 : 1)); ++i) out.push_back(i);
        return out;
    }
    // One page of 210 x 297 mm at 96 dpi and scale 1 is 793 x 1122 pixels, so the canvas is 817 x
    // 1146 with its gaps.
    QSize wanted() const {
        const auto pages = shown();
        if (pages.empty()) return {100, 100};
        const auto& p = v_->report_->pages[pages[0]];
        const int w = static_cast<int>(p.width * pxPerMm()), h = static_cast<int>(p.height * pxPerMm());
        const auto l = v_->layout();
        return {l.columns * w + (l.columns + 1) * kGap, l.rows * h + (l.rows + 1) * kGap};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), kBackground);
        const auto pages = shown();
        const int cols = v_->layout().columns;
        for (size_t k = 0; k < pages.size(); ++k) {
            const auto& page = v_->report_->pages[pages[k]];
            const double s = pxPerMm();
            const int w = static_cast<int>(page.width * s), h = static_cast<int>(page.height * s);
            const int col = static_cast<int>(k) % cols, row = static_cast<int>(k) / cols;
            const QPoint at(kGap + col * (w + kGap), kGap + row * (h + kGap));
            p.fillRect(QRect(at + QPoint(3, 3), QSize(w, h)), QColor(60, 60, 60));
            p.fillRect(QRect(at, QSize(w, h)), Qt::white);
            p.save();
            p.translate(at);
            // The clip keeps a page's content off its neighbours and the gaps.
            p.setClipRect(QRect(0, 0, w, h));
            report::PaintPage(p, page, s, v_->options_);
            p.restore();
        }
    }

private:
    PageView* v_;
};

PageView::PageView(QWidget* parent) : QScrollArea(parent), canvas_(new PageCanvas(this)) {
    setWidget(canvas_);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Dark, kBackground);
    viewport()->setPalette(pal);
}

void PageView::setReport(const report::PreparedReport* report, const report::PaintOptions& options) {
    report_ = report;
    options_ = options;
    // Keeps the current page where it still exists, else goes to the last one; an empty report
    // gives 0.
    if (report_ && page_ >= static_cast<int>(report_->pages.size())) page_ = std::max(0, static_cast<int>(report_->pages.size()) - 1);
    refresh();
}

void PageView::setPage(int index) {
    const int n = report_ ? static_cast<int>(report_->pages.size()) : 0;
    page_ = std::clamp(index, 0, std::max(0, n - 1));
    refresh();
}

void PageView::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, 0.1, 5.0);
    refresh();
}

void PageView::setFourPages(bool on) {
    four_ = on;
    refresh();
}

PageView::Layout PageView::layout() const {
    Layout best;
    best.scale = zoom_;
    const int n = static_cast<int>(canvas_->shown().size());
    if (!four_ || n == 0) return best;
    // The room the scroll area gives without scroll bars; the pages must fit it whole.
    const QSize room = maximumViewportSize();
    const auto& first = report_->pages[static_cast<size_t>(page_)];
    const double w = first.width * PxPerMmAtRealSize(this), h = first.height * PxPerMmAtRealSize(this);
    double fit = -1;
    // Only a real gain replaces the best scale so far, so on a tie the arrangement with more
    // columns stays. For four pages of 210 x 297 mm at 96 dpi in a room of 1900 x 1000 pixels, one
    // row allows 0.58 and two by two 0.43, so the row wins.
    for (int cols = n; cols >= 1; --cols) {
        const int rows = (n + cols - 1) / cols;
        const double s = std::min((room.width() - (cols + 1) * kGap) / (cols * w), (room.height() - (rows + 1) * kGap) / (rows * h));
        if (s > fit + 1e-9) {
            fit = s;
            best.columns = cols;
            best.rows = rows;
        }
    }
    // The chosen zoom is the upper limit: four-page mode can shrink pages but not enlarge them.
    // setZoom's minimum of 0.1 keeps the two limits in order.
    best.scale = std::clamp(fit, 0.05, zoom_);
    return best;
}

double PageView::shownScale() const { return layout().scale; }
int PageView::shownPages() const { return static_cast<int>(canvas_->shown().size()); }
int PageView::columns() const { return layout().columns; }

void PageView::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    refresh();
}

void PageView::refresh() {
    canvas_->resize(canvas_->wanted());
    canvas_->update();
}

}  // namespace morvane::forms
