/*
 * Finds the rounding precision of stored items by recomputing their totals at one candidate after
 * another until they match the stored bases, and tells how many decimals an amount needs.
 */
#include "app/core/amounts/document_precision.h"

namespace amounts {

namespace {

bool AddsUp(const std::array<Money, 3>& bases, const std::vector<ItemInputs>& items, int precision) {
    std::array<CheckedMoney, 3> sum = {Money(), Money(), Money()};
    for (const ItemInputs& item : items) {
        if (item.dphClass < 0 || item.dphClass > 2) continue;
        // The rates do not enter an item's total without VAT.
        const ItemAmounts a = ComputeItem(item, 0, 0, 0, precision);
        if (!a.fits) return false;
        // dphClass serves as the index, which the range test above makes valid.
        sum[item.dphClass] = CheckedAdd(sum[item.dphClass], a.xCS);
        if (!sum[item.dphClass]) return false;
    }
    // The match must be exact in all three classes; failed sums have already returned, so the
    // dereference has a value.
    for (int i = 0; i < 3; ++i)
        if (*sum[i] != bases[i]) return false;
    return true;
}

}  // namespace

std::optional<int> PrecisionOfBases(const std::array<Money, 3>& bases, const std::vector<ItemInputs>& items,
                                    int current) {
    if (items.empty()) return std::nullopt;
    const int first = current >= 0 && current <= 2 ? current : 0;
    if (AddsUp(bases, items, first)) return first;
    for (int p = 0; p <= 2; ++p)
        if (p != first && AddsUp(bases, items, p)) return p;
    return std::nullopt;
}

int DecimalsNeeded(Money value) {
    const int64_t raw = value.raw();
    // Raw 123400 needs two decimals, 123450 three and 123456 four; the remainder tests work for
    // negative amounts too.
    if (raw % 100 == 0) return 2;
    return raw % 10 == 0 ? 3 : 4;
}

int DecimalsOfPrecision(int precisionIndex) { return precisionIndex == 1 ? 3 : precisionIndex == 2 ? 4 : 2; }

}  // namespace amounts
