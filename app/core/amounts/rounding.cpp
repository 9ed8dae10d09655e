/*
 * Rounds exact values and amounts to steps of a given size, chosen directly, by a numeric code or
 * by a precision index. RoundToStep and RoundToPrecision count whole steps with StepCount and turn
 * the count back into an amount with Steps, which checks the range. The two functions taking
 * currencyDecimals work on the raw integer instead. Modes act on the magnitude and the sign is put
 * back last, so negative values mirror positive ones.
 */
#include "app/core/amounts/rounding.h"

#include <optional>

namespace amounts {

namespace {

using detail::Abs128;
using detail::DivideHalfEven;

constexpr Money Step(int64_t raw) { return Money::FromRaw(raw); }

CheckedMoney FromRaw128(__int128 raw) {
    if (raw > INT64_MAX || raw < INT64_MIN) return std::nullopt;
    return Money::FromRaw(static_cast<int64_t>(raw));
}

// The signed number of whole steps (of `stepRaw` ten-thousandths) the value rounds to: q =
// |value| / step brought to four decimals first, then its fraction decides by the mode.
std::optional<__int128> StepCount(const Exact& value, __int128 stepRaw, RoundMode mode) {
    if (!value.fits()) return std::nullopt;
    if (value.isZero()) return 0;
    __int128 num = 0, den = 0;
    constexpr __int128 kScale2 = __int128{Money::kScale} * Money::kScale;
    // One factor of kScale turns the value into ten-thousandths to match stepRaw, the other gives
    // the quotient its four decimals.
    if (__builtin_mul_overflow(Abs128(value.num()), kScale2, &num) || __builtin_mul_overflow(value.den(), stepRaw, &den))
        return std::nullopt;
    // For 2.345 in steps of 0.01, q is 2345000: whole 234 and fraction 5000, so HalfUp gives 235.
    // A remainder too small for these four decimals vanishes here, so even Up ignores it.
    const __int128 q = DivideHalfEven(num, den);
    __int128 whole = q / Money::kScale;
    const __int128 fraction = q % Money::kScale;
    switch (mode) {
        case RoundMode::HalfUp: if (fraction * 2 >= Money::kScale) ++whole; break;
        case RoundMode::Up: if (fraction != 0) ++whole; break;
        case RoundMode::Down: break;
    }
    return value.isNegative() ? -whole : whole;
}

CheckedMoney Steps(std::optional<__int128> count, __int128 stepRaw) {
    __int128 raw = 0;
    if (!count || __builtin_mul_overflow(*count, stepRaw, &raw)) return std::nullopt;
    return FromRaw128(raw);
}

}  // namespace

CheckedMoney RoundToStep(const Exact& value, Money step, RoundMode mode) {
    // A zero or negative step cannot be counted in, so the value is just brought to four decimals.
    if (step.raw() <= 0) return value.tryMoney();
    return Steps(StepCount(value, step.raw(), mode), step.raw());
}

CheckedMoney ZaokruhliKrok(int code, const Exact& value) {
    static constexpr Money kSteps[] = {Step(1000), Step(10000), Step(100000), Step(1000000)};
    static constexpr RoundMode kModes[] = {RoundMode::HalfUp, RoundMode::Down, RoundMode::Up};
    if (code < 1 || code > 12) return value.tryMoney();
    // Three consecutive codes share a step and differ in mode: code 5 has step index 1 and mode
    // index 1, a step of 1 rounded down.
    return RoundToStep(value, kSteps[(code - 1) / 3], kModes[(code - 1) % 3]);
}

CheckedMoney ZaokruhliTyp(int code, const Exact& value) {
    static constexpr Money kSteps[] = {Step(10), Step(50), Step(100), Step(500), Step(1000),
                                       Step(5000), Step(10000), Step(50000), Step(100000),
                                       Step(500000), Step(1000000), Step(5000000), Step(10000000)};
    // Up and Down stand in the opposite order to the table in ZaokruhliKrok, so codes cannot be
    // carried over between the two. Code 8 is a step of 0.01 rounded up.
    static constexpr RoundMode kModes[] = {RoundMode::HalfUp, RoundMode::Up, RoundMode::Down};
    if (code < 1 || code > 39) return value.tryMoney();
    return RoundToStep(value, kSteps[(code - 1) / 3], kModes[(code - 1) % 3]);
}

CheckedMoney ZaokruhliNaMiesta(Money value, int currencyDecimals) {
    if (currencyDecimals >= 4) return value;
    __int128 unit = 1;
    for (int i = currencyDecimals; i < 4; ++i) unit *= 10;
    const __int128 magnitude = Abs128(value.raw());
    // With two decimals, 10.245 has magnitude 102450 and unit 100; the remainder 50 is a half, so
    // it becomes 10.25.
    const __int128 rounded = (magnitude / unit + ((magnitude % unit) * 2 >= unit ? 1 : 0)) * unit;
    return FromRaw128(value.raw() < 0 ? -rounded : rounded);
}

CheckedMoney ZaokruhliNaPol(Money value, int currencyDecimals) {
    // Rounding to the currency's decimals first can lift a value over a threshold: 0.245 with two
    // decimals becomes 0.25 and then 0.50.
    const CheckedMoney r = ZaokruhliNaMiesta(value, currencyDecimals);
    if (!r) return std::nullopt;
    const __int128 magnitude = Abs128(r->raw());
    __int128 whole = magnitude / Money::kScale * Money::kScale;
    const __int128 fraction = magnitude - whole;
    // The nearest half is taken, with ties going away from zero: 10.24 gives 10.00, 10.25 gives
    // 10.50 and 10.75 gives 11.00.
    if (fraction >= 7500) whole += Money::kScale;
    else if (fraction >= 2500) whole += Money::kScale / 2;
    return FromRaw128(r->raw() < 0 ? -whole : whole);
}

CheckedMoney RoundToPrecision(const Exact& value, int precisionIndex) {
    // Half away from zero in whole units of 1/k, k = 100, 1000 or 10000.
    static constexpr int64_t kUnits[] = {100, 10, 1};   // ten-thousandths in 1/k
    // An index outside 0 to 2 falls back to cents, in agreement with DecimalsOfPrecision.
    const int64_t unit = kUnits[(precisionIndex >= 0 && precisionIndex <= 2) ? precisionIndex : 0];
    return Steps(StepCount(value, unit, RoundMode::HalfUp), unit);
}

}  // namespace amounts
