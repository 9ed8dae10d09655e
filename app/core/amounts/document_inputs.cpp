/*
 * Turns table rows into the input structs of the amount computations and offers shortcuts that
 * read and compute in one call. Nothing is cached, so a result reflects the row and settings as
 * they are at the call.
 */
#include "app/core/amounts/document_inputs.h"

#include "app/core/dataset/table.h"

namespace amounts {

namespace {

using morvane::dataset::Table;

// Money columns hold ten-thousandths already, so the integer is taken over unscaled.
Money MoneyOf(const Table& t, const QString& field) { return Money::FromRaw(t.asInt(field)); }
int IntOf(const Table& t, const QString& field) { return static_cast<int>(t.asInt(field)); }

// No currency at all: not the currency at index 0.
constexpr int kNoCurrency = -1;

}  // namespace

DocumentInputs DocumentInputsOf(const Table& dok, const QString& menaText) {
    DocumentInputs in;
    in.s0 = MoneyOf(dok, QStringLiteral("S0"));
    in.s1 = MoneyOf(dok, QStringLiteral("S1"));
    in.s2 = MoneyOf(dok, QStringLiteral("S2"));
    in.d1 = IntOf(dok, QStringLiteral("D1"));
    in.d2 = IntOf(dok, QStringLiteral("D2"));
    in.zal = MoneyOf(dok, QStringLiteral("Zal"));
    in.zalDph = MoneyOf(dok, QStringLiteral("ZalDPH"));
    in.zaokr = IntOf(dok, QStringLiteral("Zaokr"));
    // Null is tested first so that a missing currency cannot be taken for index 0, which is Sk and
    // would bring in the conversion texts.
    in.mena = dok.isNull(QStringLiteral("Mena")) ? kNoCurrency : IntOf(dok, QStringLiteral("Mena"));
    in.menaText = menaText;
    return in;
}

// A Zlava of 5 becomes 5.0000, the scale DiscountFactor expects.
ItemInputs ItemInputsOf(const Table& dop) {
    // The discount is a whole per cent in the row.
    return {MoneyOf(dop, QStringLiteral("Cena")), MoneyOf(dop, QStringLiteral("Mnoz")),
            Money::FromUnits(dop.asInt(QStringLiteral("Zlava"))), IntOf(dop, QStringLiteral("DPH"))};
}

DocumentAmounts DocumentAmountsOf(const Table& dok, const QString& menaText, const AmountSettings& s) {
    return ComputeDocument(DocumentInputsOf(dok, menaText), s.konverznyKurz, s.format);
}

ItemAmounts ItemAmountsOf(const Table& dop, int d1, int d2, const AmountSettings& s) {
    return ComputeItem(ItemInputsOf(dop), d1, d2, s.presnostJC, s.presnostCC);
}

}  // namespace amounts
