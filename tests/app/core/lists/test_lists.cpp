#include <gtest/gtest.h>

#include "app/core/addresses/address_book.h"
#include "app/core/lists/grouped_list.h"
#include "app/core/lists/incremental_search.h"
#include "app/core/lists/row_actions.h"
#include "app/core/lists/text_search.h"
#include "app/core/database/company_db.h"
#include "lists_fixture.h"

using namespace morvane;
using lists::GroupedList;
using liststest::Company;
using utils::DialogButton;
using dataset::Table;

namespace {

QStringList Names(Table& t, const char* field = "Nazov1") {
    QStringList out;
    const qint64 keep = t.bookmark();
    for (t.first(); !t.eof(); t.next()) out << t.asString(field);
    t.gotoBookmark(keep);
    return out;
}

}  // namespace

TEST(IncrementalSearch, TypedPrefixGoesToTheNearestNameInSlovakOrder) {
    Company c;
    qint64 first = 0;
    for (const char* n : {"Hruška", "Chalupa", "Cyril", "Čierny", "Adam", "Álik", "Anna", "Dušan"}) {
        const qint64 pc = c.address(c.adsMain, QString::fromUtf8(n));
        if (first == 0) first = pc;
    }
    c.address(c.adsOther, "Čaj a káva");   // another group is never reached
    GroupedList book(c.t("AdS"), c.t("Adr"));
    book.open(first);
    Table& adr = c.t("Adr");
    // The group's addresses in Slovak order: á with a, č after c, ch after h.
    EXPECT_EQ(Names(adr), (QStringList{"Adam", "Álik", "Anna", "Cyril", "Čierny", "Dušan", "Hruška", "Chalupa"}));

    lists::IncrementalSearch s;
    const QVariantList group{c.adsMain};
    struct Step {
        const char* typed;
        bool accepted;
        const char* prefix;
        const char* current;
    };
    const Step steps[] = {
        {"á", true, "á", "Adam"},        // "á" alone is below every longer name beginning with a
        {"L", true, "áL", "Álik"},       // case and accent ignored, the nearest key not below it
        {"中", false, "áL", "Álik"},     // a character the program's code page lacks
        {"*", false, "áL", "Álik"},      // the list's own keys
        {"+", false, "áL", "Álik"},
        {"-", false, "áL", "Álik"},
        {"ab", false, "áL", "Álik"},     // one character at a time
        {"\t", false, "áL", "Álik"},     // below 32
    };
    for (const auto& st : steps) {
        EXPECT_EQ(s.type(QString::fromUtf8(st.typed), adr, group), st.accepted) << st.typed;
        EXPECT_EQ(s.prefix(), QString::fromUtf8(st.prefix)) << st.typed;
        EXPECT_EQ(adr.asString("Nazov1"), QString::fromUtf8(st.current)) << st.typed;
    }
    s.clear();
    for (const char* ch : {"c", "h"}) s.type(ch, adr, group);
    EXPECT_EQ(adr.asString("Nazov1"), "Chalupa");   // "ch" is its own letter after h
    s.clear();
    EXPECT_TRUE(s.type("č", adr, group));   // a Slovak letter: code 232 in the program's code page
    EXPECT_EQ(adr.asString("Nazov1"), "Čierny");
    s.clear();
    s.type("C", adr, group);
    EXPECT_EQ(adr.asString("Nazov1"), "Cyril");   // c before č
    s.clear();
    s.type("h", adr, group);
    EXPECT_EQ(adr.asString("Nazov1"), "Hruška");
    s.clear();
    s.type("z", adr, group);
    EXPECT_EQ(adr.asString("Nazov1"), "Chalupa");   // beyond every name: the last one
    EXPECT_EQ(c.dialogs.shown().size(), 0);
}

TEST(TextSearch, FindsInAnyFieldGoesOnAfterAHitAndRestartsWhenTheTextChanges) {
    Company c;
    const qint64 alfa = c.address(c.adsMain, "Alfa", {{"PSC", "811 01"}, {"Mesto", "Bratislava"}});
    c.address(c.adsMain, "Beta", {{"Tel", "02/811 22"}});
    c.address(c.adsMain, "Gama", {{"KMesto", "ŽILINA"}, {"Pozn", "odberá raz za mesiac"}});
    c.address(c.adsMain, "Delta", {{"Email", "delta@example.sk"}});
    c.address(c.adsOther, "Omega", {{"PSC", "811 09"}});   // another group
    GroupedList book(c.t("AdS"), c.t("Adr"));
    book.open(alfa);
    Table& adr = c.t("Adr");
    lists::TextSearch search(addresses::SearchFields());

    EXPECT_TRUE(search.find(adr, "811"));
    EXPECT_EQ(adr.asString("Nazov1"), "Alfa");        // postcode
    EXPECT_TRUE(search.find(adr, "811"));
    EXPECT_EQ(adr.asString("Nazov1"), "Beta");        // telephone, after the last hit
    EXPECT_FALSE(search.find(adr, "811"));            // Omega is in another group
    EXPECT_EQ(adr.asString("Nazov1"), "Gama");        // no more: the list stays at its end (Slovak order)

    search.textChanged();
    EXPECT_TRUE(search.find(adr, "žilina"));          // upper-cased on both sides, accents kept
    EXPECT_EQ(adr.asString("Nazov1"), "Gama");
    search.textChanged();
    EXPECT_TRUE(search.find(adr, "RAZ ZA"));          // the note
    search.textChanged();
    EXPECT_TRUE(search.find(adr, "EXAMPLE.SK"));
    EXPECT_EQ(adr.asString("Nazov1"), "Delta");
    search.textChanged();
    EXPECT_TRUE(search.find(adr, "811"));             // a changed text starts from the top again
    EXPECT_EQ(adr.asString("Nazov1"), "Alfa");

    adr.moveTo(1);
    EXPECT_FALSE(search.find(adr, ""));               // nothing to look for: the list stays
    EXPECT_EQ(adr.recNo(), 1);
    adr.edit();
    EXPECT_FALSE(search.find(adr, "Alfa"));           // not while an address is being edited
    adr.cancel();
}

TEST(GroupedList, OpensOnTheRowsGroupMovesRowsAndClosesOnTheChosenRow) {
    Company c;
    const qint64 a = c.address(c.adsMain, "Alfa");
    const qint64 b = c.address(c.adsMain, "Beta");
    const qint64 o = c.address(c.adsOther, "Omega");
    Table& adr = c.t("Adr");
    Table& ads = c.t("AdS");
    {
        GroupedList book(ads, adr);
        book.open(o);                                   // the chooser starts on a customer of another group
        EXPECT_EQ(book.currentGroup(), c.adsOther);
        EXPECT_EQ(Names(adr), QStringList{"Omega"});
        EXPECT_EQ(book.currentRow(), o);
        ads.locate({"PC"}, {c.adsMain});                // the group grid moves: its addresses follow
        EXPECT_EQ(Names(adr), (QStringList{"Alfa", "Beta"}));

        // Drag of Beta onto the other group: moved, and shown there as the current row.
        book.moveToGroup(b, c.adsOther);
        EXPECT_EQ(book.currentGroup(), c.adsOther);
        EXPECT_EQ(Names(adr), (QStringList{"Beta", "Omega"}));
        EXPECT_EQ(book.currentRow(), b);
        EXPECT_EQ(adr.lookup("PC", b).value("PCSk").toLongLong(), c.adsOther);

        // A row another user holds is not moved; the list shows the target group.
        Table other(adr.def(), c.tab->DataDB().folder());
        other.open();
        ASSERT_TRUE(other.locate({"PC"}, {a}));
        other.edit();
        EXPECT_THROW(book.moveToGroup(a, c.adsOther), dataset::DbError);
        other.cancel();
        EXPECT_EQ(adr.lookup("PC", a).value("PCSk").toLongLong(), c.adsMain);
        EXPECT_EQ(book.currentGroup(), c.adsOther);
        EXPECT_TRUE(book.linked());

        EXPECT_EQ(book.close(), b);
    }
    EXPECT_EQ(adr.master(), nullptr);                   // closed: every address again
    EXPECT_EQ(adr.recordCount(), 3);
    EXPECT_EQ(adr.asInt("PC"), b);
}

TEST(ListRows, DeleteAsksAndGroupsWithRowsAreRefused) {
    Company c;
    c.address(c.adsMain, "Alfa");
    Table& ads = c.t("AdS");
    Table& adr = c.t("Adr");
    GroupedList book(ads, adr);
    book.open();
    ads.locate({"PC"}, {c.adsMain});
    EXPECT_FALSE(lists::DeleteGroup(*c.tab, ads, adr, "PCSk", addresses::kDeleteGroupRefusal));
    EXPECT_EQ(c.dialogs.texts(), QStringList{"Nemôžem vymazať túto skupinu pretože obsahuje adresy !"});

    c.dialogs.clear();
    c.dialogs.answer(DialogButton::Nie);
    EXPECT_FALSE(lists::DeleteRow(*c.tab, adr, addresses::kDeleteAddressQuestion));
    EXPECT_EQ(adr.recordCount(), 1);
    c.dialogs.answer(DialogButton::Ano);
    EXPECT_TRUE(lists::DeleteRow(*c.tab, adr, addresses::kDeleteAddressQuestion));
    EXPECT_TRUE(adr.isEmpty());
    EXPECT_EQ(c.dialogs.texts(), QStringList(2, addresses::kDeleteAddressQuestion));

    // The group is empty now; an address of it saved meanwhile by someone else still refuses it.
    ads.locate({"PC"}, {c.adsOther});
    Table other(adr.def(), c.tab->DataDB().folder());
    other.open();
    other.insert();
    other.setValue("PCSk", c.adsOther);
    other.setValue("Nazov1", "Nový");
    other.post();
    c.dialogs.clear();
    EXPECT_FALSE(lists::DeleteGroup(*c.tab, ads, adr, "PCSk", addresses::kDeleteGroupRefusal));
    other.remove();
    ads.locate({"PC"}, {c.adsMain});
    c.dialogs.answer(DialogButton::Ano);
    EXPECT_TRUE(lists::DeleteGroup(*c.tab, ads, adr, "PCSk", addresses::kDeleteGroupRefusal));
    EXPECT_EQ(c.dialogs.texts().last(), "Skutočne chcete vymazať túto skupinu ?");
    EXPECT_FALSE(ads.locate({"PC"}, {c.adsMain}));
}

TEST(ListRows, LockedRowsAreWarnedAboutAndSavedRowsLogged) {
    Company c;
    const qint64 a = c.address(c.adsMain, "Alfa");
    Table& adr = c.t("Adr");
    Table other(adr.def(), c.tab->DataDB().folder());
    other.open();
    ASSERT_TRUE(other.locate({"PC"}, {a}));
    other.edit();
    adr.locate({"PC"}, {a});
    EXPECT_FALSE(lists::StartEdit(*c.tab, adr));
    c.dialogs.answer(DialogButton::Ano);
    EXPECT_FALSE(lists::DeleteRow(*c.tab, adr, addresses::kDeleteAddressQuestion));
    EXPECT_EQ(c.dialogs.texts(), (QStringList{"Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !",
                                              addresses::kDeleteAddressQuestion,
                                              "Nemôžem vymazať tento záznam, pretože ho práve edituje iný užívateľ !"}));
    other.cancel();
    EXPECT_EQ(adr.lookup("PC", a).value("Nazov1").toString(), "Alfa");

    // A new row and an edited one: saved, and a log row each with the note and the row's number.
    adr.insert();
    adr.setValue("PCSk", c.adsMain);
    adr.setValue("Nazov1", "Beta");
    lists::SaveAndLog(*c.tab, "Adr", "nový odberateľ");
    const qint64 b = adr.asInt("PC");
    ASSERT_TRUE(lists::StartEdit(*c.tab, adr));
    adr.setValue("Nazov2", "s.r.o.");
    lists::SaveAndLog(*c.tab, "Adr", "oprava");
    Table& lgn = c.t("Lgn");
    lgn.refresh();
    QStringList notes;
    for (lgn.first(); !lgn.eof(); lgn.next())
        if (lgn.asInt("DB") == 21 && lgn.asInt("PC") == b) notes << lgn.asString("Pozn");
    EXPECT_EQ(notes, (QStringList{"nový odberateľ", "oprava"}));
}

TEST(TextSearch, UpperCasedCharacterByCharacterAndSafeOnDamagedText) {
    struct Case {
        std::string_view hay;
        const char* needle;
        bool found;
    };
    const Case cases[] = {
        {"Žilina", "žil", true},
        {"ŽILINA", "Žilina", true},
        {"Košice", "KOŠ", true},
        {"Kosice", "koš", false},            // accents count
        {"ďalej ľad", "ĽAD", true},
        {"info@firma.sk", "FIRMA.SK", true},
        {"abc", "", true},
        {"", "a", false},
        {"ab", "abc", false},
        {std::string_view("a\xC5", 2), "a", true},          // a cut multi-byte character
        {std::string_view("\xFF\xFE" "ba", 4), "BA", true},   // bytes that are no UTF-8 at all
        {std::string_view("\xE2\x82", 2), "\xE2\x82\xAC", false},
    };
    std::u32string scratch;
    for (const auto& c : cases)
        EXPECT_EQ(lists::ContainsUpper(c.hay, lists::UpperCodePoints(QString::fromUtf8(c.needle)), scratch), c.found)
            << std::string(c.hay) << " / " << c.needle;
}
