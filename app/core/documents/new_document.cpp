/*
 * Starts a document row in insert state and fills it with defaults from three sources: the number,
 * type, currency and day come from the list, the VAT rates, rounding and due days from the setup
 * record, and the payment details from the company settings. Nothing is posted here, so the row
 * stays pending in `dok`.
 */
#include "app/core/documents/new_document.h"

#include "app/core/dataset/table.h"
#include "app/core/documents/document_list.h"
#include "app/core/editing/document_editing.h"
#include "app/core/settings/company_settings.h"
#include "app/core/settings/setup_record.h"

namespace documents {

using morvane::settings::SetupField;

void InsertNewDocument(morvane::dataset::Table& dok, const NewDocument& doc, const morvane::settings::SetupRecord& setup,
                       const morvane::settings::CompanySettings& company) {
    // The insert comes first, because the values below are meant for the new row and not for the
    // document that was current.
    dok.insert();
    dok.setValue(QStringLiteral("Cislo"), doc.number);
    dok.setValue(QStringLiteral("Typ"), doc.typ);
    dok.setValue(QStringLiteral("Mena"), doc.mena);
    dok.setValue(QStringLiteral("DVyst"), doc.today);
    dok.setValue(QStringLiteral("DDTS"), doc.today);
    // Due from the start by the settings' days; a chosen customer's own days replace them.
    // Cash vouchers are paid when issued and carry no due date.
    if (doc.typ != kTypeCashIn && doc.typ != kTypeCashOut && morvane::editing::FieldsForType(doc.typ).dueDate)
        dok.setValue(QStringLiteral("DSpl"),
                     morvane::editing::DueDate(doc.today, 0, static_cast<int>(setup.value(SetupField::DniSplatnosti))));
    // The rates are copied into the document's own D1 and D2, and the recalculation in
    // document_editing.cpp reads them from there.
    dok.setValue(QStringLiteral("D1"), static_cast<qint64>(setup.value(SetupField::ZnizenaSadzba)));
    dok.setValue(QStringLiteral("D2"), static_cast<qint64>(setup.value(SetupField::ZakladnaSadzba)));
    dok.setValue(QStringLiteral("Zaokr"), static_cast<qint64>(setup.value(SetupField::Zaokruhlenie)));
    dok.setValue(QStringLiteral("Uhr"), false);
    dok.setValue(QStringLiteral("KS"), company.KS);
    dok.setValue(QStringLiteral("SpUhr"), company.Uhr);
    dok.setValue(QStringLiteral("Ucet"), company.Ucet);
}

}  // namespace documents
