/*
 * Turns the print options into a list of page numbers and paints those pages on a printer.
 * PagesToPrint() picks the range, filters it by odd or even, then repeats pages for the copies;
 * PrintReport() walks that list and asks about cancelling before each page. The printer must be
 * set up before the painter begins.
 */
#include "app/forms/report/print_job.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace morvane::forms {

bool PagesToPrint(const PrintOptions& o, int pageCount, std::vector<int>& out) {
    std::vector<int> chosen;
    switch (o.range) {
    case PrintOptions::Range::All:
        for (int i = 1; i <= pageCount; ++i) chosen.push_back(i);
        break;
    case PrintOptions::Range::Current:
        if (o.currentPage >= 1 && o.currentPage <= pageCount) chosen.push_back(o.currentPage);
        break;
    case PrintOptions::Range::List:
        if (!report::ParsePageList(o.pages, pageCount, chosen)) return false;
        break;
    }
    std::vector<int> filtered;
    for (int p : chosen)
        if (o.which == PrintOptions::Which::All || (o.which == PrintOptions::Which::Odd) == (p % 2 == 1)) filtered.push_back(p);
    out.clear();
    // Pages 1 and 2 in two copies come out as 1,2,1,2 when collated and as 1,1,2,2 otherwise.
    // Fewer than one copy counts as one.
    const int copies = std::max(1, o.copies);
    if (o.collate) {
        for (int c = 0; c < copies; ++c) out.insert(out.end(), filtered.begin(), filtered.end());
    } else {
        for (int p : filtered) out.insert(out.end(), copies, p);
    }
    return true;
}

bool PrintReport(const report::PreparedReport& report, QPrinter& printer, const PrintOptions& o,
                 const report::PaintOptions& paint, const std::function<bool()>& cancelled) {
    std::vector<int> pages;
    if (!PagesToPrint(o, static_cast<int>(report.pages.size()), pages) || pages.empty()) return false;
    // Copies are laid out here; the driver prints each page once.
    printer.setCopyCount(1);
    printer.setFullPage(true);
    printer.setDocName(report.name);
    // The first page printed sets the paper size for the whole job.
    const auto& first = report.pages[static_cast<size_t>(pages[0] - 1)];
    printer.setPageSize(QPageSize(QSizeF(first.width, first.height), QPageSize::Millimeter));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Page sizes are in millimetres: 600 dpi gives about 23.6 device pixels per millimetre.
    const double pxPerMm = printer.resolution() / 25.4;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (cancelled && cancelled()) {
            printer.abort();
            break;
        }
        // begin() has already opened the first sheet, so a new one is needed only from the second
        // page on.
        if (i > 0) printer.newPage();
        report::PaintPage(painter, report.pages[static_cast<size_t>(pages[i] - 1)], pxPerMm, paint);
        QCoreApplication::processEvents();
    }
    return painter.end();
}

}  // namespace morvane::forms
