#pragma once
// The precision a stored document's item totals were made with. A document stores its bases
// (the sums of its items' totals) but not the precision of those totals, and the precision in
// the settings may have changed since: worked out again at the new one, the items of an older
// document would no longer add up to the bases it stores, and the editor would alter its total
// although nothing in it changed. The precision is found from the stored rows themselves.
#include <array>
#include <optional>
#include <vector>

#include "app/core/amounts/document_amounts.h"
#include "app/core/amounts/money.h"

namespace amounts {

// The precision index (0, 1, 2 = 2, 3, 4 decimals) at which the totals of `items` add up,
// class by class, to `bases` (S0, S1, S2); items of a class outside 0-2 count nowhere. The
// index `current` (the settings') is tried first, then 0, 1, 2. Nothing when the document has
// no items or no precision gives its bases (bases typed in, or an imported row).
std::optional<int> PrecisionOfBases(const std::array<Money, 3>& bases, const std::vector<ItemInputs>& items,
                                    int current);

// The decimals (2, 3 or 4) an amount needs to be shown as it is stored.
int DecimalsNeeded(Money value);
// The decimals of a precision index (1 and 2 give 3 and 4, anything else 2).
int DecimalsOfPrecision(int precisionIndex);

}  // namespace amounts
