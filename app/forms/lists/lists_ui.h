#pragma once
// Entry functions of the list forms: the maintenance of each list from the main window, and
// the choosers the document editors and the main window's filters open. A chooser returns the
// PC of the row closed with OK (the table stays on it), or 0.
#include <QtGlobal>

class QWidget;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

void ShowAddressBook(startup::TTab& tab, QWidget* parent);
void ShowCatalogue(startup::TTab& tab, QWidget* parent);
void ShowBankAccounts(startup::TTab& tab, QWidget* parent);
void ShowSpecifications(startup::TTab& tab, QWidget* parent);
void ShowUserTexts(startup::TTab& tab, QWidget* parent);
// The company editor on the Fir row, which the caller has put in edit mode.
void EditCompany(startup::TTab& tab, QWidget* parent);

qint64 ChooseCustomer(startup::TTab& tab, qint64 startPc, QWidget* parent);
qint64 ChooseAccount(startup::TTab& tab, qint64 startPc, QWidget* parent);
qint64 ChooseSpecification(startup::TTab& tab, qint64 startPc, QWidget* parent);
qint64 ChooseCatalogueItem(startup::TTab& tab, qint64 startPc, QWidget* parent);
qint64 ChooseUserText(startup::TTab& tab, QWidget* parent);

}  // namespace morvane::forms
