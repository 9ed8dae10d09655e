/*
 * Implements parsing, checked arithmetic and formatting of fixed-point amounts, with exact
 * fractions for the steps in between. Text enters through Parse as a raw count of ten-thousandths,
 * products and quotients run through Exact, and tryMoney brings them back with a range check.
 * Overflow is carried along as a mark in Exact and as an empty optional in CheckedMoney, so
 * callers may chain steps and test the end result. FormatMoney rounds only the text it produces.
 */
#include "app/core/amounts/money.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

namespace amounts {

namespace {

using detail::Abs128;

// Euclid's algorithm on magnitudes; with one argument zero it returns the other, and it gives zero
// only when both are zero.
__int128 Gcd128(__int128 a, __int128 b) {
    a = Abs128(a);
    b = Abs128(b);
    while (b != 0) {
        __int128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

}  // namespace

// Division truncates toward zero and the remainder then decides: 5/2 stays 2, 7/2 becomes 4 and
// -7/2 becomes -4. The sign is taken from num because a quotient of zero has lost it.
__int128 detail::DivideHalfEven(__int128 num, __int128 den) {
    __int128 q = num / den;
    __int128 r = num % den;
    if (r == 0) return q;
    bool negative = num < 0;
    __int128 twice = Abs128(r) * 2;
    if (twice > den || (twice == den && (Abs128(q) % 2) == 1)) q += negative ? -1 : 1;
    return q;
}

std::optional<Money> Money::Parse(std::string_view text) {
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size()) {
            if (text[i] == ' ' || text[i] == '\t') { ++i; continue; }
            // UTF-8 no-break space, as the system's thousands separator may write it.
            if (i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xC2 &&
                static_cast<unsigned char>(text[i + 1]) == 0xA0) { i += 2; continue; }
            break;
        }
    };
    skipBlanks();
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t whole = 0, fraction = 0;
    int digits = 0, decimals = 0;
    bool inFraction = false;
    while (i < text.size()) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            if (inFraction) {
                if (++decimals > 4) return std::nullopt;
                fraction = fraction * 10 + (c - '0');
            } else {
                // Leaves room for any next digit and four decimals, so whole * kScale + fraction
                // cannot overflow; the few highest whole values are refused as well.
                if (whole > (INT64_MAX / kScale - 9) / 10) return std::nullopt;
                whole = whole * 10 + (c - '0');
            }
            ++digits;
            ++i;
        } else if ((c == ',' || c == '.') && !inFraction) {
            inFraction = true;
            ++i;
        } else if (!inFraction) {
            size_t before = i;
            skipBlanks();
            // No blank was skipped, so the character is neither a digit, a mark nor a blank.
            if (i == before) return std::nullopt;
            // After a blank only another digit may continue the number. Stopping here leaves i
            // short of the end, so "12 ,5" is refused below.
            if (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) break;
        } else {
            break;
        }
    }
    skipBlanks();
    // Needs the whole text consumed and at least one digit: "12," and ",5" pass, while "-" and ","
    // do not.
    if (i != text.size() || digits == 0) return std::nullopt;
    while (decimals++ < 4) fraction *= 10;
    // The fraction is padded to four digits by now: for "12,5" the 5 has become 5000 and raw is
    // 125000.
    int64_t raw = whole * kScale + fraction;
    return FromRaw(negative ? -raw : raw);
}

Exact Exact::Overflow() {
    Exact e;
    e.overflow_ = true;
    return e;
}

Exact Exact::Ratio(__int128 num, __int128 den) {
    Exact e;
    if (den == 0) return e;  // no value: zero, as a zero divisor gives nothing sensible
    if (den < 0) {
        // The lowest 128-bit value has no negative counterpart.
        if (__builtin_sub_overflow(__int128{0}, num, &num) || __builtin_sub_overflow(__int128{0}, den, &den)) return Overflow();
    }
    // For a zero numerator g equals den, so zero is stored as 0/1.
    __int128 g = Gcd128(num, den);
    if (g > 1) { num /= g; den /= g; }
    e.num_ = num;
    e.den_ = den;
    return e;
}

Exact Exact::operator*(const Exact& o) const {
    if (overflow_ || o.overflow_) return Overflow();
    // Cross-reduce first so the 128-bit parts stay small.
    __int128 g1 = Gcd128(num_, o.den_), g2 = Gcd128(o.num_, den_);
    // For 3/4 * 8/9, g1 is 3 and g2 is 4, which leaves 1 * 2 over 1 * 3. Ratio then removes
    // factors left inside an operand, as one made from Money is not reduced.
    if (g1 == 0) g1 = 1;
    if (g2 == 0) g2 = 1;
    __int128 num = 0, den = 0;
    if (__builtin_mul_overflow(num_ / g1, o.num_ / g2, &num) || __builtin_mul_overflow(den_ / g2, o.den_ / g1, &den))
        return Overflow();
    return Ratio(num, den);
}

Exact Exact::operator/(const Exact& o) const {
    if (overflow_ || o.overflow_) return Overflow();
    if (o.num_ == 0) return Ratio(0, 1);
    // The reciprocal of a negative divisor has a negative denominator, which Ratio turns positive
    // again.
    return *this * Ratio(o.den_, o.num_);
}

Exact Exact::operator+(const Exact& o) const {
    if (overflow_ || o.overflow_) return Overflow();
    // Dividing by g gives the least common denominator and keeps the parts small: 1/4 + 1/6 has g
    // 2 and becomes 3 + 2 over 12.
    const __int128 g = Gcd128(den_, o.den_);
    __int128 a = 0, b = 0, num = 0, den = 0;
    if (__builtin_mul_overflow(num_, o.den_ / g, &a) || __builtin_mul_overflow(o.num_, den_ / g, &b) ||
        __builtin_add_overflow(a, b, &num) || __builtin_mul_overflow(den_ / g, o.den_, &den))
        return Overflow();
    return Ratio(num, den);
}

Exact Exact::operator-(const Exact& o) const {
    // Only the right operand needs the test here, since operator+ examines the left one.
    if (o.overflow_) return Overflow();
    __int128 negated = 0;
    if (__builtin_sub_overflow(__int128{0}, o.num_, &negated)) return Overflow();
    return *this + Ratio(negated, o.den_);
}

CheckedMoney Exact::tryMoney() const {
    if (overflow_) return std::nullopt;
    // Whole part first, so num * scale never has to fit 128 bits; the remainder carries the
    // sign of num, and the scale is even, so ties still go to the even neighbour.
    const __int128 whole = num_ / den_;
    // One above the highest whole part, so this is a coarse bound that keeps the multiplication
    // below small; the comparison of raw decides exactly.
    constexpr __int128 kMaxWhole = INT64_MAX / Money::kScale + 1;
    if (whole > kMaxWhole || whole < -kMaxWhole) return std::nullopt;
    // A denominator too large to scale comes from no computation on amounts: no amount.
    __int128 scaledRest = 0;
    if (__builtin_mul_overflow(num_ % den_, __int128{Money::kScale}, &scaledRest)) return std::nullopt;
    const __int128 raw = whole * Money::kScale + detail::DivideHalfEven(scaledRest, den_);
    if (raw > INT64_MAX || raw < INT64_MIN) return std::nullopt;
    return Money::FromRaw(static_cast<int64_t>(raw));
}

CheckedMoney CheckedAdd(Money a, Money b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a.raw(), b.raw(), &r)) return std::nullopt;
    return Money::FromRaw(r);
}

CheckedMoney CheckedSubtract(Money a, Money b) {
    int64_t r = 0;
    if (__builtin_sub_overflow(a.raw(), b.raw(), &r)) return std::nullopt;
    return Money::FromRaw(r);
}

// Also chosen when just one argument is a CheckedMoney, because Money converts to it; this is what
// lets sums be nested.
CheckedMoney CheckedAdd(CheckedMoney a, CheckedMoney b) { return a && b ? CheckedAdd(*a, *b) : std::nullopt; }

CheckedMoney CheckedSubtract(CheckedMoney a, CheckedMoney b) { return a && b ? CheckedSubtract(*a, *b) : std::nullopt; }

// Takes the first character of each separator; an empty one leaves the default, and
// currencyDecimals keeps its default of 2.
NumberFormat NumberFormat::System() {
    QLocale locale = QLocale::system();
    NumberFormat f;
    if (!locale.decimalPoint().isEmpty()) f.decimal = locale.decimalPoint().at(0);
    if (!locale.groupSeparator().isEmpty()) f.group = locale.groupSeparator().at(0);
    return f;
}

QString FormatMoney(Money value, int decimals, const NumberFormat& format, bool grouped) {
    decimals = std::clamp(decimals, 0, 4);
    uint64_t unit = 1;
    for (int i = decimals; i < 4; ++i) unit *= 10;
    // Unsigned, so the lowest amount shows its true magnitude.
    const uint64_t magnitude = value.raw() < 0 ? uint64_t{0} - static_cast<uint64_t>(value.raw()) : static_cast<uint64_t>(value.raw());
    // Half rounds up on the magnitude, so away from zero. For -1234.567 with two decimals, unit is
    // 100 and 12345670 gives 123457, later split into 1234 and 57.
    const uint64_t scaled = magnitude / unit + ((magnitude % unit) * 2 >= unit ? 1 : 0);
    uint64_t divisor = 1;
    for (int i = 0; i < decimals; ++i) divisor *= 10;
    QString whole = QString::number(scaled / divisor);
    if (grouped) {
        // Working from the right keeps the remaining positions valid, and stopping before 0 avoids
        // a leading separator.
        for (int pos = whole.size() - 3; pos > 0; pos -= 3) whole.insert(pos, format.group);
    }
    // A negative amount that rounds to zero loses its sign: -0.004 shows as 0,00 with two
    // decimals.
    QString text = (value.raw() < 0 && scaled != 0 ? QStringLiteral("-") : QString()) + whole;
    if (decimals > 0)
        text += format.decimal + QString::number(scaled % divisor).rightJustified(decimals, QLatin1Char('0'));
    return text;
}

}  // namespace amounts
