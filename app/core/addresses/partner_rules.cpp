/*
 * Holds stateless text helpers for the partner and company editors: a field-name lookup, postcode
 * spacing and trimming of a VAT number.
 */
#include "app/core/addresses/partner_rules.h"

#include <iterator>

namespace morvane::addresses {

namespace {

struct Correspondence {
    const char* field;
    const char* kField;
};
constexpr Correspondence kCorrespondence[] = {
    {"Nazov1", "KNazov1"}, {"Nazov2", "KNazov2"}, {"Ulica", "KUlica"},
    {"PSC", "KPSC"},       {"Mesto", "KMesto"},   {"Stat", "KStat"},
};
// Stops the build if a pair is added or dropped without this count being changed too.
static_assert(std::size(kCorrespondence) == 6);

constexpr int kPostcodeLength = 5;
constexpr int kPostcodeBlankAt = 3;

}  // namespace

QString CorrespondenceFieldOf(const QString& field) {
    for (const auto& c : kCorrespondence)
        if (field == QLatin1String(c.field)) return QString::fromLatin1(c.kField);
    return {};
}

QString FormatPSC(const QString& psc) {
    // Text that already has its blank is six characters long, so formatting twice changes nothing.
    if (psc.size() != kPostcodeLength) return psc;
    return psc.left(kPostcodeBlankAt) + QLatin1Char(' ') + psc.mid(kPostcodeBlankAt);
}

QString DicFromIcDph(const QString& icdph) {
    int i = 0;
    while (i < icdph.size() && (icdph.at(i) < QLatin1Char('0') || icdph.at(i) > QLatin1Char('9'))) ++i;
    // Without a digit, i reaches the end and the result is empty.
    return icdph.mid(i);
}

}  // namespace morvane::addresses
