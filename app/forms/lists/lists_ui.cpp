/*
 * Opens the list forms as modal dialogs, so that callers need not know their classes. Show() runs
 * a form for upkeep and drops its result, while Choose() runs the same kind of form as a chooser
 * and turns the outcome into a PC. Each form lives on the stack and is gone when the function
 * returns.
 */
#include "app/forms/lists/lists_ui.h"

#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/forms/lists/RegisterListForm.h"
#include "app/forms/lists/TAdr.h"
#include "app/forms/lists/TEdFir.h"
#include "app/forms/lists/TUsP.h"

namespace morvane::forms {

namespace {

// Form must take a tab, a start PC and a parent, and offer chosenPc(). Cancelling and an OK
// without a chosen row both give 0, and then the table is not repositioned. The table named must
// be the one the form lists, as the PC is looked up there.
template <typename Form>
qint64 Choose(startup::TTab& tab, const QString& table, qint64 startPc, QWidget* parent) {
    Form form(tab, startPc, parent);
    if (form.exec() != QDialog::Accepted || form.chosenPc() <= 0) return 0;
    // The chosen row stays current for the caller, who reads its fields.
    tab.table(table).locate({QStringLiteral("PC")}, {form.chosenPc()});
    return form.chosenPc();
}

template <typename Form>
void Show(startup::TTab& tab, QWidget* parent) {
    Form form(tab, 0, parent);
    form.exec();
}

}  // namespace

void ShowAddressBook(startup::TTab& tab, QWidget* parent) { Show<TAdr>(tab, parent); }
void ShowCatalogue(startup::TTab& tab, QWidget* parent) { Show<TUsP>(tab, parent); }
void ShowBankAccounts(startup::TTab& tab, QWidget* parent) { Show<TUct>(tab, parent); }
void ShowSpecifications(startup::TTab& tab, QWidget* parent) { Show<TSpc>(tab, parent); }
void ShowUserTexts(startup::TTab& tab, QWidget* parent) { Show<TUsT>(tab, parent); }

void EditCompany(startup::TTab& tab, QWidget* parent) {
    TEdFir form(tab, parent);
    form.exec();
}

qint64 ChooseCustomer(startup::TTab& tab, qint64 startPc, QWidget* parent) {
    return Choose<TAdr>(tab, QStringLiteral("Adr"), startPc, parent);
}
qint64 ChooseAccount(startup::TTab& tab, qint64 startPc, QWidget* parent) {
    return Choose<TUct>(tab, QStringLiteral("Uct"), startPc, parent);
}
qint64 ChooseSpecification(startup::TTab& tab, qint64 startPc, QWidget* parent) {
    return Choose<TSpc>(tab, QStringLiteral("Spc"), startPc, parent);
}
qint64 ChooseCatalogueItem(startup::TTab& tab, qint64 startPc, QWidget* parent) {
    return Choose<TUsP>(tab, QStringLiteral("UsP"), startPc, parent);
}
// Takes no start PC from the caller and passes 0, as Show() does.
qint64 ChooseUserText(startup::TTab& tab, QWidget* parent) { return Choose<TUsT>(tab, QStringLiteral("UsT"), 0, parent); }

}  // namespace morvane::forms
