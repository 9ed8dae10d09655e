/*
 * Runs the rules behind the document and item editor: checks before saving, recomputed bases, item
 * prices, labels, copying items between documents, and the item overview. Tests that need tables
 * create a fresh company and drive its Dok and DoP tables through insert, edit, post and cancel,
 * as an editor would. DoP follows the current Dok row, so moving in Dok changes which items a test
 * sees and which items the bulk operations touch. Tests with a second program instance run it as a
 * child process, and the two sides keep in step by sending single characters. Amounts are compared
 * as raw integers, 10000 to the unit.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "../dataset/child_process.h"
#include "../dataset/kill_points.h"
#include "app/core/dataset/sql.h"
#include "app/core/database/company_db.h"
#include "app/core/editing/document_editing.h"
#include "editing_fixture.h"

using namespace morvane;
using editing::SaveProblem;
using editingtest::Amount;
using editingtest::Company;
using dataset::Table;

namespace {

// Sets the two precisions and leaves the other settings at their defaults. The recompute tests
// pass no arguments, so both precisions are 0 there.
editing::AmountSettings Precise(int presnostJC = 0, int presnostCC = 0) {
    editing::AmountSettings s;
    s.presnostJC = presnostJC;
    s.presnostCC = presnostCC;
    return s;
}

}  // namespace

// Type 2 already has FA-1 and type 3 has DB-1. Each case removes one more problem, so the order of
// the checks shows: the first row has no customer, no account and a taken number, yet only the
// customer is reported. DB-1 passes for type 2 because numbers need to be unique only within a
// type.
TEST(DocumentSave, ChecksCustomerThenAccountThenNumber) {
    Company c;
    const qint64 odb = c.addCustomer("Odberateľ A");
    c.saveDocument(2, "FA-1", odb);
    c.saveDocument(3, "DB-1", odb);
    struct Case { const char* name; qint64 odb; qint64 ucet; const char* cislo; SaveProblem expected; };
    const Case cases[] = {
        {"nothing chosen", 0, 0, "FA-1", SaveProblem::NoCustomer},   // customer first, before the number
        {"no account", odb, 0, "FA-1", SaveProblem::NoAccount},
        {"same type, same number", odb, 1, "FA-1", SaveProblem::DuplicateNumber},
        {"number of another type", odb, 1, "DB-1", SaveProblem::None},
        {"a new number", odb, 1, "FA-2", SaveProblem::None},
        {"\"?\" while no other has it", odb, 1, "?", SaveProblem::None},
    };
    Table& dok = c.t("Dok");
    for (const auto& k : cases) {
        c.newDocument(2, k.cislo);
        if (k.odb) dok.setValue("Odb", k.odb);
        // newDocument has already set account 1, so the cases without an account must clear it
        // with a null value. The customer needs no such step, as newDocument leaves it unset.
        dok.setValue("Ucet", k.ucet ? QVariant(k.ucet) : QVariant());
        EXPECT_EQ(editing::CheckDocumentSave(dok), k.expected) << k.name;
        // Drops the candidate row, so a number accepted in one case is not stored and cannot clash
        // in a later one.
        dok.cancel();
    }
    EXPECT_EQ(editing::SaveProblemText(SaveProblem::NoCustomer), "Vyberte odberateľa !");
    EXPECT_EQ(editing::SaveProblemText(SaveProblem::NoAccount), "Vyberte účet !");
    EXPECT_EQ(editing::SaveProblemText(SaveProblem::DuplicateNumber), "Doklad s takýmto číslom už existuje !");
}

// "?" is compared like any other number: the first document may be stored with it, and a second
// one of the same type is refused.
TEST(DocumentSave, QuestionMarkIsRefusedOnlyWhenAnotherDocumentHasIt) {
    Company c;
    const qint64 odb = c.addCustomer("A");
    const qint64 first = c.saveDocument(2, "?", odb);
    Table& dok = c.t("Dok");
    // The saved document itself may be saved again with its own number.
    ASSERT_TRUE(dok.locate({"PC"}, {first}));
    // In edit the row still finds its own stored number in the table, and the check must not count
    // that as a duplicate.
    dok.edit();
    EXPECT_EQ(editing::CheckDocumentSave(dok), SaveProblem::None);
    dok.cancel();
    c.newDocument(2, "?", QDate(2025, 1, 5));   // another date and currency do not matter
    dok.setValue("Mena", 0);
    dok.setValue("Odb", odb);
    EXPECT_EQ(editing::CheckDocumentSave(dok), SaveProblem::DuplicateNumber);
    dok.cancel();
}

// Four items cover the three VAT classes. Class 0 gives 2 x 10.005 = 20.01, class 1 gives 3 x 10
// less 10 % = 27, and class 2 adds 100.25 and 1.5 x 4 = 6 to 106.25.
TEST(Recompute, BasesAreTheItemTotalsByVatClass) {
    Company c;
    const qint64 odb = c.addCustomer("A");
    c.newDocument(2, "FA-1");
    Table& dok = c.t("Dok");
    dok.setValue("Odb", odb);
    // PC_ can be read while the document is still in insert, so items can be saved under it before
    // the document itself is posted.
    const qint64 pc = dok.asInt("PC_");
    c.addItem(pc, "bez DPH", "2", "10,005", 0);          // 20.01 at two decimals
    c.addItem(pc, "znížená", "3", "10", 1, 10);          // 27.00 after 10 % discount
    const qint64 second = c.addItem(pc, "základná", "1", "100,25", 2);
    c.addItem(pc, "základná 2", "1,5", "4", 2);          // 6.00
    Table& dop = c.t("DoP");
    // Puts the item cursor on the third of four rows. Prepocitaj has to visit them all, and the
    // check on PC at the end shows that it comes back here.
    ASSERT_TRUE(dop.locate({"PC"}, {second}));
    const auto p = editing::Prepocitaj(dok, dop, true, Precise());
    EXPECT_TRUE(p.hasItems);
    EXPECT_EQ(dok.asInt("S0"), Amount("20,01"));
    EXPECT_EQ(dok.asInt("S1"), Amount("27"));
    EXPECT_EQ(dok.asInt("S2"), Amount("106,25"));
    EXPECT_EQ(p.shownS2.raw(), Amount("106,25"));
    // With items present the bases come from them, so none of the three may be typed over.
    EXPECT_FALSE(p.editS0 || p.editS1 || p.editS2);
    EXPECT_TRUE(p.editZalDph);
    EXPECT_EQ(dop.asInt("PC"), second);                   // the item position is kept
    dok.cancel();
}

// The three cases are a VAT payer with two real rates, a payer whose first rate is 0, and a
// company that pays no VAT. A zero rate locks only its own base, while a non-payer loses both S1
// and S2. S0 stays open in all three.
TEST(Recompute, WithoutItemsOnlyTheBasesAtARealRateOfAVatPayerMayBeTyped) {
    struct Case { bool platca; int d1; int d2; bool s1; bool s2; };
    const Case cases[] = {{true, 10, 20, true, true}, {true, 0, 20, false, true}, {false, 10, 20, false, false}};
    for (const auto& k : cases) {
        // Whether the company pays VAT is settled in the constructor, so each case needs a company
        // of its own.
        Company c(k.platca);
        c.newDocument(2, "FA-1");
        Table& dok = c.t("Dok");
        dok.setValue("D1", k.d1);
        dok.setValue("D2", k.d2);
        // All three bases start with a value, so a base that is cleared can be told from one that
        // was never filled.
        dok.setValue("S0", Amount("5"));
        dok.setValue("S1", Amount("7"));
        dok.setValue("S2", Amount("9"));
        const auto p = editing::Prepocitaj(dok, c.t("DoP"), k.platca, Precise());
        EXPECT_FALSE(p.hasItems);
        EXPECT_TRUE(p.editS0);
        EXPECT_EQ(p.editS1, k.s1) << k.platca << " " << k.d1;
        EXPECT_EQ(p.editS2, k.s2) << k.platca << " " << k.d2;
        EXPECT_EQ(p.editZalDph, k.platca);
        EXPECT_EQ(dok.asInt("S0"), Amount("5"));
        EXPECT_EQ(dok.asInt("S1"), k.s1 ? Amount("7") : 0);   // a base that cannot be typed is cleared
        EXPECT_EQ(dok.asInt("S2"), k.s2 ? Amount("9") : 0);
        dok.cancel();
    }
}

TEST(ItemPrices, GrossAndNetPricesRoundAsUnitPrices) {
    EXPECT_EQ(editing::NetFromGross(amounts::Money::Parse("12,10").value(), 10, 0).value().raw(), Amount("11"));
    EXPECT_EQ(editing::GrossUnitPrice(amounts::Money::Parse("11").value(), 10, 0).value().raw(), Amount("12,10"));
    EXPECT_EQ(editing::NetFromGross(amounts::Money::Parse("10").value(), 20, 0).value().raw(), Amount("8,33"));
    EXPECT_EQ(editing::NetFromGross(amounts::Money::Parse("10").value(), 20, 2).value().raw(), Amount("8,3333"));
    EXPECT_EQ(editing::NetFromGross(amounts::Money::Parse("10").value(), 0, 0).value().raw(), Amount("10"));
    // The VAT list: a class whose rate is 0 counts as no VAT.
    EXPECT_EQ(editing::VatClassForIndex(1, 10, 20), 1);
    EXPECT_EQ(editing::VatClassForIndex(1, 0, 20), 0);
    EXPECT_EQ(editing::VatClassForIndex(2, 10, 0), 0);
    EXPECT_EQ(editing::VatClassForIndex(2, 10, 20), 2);
}

// PCUsP tells the kinds of item apart: 0 is a free item, -1 a catalogue item whose row is not
// chosen yet, and a positive value is the key of the chosen row.
TEST(Items, NewItemsStartAsTheEditorExpects) {
    Company c;
    c.newDocument(2, "FA-1");
    const qint64 pc = c.t("Dok").asInt("PC_");
    Table& dop = c.t("DoP");
    editing::InsertFreeItem(dop, pc, 5, false);
    EXPECT_EQ(dop.asInt("PCUsP"), 0);
    EXPECT_EQ(dop.asInt("DPH"), 0);                    // no VAT payer: class 0
    EXPECT_EQ(dop.asInt("Mnoz"), Amount("1"));
    EXPECT_EQ(dop.asInt("Zlava"), 5);
    dop.cancel();
    // The same insert for a VAT payer starts in class 2 instead of 0.
    editing::InsertFreeItem(dop, pc, 0, true);
    EXPECT_EQ(dop.asInt("DPH"), 2);
    dop.cancel();
    editing::InsertCatalogueItem(dop, pc, 3);
    EXPECT_EQ(dop.asInt("PCUsP"), -1);
    EXPECT_EQ(dop.asInt("PCDok"), pc);
    const qint64 usp = c.addCatalogueItem("Skrutka", "ks", "1,2345", 1);
    // The last argument of 1 asks for one decimal more than two, so the catalogue price 1.2345 is
    // stored as 1.235. Applying the row also replaces the -1 in PCUsP with the catalogue key.
    editing::ApplyCatalogueItem(dop, c.t("UsP").lookup("PC", usp), true, 3, 1);
    EXPECT_EQ(dop.asInt("PCUsP"), usp);
    EXPECT_EQ(dop.asInt("Cena"), Amount("1,235"));    // three decimals for unit prices
    EXPECT_EQ(dop.asInt("DPH"), 1);
    // Applies the same row again for a company that pays no VAT: the catalogue's class 1 must give
    // way to 0.
    editing::ApplyCatalogueItem(dop, c.t("UsP").lookup("PC", usp), false, 3, 1);
    EXPECT_EQ(dop.asInt("DPH"), 0);
    dop.post();
    // No description was typed into this item; the text shown in xPopis is the one from the
    // catalogue row.
    EXPECT_EQ(dop.asString("xPopis"), "Skrutka");
    c.t("Dok").cancel();
}

// A label gets its "(sadzba n)" suffix only when another label has the same percentage. The class
// without VAT counts as 0 %, so a first or second rate of 0 collides with it: with 10 and 0, the
// labels for classes 0 and 2 are marked and the 10 % one stays plain.
TEST(BaseLabels, EqualRatesAreToldApartByTheirRateNumber) {
    struct Case { int d1, d2; const char* l0; const char* l1; const char* l2; };
    const Case cases[] = {
        {10, 20, "Základ pre 0% DPH", "Základ pre 10% DPH", "Základ pre 20% DPH"},
        {0, 20, "Základ pre 0% DPH (sadzba 0)", "Základ pre 0% DPH (sadzba 1)", "Základ pre 20% DPH"},
        {20, 20, "Základ pre 0% DPH", "Základ pre 20% DPH (sadzba 1)", "Základ pre 20% DPH (sadzba 2)"},
        {0, 0, "Základ pre 0% DPH (sadzba 0)", "Základ pre 0% DPH (sadzba 1)", "Základ pre 0% DPH (sadzba 2)"},
        {10, 0, "Základ pre 0% DPH (sadzba 0)", "Základ pre 10% DPH", "Základ pre 0% DPH (sadzba 2)"},
    };
    for (const auto& c : cases) {
        const QStringList labels = editing::BaseLabels(c.d1, c.d2);
        EXPECT_EQ(labels, QStringList({QString::fromUtf8(c.l0), QString::fromUtf8(c.l1), QString::fromUtf8(c.l2)}))
            << c.d1 << " " << c.d2;
        // A set drops equal strings, so a size below 3 means that the user could not tell two
        // bases apart.
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), 3) << "two labels read alike";
    }
}

TEST(RateLabels, EqualRatesAreToldApartAsTheBasesAre) {
    struct Case { int d1, d2; QStringList labels; };
    const Case cases[] = {
        {10, 20, {"0%", "10%", "20%"}},
        {0, 0, {"0% (sadzba 0)", "0% (sadzba 1)", "0% (sadzba 2)"}},
        {20, 20, {"0%", "20% (sadzba 1)", "20% (sadzba 2)"}},
        {0, 20, {"0% (sadzba 0)", "0% (sadzba 1)", "20%"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(editing::RateLabels(c.d1, c.d2), c.labels) << c.d1 << " " << c.d2;
        // Each list entry names the same class as the base label beside it.
        const QStringList bases = editing::BaseLabels(c.d1, c.d2);
        // Turns a rate label into its base label: "20% (sadzba 1)" becomes "20% DPH (sadzba 1)"
        // and then takes the prefix. A change to the wording or suffix rule of one function must
        // be made in the other too.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bases[i], "Základ pre " + QString(c.labels[i]).replace("%", "% DPH")) << c.d1 << " " << c.d2;
    }
}

// A free item needs a description with more than blanks in it. A catalogue item may leave
// PopisFree empty once a row is chosen, but is refused while PCUsP is still -1.
TEST(Items, SaveNeedsADescriptionOrAChosenCatalogueRow) {
    Company c;
    const qint64 usp = c.addCatalogueItem("Skrutka", "ks", "0,5", 2);
    struct Case { const char* name; qint64 pcUsP; const char* popis; editing::ItemProblem expected; };
    const Case cases[] = {
        {"free, described", 0, "Montáž", editing::ItemProblem::None},
        {"free, no description", 0, "", editing::ItemProblem::NoDescription},
        {"free, blanks only", 0, "   ", editing::ItemProblem::NoDescription},
        {"catalogue, chosen", usp, "", editing::ItemProblem::None},
        {"catalogue, not chosen yet", -1, "", editing::ItemProblem::NoCatalogueItem},
    };
    c.newDocument(2, "FA-1");
    Table& dop = c.t("DoP");
    for (const auto& k : cases) {
        dop.insert();
        dop.setValue("PCUsP", k.pcUsP);
        dop.setValue("PopisFree", QString::fromUtf8(k.popis));
        EXPECT_EQ(editing::CheckItemSave(dop), k.expected) << k.name;
        // Nothing is posted here, so each case starts from a new row and no refused item reaches
        // the table.
        dop.cancel();
    }
    EXPECT_EQ(editing::ItemProblemText(editing::ItemProblem::NoDescription), "Zadajte popis položky !");
    EXPECT_EQ(editing::ItemProblemText(editing::ItemProblem::NoCatalogueItem), "Vyberte položku zo sortimentu !");
    c.t("Dok").cancel();
}

TEST(Items, AbandoningANewDocumentRemovesOnlyItsItems) {
    Company c;
    const qint64 odb = c.addCustomer("A");
    const qint64 kept = c.saveDocument(2, "FA-1", odb);
    c.addItem(kept, "ostáva", "1", "1", 0);
    c.newDocument(2, "FA-2");
    Table& dok = c.t("Dok");
    const qint64 fresh = dok.asInt("PC_");
    c.addItem(fresh, "a", "1", "1", 0);
    c.addItem(fresh, "b", "1", "1", 0);
    // This must run while the new document is still the current one. DoP then shows only that
    // document's two items, which keeps the item of FA-1 out of the deletion.
    editing::DeleteAllItems(c.t("DoP"));
    dok.cancel();
    // A separate table on the same folder is not tied to the current document, so it counts the
    // items of all documents.
    Table probe(database::CompanyTableDef("DoP"), c.tab->PthData);
    probe.open();
    EXPECT_EQ(probe.recordCount(), 1);
    probe.first();
    EXPECT_EQ(probe.asInt("PCDok"), kept);
}

// Giving up a new document removes its items all together or not at all: an item another
// instance holds (here the last one) keeps every item where it was.
TEST(Items, AbandoningIsAllOrNothing) {
    Company c;
    c.newDocument(2, "FA-1");
    Table& dok = c.t("Dok");
    const qint64 fresh = dok.asInt("PC_");
    c.addItem(fresh, "a", "1", "1", 0);
    c.addItem(fresh, "b", "1", "1", 0);
    const qint64 last = c.addItem(fresh, "c", "1", "1", 0);
    const QString folder = c.tab->PthData;
    // The child puts the last item in edit, reports 'h' and then waits for a character that is
    // never sent. It therefore keeps the row held until it is killed.
    testsupport::ChildProcess other([&](testsupport::ChildProcess& self) {
        Table dop(database::CompanyTableDef("DoP"), folder);
        dop.open();
        dop.locate({"PC"}, {last});
        dop.edit();
        self.send('h');
        self.receive(60000);
        return 0;
    });
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.receive(), 'h');
    Table& dop = c.t("DoP");
    // The two items before the held one could be deleted on their own, so a deletion that stopped
    // halfway would leave fewer than three rows. Both the separate table and the program's own
    // must still count all three.
    EXPECT_THROW(editing::DeleteAllItems(dop), dataset::DbError);
    Table probe(database::CompanyTableDef("DoP"), folder);
    probe.open();
    EXPECT_EQ(probe.recordCount(), 3);
    EXPECT_EQ(dop.recordCount(), 3);

    // Killing the child ends its hold on the row without a post or cancel, and the same deletion
    // now goes through.
    other.kill();
    editing::DeleteAllItems(dop);
    probe.refresh();
    EXPECT_EQ(probe.recordCount(), 0);
    EXPECT_TRUE(dop.isEmpty());
    dok.cancel();
}

// Follows the items from the source document into DoPt, the table in memory, and from there into a
// new document. Dok's current row decides both what is copied and where it is pasted.
TEST(CopyOfItems, CopiesIntoMemoryAndPastesIntoANewDocumentWithTheCustomer) {
    Company c;
    auto& db = c.tab->DataDB();
    const qint64 odb = c.addCustomer("Odberateľ A");
    const qint64 source = c.saveDocument(2, "FA-7", odb);
    c.addItem(source, "Práca", "2", "15", 2, 10);
    c.addItem(source, "Materiál", "1", "3,5", 1);
    Table& dok = c.t("Dok");
    // CopyItemsToMemory takes no document key: it copies the items of the row Dok stands on, so
    // the source has to be located first.
    ASSERT_TRUE(dok.locate({"PC"}, {source}));
    ASSERT_TRUE(editing::CopyItemsToMemory(db));
    EXPECT_TRUE(editing::MemoryHasItems(db));
    EXPECT_EQ(c.t("DoPt").recordCount(), 2);
    EXPECT_EQ(editing::CopyLabel(dok), QString("V pamäti sú položky dokladu : \n") + dok.asString("xTypPop") +
                                           " FA-7  (Odberateľ A)");

    // A document without items leaves the memory as it was.
    const qint64 empty = c.saveDocument(2, "FA-8", odb);
    ASSERT_TRUE(dok.locate({"PC"}, {empty}));
    // The false result tells the caller that nothing was copied; the two rows from FA-7 are still
    // there for the paste below.
    EXPECT_FALSE(editing::CopyItemsToMemory(db));
    EXPECT_EQ(c.t("DoPt").recordCount(), 2);

    c.newDocument(2, "FA-9");
    const qint64 target = dok.asInt("PC_");
    // Pastes into the document still in insert. It returns the number of items pasted and also
    // fills in the customer, which newDocument left unset.
    EXPECT_EQ(editing::PasteItemsFromMemory(db, odb), 2);
    EXPECT_EQ(dok.asInt("Odb"), odb);
    EXPECT_FALSE(editing::MemoryHasItems(db));          // a second new document is not offered them
    Table& dop = c.t("DoP");
    ASSERT_EQ(dop.recordCount(), 2);
    QStringList texts;
    for (dop.first(); !dop.eof(); dop.next()) {
        EXPECT_EQ(dop.asInt("PCDok"), target);
        texts << dop.asString("PopisFree") + "/" + QString::number(dop.asInt("Zlava")) + "/" +
                     QString::number(dop.asInt("Cena"));
    }
    // Sorting makes the comparison independent of the order in which the items were pasted.
    texts.sort();
    // Prices are raw amounts: 3.5 reads as 35000 and 15 as 150000. The 10 % discount must come
    // along with the item.
    EXPECT_EQ(texts, QStringList({"Materiál/0/35000", "Práca/10/150000"}));
    dok.post();
    // The source keeps its own items.
    ASSERT_TRUE(dok.locate({"PC"}, {source}));
    EXPECT_EQ(dop.recordCount(), 2);
}

// The later invoice is saved first, so that the order by date in the overview cannot come from the
// order of saving. A delivery note with the amount 99 is there to be left out.
TEST(ItemOverview, ListsTheItemsOfTheListedDocumentsWithTheirTotal) {
    Company c;
    auto& db = c.tab->DataDB();
    const qint64 odb = c.addCustomer("A");
    const qint64 skrutka = c.addCatalogueItem("Skrutka", "ks", "0,5", 2);
    const qint64 late = c.saveDocument(2, "FA-2", odb, QDate(2026, 5, 1));
    c.addItem(late, "", "4", "0,5", 2, 0, skrutka);
    c.addItem(late, "Doprava", "1", "10", 2);
    const qint64 early = c.saveDocument(2, "FA-1", odb, QDate(2026, 2, 1));
    c.addItem(early, "", "10", "0,5", 2, 50, skrutka);
    const qint64 other = c.saveDocument(4, "DL-1", odb, QDate(2026, 2, 1));
    c.addItem(other, "iný typ", "1", "99", 2);
    Table& dok = c.t("Dok");
    // FillOverview goes through the documents that Dok lists at the moment, so this range is what
    // excludes the type 4 document.
    dok.setRange({2, 2}, {2, 2});                          // the main window lists type 2 in EUR
    ASSERT_TRUE(dok.locate({"PC"}, {late}));

    editing::FillOverview(db);
    EXPECT_EQ(dok.asInt("PC"), late);                     // back on the current document
    Table& pol = c.t("Pol");
    QStringList rows;
    for (pol.first(); !pol.eof(); pol.next())
        rows << pol.asDate("Datum").toString("MM-dd") + " " + pol.asString("Doklad") + " " + pol.asString("Popis") + " " +
                    pol.asString("MJ") + " " + QString::number(pol.asInt("PCPol"));
    ASSERT_EQ(rows.size(), 3);
    // PCPol holds the catalogue key of the item, or 0 for a free one, as the next check shows.
    EXPECT_EQ(rows[0], QString("02-01 FA-1 Skrutka ks %1").arg(skrutka));
    // Both items of FA-2 have the same date, so the test does not rely on which of them comes
    // first.
    EXPECT_TRUE(rows.contains(QString("05-01 FA-2 Doprava ks 0")));

    amounts::NumberFormat f;
    f.group = QLatin1Char(' ');
    // 10 x 0.5 less 50 % + 4 x 0.5 + 10 = 14.50
    EXPECT_EQ(editing::OverviewTotalLine(pol, false, "EUR", f), "14,50 EUR");
    // This index allows a range on the catalogue key. The total for one item also adds up the
    // quantity: 10 + 4 = 14 ks, and 2.50 + 2.00 = 4.50 EUR.
    pol.setIndex("idxPolDat");
    pol.setRange({skrutka}, {skrutka});
    EXPECT_EQ(editing::OverviewTotalLine(pol, true, "EUR", f), "14 ks   -   4,50 EUR");
    pol.setRange({999}, {999});
    // An empty range gives an empty line, not a total of zero.
    EXPECT_EQ(editing::OverviewTotalLine(pol, true, "EUR", f), "");
    editing::DropOverview(db);
    EXPECT_FALSE(pol.existsInMemory());
}

TEST(DocumentFields, EachTypeShowsItsFields) {
    struct Case { int typ; bool supply, due, payment, ks, advance, order; const char* total; };
    const Case cases[] = {
        {0, false, true, true, true, true, true, "Suma k úhrade"}, {2, true, true, true, true, true, true, "Suma k úhrade"},
        {3, false, true, true, true, true, true, "Suma k úhrade"}, {4, false, false, false, false, false, true, "CELKOM"},
        {5, false, false, false, false, false, false, "CELKOM"},   {6, true, false, false, false, false, false, "CELKOM"},
        {8, true, false, false, false, true, true, "Suma k úhrade"},
    };
    for (const auto& k : cases) {
        const auto f = editing::FieldsForType(k.typ);
        EXPECT_EQ(f.supplyDate, k.supply) << k.typ;
        EXPECT_EQ(f.dueDate, k.due) << k.typ;
        EXPECT_EQ(f.paymentMethod, k.payment) << k.typ;
        EXPECT_EQ(f.constantSymbol, k.ks) << k.typ;
        EXPECT_EQ(f.advance, k.advance) << k.typ;
        EXPECT_EQ(f.order, k.order) << k.typ;
        EXPECT_EQ(f.totalLabel.toStdString(), k.total) << k.typ;
    }
    // The second argument wins unless it is 0: 30 January plus 5 days is 4 February. With 0 the
    // third argument applies, and 14 days lead to 13 February.
    EXPECT_EQ(editing::DueDate(QDate(2026, 1, 30), 5, 14), QDate(2026, 2, 4));
    EXPECT_EQ(editing::DueDate(QDate(2026, 1, 30), 0, 14), QDate(2026, 2, 13));
}

// Two program instances on one document: the one that comes second is refused while the first
// holds the row, and what the first saved is there afterwards.
// Two program instances save new invoices with the same numbers at the same moments: each
// number is stored once, and the instance that comes second is told the number exists.
TEST(TwoInstances, SavingTheSameNumberAtOnceStoresItOnce) {
    Company c;
    const qint64 odb = c.addCustomer("A");
    const QString folder = c.tab->PthData;
    const int rounds = testsupport::Rounds(100);
    // Runs in each child with its own connection to the company's folder. The exit code tells
    // where it stopped: 1 if the tables did not open, 2 if an unexpected character arrived, 0
    // after all rounds.
    auto saver = [&](testsupport::ChildProcess& self) {
        utils::ScriptedDialogs quiet;
        database::CompanyDb db(folder, 1051, quiet);
        if (!db.openAll()) return 1;
        Table& dok = db.table("Dok");
        for (int round = 0; round < rounds; ++round) {
            // Waiting for 'g' before each insert makes both children start the round together,
            // which is what brings their saves into competition.
            if (self.receive() != 'g') return 2;
            dok.insert();
            dok.setValue("Typ", 2);
            dok.setValue("Mena", 2);
            dok.setValue("DVyst", QDate(2026, 3, 10));
            dok.setValue("Cislo", QStringLiteral("R-%1").arg(round));
            dok.setValue("Odb", odb);
            dok.setValue("Ucet", 1);
            const SaveProblem p = editing::SaveDocument(dok);
            // A refused save can leave the row in insert; it has to be dropped before the next
            // round inserts again.
            if (dok.state() != dataset::DataState::Browse) dok.cancel();
            // 's' means saved and 'd' refused as a duplicate. Any other problem is sent as 'x',
            // which fails the check in the parent.
            self.send(p == SaveProblem::None ? 's' : p == SaveProblem::DuplicateNumber ? 'd' : 'x');
        }
        return 0;
    };
    testsupport::ChildProcess a(saver), b(saver);
    ASSERT_TRUE(a.started() && b.started());
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
        a.send('g');
        b.send('g');
        const char ra = a.receive(), rb = b.receive();
        // One child must win and the other be refused, whichever is first. Two 's' would mean the
        // number was stored twice, two 'd' that it was lost.
        EXPECT_TRUE((ra == 's' && rb == 'd') || (ra == 'd' && rb == 's')) << "round " << round << ": " << ra << rb;
        refused += (ra == 'd') + (rb == 'd');
    }
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    EXPECT_EQ(refused, rounds);
    Table& dok = c.t("Dok");
    // The rows were written by other processes, so the parent rereads the table before counting.
    dok.refresh();
    EXPECT_EQ(dok.recordCount(), rounds);
    for (int round = 0; round < rounds; ++round) {
        // Counts in the database itself, number by number. The total above could also be right
        // with one number stored twice and another missing.
        dataset::sql::Stmt count(dok.connection(), "SELECT count(*) FROM Dok WHERE Typ=2 AND Cislo=?");
        count.bind(1, QStringLiteral("R-%1").arg(round));
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.int64(0), 1) << "R-" << round;
    }
}

// The child holds a document and its item while the parent tries to edit and delete them. After
// the child has saved, the parent edits the same document, and the changes of both must be in the
// row.
TEST(TwoInstances, AHeldDocumentOrItemIsRefusedAndNothingIsLost) {
    Company c;
    const qint64 odb = c.addCustomer("A");
    const qint64 doc = c.saveDocument(2, "FA-1", odb);
    const qint64 item = c.addItem(doc, "položka", "1", "10", 2);
    const QString folder = c.tab->PthData;
    testsupport::ChildProcess other([&](testsupport::ChildProcess& self) {
        Table dok(database::CompanyTableDef("Dok"), folder);
        Table dop(database::CompanyTableDef("DoP"), folder);
        dok.open();
        dop.open();
        dok.locate({"PC"}, {doc});
        dop.locate({"PC"}, {item});
        dok.edit();
        dop.edit();
        // Sent only after both rows are in edit, so the parent's attempts cannot run before they
        // are held.
        self.send('h');                              // holding both rows
        if (self.receive() != 'p') return 1;
        dok.setValue("Popis", "z druhej inštancie");
        dop.setValue("Mnoz", Amount("3"));
        dok.post();
        dop.post();
        self.send('s');
        return 0;
    });
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.receive(), 'h');
    Table& dok = c.t("Dok");
    Table& dop = c.t("DoP");
    ASSERT_TRUE(dok.locate({"PC"}, {doc}));
    // The inner catch checks the kind of the error and throws it again, so that the outer check
    // still sees the exception.
    EXPECT_THROW(
        try { dok.edit(); } catch (const dataset::DbError& e) {
            EXPECT_EQ(e.kind(), dataset::DbError::Kind::RowLocked);
            throw;
        },
        dataset::DbError);
    // Shows the user's message for a row held elsewhere; the scripted dialogs record its text
    // instead of opening a window.
    c.tab->DataDB().SpravaZamknutyEdit();
    EXPECT_EQ(c.dialogs.texts().last(), "Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !");
    ASSERT_TRUE(dop.locate({"PC"}, {item}));
    // A held item can be removed neither on its own nor together with the rest of its document.
    EXPECT_THROW(dop.remove(), dataset::DbError);
    EXPECT_THROW(editing::DeleteAllItems(dop), dataset::DbError);

    other.send('p');
    ASSERT_EQ(other.receive(), 's');
    // Rereads both tables after the child's posts, so that the edit below starts from the values
    // the child saved.
    dok.refresh();
    dop.refresh();
    ASSERT_TRUE(dok.locate({"PC"}, {doc}));
    dok.edit();
    dok.setValue("Cislo", "FA-1a");
    EXPECT_EQ(editing::CheckDocumentSave(dok), SaveProblem::None);
    dok.post();
    ASSERT_TRUE(dok.locate({"PC"}, {doc}));
    // The parent changed only Cislo, so the description written by the child has to survive the
    // parent's post.
    EXPECT_EQ(dok.asString("Popis"), "z druhej inštancie");
    EXPECT_EQ(dok.asString("Cislo"), "FA-1a");
    ASSERT_TRUE(dop.locate({"PC"}, {item}));
    EXPECT_EQ(dop.asInt("Mnoz"), Amount("3"));
}
