#pragma once
// The one page painter: the preview widget, the printer and the PDF writer all draw prepared
// pages through it, so what the preview shows is what prints.
#include <QPainter>
#include <QString>

#include "app/core/report/prepared_report.h"

namespace morvane::report {

struct PaintOptions {
    // The "print without colours" setting: texts and their frames in black, lines in the grey of
    // their own lightness, fills in a light grey that black text stays readable on; pictures
    // (the logo) keep their colours.
    bool withoutColours = false;
};

// Draws `page` with its top-left corner at the painter's origin, `pxPerMm` device pixels
// per millimetre.
void PaintPage(QPainter& painter, const PreparedPage& page, double pxPerMm, const PaintOptions& options);

struct PdfOptions {
    QString title;       // document title
    QString subject;     // the template's report name
    PaintOptions paint;
};

// Writes every page to a PDF file; false with `error` set when the file cannot be written.
bool ExportPdf(const PreparedReport& report, const QString& path, const PdfOptions& options, QString* error = nullptr);

// Page numbers chosen by a list such as "1,3,5-12" among `pageCount` pages (1-based, in the
// list's order, duplicates kept out). Numbers outside 1..pageCount are left out; a malformed
// list gives false.
bool ParsePageList(const QString& list, int pageCount, std::vector<int>& pages);

}  // namespace morvane::report
