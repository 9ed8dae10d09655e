// The one place where the main window's actions meet the forms of the other parts of the
// program. A member left empty keeps its action disabled.
#include <QComboBox>
#include <QLabel>

#include "app/core/dataset/table.h"
#include "app/forms/main/TPl.h"
#include "app/forms/backup/service_forms.h"
#include "app/forms/editors/TFPol.h"
#include "app/forms/editors/editors.h"
#include "app/forms/lists/lists_ui.h"
#include "app/forms/report/printing_ui.h"
#include "app/forms/sale/erp.h"

namespace morvane::forms {

namespace {

// The filter choosers: the list form of a table, and the chosen row's number and text.
bool Choose(TPl& w, const QString& tableName, const QString& textField,
            qint64 (*chooser)(startup::TTab&, qint64, QWidget*), qint64& pc, QString& text) {
    dataset::Table& table = w.tab().table(tableName);
    const qint64 chosen = chooser(w.tab(), pc, &w);
    if (chosen <= 0 || !table.locate({QStringLiteral("PC")}, {chosen})) return false;
    pc = chosen;
    text = table.asString(textField);
    return true;
}

}  // namespace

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
    f.chooseCustomer = [](TPl& w, qint64& pc, QString& text) {
        return Choose(w, QStringLiteral("Adr"), QStringLiteral("xNazov"), &ChooseCustomer, pc, text);
    };
    f.chooseSpecification = [](TPl& w, qint64& pc, QString& text) {
        return Choose(w, QStringLiteral("Spc"), QStringLiteral("Popis"), &ChooseSpecification, pc, text);
    };
    f.addressBook = [](TPl& w) { ShowAddressBook(w.tab(), &w); };
    f.catalogue = [](TPl& w) { ShowCatalogue(w.tab(), &w); };
    f.specifications = [](TPl& w) { ShowSpecifications(w.tab(), &w); };
    f.userTexts = [](TPl& w) { ShowUserTexts(w.tab(), &w); };
    f.bankAccounts = [](TPl& w) { ShowBankAccounts(w.tab(), &w); };
    f.company = [](TPl& w) { EditCompany(w.tab(), &w); };
    PripojServisAPomoc(f);

    // The editors' own print buttons print the current document and the item overview.
    Printing().document = [](QWidget* editor) { PrintDocument(editor); };
    // The overview prints with the catalogue item it is limited to, so the printout says which.
    Printing().overview = [](QWidget* overview) {
        const auto* form = qobject_cast<const TFPol*>(overview);
        PrintItemOverview(overview, form ? form->PolFlt() : QString());
    };
    return f;
}

}  // namespace morvane::forms
