// A document's amounts reach the user by several roads: the list and the printout read the
// calculated fields of Dok, the editors compute them while the row is being edited. Every road
// must read the document's inputs the same way, or one document shows two different totals.
#include <gtest/gtest.h>

#include "app/core/amounts/document_amounts.h"
#include "app/core/editing/document_editing.h"
#include "app/core/settings/setup_record.h"
#include "tests/app/core/editing/editing_fixture.h"

using namespace morvane;
using amounts::Money;
using editingtest::Amount;

namespace {

qint64 Raw(Money m) { return m.raw(); }

// The amounts the list and the printout show for the current Dok row.
void ExpectSameAsCalculatedFields(const amounts::DocumentAmounts& a, const dataset::Table& dok, const char* what) {
    const std::pair<const char*, Money> money[] = {
        {"xS0", a.xS0}, {"xS1", a.xS1}, {"xS2", a.xS2}, {"xDPH1", a.xDPH1}, {"xDPH2", a.xDPH2},
        {"xSBez", a.xSBez}, {"xSDPH", a.xSDPH}, {"xS", a.xS}, {"xZ", a.xZ}, {"xHal", a.xHal},
        {"xUBez", a.xUBez}, {"xUDPH", a.xUDPH}, {"xU", a.xU},
    };
    for (const auto& [field, value] : money) EXPECT_EQ(Raw(value), dok.asInt(field)) << what << " " << field;
    EXPECT_EQ(a.xSlovom.toStdString(), dok.asString("xSlovom").toStdString()) << what;
    EXPECT_EQ(a.xKurz.toStdString(), dok.asString("xKurz").toStdString()) << what;
    EXPECT_EQ(a.xEUR.toStdString(), dok.asString("xEUR").toStdString()) << what;
}

}  // namespace

TEST(DocumentInputs, EditorComputesWhatTheListAndPrintoutShowForEveryCurrency) {
    editingtest::Company c;
    c.tab->Setup.setValue(settings::SetupField::KonverznyKurz, Amount("30.126"));
    struct Case { const char* what; QVariant mena; bool conversion; };
    const Case cases[] = {
        {"no currency", QVariant(), false},   // imported or damaged: nothing to convert
        {"Sk", 0, true},
        {"EUR", 2, true},
        {"other", 5, false},
    };
    dataset::Table& dok = c.t("Dok");
    int n = 0;
    for (const Case& k : cases) {
        c.newDocument(2, QStringLiteral("FA-%1").arg(++n));
        dok.setValue("Mena", k.mena);
        dok.setValue("S1", Amount("100.04"));
        dok.setValue("S2", Amount("10"));
        dok.setValue("Zal", Amount("5"));
        dok.setValue("ZalDPH", Amount("1"));
        const qint64 pc = dok.asInt("PC");
        dok.post();
        ASSERT_TRUE(dok.locate({"PC"}, {pc}));
        EXPECT_EQ(dok.asString("xEUR").isEmpty(), !k.conversion) << k.what;

        // The editors read the same settings the calculated fields read.
        editing::AmountSettings s;
        s.presnostJC = static_cast<int>(c.tab->Setup.value(settings::SetupField::PresnostJC));
        s.presnostCC = static_cast<int>(c.tab->Setup.value(settings::SetupField::PresnostCC));
        s.konverznyKurz = Money::FromRaw(c.tab->Setup.value(settings::SetupField::KonverznyKurz));
        s.format = amounts::NumberFormat::System();
        ExpectSameAsCalculatedFields(editing::DocumentAmountsOf(dok, dok.asString("xMena"), s), dok, k.what);
        dok.edit();
        ExpectSameAsCalculatedFields(editing::DocumentAmountsOf(dok, dok.asString("xMena"), s), dok, k.what);
        dok.cancel();
    }
}
