#pragma once
// The editors' logic without widgets: recomputation of a document's bases from its items, the
// save checks in their order, items inserted, deleted and abandoned, the copy of a document's
// items into the memory table DoPt and their paste into a new document, and the item overview
// built in the memory table Pol. The forms in app/forms/editors are thin over these.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "app/core/amounts/document_amounts.h"
#include "app/core/amounts/document_inputs.h"
#include "app/core/amounts/money.h"

namespace morvane::dataset { class Table; }
namespace morvane::database { class CompanyDb; }

namespace morvane::editing {

using amounts::Money;
using dataset::Table;

// The editors compute amounts exactly as the calculated fields do: from the same inputs of the
// row (in any state) and the same settings.
using amounts::AmountSettings;
using amounts::DocumentAmountsOf;
using amounts::ItemAmountsOf;

// Prepocet: the bases of the document in edit or insert. With items S0, S1, S2 become the
// sums of the items' totals by VAT class and none of the bases may be typed; without items
// the stored bases stay, S0 may be typed, S1 and S2 only at a non-zero rate for a VAT payer
// (otherwise they are set to 0). The item position is kept. The items' totals are summed at
// `s.presnostCC`: for a stored document, the precision of ItemPrecisionOf, so its bases come
// out as it stores them and opening and saving it leaves its total as the list shows it.
struct Prepocet {
    bool hasItems = false;
    Money shownS0, shownS1, shownS2;   // what the base edits show
    bool editS0 = false, editS1 = false, editS2 = false;
    bool editZalDph = false;           // the advance's VAT: a VAT payer only
    // false when the items' bases or the document's amounts lie outside the range of an
    // amount: the bases were left as they were, and the document must not be saved so.
    bool fits = true;
};
Prepocet Prepocitaj(Table& dok, Table& dop, bool platca, const AmountSettings& s);

// The precision index of the item totals of the document in `dok` with its items in `dop`:
// the one its stored bases were summed at (the settings' `current` first), or `current` when
// it has no items or none adds up to them. The item position is kept.
int ItemPrecisionOf(const Table& dok, Table& dop, int current);

// Which of the document editor's fields a type shows.
struct DocumentFields {
    bool supplyDate = true, dueDate = true, paymentMethod = true, constantSymbol = true;
    bool advance = true, order = true;
    QString totalLabel = QStringLiteral("Suma k úhrade");
};
DocumentFields FieldsForType(int typ);

// Labels of the three bases (VAT classes 0, 1, 2 at the rates 0, `d1`, `d2`): "Základ pre " +
// rate + "% DPH", and where two classes have the same rate, their class number as well, so no
// two labels read alike.
QStringList BaseLabels(int d1, int d2);
// The rates of the three classes as a VAT list shows them: rate + "%", told apart the same way
// ("0%", "0% (sadzba 1)", "20%").
QStringList RateLabels(int d1, int d2);

// Due date: the issue date + the customer's due days, or + the settings' days when the
// customer has none (below 1).
QDate DueDate(const QDate& issue, int odbSpl, int dniSplatnosti);

// The save checks of the document editor, in their order.
enum class SaveProblem { None, NoCustomer, NoAccount, DuplicateNumber };
// Checks the Dok row in edit or insert: a customer, an account, and no other document of the
// same type (any currency, any date) with the same number.
SaveProblem CheckDocumentSave(const Table& dok);
QString SaveProblemText(SaveProblem p);   // the warning the user sees; "" for None
// The document editor's save: the checks of CheckDocumentSave, then the post. The search for
// another document with the number and the post are one write transaction, so two program
// instances saving the same number at the same moment never both store it: the second gets
// DuplicateNumber. On any problem nothing is written and the row stays in edit or insert.
// Throws the dataset layer's errors of the write.
SaveProblem SaveDocument(Table& dok);

// The item editor's save check on the DoP row in edit or insert: a free item needs its
// description, a catalogue item a chosen catalogue row.
enum class ItemProblem { None, NoDescription, NoCatalogueItem };
ItemProblem CheckItemSave(const Table& dop);
QString ItemProblemText(ItemProblem p);   // the warning the user sees; "" for None

// A new item of document `pcDok`, left in insert: a catalogue item still to be chosen
// (PCUsP -1) or a free item (PCUsP 0, standard VAT for a VAT payer).
void InsertCatalogueItem(Table& dop, qint64 pcDok, int zlava);
void InsertFreeItem(Table& dop, qint64 pcDok, int zlava, bool platca);
// The catalogue row `usp` chosen for the item in edit or insert.
void ApplyCatalogueItem(Table& dop, const QVariantMap& usp, bool platca, int zlava, int presnostJC);

// The VAT class for the item editor's list index: a class whose rate is 0 counts as class 0.
int VatClassForIndex(int index, int d1, int d2);
// The unit price with VAT shown beside `cena`, and the price without VAT from a typed gross
// price, both rounded as unit prices; nothing when the result lies outside the range.
amounts::CheckedMoney GrossUnitPrice(Money cena, int xdph, int presnostJC);
amounts::CheckedMoney NetFromGross(Money gross, int xdph, int presnostJC);

// The range check of the amounts before a save: the field whose value, or an amount derived
// from it, lies outside the range of an amount; empty when everything fits. The message names
// the field as the editor labels it.
QString OutOfRangeText(const QString& fieldLabel);
// The item in edit or insert in `dop` (an item of the document in `dok`): its own amounts and
// the document's amounts with it in place of its stored version. The label of the field at
// fault ("Množstvo" or "Cena bez DPH"), or "" when they fit.
QString ItemOutOfRange(const Table& dok, const Table& dop, const AmountSettings& s);
// The document in edit or insert, with the bases it has now: the stored field at fault among
// the bases and the advance ("S0", "S1", "S2", "Zal", "ZalDPH"), or "" when its amounts fit.
QString DocumentOutOfRange(const Table& dok, const AmountSettings& s);

// Removes every item of the document the DoP view is linked to (a new document abandoned), in
// one transaction: all of them or, on any failure, none. Throws the dataset layer's RowLocked
// (and removes nothing) when an item is held elsewhere.
void DeleteAllItems(Table& dop);

// ----- copy and paste of items -----
// Copies the items of the current Dok row into a fresh DoPt. false (and DoPt untouched) when
// the document has no items.
bool CopyItemsToMemory(database::CompanyDb& db);
QString CopyLabel(const Table& dok);   // the main window's label after a copy
bool MemoryHasItems(database::CompanyDb& db);
// Pastes DoPt into the new document in `dok` (in insert): every row becomes an item of it,
// its customer becomes `customer`, and DoPt is deleted. Returns the number of items pasted.
int PasteItemsFromMemory(database::CompanyDb& db, qint64 customer);

// ----- item overview -----
// Builds Pol anew from the items of every document of Dok's current view, first to last, and
// returns to the document that was current.
void FillOverview(database::CompanyDb& db);
void DropOverview(database::CompanyDb& db);
// The overview's total line over Pol's visible rows; "" when the total is not above zero.
QString OverviewTotalLine(Table& pol, bool itemChosen, const QString& currencyText, const amounts::NumberFormat& format);

}  // namespace morvane::editing
