/*
 * Pins the arithmetic of amounts from the single value up to the whole document: parsing and range
 * checks, rounding, VAT and totals, amounts in words, and the refusal of results that do not fit.
 * Inputs are written as text and parsed by M, and results are compared as text through the Text
 * helpers or directly as Money. The tests share no state, so each can run alone.
 */
#include <gtest/gtest.h>

#include "app/core/amounts/document_amounts.h"
#include "app/core/amounts/rounding.h"
#include "app/core/amounts/words.h"

using namespace amounts;

namespace {

// A text that does not parse fails the test by name and yields a zero amount, so the remaining
// cases still run.
Money M(const char* text) {
    auto m = Money::Parse(text);
    EXPECT_TRUE(m.has_value()) << text;
    return m.value_or(Money());
}

// The marks are fixed here rather than taken from the system, so expected texts hold under any
// locale.
std::string Text(Money m, int decimals = 2) {
    NumberFormat plain{QLatin1Char('.'), QLatin1Char(' '), 2};
    return FormatMoney(m, decimals, plain, false).toStdString();
}

// A refused result becomes a text that no expected figure equals, so the comparison fails readably
// instead of reading an empty optional.
std::string Text(CheckedMoney m, int decimals = 2) { return m ? Text(*m, decimals) : "out of range"; }

NumberFormat Slovak() { return NumberFormat{QLatin1Char(','), QLatin1Char(' '), 2}; }

}  // namespace

TEST(Money, ParsesBothDecimalMarksAndRefusesJunk) {
    // The raw value counts ten-thousandths: 12.5 is 125000. That is why a fifth decimal, as in
    // "1,23456", is refused below.
    EXPECT_EQ(M("12,5").raw(), 125000);
    EXPECT_EQ(M("-3.0001").raw(), -30001);
    EXPECT_EQ(M(" 1 234,50 ").raw(), 12345000);
    // The two bytes are a no-break space in UTF-8. The literal is split because a hex escape would
    // otherwise swallow the zeros that follow it.
    EXPECT_EQ(M("1\xC2\xA0" "000").raw(), 10000000);
    for (const char* bad : {"", "-", "1,23456", "12a", "1,2,3", "1 2x"})
        EXPECT_FALSE(Money::Parse(bad).has_value()) << bad;
}

// Values from outside (a report template's numbers) may leave the range of an amount: the
// checked forms say so instead of wrapping, and agree with the general rule inside the range.
TEST(Money, CheckedResultsStayWithinTheRangeOfAnAmount) {
    const Money max = Money::FromRaw(INT64_MAX), min = Money::FromRaw(INT64_MIN), tick = Money::FromRaw(1);
    EXPECT_FALSE(CheckedAdd(max, tick).has_value());
    EXPECT_FALSE(CheckedSubtract(min, tick).has_value());
    // Zero minus the lowest value would be 2^63, one more than the highest int64.
    EXPECT_FALSE(CheckedSubtract(Money(), min).has_value());
    EXPECT_EQ(CheckedAdd(M("1.5"), M("-2")), M("-0.5"));
    EXPECT_EQ(CheckedSubtract(max, max), Money());
    // The list covers thirds, exact halves of the smallest unit (1/20000 is 0.00005) with both
    // signs, and both ends of the range, the places where two rounding paths could differ.
    const Exact inRange[] = {Exact(M("1")) / Exact::Integer(3), Exact(M("-2")) / Exact::Integer(3),
                             Exact::Ratio(1, 20000), Exact::Ratio(3, 20000), Exact::Ratio(-3, 20000),
                             Exact(max), Exact(min), Exact(max) / Exact::Integer(7)};
    for (const Exact& e : inRange) EXPECT_EQ(e.tryMoney(), e.toMoney()) << Text(e.toMoney(), 4);
    EXPECT_FALSE((Exact(max) * Exact::Integer(2)).tryMoney().has_value());
    EXPECT_FALSE((Exact(min) - Exact(tick)).tryMoney().has_value());
    EXPECT_FALSE(Exact::Ratio(static_cast<__int128>(1) << 120, 3).tryMoney().has_value());
}

// The lowest int64 has no positive counterpart: its magnitude must not overflow (a damaged
// settings record once carried it as the conversion rate into every document's amounts).
TEST(Money, LowestAmountHasAMagnitudeAndPrintsExactly) {
    const Money min = Money::FromRaw(INT64_MIN), max = Money::FromRaw(INT64_MAX);
    // The true magnitude is one unit above the highest amount, so abs stops at the highest.
    // Printing must not go through abs, or the last digit would be 7 instead of 8.
    EXPECT_EQ(min.abs(), max);
    EXPECT_EQ(max.abs(), max);
    EXPECT_EQ(M("-2.5").abs(), M("2.5"));
    EXPECT_EQ(Text(min, 4), "-922337203685477.5808");
    EXPECT_EQ(Text(max, 4), "922337203685477.5807");
    EXPECT_EQ(Text(min, 2), "-922337203685477.58");
    DocumentInputs d;
    d.s0 = M("100"); d.zaokr = 3; d.mena = 2;
    const DocumentAmounts a = ComputeDocument(d, min, Slovak());
    EXPECT_EQ(a.xKurz, QStringLiteral("Konverzný kurz : -922 337 203 685 477,5808 Sk/EUR"));
}

TEST(Rounding, StepOperationsRoundTheMagnitude) {
    struct Case { int code; const char* in; const char* out; bool typ; };
    // The magnitude is rounded and the sign put back: up in steps of 0.10 takes -0.11 to -0.20,
    // and down takes -0.19 to -0.10. A plain floor or ceiling would swap the two for negative
    // amounts.
    const Case cases[] = {
        {3, "-0.11", "-0.20", false}, {2, "-0.19", "-0.10", false}, {1, "0.05", "0.10", false},
        {1, "20.05", "20.10", false}, {4, "120.50", "121.00", false}, {6, "0.0001", "1.00", false},
        {9, "0.019", "0.01", true}, {7, "0.005", "0.01", true}, {7, "-0.005", "-0.01", true},
        {8, "0.001", "0.01", true}, {39, "1999", "1000.00", true}, {7, "0", "0.00", true},
    };
    for (const auto& c : cases) {
        CheckedMoney got = c.typ ? ZaokruhliTyp(c.code, M(c.in)) : ZaokruhliKrok(c.code, M(c.in));
        EXPECT_EQ(Text(got), c.out) << (c.typ ? "Typ " : "Krok ") << c.code << " " << c.in;
    }
}

TEST(Rounding, HalvesAreSymmetricForCreditNotes) {
    struct Case { const char* in; const char* out; };
    // Steps of 0.50 with the borders at .25 and .75: 123.24 falls to 123.00, 123.25 rises to
    // 123.50, and 123.75 rises to 124.00.
    const Case cases[] = {
        {"123.24", "123.00"}, {"123.25", "123.50"}, {"123.74", "123.50"}, {"123.75", "124.00"},
        {"-1.80", "-2.00"}, {"-123.30", "-123.50"}, {"-123.24", "-123.00"}, {"0.244", "0.00"},
        {"0.245", "0.50"},  // the cent rounding comes first: 0.245 -> 0.25 -> 0.50
    };
    for (const auto& c : cases) EXPECT_EQ(Text(ZaokruhliNaPol(M(c.in))), c.out) << c.in;
}

// The second argument is an index, not a number of places: 0, 1 and 2 stand for two, three and
// four decimals.
TEST(Rounding, PricePrecisionIsHalfAwayFromZero) {
    EXPECT_EQ(Text(RoundToPrecision(M("1.005"), 0), 4), "1.0100");
    EXPECT_EQ(Text(RoundToPrecision(M("-1.005"), 0), 4), "-1.0100");
    EXPECT_EQ(Text(RoundToPrecision(M("1.0005"), 1), 4), "1.0010");
    // At four decimals the unrounded product decides: 0.33335 x 3 rounds half up.
    EXPECT_EQ(Text(RoundToPrecision(Exact::Ratio(1, 3), 2), 4), "0.3333");
    EXPECT_EQ(Text(RoundToPrecision(Exact::Ratio(2, 3), 2), 4), "0.6667");
}

TEST(DocumentAmounts, EveryRoundingMode) {
    struct Case { int mode; const char* s0; const char* s1; const char* s2; const char* dph1;
                  const char* dph2; const char* due; const char* hal; };
    // In mode 0 a base of 100.25 at 20 % gives a tax of 20.05, rounded to 20.10. The sum 120.35
    // becomes 120.40, and the difference of 0.05 is xHal. Modes 3 and 4 differ in the tax alone:
    // 2.006 becomes 2.00 in one and 2.01 in the other.
    const Case cases[] = {
        {0, "0", "100", "100", "10.00", "20.00", "230.00", "0.00"},
        {0, "0", "0", "100.25", "0.00", "20.10", "120.40", "0.05"},
        {1, "123.24", "0", "0", "0.00", "0.00", "123.00", "-0.24"},
        {1, "123.75", "0", "0", "0.00", "0.00", "124.00", "0.25"},
        {2, "0", "0", "100.40", "0.00", "20.10", "121.00", "0.50"},
        {3, "0", "0", "10.03", "0.00", "2.00", "12.03", "0.00"},
        {4, "0", "0", "10.03", "0.00", "2.01", "12.04", "0.00"},
        {5, "0", "0", "100", "0.00", "20.01", "120.01", "0.00"},
        {6, "0", "0", "100", "0.00", "19.99", "119.99", "0.00"},
        {7, "0", "0", "10.004", "0.00", "2.00", "12.00", "0.00"},
        {9, "0.123", "0", "0", "0.00", "0.00", "0.12", "0.00"},  // unknown mode: due not rounded
        // 10.15 x 10 % is 1.015 exactly; as a double it is 1.01499... and would round down.
        {4, "0", "10.15", "0", "1.02", "0.00", "11.17", "0.00"},
        {0, "0", "0", "-100.25", "0.00", "-20.10", "-120.40", "-0.05"},   // credit note: away from zero
        {1, "-123.30", "0", "0", "0.00", "0.00", "-123.50", "-0.20"},
        {2, "100.50", "0", "0", "0.00", "0.00", "101.00", "0.50"},
        {5, "0", "100", "100", "10.01", "20.01", "230.02", "0.00"},
        {7, "0", "10.004", "10.004", "1.00", "2.00", "23.00", "0.00"},
    };
    for (const auto& c : cases) {
        DocumentInputs d;
        d.s0 = M(c.s0); d.s1 = M(c.s1); d.s2 = M(c.s2); d.d1 = 10; d.d2 = 20; d.zaokr = c.mode;
        DocumentAmounts a = ComputeDocument(d, Money(), Slovak());
        EXPECT_EQ(Text(a.xDPH1), c.dph1) << "mode " << c.mode;
        EXPECT_EQ(Text(a.xDPH2), c.dph2) << "mode " << c.mode;
        EXPECT_EQ(Text(a.xU), c.due) << "mode " << c.mode;
        EXPECT_EQ(Text(a.xHal), c.hal) << "mode " << c.mode;
        // Whatever the mode, the amount due is the total less the advance plus the rounding
        // difference, so the printed figures add up.
        EXPECT_EQ(a.xU, a.xS - a.xZ + a.xHal) << "mode " << c.mode;
    }
}

TEST(DocumentAmounts, AdvanceSplitsTheAmountDue) {
    DocumentInputs d;
    // 1000 plus 200 tax is 1200. The advance of 500 plus 100 tax leaves 600, which splits again
    // into 500 and 100.
    d.s2 = M("1000"); d.d2 = 20; d.zal = M("500"); d.zalDph = M("100"); d.zaokr = 3;
    d.menaText = QStringLiteral("EUR");
    DocumentAmounts a = ComputeDocument(d, Money(), Slovak());
    EXPECT_EQ(Text(a.xU), "600.00");
    EXPECT_EQ(Text(a.xUBez), "500.00");
    EXPECT_EQ(Text(a.xUDPH), "100.00");
    EXPECT_EQ(a.xSlovom, QStringLiteral("Šesťsto EUR"));
}

TEST(DocumentAmounts, ConversionTextsOnlyForSkAndEur) {
    DocumentInputs d;
    // With currency 0 the amount is divided by the rate, 301.26 / 30.126 = 10. With currency 2 it
    // is multiplied, 10 x 30.126 = 301.26.
    d.s0 = M("301.26"); d.zaokr = 3; d.mena = 0;
    Money rate = M("30.126");
    DocumentAmounts sk = ComputeDocument(d, rate, Slovak());
    EXPECT_EQ(sk.xKurz, QStringLiteral("Konverzný kurz : 30,1260 Sk/EUR"));
    EXPECT_EQ(sk.xEUR, QStringLiteral("10,00 EUR"));
    d.mena = 2; d.s0 = M("10");
    EXPECT_EQ(ComputeDocument(d, rate, Slovak()).xEUR, QStringLiteral("301,26 Sk"));
    d.mena = 1;
    EXPECT_TRUE(ComputeDocument(d, rate, Slovak()).xKurz.isEmpty());
    d.mena = 0;
    // A rate of zero must give no text at all, as dividing by it has no result.
    EXPECT_TRUE(ComputeDocument(d, Money(), Slovak()).xEUR.isEmpty());
}

TEST(ItemAmounts, ClassesPricesAndDiscounts) {
    // The inputs are price, quantity, discount in per cent and VAT class. The net is 9.99 x 3 less
    // 10 %, 26.973, rounded to 26.97. The gross is taken from that rounded net, 26.97 x 1.2 =
    // 32.364; from the unrounded one it would be 32.37. The unit price with VAT leaves the
    // discount out.
    ItemAmounts a = ComputeItem({M("9.99"), M("3"), M("10"), 2}, 10, 20, 0, 0);
    EXPECT_EQ(a.xDPH, 20);
    EXPECT_EQ(Text(a.xJCsD), "11.99");   // 11.988
    EXPECT_EQ(Text(a.xCS), "26.97");     // 26.973
    EXPECT_EQ(Text(a.xCSsD), "32.36");   // 32.364
    // Class 7 is neither of the two taxed classes, so the rate is 0 and the gross equals the net.
    ItemAmounts none = ComputeItem({M("5"), M("2"), M("0"), 7}, 10, 20, 2, 2);
    EXPECT_EQ(none.xDPH, 0);
    EXPECT_EQ(Text(none.xCSsD), "10.00");
    EXPECT_EQ(Text(CatalogueGrossPrice(M("9.99"), 1, 10, 20, 1), 4), "10.9890");
    // 3 x 0.335 is 1.005 exactly, a half that must go up to 1.01.
    EXPECT_EQ(Text(OverviewTotal(M("3"), M("0.335"), M("0"))), "1.01");
}

TEST(Words, SlovakAndCzech) {
    struct Case { const char* amount; const char* sk; const char* cz; };
    // The words cover the whole part only: 0.50 reads as zero and the sign of -12 is lost. From
    // 1000000000 on question marks stand in for words. The Czech cases use other forms for one and
    // two than the Slovak ones, so the tables cannot be shared.
    const Case cases[] = {
        {"1", "Jeden", "Jedna"}, {"4", "Štyri", "Čtyři"}, {"21", "Dvadsaťjeden", "Dvacetjedna"},
        {"25", "Dvadsaťpäť", "Dvacetpět"}, {"100", "Jednosto", "Jednosto"},
        {"102", "Jednostodva", "Jednostodvě"}, {"1000", "Jedentisíc", "Jedentisíc"},
        {"2000", "Dvetisíc", "Dvatisíce"}, {"2500", "Dvetisícpäťsto", "Dvatisícepětset"},
        {"1000000", "Jedenmilión", "Jedenmilion"}, {"7000000", "Sedemmiliónov", "Sedmmilionů"},
        {"0.50", "Nula", "Nula"}, {"1000000000", "???", "???"}, {"-12", "Dvanásť", "Dvanáct"},
        {"230", "Dvestotridsať", "Dvěstětřicet"}, {"999", "Deväťstodeväťdesiatdeväť", "Devětsetdevadesátdevět"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SlovomSK(M(c.amount)).toStdString(), c.sk) << c.amount;
        EXPECT_EQ(SlovomCZ(M(c.amount)).toStdString(), c.cz) << c.amount;
    }
}

TEST(Words, SumaSlovomAndSumaNaText) {
    EXPECT_EQ(SumaSlovom("SK", "EUR", true, M("12.30")).toStdString(), "Dvanásť EUR + 30/100");
    EXPECT_EQ(SumaSlovom("SK", "EUR", false, M("12.30")).toStdString(), "Dvanásť EUR");
    EXPECT_EQ(SumaSlovom("", "EUR", true, M("5")).toStdString(), " EUR");
    // A language without a word table gets the whole part in digits.
    EXPECT_EQ(SumaSlovom("EN", "", true, M("42.5")).toStdString(), "42 + 50/100");
    EXPECT_EQ(SumaNaText(M("12.5"), Slovak()), QStringLiteral("12,5"));
    EXPECT_EQ(SumaNaText(M("12"), Slovak()), QStringLiteral("12"));
    // Only the decimals that are needed are shown, so 12.50 loses its last zero and 12 its decimal
    // mark.
    EXPECT_EQ(SumaNaText(M("1234567.125"), Slovak()), QStringLiteral("1 234 567,125"));
}

// Large prices are computed exactly wherever they fit, and a result that does not fit is
// reported as such, never wrapped into a wrong figure: a catalogue price of 999 999 999 999
// once showed a price with VAT of -644 674 407 372,155.
TEST(Range, LargeAmountsFitOrAreRefused) {
    EXPECT_EQ(Text(CatalogueGrossPrice(M("999999999999"), 2, 10, 20, 1), 4), "1199999999998.8000");
    // The exact product is 1199999999999.99988, which two places carry over into a thirteen-digit
    // round figure.
    EXPECT_EQ(Text(RoundToPrecision(Exact(M("999999999999.9999")) * Exact::GrossFactor(20), 0)), "1200000000000.00");
    const ItemAmounts credit = ComputeItem({M("999999999999"), M("-2"), M("0"), 2}, 10, 20, 1, 1);
    EXPECT_TRUE(credit.fits);
    EXPECT_EQ(Text(credit.xCS, 3), "-1999999999998.000");
    EXPECT_EQ(Text(credit.xCSsD, 3), "-2399999999997.600");

    const Money max = Money::FromRaw(INT64_MAX);
    struct Case { const char* what; ItemInputs item; };
    // The highest amount is about 9.22 x 10^14. The first case reaches nearly 10^15, and a
    // discount of -100 % doubles 9 x 10^14. In the second case the price alone fits and only the
    // VAT pushes it over.
    const Case refused[] = {
        {"quantity times price", {M("999999999999"), M("1000"), M("0"), 2}},
        {"price with VAT", {max, M("1"), M("0"), 2}},
        {"a damaged row's negative discount", {M("900000000000000"), M("1"), M("-100"), 0}},
        {"negative quantity", {M("999999999999"), M("-999999999"), M("0"), 0}},
    };
    for (const Case& c : refused) {
        const ItemAmounts a = ComputeItem(c.item, 10, 20, 0, 0);
        EXPECT_FALSE(a.fits) << c.what;
        // The amounts of a refused item are cleared together, so no half-computed row can be
        // shown.
        EXPECT_TRUE(a.xCS.isZero() && a.xCSsD.isZero() && a.xJCsD.isZero()) << c.what;
    }

    // Products whose exact parts would not fit 128 bits stay out of range through later steps.
    const Exact cube = Exact(max) * Exact(max) * Exact(max);
    EXPECT_FALSE(cube.fits());
    // Mathematically the two divisions lead back to the highest amount, which would fit. The
    // result is still refused, because once the exact parts are lost nothing later can restore
    // them.
    EXPECT_FALSE((cube / Exact(max) / Exact(max)).tryMoney().has_value());
    EXPECT_FALSE(RoundToStep(cube, M("1"), RoundMode::Down).has_value());
    // Rounding to the currency's places never passes the top: the highest amount ends in .5807.
    EXPECT_EQ(Text(ZaokruhliNaMiesta(Money::FromRaw(INT64_MIN)), 2), "-922337203685477.58");
    // The cent rounding gives .58, and the nearest half below it is .50, so the result stays
    // inside the range.
    EXPECT_EQ(Text(ZaokruhliNaPol(max), 2), "922337203685477.50");
    EXPECT_FALSE(OverviewTotal(max, max, M("0")).has_value());

    // A document whose bases each fit but whose totals do not.
    DocumentInputs d;
    // Three bases of 4 x 10^14 add up to 1.2 x 10^15, above the highest amount. With 10^14 each,
    // the bases and 3 x 10^13 of tax come to 3.3 x 10^14, which fits.
    d.s0 = d.s1 = d.s2 = M("400000000000000");
    d.d1 = 10; d.d2 = 20; d.zaokr = 3; d.mena = 2; d.menaText = QStringLiteral("EUR");
    const DocumentAmounts big = ComputeDocument(d, M("30.126"), Slovak());
    EXPECT_FALSE(big.fits);
    EXPECT_TRUE(big.xU.isZero() && big.xSlovom.isEmpty() && big.xEUR.isEmpty());
    d.s0 = d.s1 = d.s2 = M("100000000000000");
    EXPECT_TRUE(ComputeDocument(d, Money(), Slovak()).fits);
}
