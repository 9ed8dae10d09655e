/*
 * Spells the whole part of an amount in Slovak or Czech and builds the short numeric text of an
 * amount. For the words, sign and fraction are dropped first and the number is cut into millions,
 * thousands and units; GroupSK or GroupCZ spells a group of up to three digits, and the pieces are
 * joined without spaces. SumaSlovom picks the language and adds currency and hundredths, while
 * SumaNaText works only on formatted digits.
 */
#include "app/core/amounts/words.h"

#include "app/core/amounts/rounding.h"

namespace amounts {

namespace {

// Keeps the millions at 999 or less, so a group has at most three digits and its table indexes
// stay in range.
constexpr int64_t kLimit = 1000000000;

// Slovak words of 0-19 (the digit words are the first ten).
const char* const kSkSmall[20] = {
    "", "jeden", "dva", "tri", "štyri", "päť", "šesť", "sedem", "osem", "deväť",
    "desať", "jedenásť", "dvanásť", "trinásť", "štrnásť", "pätnásť", "šestnásť", "sedemnásť",
    "osemnásť", "devätnásť",
};

// Czech words of 0-19 (hundreds 5-9 use them too) and of the tens and the units after tens.
const char* const kCzSmall[20] = {
    "", "jedna", "dvě", "tři", "čtyři", "pět", "šest", "sedm", "osm", "devět",
    "deset", "jedenáct", "dvanáct", "třináct", "čtrnáct", "patnáct", "šestnáct", "sedmnáct",
    "osmnáct", "devatenáct",
};
const char* const kCzTens[10] = {"", "", "dvacet", "třicet", "čtyřicet", "padesát", "šedesát",
                                  "sedmdesát", "osmdesát", "devadesát"};
// Differs from kCzSmall at 2: 22 ends in "dva", while 2 alone is "dvě".
const char* const kCzUnits[10] = {"", "jedna", "dva", "tři", "čtyři", "pět", "šest", "sedm", "osm", "devět"};
const char* const kCzHundreds[5] = {"", "jednosto", "dvěstě", "třista", "čtyřista"};

QString U(const char* text) { return QString::fromUtf8(text); }

// Takes 0 to 999; 0 gives an empty string, so an empty group adds nothing. 342 splits into h=3,
// d=4, u=2 and gives "tristoštyridsaťdva".
QString GroupSK(int n) {
    int h = n / 100, v = n % 100, d = v / 10, u = v % 10;
    QString s;
    if (h == 1) s += U("sto");
    else if (h == 2) s += U("dvesto");
    else if (h >= 3) s += U(kSkSmall[h]) + U("sto");
    if (v < 20) s += U(kSkSmall[v]);
    else if (v < 50) s += U(kSkSmall[d]) + U("dsať") + U(kSkSmall[u]);
    else s += U(kSkSmall[d]) + U("desiat") + U(kSkSmall[u]);
    return s;
}

QString GroupCZ(int n) {
    int h = n / 100, v = n % 100;
    // Hundreds up to 4 have their own forms; from 5 on they are built, so 500 is "pět" + "set".
    QString s = h < 5 ? U(kCzHundreds[h]) : U(kCzSmall[h]) + U("set");
    if (v < 20) s += U(kCzSmall[v]);
    else s += U(kCzTens[v / 10]) + U(kCzUnits[v % 10]);
    return s;
}

QString Capitalised(QString s) {
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return s;
}

// Whole part of |amount|, or -1 for "???", -2 for "Nula".
int64_t WholeForWords(Money amount) {
    int64_t whole = amount.abs().raw() / Money::kScale;
    if (whole >= kLimit) return -1;
    if (whole < 1) return -2;
    return whole;
}

}  // namespace

QString SlovomSK(Money amount) {
    int64_t n = WholeForWords(amount);
    if (n == -1) return QStringLiteral("???");
    if (n == -2) return QStringLiteral("Nula");
    int millions = static_cast<int>(n / 1000000), thousands = static_cast<int>(n / 1000 % 1000);
    int units = static_cast<int>(n % 1000), t = static_cast<int>(n % 1000000);
    static const char* const kMillions[5] = {"", "jedenmilión", "dvamilióny", "trimilióny", "štyrimilióny"};
    QString s;
    if (millions >= 1 && millions < 5) s += U(kMillions[millions]);
    else if (millions >= 5) s += GroupSK(millions) + U("miliónov");
    // The bare word is enough after millions; at the very start the prefix step below completes
    // it.
    if (t >= 1000 && t < 2000) s += U("tisíc");
    else if (t >= 2000 && t < 3000) s += U("dvetisíc");
    else if (t >= 3000) s += GroupSK(thousands) + U("tisíc");
    s += GroupSK(units);
    // Only a leading "sto" or "tisíc" gets its "one": 100 becomes "Jednosto" and 1100
    // "Jedentisícsto", but 1000100 stays "Jedenmiliónsto".
    if (s.startsWith(U("sto"))) s.prepend(U("jedno"));
    else if (s.startsWith(U("tisíc"))) s.prepend(U("jeden"));
    return Capitalised(s);
}

QString SlovomCZ(Money amount) {
    int64_t n = WholeForWords(amount);
    if (n == -1) return QStringLiteral("???");
    if (n == -2) return QStringLiteral("Nula");
    int millions = static_cast<int>(n / 1000000), thousands = static_cast<int>(n / 1000 % 1000);
    int units = static_cast<int>(n % 1000), t = static_cast<int>(n % 1000000);
    static const char* const kMillions[5] = {"", "jedenmilion", "dvamiliony", "třimiliony", "čtyřimiliony"};
    static const char* const kThousands[5] = {"", "jedentisíc", "dvatisíce", "třitisíce", "čtyřitisíce"};
    QString s;
    if (millions >= 1 && millions < 5) s += U(kMillions[millions]);
    else if (millions >= 5) s += GroupCZ(millions) + U("milionů");
    // The tables already hold "jedentisíc" and "jednosto", so Czech needs no prefix step at the
    // end.
    if (t >= 1000 && t < 5000) s += U(kThousands[t / 1000]);
    else if (t >= 5000) s += GroupCZ(thousands) + U("tisíc");
    s += GroupCZ(units);
    return Capitalised(s);
}

QString SumaSlovom(const QString& language, const QString& currency, bool withFraction, Money amount) {
    QString s;
    // The words carry no sign, but the digits for an unknown language do: -5.5 gives "-5", as the
    // division truncates toward zero.
    if (language == QLatin1String("SK")) s = SlovomSK(amount);
    else if (language == QLatin1String("CZ")) s = SlovomCZ(amount);
    else if (!language.isEmpty()) s = QString::number(amount.raw() / Money::kScale);
    if (!currency.isEmpty()) s += QLatin1Char(' ') + currency;
    // Taken from the magnitude, so a negative amount shows the same hundredths: 12.345 leaves 3450
    // and gives 34, 12.355 leaves 3550 and gives 36.
    int64_t fraction = amount.abs().raw() % Money::kScale;
    if (withFraction && fraction != 0) {
        // The fraction in hundredths, ties to even like every other unnamed rounding.
        int64_t hundredths = static_cast<int64_t>(detail::DivideHalfEven(fraction, 100));
        s += QStringLiteral(" + ") + QString::number(hundredths) + QStringLiteral("/100");
    }
    return s;
}

QString SumaNaText(Money amount, const NumberFormat& format) {
    // Stops at the decimal mark, so zeros of the whole part survive: "100,0000" shrinks to "100,"
    // and then to "100".
    QString text = FormatMoney(amount, 4, format);
    while (text.endsWith(QLatin1Char('0')) && text.contains(format.decimal)) text.chop(1);
    if (text.endsWith(format.decimal)) text.chop(1);
    return text;
}

}  // namespace amounts
