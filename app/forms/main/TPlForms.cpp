// The one place where the main window's actions meet the forms of the other parts of the
// program. A member left empty keeps its action disabled.
#include <QComboBox>
#include <QLabel>

#include "app/core/dataset/table.h"
#include "app/forms/TPl.h"
#include "app/forms/editors/editors.h"
#include "app/forms/report/printing_ui.h"
#include "app/forms/sale/erp.h"

namespace morvane::forms {

TPlFormulare PripojeneFormulare() {
    TPlFormulare f;
    f.editDocument = [](TPl& w, int) {
        DocumentEditorHooks hooks;
        hooks.copDok = w.CopDok;
        hooks.clearCopyLabel = [&w] { w.LKop->clear(); };
        EditDocument(&w, w.tab(), hooks);
    };
    f.payment = [](TPl& w) { EditPayment(&w, w.tab()); };
    f.commonText = [](TPl& w) { EditCommonText(&w, w.tab(), w.FiTyp->currentText()); };
    f.copyItems = [](TPl& w) {
        QString label;
        if (!CopyDocumentItems(w.tab(), &label)) return;
        w.CopDok = w.tab().table(QStringLiteral("Dok")).asInt(QStringLiteral("Odb"));
        w.LKop->setText(label);
    };
    f.itemOverview = [](TPl& w) { ShowItemOverview(&w, w.tab(), w.FiMena->currentText()); };
    f.print = [](TPl& w, int printType) { PrintType(&w, printType); };
    f.cashRegister = [](TPl& w) { ShowCashRegisterSale(&w); };
    // Not connected yet (their forms come later): chooseCustomer, addressBook,
    // chooseSpecification, specifications, userTexts, catalogue, company, bankAccounts, backup,
    // restore, importOld, about, help.
    return f;
}

}  // namespace morvane::forms
