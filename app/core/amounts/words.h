#pragma once
// Amounts in words (Slovak and Czech) and the short text of an amount.
#include <QString>

#include "app/core/amounts/money.h"

namespace amounts {

// The whole part of |amount| in words, first letter upper case; "Nula" below 1 and "???"
// from a thousand million on.
QString SlovomSK(Money amount);
QString SlovomCZ(Money amount);

// Words in `language` ("SK", "CZ"; "" adds nothing; anything else writes the whole part as
// digits), then " " + currency when given, then " + NN/100" for a fraction when asked.
QString SumaSlovom(const QString& language, const QString& currency, bool withFraction, Money amount);

// Four decimals in the system's format with thousands separators, trailing zeros and then a
// trailing decimal mark dropped: 12.5 -> "12,5", 12 -> "12".
QString SumaNaText(Money amount, const NumberFormat& format);

}  // namespace amounts
