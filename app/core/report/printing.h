#pragma once
// Printing from report templates: choosing the template of a print type (TlacDokladu), and
// loading, preparing and previewing it (Tlac). The widgets (template list, preview) are handed
// in as a small interface, so the rules run in tests without a screen.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/core/report/prepared_report.h"
#include "app/core/report/report_datasets.h"
#include "app/core/report/report_template.h"

namespace morvane::startup { class TTab; }

namespace morvane::report {

// Sub-folders of the print folder searched for a print type, in order; empty for an unknown type.
QStringList PrintFolders(int printType);

struct TemplateEntry {
    QString shown;   // file name without folder and extension
    QString path;    // full path
};
// Every file of the type's sub-folders: by sub-folder in the table's order, sorted by full
// path (case ignored, Slovak rules) within each.
std::vector<TemplateEntry> ListTemplates(const QString& pthPrn, int printType);

// The report name of a document print: shown name + " (" + document number + ")".
QString ReportName(const QString& shown, const QString& cislo);

// What Tlac shows: the template, its prepared report, and the way to prepare it again (after
// a margin change or the designer). The preview sets marginsChanged when its margins were
// edited; the template is then saved back to its file.
struct PrintJob {
    QString file;
    QString title;                  // BezpecnyNazov(report name)
    ReportTemplate tmpl;
    PreparedReport prepared;
    bool marginsChanged = false;
    bool withoutColours = false;    // BezFarieb
    // Prepares a template over this print's datasets and variables (throws on failure); the
    // designer uses it for its live preview.
    std::function<PreparedReport(const ReportTemplate&)> prepare;
    void prepareAgain() { prepared = prepare(tmpl); }   // after a margin change or the designer
};

// The widgets Tlac and TlacDokladu need.
struct PrintUi {
    std::function<void(bool busy)> waitCursor;           // wait cursor on / off
    std::function<void(PrintJob& job)> preview;          // TPrnPreview, modal
    // TPrt: the list of entries; `print` prints the entry of that index. Modal.
    std::function<void(const std::vector<TemplateEntry>& entries, const std::function<void(int)>& print)> chooseTemplate;
    std::function<void()> processEvents;
};

// TTab.Tlac: false when the template is missing or damaged (after the warning).
bool Tlac(startup::TTab& tab, const QString& file, const QString& reportName, const PrintVariables& vars,
          const PrintUi& ui);

// TlacDokladu: lists the templates of the print type and prints the one chosen.
void TlacDokladu(startup::TTab& tab, int printType, const PrintUi& ui, const QString& polFlt = {});

// Whether no item of the current document has a discount (BezZliav).
bool DocumentHasNoDiscount(startup::TTab& tab);
// The decimals the current document's stored unit prices need and those of its item totals
// (the precision its bases were summed at); 0 and 0 without a document or items.
struct DocumentDecimals {
    int prices = 0;
    int totals = 0;
};
DocumentDecimals DocumentPrintDecimals(startup::TTab& tab);

}  // namespace morvane::report
