#pragma once
// What the main window calls to edit documents: one entry function per editor. Each works on
// the current row the main window has prepared (in edit or insert, as its action says) and
// leaves that row in browse state when it returns.
#include <QString>
#include <functional>

#include "app/core/editing/document_editing.h"

class QWidget;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

// What the document editor needs from the main window for pasting copied items.
struct DocumentEditorHooks {
    qint64 copDok = 0;                          // CopDok: the customer of the copied items
    std::function<void()> clearCopyLabel;       // the main window's copy label after a paste
};

// Printing connects here (the editors' print buttons stay disabled while a hook is unset):
// `document` prints the document being edited, `overview` the item overview (print type 200).
struct PrintHooks {
    std::function<void(QWidget* editor)> document;
    std::function<void(QWidget* overview)> overview;
};
PrintHooks& Printing();

// New or edit of a document: the cash-voucher editor for types 7 and 9, the document editor
// otherwise, on the current Dok row in insert or edit. true when the document was saved.
bool EditDocument(QWidget* parent, startup::TTab& tab, const DocumentEditorHooks& hooks = {});
// The payment note of the current Dok row (in edit). true when saved.
bool EditPayment(QWidget* parent, startup::TTab& tab);
// The common text of a type on the current DoT row (in edit or insert); `typeListItem` is the
// main window's list item of the type. true when saved.
bool EditCommonText(QWidget* parent, startup::TTab& tab, const QString& typeListItem);
// Copy of the current document's items into memory. Tells the user when the document has no
// items (false); otherwise returns true with the main window's new copy label in `label`. The
// caller then remembers the document's customer (Dok.Odb) as its CopDok for the paste.
bool CopyDocumentItems(startup::TTab& tab, QString* label);
// The item overview of the documents in Dok's current view; `currencyText` is the main
// window's currency text.
void ShowItemOverview(QWidget* parent, startup::TTab& tab, const QString& currencyText);

// The amounts' settings of the running program (precisions, conversion rate, number format).
editing::AmountSettings AmountSettingsOf(startup::TTab& tab);
// Whether the supplier (Fir) is a VAT payer.
bool SupplierIsVatPayer(startup::TTab& tab);

}  // namespace morvane::forms
