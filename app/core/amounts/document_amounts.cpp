#include "app/core/amounts/document_amounts.h"

#include "app/core/amounts/rounding.h"
#include "app/core/amounts/words.h"

namespace amounts {

const char* const kRoundingModeNames[8] = {
    "Zaokrúhliť na 0,10", "Zaokrúhliť na 0,50", "Zaokrúhliť na celé čísla", "Nezaokrúhľovať",
    "Nezaokrúhľovať (ani DPH)", "Korekcia DPH (+0,01)", "Korekcia DPH (-0,01)",
    "Vypočítať DPH z celkovej sumy",
};

namespace {

constexpr int kCents = 7;        // ZaokruhliTyp: 0.01, half up
constexpr int kTenthsUp = 1;     // ZaokruhliKrok: 0.1, half up
constexpr int kUnitsUp = 4;      // ZaokruhliKrok: 1, half up
const Money kCent = Money::FromRaw(100);

Exact Percent(const Exact& base, int percent) { return base * Exact::Ratio(percent, 100); }

}  // namespace

ItemAmounts ComputeItem(const ItemInputs& item, int d1, int d2, int presnostJC, int presnostCC) {
    ItemAmounts a;
    a.xDPH = item.dphClass == 1 ? d1 : item.dphClass == 2 ? d2 : 0;
    Exact gross = Exact::GrossFactor(a.xDPH);
    a.xJCsD = RoundToPrecision(gross * item.cena, presnostJC);
    a.xCS = RoundToPrecision(Exact(item.mnoz) * item.cena * Exact::DiscountFactor(item.zlava), presnostCC);
    a.xCSsD = RoundToPrecision(gross * a.xCS, presnostCC);
    return a;
}

DocumentAmounts ComputeDocument(const DocumentInputs& doc, Money konverznyKurz, const NumberFormat& format) {
    DocumentAmounts a;
    a.xS0 = ZaokruhliTyp(kCents, doc.s0);
    a.xS1 = ZaokruhliTyp(kCents, doc.s1);
    a.xS2 = ZaokruhliTyp(kCents, doc.s2);

    // The raw VAT is brought to four decimals before the mode's rounding, as stored amounts are.
    Money p1 = Percent(a.xS1, doc.d1).toMoney();
    Money p2 = Percent(a.xS2, doc.d2).toMoney();
    const bool centVat = doc.zaokr >= kRoundNoneEvenVat && doc.zaokr <= kVatFromGross;
    a.xDPH1 = centVat ? ZaokruhliTyp(kCents, p1) : ZaokruhliKrok(kTenthsUp, p1);
    a.xDPH2 = centVat ? ZaokruhliTyp(kCents, p2) : ZaokruhliKrok(kTenthsUp, p2);
    if (doc.zaokr == kVatPlusCent || doc.zaokr == kVatMinusCent) {
        Money correction = doc.zaokr == kVatPlusCent ? kCent : -kCent;
        if (!a.xDPH1.isZero()) a.xDPH1 += correction;
        if (!a.xDPH2.isZero()) a.xDPH2 += correction;
    } else if (doc.zaokr == kVatFromGross) {
        // The stored (unrounded) base times the gross factor, rounded, less the rounded base.
        a.xDPH1 = ZaokruhliTyp(kCents, Exact(doc.s1) * Exact::GrossFactor(doc.d1)) - a.xS1;
        a.xDPH2 = ZaokruhliTyp(kCents, Exact(doc.s2) * Exact::GrossFactor(doc.d2)) - a.xS2;
    }

    a.xSBez = a.xS0 + a.xS1 + a.xS2;
    a.xSDPH = a.xDPH1 + a.xDPH2;
    a.xS = a.xSBez + a.xSDPH;
    a.xZ = doc.zal + doc.zalDph;

    Money exact = a.xS - a.xZ;
    Money due = exact;
    switch (doc.zaokr) {
        case kRoundTenths: due = ZaokruhliKrok(kTenthsUp, exact); break;
        case kRoundHalves: due = ZaokruhliNaPol(exact, format.currencyDecimals); break;
        case kRoundWhole: due = ZaokruhliKrok(kUnitsUp, exact); break;
        case kRoundNone: case kRoundNoneEvenVat: case kVatPlusCent: case kVatMinusCent: case kVatFromGross:
            due = ZaokruhliTyp(kCents, exact);
            break;
        default: break;
    }
    a.xHal = due - exact;
    a.xUBez = a.xSBez - doc.zal + a.xHal;
    a.xUDPH = a.xSDPH - doc.zalDph;
    a.xU = a.xUBez + a.xUDPH;
    a.xSlovom = SumaSlovom(QStringLiteral("SK"), doc.menaText, true, a.xU);

    if (!konverznyKurz.isZero() && (doc.mena == 0 || doc.mena == 2)) {
        a.xKurz = QStringLiteral("Konverzný kurz : ") + FormatMoney(konverznyKurz, 4, format) +
                  QStringLiteral(" Sk/EUR");
        if (doc.mena == 0)
            a.xEUR = FormatMoney(ZaokruhliTyp(kCents, Exact(a.xU) / konverznyKurz), 2, format, false) +
                     QStringLiteral(" EUR");
        else
            a.xEUR = FormatMoney(ZaokruhliTyp(kCents, Exact(a.xU) * konverznyKurz), 2, format, false) +
                     QStringLiteral(" Sk");
    }
    return a;
}

Money CatalogueGrossPrice(Money cena, int dphClass, int znizenaSadzba, int zakladnaSadzba, int presnostJC) {
    int rate = dphClass == 1 ? znizenaSadzba : dphClass == 2 ? zakladnaSadzba : 0;
    return RoundToPrecision(Exact(RoundToPrecision(cena, presnostJC)) * Exact::GrossFactor(rate), presnostJC);
}

Money OverviewTotal(Money mnoz, Money cena, Money zlava) {
    return ZaokruhliTyp(kCents, Exact(mnoz) * cena * Exact::DiscountFactor(zlava));
}

}  // namespace amounts
