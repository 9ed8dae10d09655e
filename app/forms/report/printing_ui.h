#pragma once
// Entry functions of the program's print actions. Each chooses a template of its print type
// from the print folder and shows the preview; the data module must have a company open.
#include <QString>

#include "app/core/report/printing.h"

class QWidget;

namespace morvane::forms {

// The current document (Dok's current row): print type = its Typ (0-9).
void PrintDocument(QWidget* parent);
// The item overview (200); `polFlt` is the catalogue item it is limited to, else empty.
void PrintItemOverview(QWidget* parent, const QString& polFlt);
// The address book (300) and the catalogue (400).
void PrintAddressBook(QWidget* parent);
void PrintCatalogue(QWidget* parent);

// Any print type (TlacDokladu) with the program's widgets.
void PrintType(QWidget* parent, int printType, const QString& polFlt = {});
// The widgets the print flow uses: wait cursor, TPrt, TPrnPreview.
report::PrintUi MakePrintUi(QWidget* parent);

}  // namespace morvane::forms
