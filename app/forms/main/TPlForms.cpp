// The one place where the main window's actions meet the forms of the other parts of the
// program. A member left empty keeps its action disabled.
#include "app/forms/TPl.h"

namespace morvane::forms {

TPlFormulare PripojeneFormulare() {
    TPlFormulare f;
    // Not connected yet:
    //   editDocument        document editor and cash-voucher editor
    //   payment, commonText, copyItems, itemOverview
    //   print               template choice and preview
    //   cashRegister        cash-register receipt
    //   chooseCustomer, addressBook; chooseSpecification, specifications
    //   userTexts, catalogue, company, bankAccounts
    //   backup, restore, importOld, about, help
    return f;
}

}  // namespace morvane::forms
