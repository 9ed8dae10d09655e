#include "app/core/amounts/rounding.h"

namespace amounts {

namespace {

using detail::Abs128;
using detail::DivideHalfEven;

constexpr Money Step(int64_t raw) { return Money::FromRaw(raw); }

}  // namespace

Money RoundToStep(const Exact& value, Money step, RoundMode mode) {
    if (value.isZero() || step.raw() <= 0) return value.toMoney();
    // q = |value| / step, first brought to four decimals; whole part and fraction of that.
    __int128 q = DivideHalfEven(Abs128(value.num()) * Money::kScale * Money::kScale,
                                value.den() * step.raw());
    __int128 whole = q / Money::kScale, fraction = q % Money::kScale;
    switch (mode) {
        case RoundMode::HalfUp: if (fraction * 2 >= Money::kScale) ++whole; break;
        case RoundMode::Up: if (fraction != 0) ++whole; break;
        case RoundMode::Down: break;
    }
    int64_t raw = static_cast<int64_t>(whole * step.raw());
    return Money::FromRaw(value.isNegative() ? -raw : raw);
}

Money ZaokruhliKrok(int code, const Exact& value) {
    static constexpr Money kSteps[] = {Step(1000), Step(10000), Step(100000), Step(1000000)};
    static constexpr RoundMode kModes[] = {RoundMode::HalfUp, RoundMode::Down, RoundMode::Up};
    if (code < 1 || code > 12) return value.toMoney();
    return RoundToStep(value, kSteps[(code - 1) / 3], kModes[(code - 1) % 3]);
}

Money ZaokruhliTyp(int code, const Exact& value) {
    static constexpr Money kSteps[] = {Step(10), Step(50), Step(100), Step(500), Step(1000),
                                       Step(5000), Step(10000), Step(50000), Step(100000),
                                       Step(500000), Step(1000000), Step(5000000), Step(10000000)};
    static constexpr RoundMode kModes[] = {RoundMode::HalfUp, RoundMode::Up, RoundMode::Down};
    if (code < 1 || code > 39) return value.toMoney();
    return RoundToStep(value, kSteps[(code - 1) / 3], kModes[(code - 1) % 3]);
}

Money ZaokruhliNaMiesta(Money value, int currencyDecimals) {
    if (currencyDecimals >= 4) return value;
    int64_t unit = 1;
    for (int i = currencyDecimals; i < 4; ++i) unit *= 10;
    int64_t magnitude = value.abs().raw();
    int64_t rounded = (magnitude / unit + ((magnitude % unit) * 2 >= unit ? 1 : 0)) * unit;
    return Money::FromRaw(value.raw() < 0 ? -rounded : rounded);
}

Money ZaokruhliNaPol(Money value, int currencyDecimals) {
    Money r = ZaokruhliNaMiesta(value, currencyDecimals);
    int64_t magnitude = r.abs().raw();
    int64_t whole = magnitude / Money::kScale * Money::kScale;
    int64_t fraction = magnitude - whole;
    if (fraction >= 7500) whole += Money::kScale;
    else if (fraction >= 2500) whole += Money::kScale / 2;
    return Money::FromRaw(r.raw() < 0 ? -whole : whole);
}

Money RoundToPrecision(const Exact& value, int precisionIndex) {
    static constexpr int64_t kFactors[] = {100, 1000, 10000};
    int64_t k = kFactors[(precisionIndex >= 0 && precisionIndex <= 2) ? precisionIndex : 0];
    Money units = ZaokruhliKrok(4, value * Exact::Integer(k));  // whole units of 1/k
    return Money::FromRaw(units.raw() / k);
}

}  // namespace amounts
