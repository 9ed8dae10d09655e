#pragma once
// The preview: pages of the prepared report with navigation, zoom, margins, print, PDF export,
// loading and saving a prepared report and the template designer.
#include <QDialog>

#include "app/core/report/page_painter.h"
#include "app/core/report/printing.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace morvane::forms {

class PageView;

class TPrnPreview : public QDialog {
    Q_OBJECT
public:
    enum Button { Print, Open, Save, First, Prior, Next, Last, Zoom100, FourPages, ZoomIn, ZoomOut, Pdf, Design, Close, ButtonCount };

    TPrnPreview(report::PrintJob& job, QWidget* parent = nullptr);

    // Attaches the report, updates the controls and shows the first page's margins; runs 50 ms
    // after the window opens.
    void attach();
    QToolButton* button(Button b) const { return buttons_[b]; }
    QLineEdit* topMargin() const { return top_; }
    QLineEdit* bottomMargin() const { return bottom_; }
    QLabel* pageIndicator() const { return indicator_; }
    PageView* view() const { return view_; }
    bool isPrinting() const { return printing_; }
    const report::PrintJob& job() const { return job_; }
    int pageCount() const { return static_cast<int>(job_.prepared.pages.size()); }

    void print();
    void exportPdf();
    void design();
    void openPrepared();
    void savePrepared();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void updateControls();
    void applyMargin(bool top);
    void setZoom(double z);
    report::PaintOptions paint() const { return {job_.withoutColours}; }

    report::PrintJob& job_;
    PageView* view_;
    QToolButton* buttons_[ButtonCount] = {};
    QLineEdit* top_;
    QLineEdit* bottom_;
    QLabel* indicator_;
    bool printing_ = false;
    bool cancelPrint_ = false;
    bool attached_ = false;
};

}  // namespace morvane::forms
