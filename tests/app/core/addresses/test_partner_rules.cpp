/*
 * Checks three text rules for partner addresses with tables of input and expected result: spacing
 * a postcode, proposing a tax number from a VAT number, and naming the correspondence twin of an
 * address field.
 */
#include <gtest/gtest.h>

#include "app/core/addresses/partner_rules.h"

using namespace morvane::addresses;

TEST(PartnerRules, PostcodeTaxNumberAndCorrespondenceFields) {
    // Length decides, not digits: exactly five characters get a space after the third, hence "SK-
    // 81".
    const std::pair<const char*, const char*> postcodes[] = {
        {"81101", "811 01"}, {"811 01", "811 01"}, {"8110", "8110"}, {"811011", "811011"}, {"", ""}, {"SK-81", "SK- 81"}};
    for (const auto& [typed, kept] : postcodes) EXPECT_EQ(FormatPSC(QString::fromUtf8(typed)), QString::fromUtf8(kept)) << typed;

    const std::pair<const char*, const char*> dic[] = {
        {"SK2020123456", "2020123456"}, {"2020123456", "2020123456"}, {"SK 20201", "20201"}, {"SK", ""}, {"", ""}, {"ČZ12a", "12a"}};
    for (const auto& [icdph, proposed] : dic) EXPECT_EQ(DicFromIcDph(QString::fromUtf8(icdph)), QString::fromUtf8(proposed)) << icdph;

    // Fields without a twin, including one that already has the K prefix, give an empty name.
    const std::pair<const char*, const char*> fields[] = {{"Nazov1", "KNazov1"}, {"Nazov2", "KNazov2"}, {"Ulica", "KUlica"},
                                                          {"PSC", "KPSC"},       {"Mesto", "KMesto"},   {"Stat", "KStat"},
                                                          {"ICO", ""},           {"KNazov1", ""},       {"Tel", ""}};
    for (const auto& [field, k] : fields) EXPECT_EQ(CorrespondenceFieldOf(field), QString::fromLatin1(k)) << field;
}
