#pragma once
// The document list behind the main window: document types and currencies, the filter that
// picks the index and the range of `Dok`, the next number over the listed documents, the
// delete rules and whether the cash-register receipt applies. No widgets: the main window calls
// these and tests call them against a real company.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "app/core/documents/numbering.h"

namespace morvane::database { class CompanyDb; }
namespace morvane::dataset {
class Table;
struct View;
}
namespace morvane::utils { class Dialogs; }

namespace documents {

constexpr int kTypeCount = 10;
constexpr int kCurrencyCount = 17;
constexpr int kTypeCashIn = 7;    // "Príjmový pokladničný doklad"
constexpr int kTypeOwn = 8;       // "Vlastný doklad": its list item is the company's own name
constexpr int kTypeCashOut = 9;   // "Výdavkový pokladničný doklad"
constexpr int kCurrencyEur = 2;

// GetTyp: the name of a document type; empty for a number outside 0-9.
QString GetTyp(int typ);
// The main window's list item of a type; type 8 shows `uNazov` when that is set.
QString TypeListItem(int typ, const QString& uNazov);
QStringList TypeListItems(const QString& uNazov);
// Currency texts, index = Dok.Mena; empty outside the list.
const QStringList& Currencies();
QString CurrencyText(int mena);

// The payment state list.
enum PaymentState : int { kAll = 0, kPaid = 1, kUnpaid = 2 };
const QStringList& PaymentStates();

struct Filter {
    int typ = 2;
    int mena = 0;
    int stav = kAll;
    qint64 odb = 0;        // Adr.PC of the customer, 0 = any
    QString odbText;       // shown in the filter bar and the description
    qint64 spc = 0;        // Spc.PC of the document specification, 0 = any
    QString spcText;
    QDate od, doDna;       // the period, both inclusive
};

// The list the main window opens with: invoices in the currency last used (`poslednaMena`; the
// first currency when that is outside the list), every payment state, no customer and no
// specification, the whole year of `today`.
Filter StartFilter(qint64 poslednaMena, const QDate& today);

// The period as shown: both dates in the short date format, blanks removed, " - " between.
QString PeriodText(const QDate& od, const QDate& doDna, const QLocale& locale);
// The report description `Tx` of the listed documents.
QString FilterDescription(const Filter& f, const QString& uNazov, const QLocale& locale);
// The index of `Dok` that serves the filter, and the range over it.
QString FilterIndex(const Filter& f);
void FilterRange(const Filter& f, QVariantList& low, QVariantList& high);
// Both together: the view of `Dok` that lists the filter's documents (the data module opens
// `Dok` in the view of the start filter, so start-up reads no other documents).
morvane::dataset::View FilterView(const Filter& f);
// Sets index and range of `dok` (and of a view over the same table) by the filter, in one step.
void ApplyRange(morvane::dataset::Table& dok, const Filter& f);

// Filter: limits the common texts to the type, sets the index and range of `Dok` and stays on
// the document that was current, or goes to the last one when it left the list.
void ApplyFilter(morvane::database::CompanyDb& db, const Filter& f);

// OnOffERP: the cash-register receipt applies to an advance, deposit, invoice or credit note in
// EUR, and only when the list is not empty.
bool CanIssueReceipt(const morvane::dataset::Table& dok);

// VypocitajDalsieCislo over the listed documents: "?" and the message to show when no number
// can be proposed. The current document stays current.
NumberProposal VypocitajDalsieCislo(morvane::dataset::Table& dok);

// Whether the current document is the last of the list.
bool IsLastInList(const morvane::dataset::Table& dok);

enum class DeleteResult { Deleted, Declined, Locked, Gone, Failed };
// The delete rules for the current document: asks, naming its number (twice for a document that
// is not the last of the list), then removes the document and all its items in one transaction
// while the document's lock is held, so a failure leaves both as they were. A held lock shows
// the delete lock warning; a document someone deleted meanwhile is said to be gone; any other
// failure is told as what it is (a damaged file with the offer of the database check).
DeleteResult DeleteDocument(morvane::database::CompanyDb& db, morvane::utils::Dialogs& dialogs);
// What the user is told when the document numbered `cislo` was deleted by someone else.
QString DocumentGoneText(const QString& cislo);

}  // namespace documents
