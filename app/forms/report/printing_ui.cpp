/*
 * Connects the core print flow to the program's windows. The print actions go through PrintType(),
 * which does nothing unless a company database is open and otherwise hands TlacDokladu() the
 * callbacks from MakePrintUi().
 */
#include "app/forms/report/printing_ui.h"

#include <QApplication>
#include <QCursor>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/settings/setup_record.h"
#include "app/core/startup/ttab.h"
#include "app/forms/report/TPrnPreview.h"
#include "app/forms/report/TPrt.h"

namespace morvane::forms {

// The callbacks keep the bare `parent` pointer, so `parent` must live as long as the returned
// PrintUi is used.
report::PrintUi MakePrintUi(QWidget* parent) {
    report::PrintUi ui;
    // Qt stacks override cursors, so a call with true needs a matching call with false.
    ui.waitCursor = [](bool busy) {
        if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    };
    ui.preview = [parent](report::PrintJob& job) {
        TPrnPreview preview(job, parent);
        preview.exec();
    };
    ui.chooseTemplate = [parent](const std::vector<report::TemplateEntry>& entries, const std::function<void(int)>& print) {
        auto* tab = startup::TTab::Instance();
        // Without a data module the list stays open after printing.
        const bool close = tab && tab->Setup.value(settings::SetupField::ZatvarajZoznam) != 0;
        TPrt list(entries, print, close, parent);
        list.exec();
    };
    ui.processEvents = [] { QCoreApplication::processEvents(); };
    return ui;
}

void PrintType(QWidget* parent, int printType, const QString& polFlt) {
    auto* tab = startup::TTab::Instance();
    if (!tab || !tab->hasDataDB()) return;
    report::TlacDokladu(*tab, printType, MakePrintUi(parent), polFlt);
}

void PrintDocument(QWidget* parent) {
    auto* tab = startup::TTab::Instance();
    if (!tab || !tab->hasDataDB()) return;
    auto& dok = tab->DataDB().table(QStringLiteral("Dok"));
    // Without a row there is no Typ to take the print type from.
    if (dok.isEmpty()) return;
    PrintType(parent, static_cast<int>(dok.asInt(QStringLiteral("Typ"))));
}

void PrintItemOverview(QWidget* parent, const QString& polFlt) { PrintType(parent, 200, polFlt); }
void PrintAddressBook(QWidget* parent) { PrintType(parent, 300); }
void PrintCatalogue(QWidget* parent) { PrintType(parent, 400); }

}  // namespace morvane::forms
