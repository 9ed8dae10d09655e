// A new document's row as the main window's "Nový" starts it, in a real company: the list's
// number, type and currency, the settings' rates, rounding and due days, the company's payment
// defaults; and the row saved as the editor then saves it.
#include <gtest/gtest.h>

#include "app/core/documents/document_list.h"
#include "app/core/documents/new_document.h"
#include "app/core/settings/company_settings.h"
#include "app/core/settings/setup_record.h"
#include "tests/app/core/editing/editing_fixture.h"

using editingtest::Table;
using morvane::dataset::DataState;
using morvane::settings::SetupField;

namespace {

const QDate kToday(2026, 2, 26);

struct NewDocumentRow : ::testing::Test {
    editingtest::Company c;
    void SetUp() override {
        c.tab->Setup.setValue(SetupField::ZnizenaSadzba, 10);
        c.tab->Setup.setValue(SetupField::ZakladnaSadzba, 23);
        c.tab->Setup.setValue(SetupField::Zaokruhlenie, 2);
        c.tab->Setup.setValue(SetupField::DniSplatnosti, 14);
        c.tab->Stp.KS = QStringLiteral("0008");
        c.tab->Stp.Uhr = 2;
        c.tab->Stp.Ucet = 1;
    }
    Table& dok() { return c.t("Dok"); }
    void insert(int typ, int mena, const QString& number) {
        documents::InsertNewDocument(dok(), {number, typ, mena, kToday}, c.tab->Setup, c.tab->Stp);
    }
};

TEST_F(NewDocumentRow, EveryTypeTakesTheDefaultsAndOnlyTypesWithADueDateGetOne) {
    // Due after the settings' days: advances, deposits, invoices and credit notes. Orders,
    // delivery notes, own documents and both cash vouchers carry no due date.
    struct Case { int typ; bool due; };
    constexpr Case kTypes[] = {{0, true},  {1, true},  {2, true},  {3, true},  {4, false},
                               {5, false}, {6, false}, {7, false}, {8, false}, {9, false}};
    static_assert(std::size(kTypes) == documents::kTypeCount);
    for (const auto& k : kTypes) {
        insert(k.typ, 3, QStringLiteral("2026/%1").arg(k.typ));
        Table& d = dok();
        EXPECT_EQ(d.state(), DataState::Insert) << k.typ;
        EXPECT_EQ(d.asString("Cislo"), QStringLiteral("2026/%1").arg(k.typ));
        EXPECT_EQ(d.asInt("Typ"), k.typ);
        EXPECT_EQ(d.asInt("Mena"), 3);
        EXPECT_EQ(d.value("DVyst").toDate(), kToday);
        EXPECT_EQ(d.value("DDTS").toDate(), kToday);
        if (k.due) EXPECT_EQ(d.value("DSpl").toDate(), QDate(2026, 3, 12)) << k.typ;
        else EXPECT_TRUE(d.isNull("DSpl")) << k.typ;
        EXPECT_EQ(d.asInt("D1"), 10);
        EXPECT_EQ(d.asInt("D2"), 23);
        EXPECT_EQ(d.asInt("Zaokr"), 2);
        EXPECT_FALSE(d.value("Uhr").toBool());
        EXPECT_EQ(d.asString("KS"), "0008");
        EXPECT_EQ(d.asInt("SpUhr"), 2);
        EXPECT_EQ(d.asInt("Ucet"), 1);
        d.cancel();
    }
    EXPECT_TRUE(dok().isEmpty());
}

TEST_F(NewDocumentRow, SavedWithItsCustomerItKeepsTheDefaultsInTheTable) {
    const qint64 customer = c.addCustomer(QStringLiteral("Odberateľ"));
    c.tab->Setup.setValue(SetupField::DniSplatnosti, 0);   // due the day it is issued
    insert(2, documents::kCurrencyEur, QStringLiteral("FA-001"));
    Table& d = dok();
    d.setValue("Odb", customer);
    const qint64 pc = d.asInt("PC");
    d.post();
    const QVariantMap saved = d.lookup("PC", pc);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(saved.value("Cislo").toString(), "FA-001");
    EXPECT_EQ(saved.value("Mena").toInt(), documents::kCurrencyEur);
    EXPECT_EQ(saved.value("DSpl").toDate(), kToday);
    EXPECT_EQ(saved.value("D2").toInt(), 23);
    EXPECT_EQ(saved.value("KS").toString(), "0008");
    EXPECT_EQ(saved.value("Odb").toLongLong(), customer);
}

}  // namespace
