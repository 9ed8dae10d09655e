/*
 * Opens the editors as modal dialogs on the rows that are current in the shared tables, and turns
 * the dialog's result into true or false. The caller positions the tables first; the dialogs live
 * on the stack, so each is gone when its function returns. The item overview also builds its data
 * before the form opens and drops it afterwards.
 */
#include "app/forms/editors/editors.h"

#include <QApplication>
#include <QCursor>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/editors/TEdDoP.h"
#include "app/forms/editors/TEdDoT.h"
#include "app/forms/editors/TEdDok.h"
#include "app/forms/editors/TEdPrD.h"
#include "app/forms/editors/TEdUhr.h"
#include "app/forms/editors/TFPol.h"

namespace morvane::forms {

PrintHooks& Printing() {
    static PrintHooks hooks;
    return hooks;
}

editing::AmountSettings AmountSettingsOf(startup::TTab& tab) {
    // The settings the calculated fields read, so an editor shows what the list shows.
    const auto& calc = tab.DataDB().calcContext();
    // Without a provider in the calculation context the default settings apply.
    return calc.amountSettings ? calc.amountSettings() : editing::AmountSettings{};
}

bool SupplierIsVatPayer(startup::TTab& tab) {
    dataset::Table& fir = tab.table(QStringLiteral("Fir"));
    if (fir.isEmpty()) return false;
    // Moves Fir to its first row, which is the one that counts as the supplier.
    fir.first();
    return fir.asBool(QStringLiteral("Platca"));
}

bool EditDocument(QWidget* parent, startup::TTab& tab, const DocumentEditorHooks& hooks) {
    // The type is read from the current Dok row, so a new document must have its Typ set before
    // this call.
    const qint64 typ = tab.table(QStringLiteral("Dok")).asInt(QStringLiteral("Typ"));
    if (typ == 7 || typ == 9) {
        TEdPrD ed(tab, parent);
        return ed.exec() == QDialog::Accepted;
    }
    TEdDok ed(tab, hooks, parent);
    return ed.exec() == QDialog::Accepted;
}

bool EditPayment(QWidget* parent, startup::TTab& tab) {
    TEdUhr ed(tab, parent);
    return ed.exec() == QDialog::Accepted;
}

bool EditCommonText(QWidget* parent, startup::TTab& tab, const QString& typeListItem) {
    TEdDoT ed(tab, typeListItem, parent);
    return ed.exec() == QDialog::Accepted;
}

bool CopyDocumentItems(startup::TTab& tab, QString* label) {
    if (!editing::CopyItemsToMemory(tab.DataDB())) {
        utils::SpravaInfo(QStringLiteral("Tento doklad neobsahuje žiadne položky !"));
        return false;
    }
    // The label may be null, and it is left untouched when there was nothing to copy.
    if (label) *label = editing::CopyLabel(tab.table(QStringLiteral("Dok")));
    return true;
}

void ShowItemOverview(QWidget* parent, startup::TTab& tab, const QString& currencyText) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        editing::FillOverview(tab.DataDB());
    } catch (...) {
        // Override cursors stack up in Qt, so this one has to be taken off on the failing path
        // too, or the wait cursor would stay.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    {
        // The inner block destroys the form before the data it shows is dropped.
        TFPol form(tab, currencyText, parent);
        form.exec();
    }
    editing::DropOverview(tab.DataDB());
}

}  // namespace morvane::forms
