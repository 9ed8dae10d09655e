#pragma once
// The row of a new document as the main window's "Nový" starts it, before the editor opens on
// it: the defaults come from the list it is made in and from the user's and the company's
// settings. No widgets: the main window calls it and tests call it against a real company.
#include <QDate>
#include <QString>

namespace morvane::dataset { class Table; }
namespace morvane::settings {
class SetupRecord;
struct CompanySettings;
}

namespace documents {

// What the list gives a new document: the proposed number, the list's type and currency, and
// the day it is made.
struct NewDocument {
    QString number;
    int typ = 2;
    int mena = 0;
    QDate today;
};

// NovyDoklad: inserts a row into `dok` and leaves it in insert with the number, type and
// currency; issued and supplied `today`; due after the settings' days where the type has a due
// date (cash vouchers are paid when issued and carry none); the settings' VAT rates and
// rounding; unpaid; the company's constant symbol, payment method and account.
void InsertNewDocument(morvane::dataset::Table& dok, const NewDocument& doc, const morvane::settings::SetupRecord& setup,
                       const morvane::settings::CompanySettings& company);

}  // namespace documents
