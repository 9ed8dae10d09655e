#pragma once
// The amounts derived from what a document and its items store: VAT, totals, the rounding
// difference, the amount due, the amount in words and the Sk/EUR conversion texts. They are
// computed on every read, in a fixed order, by the document's rounding mode.
#include <QString>

#include "app/core/amounts/money.h"

namespace amounts {

// Rounding modes of a document, in the order the settings list shows them.
enum RoundingMode : int {
    kRoundTenths = 0,        // "Zaokrúhliť na 0,10"
    kRoundHalves = 1,        // "Zaokrúhliť na 0,50"
    kRoundWhole = 2,         // "Zaokrúhliť na celé čísla"
    kRoundNone = 3,          // "Nezaokrúhľovať"
    kRoundNoneEvenVat = 4,   // "Nezaokrúhľovať (ani DPH)"
    kVatPlusCent = 5,        // "Korekcia DPH (+0,01)"
    kVatMinusCent = 6,       // "Korekcia DPH (-0,01)"
    kVatFromGross = 7,       // "Vypočítať DPH z celkovej sumy"
};
extern const char* const kRoundingModeNames[8];

struct ItemInputs {
    Money cena;     // unit price without VAT
    Money mnoz;     // quantity
    Money zlava;    // discount, per cent
    int dphClass;   // 0 none, 1 reduced, 2 standard
};

struct ItemAmounts {
    int xDPH = 0;   // the VAT per cent of the item's class
    Money xJCsD;    // unit price with VAT
    Money xCS;      // item total without VAT
    Money xCSsD;    // item total with VAT
    // false when an amount lies outside the range of an amount; those amounts are then zero
    // and must be neither shown as figures nor stored.
    bool fits = true;
};

// `presnostJC` and `presnostCC` are the precision indexes of unit prices and item totals.
ItemAmounts ComputeItem(const ItemInputs& item, int d1, int d2, int presnostJC, int presnostCC);

struct DocumentInputs {
    Money s0, s1, s2;      // bases at 0 %, the reduced and the standard rate
    int d1 = 0, d2 = 0;    // reduced and standard VAT per cent
    Money zal, zalDph;     // advance paid and its VAT
    int zaokr = 0;         // rounding mode
    int mena = 0;          // currency index: 0 Sk, 2 EUR, others
    QString menaText;      // the currency's text, for the amount in words
};

struct DocumentAmounts {
    Money xS0, xS1, xS2, xDPH1, xDPH2, xSBez, xSDPH, xS, xZ, xHal, xUBez, xUDPH, xU;
    QString xSlovom, xKurz, xEUR;
    bool fits = true;   // as for ItemAmounts; the texts are empty when it is false
};

// `konverznyKurz` is Sk per EUR (zero: no conversion texts).
DocumentAmounts ComputeDocument(const DocumentInputs& doc, Money konverznyKurz, const NumberFormat& format);

// Catalogue price with VAT at the settings' current rates (class 1 reduced, 2 standard).
CheckedMoney CatalogueGrossPrice(Money cena, int dphClass, int znizenaSadzba, int zakladnaSadzba, int presnostJC);
// Item overview: quantity x price less discount, to the cent.
CheckedMoney OverviewTotal(Money mnoz, Money cena, Money zlava);

}  // namespace amounts
