#include <gtest/gtest.h>

#include "../dataset/child_process.h"
#include "../lists/lists_fixture.h"
#include "app/core/catalogue/price_change.h"
#include "app/core/database/company_db.h"
#include "app/core/lists/grouped_list.h"

using namespace morvane;
using catalogue::PriceChangeResult;
using catalogue::PriceOperation;
using editingtest::Amount;
using lists::GroupedList;
using liststest::Company;
using utils::DialogButton;
using dataset::Table;

namespace {
amounts::Money M(const char* text) { return amounts::Money::Parse(text).value(); }
}  // namespace

TEST(PriceChange, EachOperationKeepsFourDecimalsExactly) {
    struct Case {
        const char* old;
        PriceOperation op;
        const char* n;
        const char* result;
    };
    const Case cases[] = {
        {"9.99", PriceOperation::Increase, "10", "10.989"},     // not rounded to the unit price's precision
        {"9.99", PriceOperation::Multiply, "1.5", "14.985"},
        {"10", PriceOperation::Divide, "3", "3.3333"},
        {"20", PriceOperation::Divide, "3", "6.6667"},
        {"10", PriceOperation::Decrease, "12.5", "8.75"},
        {"0.0001", PriceOperation::Multiply, "0.5", "0"},       // ties to even at the fourth decimal
        {"0.0003", PriceOperation::Multiply, "0.5", "0.0002"},
        {"1.2345", PriceOperation::Increase, "0.0001", "1.2345"},
        {"100", PriceOperation::Decrease, "100", "0"},
        {"100", PriceOperation::Decrease, "150", "-50"},
        {"-8", PriceOperation::Divide, "-2", "4"},
        {"0", PriceOperation::Increase, "20", "0"},
    };
    for (const auto& c : cases) {
        const auto price = catalogue::NewPrice(M(c.old), c.op, M(c.n));
        ASSERT_TRUE(price) << c.old << " " << c.n;
        EXPECT_EQ(price->raw(), M(c.result).raw()) << c.old << " op " << int(c.op) << " " << c.n;
    }
    EXPECT_FALSE(catalogue::NewPrice(M("10"), PriceOperation::Divide, M("0")));
    EXPECT_FALSE(catalogue::NewPrice(M("900000000000000"), PriceOperation::Multiply, M("100")));   // beyond a price
    // Products whose exact value exceeds even the intermediate 128 bits are refused, not wrapped.
    EXPECT_FALSE(catalogue::NewPrice(M("900000000000000.0001"), PriceOperation::Multiply, M("900000000000000.0001")));
    EXPECT_FALSE(catalogue::NewPrice(M("900000000000000.0001"), PriceOperation::Increase, M("900000000000000.0001")));
    EXPECT_EQ(catalogue::PriceOperations().size(), 4);
    EXPECT_EQ(catalogue::PriceOperations()[catalogue::kDefaultOperation].operation, PriceOperation::Divide);
}

TEST(PriceChange, WholeCatalogueOrCurrentGroupAndBackToTheSameItem) {
    Company c;
    const qint64 a = c.item(c.ussMain, "Auto", "9.99");
    const qint64 b = c.item(c.ussMain, "Bicykel", "100");
    const qint64 s = c.item(c.ussOther, "Servis", "20.005");
    GroupedList cat(c.t("UsS"), c.t("UsP"));
    cat.open(b);
    // Whole catalogue: the other group's item changes too.
    c.dialogs.answer(DialogButton::Ano);
    c.dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(catalogue::Preceni(*c.tab, cat, PriceOperation::Increase, M("10"), false), PriceChangeResult::Done);
    EXPECT_EQ(c.dialogs.texts(), (QStringList{"Preceniť vybrané položky ?", "Skutočne ?"}));
    EXPECT_EQ(c.priceOf(a), Amount("10.989"));
    EXPECT_EQ(c.priceOf(b), Amount("110"));
    EXPECT_EQ(c.priceOf(s), Amount("22.0055"));
    EXPECT_TRUE(cat.linked());
    EXPECT_EQ(cat.currentGroup(), c.ussMain);
    EXPECT_EQ(cat.currentRow(), b);
    EXPECT_EQ(c.t("UsP").recordCount(), 2);

    // Current group only.
    c.dialogs.answer(DialogButton::Ano);
    c.dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(catalogue::Preceni(*c.tab, cat, PriceOperation::Divide, M("2"), true), PriceChangeResult::Done);
    EXPECT_EQ(c.priceOf(a), Amount("5.4945"));
    EXPECT_EQ(c.priceOf(b), Amount("55"));
    EXPECT_EQ(c.priceOf(s), Amount("22.0055"));
    EXPECT_EQ(cat.currentRow(), b);
}

TEST(PriceChange, NoNumberAndUnconfirmedChangeNothing) {
    Company c;
    const qint64 a = c.item(c.ussMain, "Auto", "10");
    GroupedList cat(c.t("UsS"), c.t("UsP"));
    cat.open(a);
    EXPECT_EQ(catalogue::Preceni(*c.tab, cat, PriceOperation::Multiply, M("0"), false), PriceChangeResult::NoNumber);
    EXPECT_EQ(c.dialogs.texts(), QStringList{"Nasjkôr zadajte číslo, ktorým sa budú prepočítavať ceny !"});
    for (DialogButton second : {DialogButton::Nie, DialogButton::None}) {
        c.dialogs.clear();
        c.dialogs.answer(DialogButton::Ano);
        c.dialogs.answer(second);
        EXPECT_EQ(catalogue::Preceni(*c.tab, cat, PriceOperation::Multiply, M("2"), false), PriceChangeResult::NotConfirmed);
        EXPECT_EQ(c.dialogs.shown().size(), 2);
    }
    c.dialogs.clear();
    c.dialogs.answer(DialogButton::Nie);
    EXPECT_EQ(catalogue::Preceni(*c.tab, cat, PriceOperation::Multiply, M("2"), false), PriceChangeResult::NotConfirmed);
    EXPECT_EQ(c.dialogs.shown().size(), 1);   // "Skutočne ?" only after a first Áno
    EXPECT_EQ(c.priceOf(a), Amount("10"));
}

// Another program instance editing one item refuses the whole change: no price moves, in
// either group, and the user is told.
TEST(PriceChange, RefusedWholeWhileAnotherProcessHoldsAnItem) {
    Company c;
    const qint64 a = c.item(c.ussMain, "Auto", "10");
    const qint64 b = c.item(c.ussMain, "Bicykel", "20");
    const qint64 s = c.item(c.ussOther, "Servis", "30");
    const QString folder = c.tab->DataDB().folder();
    const auto def = c.t("UsP").def();
    testsupport::ChildProcess other([&](testsupport::ChildProcess& self) {
        dataset::Table usp(def, folder);
        usp.open();
        if (!usp.locate({"PC"}, {s})) return 1;
        usp.edit();                       // held until this instance ends
        self.send('e');
        self.receive(60000);
        return 0;
    });
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.receive(), 'e');
    GroupedList cat(c.t("UsS"), c.t("UsP"));
    cat.open(b);
    c.dialogs.answer(DialogButton::Ano);
    c.dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(catalogue::Preceni(*c.tab, cat, PriceOperation::Multiply, M("2"), false), PriceChangeResult::Failed);
    EXPECT_EQ(c.dialogs.texts().last(),
              "Precenenie nemôže byť vykonané, pretože databáza nie je dostupná alebo s ňou pracuje iný užívateľ !");
    EXPECT_EQ(c.priceOf(a), Amount("10"));
    EXPECT_EQ(c.priceOf(b), Amount("20"));
    EXPECT_EQ(c.priceOf(s), Amount("30"));
    EXPECT_EQ(cat.currentRow(), b);
    EXPECT_TRUE(cat.linked());

    // Only the current group is reached: the held item is not among them, so the change goes.
    c.dialogs.answer(DialogButton::Ano);
    c.dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(catalogue::Preceni(*c.tab, cat, PriceOperation::Multiply, M("2"), true), PriceChangeResult::Done);
    EXPECT_EQ(c.priceOf(a), Amount("20"));

    // Once the other instance is gone (a crash frees its lock too), the whole change goes.
    other.kill();
    c.dialogs.answer(DialogButton::Ano);
    c.dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(catalogue::Preceni(*c.tab, cat, PriceOperation::Multiply, M("2"), false), PriceChangeResult::Done);
    EXPECT_EQ(c.priceOf(s), Amount("60"));
    EXPECT_EQ(c.priceOf(b), Amount("80"));
}

// A price that would leave the range of prices fails the whole change inside its transaction:
// the items changed before it in the same pass are rolled back too.
TEST(PriceChange, APriceOutOfRangeRollsBackTheWholeChange) {
    Company c;
    const qint64 a = c.item(c.ussMain, "Auto", "10");
    const qint64 huge = c.item(c.ussMain, "Zlato", "900000000000000");
    GroupedList cat(c.t("UsS"), c.t("UsP"));
    cat.open(a);
    c.dialogs.answer(DialogButton::Ano);
    c.dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(catalogue::Preceni(*c.tab, cat, PriceOperation::Multiply, M("100"), true), PriceChangeResult::OutOfRange);
    EXPECT_EQ(c.dialogs.texts().last(), catalogue::kOutOfRange);
    EXPECT_EQ(c.priceOf(a), Amount("10"));
    EXPECT_EQ(c.priceOf(huge), Amount("900000000000000"));
    // Nothing stays held: the next change of the same items goes through.
    c.dialogs.answer(DialogButton::Ano);
    c.dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(catalogue::Preceni(*c.tab, cat, PriceOperation::Divide, M("2"), true), PriceChangeResult::Done);
    EXPECT_EQ(c.priceOf(a), Amount("5"));
    Table& usp = c.t("UsP");
    ASSERT_TRUE(usp.locate({"PC"}, {a}));
    usp.edit();   // its row lock was released
    usp.cancel();
}
