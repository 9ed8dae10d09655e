#pragma once
// The program's named rounding operations. Each takes the exact value of the product or
// quotient it rounds, so the result is the same whatever the size of the numbers; a result
// outside the range of an amount (or a value that could not be carried exactly) gives nothing.
#include "app/core/amounts/money.h"

namespace amounts {

enum class RoundMode { HalfUp, Up, Down };  // half up and up go away from zero, down toward it

// Rounds to a multiple of `step` (work on the magnitude, sign put back).
CheckedMoney RoundToStep(const Exact& value, Money step, RoundMode mode);

// Codes 1-12: steps 0.1, 1, 10, 100 in triples of half up, down, up.
CheckedMoney ZaokruhliKrok(int code, const Exact& value);
// Codes 1-39: steps 0.001 ... 1000 in triples of half up, up, down. The program uses 7
// (0.01, half up). Codes outside the range leave the value at four decimals.
CheckedMoney ZaokruhliTyp(int code, const Exact& value);
// Half away from zero to the currency decimals of the number format (2 for Slovak).
CheckedMoney ZaokruhliNaMiesta(Money value, int currencyDecimals = 2);
// To halves by quarter thresholds on the magnitude, sign put back, so a credit note rounds
// like an invoice (-1.80 gives -2.00, -123.30 gives -123.50).
CheckedMoney ZaokruhliNaPol(Money value, int currencyDecimals = 2);

// Unit prices and item totals to 2, 3 or 4 decimals (precision index 0, 1, 2; any other
// index counts as 0), half away from zero.
CheckedMoney RoundToPrecision(const Exact& value, int precisionIndex);

}  // namespace amounts
