#pragma once
// The one reading of a document's and an item's amount inputs from their rows. The calculated
// fields (what the document list and every printout show) and the editors (while a row is
// being edited) all go through here, so a document never shows two different totals.
#include <QString>

#include "app/core/amounts/document_amounts.h"
#include "app/core/amounts/money.h"

namespace morvane::dataset { class Table; }

namespace amounts {

// The settings the money amounts depend on, read afresh for every row so a change saved in the
// settings shows at the next read.
struct AmountSettings {
    int znizenaSadzba = 0;        // reduced and standard VAT per cent (catalogue prices)
    int zakladnaSadzba = 0;
    int presnostJC = 0;           // precision index of unit prices and of item totals
    int presnostCC = 0;
    Money konverznyKurz;          // Sk per EUR; zero: no conversion texts
    NumberFormat format;
};

// Inputs of the current Dok row, in any state (browsing, or the edit buffer). A document
// without a currency (an imported or damaged row) is neither Sk nor EUR: no conversion texts.
// `menaText` is the currency's list text, for the amount in words.
DocumentInputs DocumentInputsOf(const morvane::dataset::Table& dok, const QString& menaText);
// Inputs of the current DoP (or DoPt) row, in any state.
ItemInputs ItemInputsOf(const morvane::dataset::Table& dop);

DocumentAmounts DocumentAmountsOf(const morvane::dataset::Table& dok, const QString& menaText, const AmountSettings& s);
// `d1`, `d2`: the reduced and standard VAT per cent of the item's document.
ItemAmounts ItemAmountsOf(const morvane::dataset::Table& dop, int d1, int d2, const AmountSettings& s);

}  // namespace amounts
