/*
 * Computes item and document amounts from stored inputs, keeping no state between calls. A
 * document goes from rounded bases to VAT, then to totals, the advance, the rounding of the amount
 * due and finally the texts; later steps read fields set by earlier ones, so the order matters.
 * Range failures are gathered in a local Fit and examined once at the end, where a failed
 * computation has its amounts cleared. The two price functions at the end return an empty
 * CheckedMoney instead.
 */
#include "app/core/amounts/document_amounts.h"

#include "app/core/amounts/rounding.h"
#include "app/core/amounts/words.h"

namespace amounts {

// Indexed by RoundingMode, so the order here must match that enum.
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

// Collects the checked steps of one computation: every step's amount, or zero and a mark that
// the computation as a whole does not fit.
struct Fit {
    bool ok = true;
    // Returning zero lets the remaining steps run without a check after each; ok is never set back
    // to true, so one failure marks the whole computation.
    Money operator()(const CheckedMoney& m) {
        if (m) return *m;
        ok = false;
        return Money();
    }
};

}  // namespace

ItemAmounts ComputeItem(const ItemInputs& item, int d1, int d2, int presnostJC, int presnostCC) {
    ItemAmounts a;
    Fit fit;
    a.xDPH = item.dphClass == 1 ? d1 : item.dphClass == 2 ? d2 : 0;
    Exact gross = Exact::GrossFactor(a.xDPH);
    a.xJCsD = fit(RoundToPrecision(gross * item.cena, presnostJC));
    const CheckedMoney cs = RoundToPrecision(Exact(item.mnoz) * item.cena * Exact::DiscountFactor(item.zlava), presnostCC);
    a.xCS = fit(cs);
    // VAT is applied to the total already rounded, so the two printed figures agree. With Cena
    // 0.335, Mnoz 1, 20 % and cents, xCS is 0.34 and xCSsD 0.41; from the unrounded total it would
    // be 0.40.
    a.xCSsD = cs ? fit(RoundToPrecision(gross * a.xCS, presnostCC)) : Money();
    a.fits = fit.ok;
    // All three are cleared together, so no amount that happened to fit is left beside a failed
    // one; xDPH keeps the rate.
    if (!a.fits) a.xJCsD = a.xCS = a.xCSsD = Money();
    return a;
}

DocumentAmounts ComputeDocument(const DocumentInputs& doc, Money konverznyKurz, const NumberFormat& format) {
    DocumentAmounts a;
    Fit fit;
    a.xS0 = fit(ZaokruhliTyp(kCents, doc.s0));
    a.xS1 = fit(ZaokruhliTyp(kCents, doc.s1));
    a.xS2 = fit(ZaokruhliTyp(kCents, doc.s2));

    // The raw VAT is brought to four decimals before the mode's rounding, as stored amounts are.
    Money p1 = fit(Percent(a.xS1, doc.d1).tryMoney());
    Money p2 = fit(Percent(a.xS2, doc.d2).tryMoney());
    // Relies on modes 4 to 7 being consecutive in the enum. The other modes round VAT to tenths:
    // 20 % of 12.30 is 2.46, which becomes 2.50 there and stays 2.46 here.
    const bool centVat = doc.zaokr >= kRoundNoneEvenVat && doc.zaokr <= kVatFromGross;
    a.xDPH1 = fit(centVat ? ZaokruhliTyp(kCents, p1) : ZaokruhliKrok(kTenthsUp, p1));
    a.xDPH2 = fit(centVat ? ZaokruhliTyp(kCents, p2) : ZaokruhliKrok(kTenthsUp, p2));
    if (doc.zaokr == kVatPlusCent || doc.zaokr == kVatMinusCent) {
        Money correction = doc.zaokr == kVatPlusCent ? kCent : -kCent;
        // A rate that yields no VAT must not gain a cent from the correction.
        if (!a.xDPH1.isZero()) a.xDPH1 = fit(CheckedAdd(a.xDPH1, correction));
        if (!a.xDPH2.isZero()) a.xDPH2 = fit(CheckedAdd(a.xDPH2, correction));
    } else if (doc.zaokr == kVatFromGross) {
        // The stored (unrounded) base times the gross factor, rounded, less the rounded base.
        a.xDPH1 = fit(CheckedSubtract(ZaokruhliTyp(kCents, Exact(doc.s1) * Exact::GrossFactor(doc.d1)), a.xS1));
        // With s2 10.0049 and 20 %, the gross 12.00588 rounds to 12.01, and less the base 10.00
        // leaves 2.01, where the plain percentage gives 2.00.
        a.xDPH2 = fit(CheckedSubtract(ZaokruhliTyp(kCents, Exact(doc.s2) * Exact::GrossFactor(doc.d2)), a.xS2));
    }

    a.xSBez = fit(CheckedAdd(CheckedAdd(a.xS0, a.xS1), a.xS2));
    a.xSDPH = fit(CheckedAdd(a.xDPH1, a.xDPH2));
    a.xS = fit(CheckedAdd(a.xSBez, a.xSDPH));
    a.xZ = fit(CheckedAdd(doc.zal, doc.zalDph));

    // The amount due before the mode's rounding; xHal below is measured against it.
    Money exact = fit(CheckedSubtract(a.xS, a.xZ));
    CheckedMoney due = exact;
    switch (doc.zaokr) {
        case kRoundTenths: due = ZaokruhliKrok(kTenthsUp, exact); break;
        case kRoundHalves: due = ZaokruhliNaPol(exact, format.currencyDecimals); break;
        case kRoundWhole: due = ZaokruhliKrok(kUnitsUp, exact); break;
        case kRoundNone: case kRoundNoneEvenVat: case kVatPlusCent: case kVatMinusCent: case kVatFromGross:
            due = ZaokruhliTyp(kCents, exact);
            break;
        // An unknown mode leaves due equal to exact, so xHal is zero.
        default: break;
    }
    a.xHal = fit(CheckedSubtract(due, exact));
    // The rounding difference goes into the part without VAT, so xU comes out equal to due while
    // the VAT part stays untouched. An exact 10.37 rounded to tenths gives xHal 0.03 and xU 10.40.
    a.xUBez = fit(CheckedAdd(CheckedSubtract(a.xSBez, doc.zal), a.xHal));
    a.xUDPH = fit(CheckedSubtract(a.xSDPH, doc.zalDph));
    a.xU = fit(CheckedAdd(a.xUBez, a.xUDPH));
    a.fits = fit.ok;
    if (!a.fits) {
        a = DocumentAmounts();
        // The fresh struct has fits set to true, so the mark must be set again.
        a.fits = false;
        return a;
    }
    a.xSlovom = SumaSlovom(QStringLiteral("SK"), doc.menaText, true, a.xU);

    // At a rate of 30, 300 Sk becomes 10 EUR by division and 10 EUR becomes 300 Sk by
    // multiplication; other currency indexes get neither text.
    if (!konverznyKurz.isZero() && (doc.mena == 0 || doc.mena == 2)) {
        a.xKurz = QStringLiteral("Konverzný kurz : ") + FormatMoney(konverznyKurz, 4, format) +
                  QStringLiteral(" Sk/EUR");
        // A converted amount outside the range leaves its text empty; the document's own
        // amounts stand.
        const CheckedMoney converted = doc.mena == 0 ? ZaokruhliTyp(kCents, Exact(a.xU) / konverznyKurz)
                                                     : ZaokruhliTyp(kCents, Exact(a.xU) * konverznyKurz);
        if (converted)
            a.xEUR = FormatMoney(*converted, 2, format, false) + (doc.mena == 0 ? QStringLiteral(" EUR") : QStringLiteral(" Sk"));
    }
    return a;
}

CheckedMoney CatalogueGrossPrice(Money cena, int dphClass, int znizenaSadzba, int zakladnaSadzba, int presnostJC) {
    int rate = dphClass == 1 ? znizenaSadzba : dphClass == 2 ? zakladnaSadzba : 0;
    // The net price is rounded before VAT is added, unlike xJCsD in ComputeItem, so the two can
    // differ by a cent: 0.335 at 20 % gives 0.41 here and 0.40 there.
    const CheckedMoney net = RoundToPrecision(cena, presnostJC);
    if (!net) return std::nullopt;
    return RoundToPrecision(Exact(*net) * Exact::GrossFactor(rate), presnostJC);
}

CheckedMoney OverviewTotal(Money mnoz, Money cena, Money zlava) {
    return ZaokruhliTyp(kCents, Exact(mnoz) * cena * Exact::DiscountFactor(zlava));
}

}  // namespace amounts
