/*
 * Linear lookups over the constant tables a register family supplies, plus the fallback list of
 * baud rates.
 */
#include "ecr/frame/family_tables.h"

#include <algorithm>
#include <iterator>

namespace ecr {
namespace {

constexpr BaudRate kAnyBaudRates[] = {
    {1200}, {2400}, {4800}, {9600}, {19200}, {38400}, {56000}, {57600}, {115200}, {128000}, {256000},
};

}  // namespace

int32_t LevelIn(std::span<const ErrorLevel> levels, int32_t code) {
    // Answered before the search, so a row for 0 could never change it.
    if (code == 0) return 0;
    // The first row of a number wins.
    const auto row = std::find_if(levels.begin(), levels.end(),
                                  [code](const ErrorLevel& r) { return r.code == code; });
    return row != levels.end() ? row->level : 1;
}

// The span stays valid because the array has static storage.
std::span<const BaudRate> AnyBaudRates() { return kAnyBaudRates; }

bool AcceptsBaud(std::span<const BaudRate> rates, uint32_t baud, bool fiscalForeign) {
    return std::any_of(rates.begin(), rates.end(), [&](const BaudRate& rate) {
        // A flagged rate needs fiscalForeign; an empty list accepts nothing.
        return rate.baud == baud && (!rate.fiscalForeignOnly || fiscalForeign);
    });
}

}  // namespace ecr
