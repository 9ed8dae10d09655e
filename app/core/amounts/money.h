#pragma once
// Money and quantities: fixed point with four decimals (an int64 count of ten-thousandths).
// Products and quotients are carried exactly as fractions (`Exact`) until a rounding
// operation brings them back to four decimals, so no binary floating point ever touches an
// amount and results do not depend on how a double happens to round.
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace amounts {

class Money {
public:
    static constexpr int64_t kScale = 10000;

    constexpr Money() = default;
    static constexpr Money FromRaw(int64_t tenThousandths) { return Money(tenThousandths); }
    static constexpr Money FromUnits(int64_t units) { return Money(units * kScale); }
    // "12", "-3,5", "1 234.5678": blanks (also no-break spaces) between digits are ignored,
    // "," or "." is the decimal mark, at most four decimals. nullopt for anything else.
    static std::optional<Money> Parse(std::string_view text);

    constexpr int64_t raw() const { return v_; }
    constexpr bool isZero() const { return v_ == 0; }
    // The magnitude. The one amount without a positive counterpart (the lowest int64, which
    // only a damaged settings file or table can hold) gives the highest amount instead of
    // overflowing.
    constexpr Money abs() const { return Money(v_ >= 0 ? v_ : v_ == INT64_MIN ? INT64_MAX : -v_); }

    constexpr Money operator-() const { return Money(-v_); }
    constexpr Money operator+(Money o) const { return Money(v_ + o.v_); }
    constexpr Money operator-(Money o) const { return Money(v_ - o.v_); }
    constexpr Money& operator+=(Money o) { v_ += o.v_; return *this; }
    constexpr Money& operator-=(Money o) { v_ -= o.v_; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(int64_t v) : v_(v) {}
    int64_t v_ = 0;
};

// An amount or nothing: the result of a computation that may leave the range of an amount.
using CheckedMoney = std::optional<Money>;

// An exact rational value num/den (den > 0), for the intermediate results of products and
// quotients. Kept reduced in 128-bit parts; every operation is checked, and a result whose
// parts would not fit is marked as such (`fits()` false) and stays so through any further
// operation, so it can never come back as a wrapped amount.
class Exact {
public:
    Exact(Money m) : num_(m.raw()), den_(Money::kScale) {}  // NOLINT: implicit on purpose
    static Exact Ratio(__int128 num, __int128 den);
    static Exact Integer(int64_t n) { return Ratio(n, 1); }
    // 1 + percent/100, with a whole-number per cent (VAT rates).
    static Exact GrossFactor(int percent) { return Ratio(100 + percent, 100); }
    // 1 - percent/100, with a per cent that has four decimals (discounts).
    static Exact DiscountFactor(Money percent) { return Ratio(100 * Money::kScale - percent.raw(), 100 * Money::kScale); }

    Exact operator*(const Exact& o) const;
    Exact operator/(const Exact& o) const;  // a zero divisor gives zero
    Exact operator+(const Exact& o) const;
    Exact operator-(const Exact& o) const;

    __int128 num() const { return num_; }
    __int128 den() const { return den_; }
    bool fits() const { return !overflow_; }
    bool isZero() const { return fits() && num_ == 0; }
    bool isNegative() const { return num_ < 0; }

    // The general rule for a result that no named operation rounds: to nearest, ties to even;
    // nullopt when the result lies outside the range of an amount.
    CheckedMoney tryMoney() const;
    // The same for a value known to lie within the range (a few amounts of stored size); one
    // that does not gives zero, never a wrapped amount.
    Money toMoney() const { return tryMoney().value_or(Money()); }

private:
    Exact() = default;
    static Exact Overflow();
    __int128 num_ = 0;
    __int128 den_ = 1;
    bool overflow_ = false;
};

namespace detail {
// num/den rounded to an integer, ties to even (den > 0).
__int128 DivideHalfEven(__int128 num, __int128 den);
inline __int128 Abs128(__int128 v) { return v < 0 ? -v : v; }
}  // namespace detail

// a + b and a - b, or nullopt when the result lies outside the range of an amount (or an
// operand is nothing already).
CheckedMoney CheckedAdd(Money a, Money b);
CheckedMoney CheckedSubtract(Money a, Money b);
CheckedMoney CheckedAdd(CheckedMoney a, CheckedMoney b);
CheckedMoney CheckedSubtract(CheckedMoney a, CheckedMoney b);

// How the user's system writes numbers: decimal mark and thousands separator.
struct NumberFormat {
    QChar decimal = QLatin1Char(',');
    QChar group = QChar(0x00A0);
    int currencyDecimals = 2;
    static NumberFormat System();  // from the user's locale
};

// The amount with exactly `decimals` places (0..4), rounded half away from zero, with the
// decimal mark and, when `grouped`, the thousands separator of `format`.
QString FormatMoney(Money value, int decimals, const NumberFormat& format, bool grouped = true);

}  // namespace amounts
