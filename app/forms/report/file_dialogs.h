#pragma once
// The file dialogs of the preview (PDF export, loading and saving a prepared report) and the
// printer it prints to, behind one seam so tests can answer them without a window.
#include <QString>
#include <functional>
#include <memory>

#include "app/forms/report/print_job.h"

class QPrinter;
class QWidget;

namespace morvane::forms {

struct PreviewSeams {
    // Returns the chosen file or an empty text when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter,
                          bool save)> fileName;
    // The printer to print to; unset = the system's default printer (none installed: the
    // preview says so).
    std::function<std::unique_ptr<QPrinter>()> printer;
    // The print dialog: true = print with the options it set. Unset = TPrnDlg.
    std::function<bool(QPrinter& printer, int currentPage, PrintOptions& options)> printDialog;
};
PreviewSeams& Seams();

}  // namespace morvane::forms
