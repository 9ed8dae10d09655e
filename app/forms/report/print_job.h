#pragma once
// Sending a prepared report to a QPrinter with the print dialog's options: the page choice
// (all, the current page or a list such as "1,3,5-12"), odd or even pages, copies and
// collation. Pages are chosen here, so every printer (and a file printer) behaves the same.
#include <QString>
#include <functional>
#include <vector>

#include "app/core/report/page_painter.h"
#include "app/core/report/prepared_report.h"

class QPrinter;

namespace morvane::forms {

struct PrintOptions {
    enum class Range { All, Current, List };
    enum class Which { All, Odd, Even };
    Range range = Range::All;
    int currentPage = 1;              // 1-based, for Range::Current
    QString pages = QStringLiteral("1,3,5-12");
    Which which = Which::All;
    int copies = 1;
    bool collate = true;
};

// The page numbers (1-based) in the order they are printed, copies and collation included;
// false for a malformed page list.
bool PagesToPrint(const PrintOptions& o, int pageCount, std::vector<int>& out);

// Prints; `cancelled` is asked between pages. false when the printer could not start.
bool PrintReport(const report::PreparedReport& report, QPrinter& printer, const PrintOptions& o,
                 const report::PaintOptions& paint, const std::function<bool()>& cancelled = {});

}  // namespace morvane::forms
