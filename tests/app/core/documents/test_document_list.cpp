// The document list against a real company: filter ranges, the next number over the listed
// documents, the delete rules, and the money fields computed on every read.
#include <QDir>
#include <map>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/core/database/company_db.h"
#include "app/core/documents/document_list.h"
#include "app/core/utils/dialogs.h"
#include "support/temp_dir.h"
#include "tests/app/core/dataset/child_process.h"
#include "tests/app/core/dataset/kill_points.h"

using morvane::database::AmountSettings;
using morvane::database::CompanyDb;
using morvane::dataset::Table;
using morvane::utils::DialogButton;
using morvane::utils::ScriptedDialogs;
using namespace documents;

namespace {

// Amounts and quantities are whole numbers with four implied decimals, so kUnit is 1.0000: a price
// of 10 * kUnit is 10.00, and the literal 100050 further down is 10.005.
constexpr qint64 kUnit = 10000;

// One row for addDoc. The members follow the order of the brace lists in the tests, so a new
// member in the middle would shift the values of each of them.
struct Doc {
    int typ, mena;
    qint64 odb, spc;
    QDate date;
    bool paid;
    const char* cislo;
};

// Gives each test its own company in a temporary folder. Members are destroyed in reverse order,
// so db goes before dialogs, which its constructor was given, and before dir, which holds its
// files; keep the declarations in this order.
class DocumentList : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ScriptedDialogs dialogs;
    QString folder;
    std::unique_ptr<CompanyDb> db;
    AmountSettings settings;

    void SetUp() override {
        folder = QDir(QString::fromStdString(dir.path().string())).filePath("Data/Firma");
        QDir().mkpath(folder);
        db = std::make_unique<CompanyDb>(folder, 1051, dialogs);
        db->createAll();
        db->calcContext().currencyText = CurrencyText;
        // The lambda returns settings as it stands at the time of the call, so a test may change a
        // rate or a precision after SetUp and see it in the next computed read.
        db->calcContext().amountSettings = [this] { return settings; };
    }

    // Asks db anew on each call, so it must not be used once a test has reset db.
    Table& dok() { return db->table("Dok"); }

    // Posts one document and returns its key, by which addItem and itemsOf find it. The rates are
    // fixed at 10 % in D1 and 20 % in D2.
    qint64 addDoc(const Doc& d) {
        Table& t = dok();
        t.insert();
        t.setValue("Typ", d.typ);
        t.setValue("Mena", d.mena);
        t.setValue("Odb", d.odb);
        t.setValue("Spc", d.spc);
        t.setValue("DVyst", d.date);
        t.setValue("Uhr", d.paid);
        t.setValue("Cislo", QString::fromUtf8(d.cislo));
        t.setValue("D1", 10);
        t.setValue("D2", 20);
        t.setValue("Zaokr", 0);
        // The key is there as soon as the row is inserted, so it is taken while the new row is
        // surely the current one, before post.
        const qint64 pc = t.asInt("PC_");
        t.post();
        return pc;
    }

    // cena and mnoz are in kUnit scale and zlava is whole percent. dph picks a rate and is not a
    // percentage: 1 is the reduced rate, 2 the 20 % one.
    void addItem(qint64 pcDok, qint64 cena, qint64 mnoz, int zlava, int dph) {
        Table& t = db->table("DoP");
        t.insert();
        t.setValue("PCDok", pcDok);
        t.setValue("Cena", cena);
        t.setValue("Mnoz", mnoz);
        t.setValue("Zlava", zlava);
        t.setValue("DPH", dph);
        t.post();
    }

    // Walks the list as the current filter and index give it, so the result checks both membership
    // and order. The walk moves the cursor; the record number is put back afterwards because the
    // tests go on to use the current document. A negative number means there was none to return
    // to.
    QStringList listed() {
        QStringList out;
        Table& t = dok();
        const int keep = t.recNo();
        for (t.first(); !t.eof(); t.next()) out << t.asString("Cislo");
        if (keep >= 0) t.moveTo(keep);
        return out;
    }

    // Counts over the whole item table. While the table is linked to its master it shows only the
    // items of the current document, so items left behind by a deleted document would go unseen.
    // The link and the range are therefore dropped for the count.
    int itemsOf(qint64 pcDok) {
        int n = 0;
        Table& t = db->table("DoP");
        t.setMaster(nullptr, {}, {});
        t.cancelRange();
        for (t.first(); !t.eof(); t.next())
            if (t.asInt("PCDok") == pcDok) ++n;
        // Links the items to the current document again; without this the later steps of a test
        // would see the items of all documents.
        t.setMaster(&dok(), {"PC_"}, {"PCDok"});
        return n;
    }

    // A filter for the whole of 2025 with state, customer and specification left at their
    // defaults, which restrict nothing.
    static Filter Year(int typ, int mena) {
        Filter f;
        f.typ = typ;
        f.mena = mena;
        f.od = QDate(2025, 1, 1);
        f.doDna = QDate(2025, 12, 31);
        return f;
    }
};

// F1 to F3 are the EUR invoices of 2025; each other row misses that list by one property: S1 by
// currency, D1 by type, OLD and NEW by a single day at either end of the year. OLD is added after
// F3 yet must be listed first, so the order cannot come from insertion.
const Doc kDocs[] = {
    {2, 2, 1, 0, QDate(2025, 1, 10), true, "F1"},   {2, 2, 2, 1, QDate(2025, 3, 31), false, "F2"},
    {2, 2, 1, 1, QDate(2025, 4, 1), false, "F3"},   {2, 0, 1, 0, QDate(2025, 2, 1), true, "S1"},
    {3, 2, 1, 0, QDate(2025, 2, 1), false, "D1"},   {2, 2, 1, 0, QDate(2024, 12, 31), false, "OLD"},
    {2, 2, 2, 0, QDate(2026, 1, 1), true, "NEW"},
};

}  // namespace

// Codes just outside the tables, such as -1, 10 and currency 17, give an empty text and no
// failure. Type 8 takes its name from the caller and shows a placeholder when that name is empty.
TEST(DocumentTypes, NamesListItemsAndCurrencies) {
    EXPECT_EQ(GetTyp(2), "Faktúra");
    EXPECT_EQ(GetTyp(9), "Výdavkový pokladničný doklad");
    EXPECT_EQ(GetTyp(10), "");
    EXPECT_EQ(GetTyp(-1), "");
    EXPECT_EQ(TypeListItem(2, {}), "Faktúry");
    EXPECT_EQ(TypeListItem(8, {}), "Vlastný typ ...");
    EXPECT_EQ(TypeListItem(8, "Reklamácie"), "Reklamácie");
    EXPECT_EQ(TypeListItems({}).size(), kTypeCount);
    for (const auto& item : TypeListItems({})) EXPECT_FALSE(item.isEmpty());
    ASSERT_EQ(Currencies().size(), kCurrencyCount);
    EXPECT_EQ(CurrencyText(1), "Kč");
    EXPECT_EQ(CurrencyText(16), "DIN");
    EXPECT_EQ(CurrencyText(17), "");
}

TEST_F(DocumentList, FilterListsOnlyTheDocumentsOfTypeCurrencyPeriodCustomerSpecificationAndState) {
    for (const auto& d : kDocs) addDoc(d);
    struct Case {
        int typ, mena, stav;
        qint64 odb, spc;
        QDate od, doDna;
        QStringList expected;
        const char* index;
    };
    const QDate y0(2025, 1, 1), y1(2025, 12, 31);
    // The expected index name is built from what the filter restricts: O for a customer, S for a
    // specification, U for a state other than kAll, in that order. Customer 1, specification 1 and
    // unpaid thus give idxOSU. A customer or specification of 0 means no restriction. Expected
    // numbers stand in date order.
    const Case cases[] = {
        {2, 2, kAll, 0, 0, y0, y1, {"F1", "F2", "F3"}, "idx"},
        {2, 2, kAll, 0, 0, y0, QDate(2025, 3, 31), {"F1", "F2"}, "idx"},   // both ends count
        {2, 2, kAll, 0, 0, QDate(2024, 1, 1), QDate(2026, 12, 31), {"OLD", "F1", "F2", "F3", "NEW"}, "idx"},
        {2, 2, kPaid, 0, 0, y0, y1, {"F1"}, "idxU"},
        {2, 2, kUnpaid, 0, 0, y0, y1, {"F2", "F3"}, "idxU"},
        {2, 2, kAll, 1, 0, y0, y1, {"F1", "F3"}, "idxO"},
        {2, 2, kUnpaid, 1, 0, y0, y1, {"F3"}, "idxOU"},
        {2, 2, kAll, 0, 1, y0, y1, {"F2", "F3"}, "idxS"},
        {2, 2, kPaid, 0, 1, y0, y1, {}, "idxSU"},
        {2, 2, kAll, 2, 1, y0, y1, {"F2"}, "idxOS"},
        {2, 2, kUnpaid, 1, 1, y0, y1, {"F3"}, "idxOSU"},
        {2, 0, kAll, 0, 0, y0, y1, {"S1"}, "idx"},
        {3, 2, kAll, 0, 0, y0, y1, {"D1"}, "idx"},
        {4, 2, kAll, 0, 0, y0, y1, {}, "idx"},
    };
    // The cases run on one open database, so each filter must fully replace the range and index
    // left by the one before.
    for (const auto& c : cases) {
        Filter f = Year(c.typ, c.mena);
        f.stav = c.stav;
        f.odb = c.odb;
        f.spc = c.spc;
        f.od = c.od;
        f.doDna = c.doDna;
        ApplyFilter(*db, f);
        EXPECT_EQ(dok().indexName().toStdString(), c.index);
        EXPECT_EQ(listed(), c.expected) << c.index << " typ " << c.typ << " mena " << c.mena << " stav " << c.stav
                                        << " odb " << c.odb << " spc " << c.spc;
    }
}

TEST_F(DocumentList, FilterStaysOnTheCurrentDocumentOrGoesToTheLast) {
    for (const auto& d : kDocs) addDoc(d);
    ApplyFilter(*db, Year(2, 2));
    ASSERT_TRUE(dok().locate({"Cislo"}, {"F1"}));
    // The same filter is narrowed twice. Customer 1 leaves F1 and F3, so F1 can stay current;
    // adding unpaid drops F1, which is paid, and leaves only F3.
    Filter unpaidless = Year(2, 2);
    unpaidless.odb = 1;
    ApplyFilter(*db, unpaidless);
    EXPECT_EQ(dok().asString("Cislo"), "F1");   // still listed: stays
    unpaidless.stav = kUnpaid;
    ApplyFilter(*db, unpaidless);
    EXPECT_EQ(dok().asString("Cislo"), "F3");   // gone from the list: the last one
}

// The items follow the document a filter change ends on, and only that one: a list that keeps
// the current document reads no items at all, one that leaves it reads those of its last row.
TEST_F(DocumentList, FilterChangeReadsOnlyTheItemsOfTheDocumentItEndsOn) {
    // Each invoice has a different number of items, so the record count alone tells whose items
    // are shown. For the other documents operator[] adds an entry of 0, and they get no items.
    std::map<QString, int> items = {{"F1", 1}, {"F2", 2}, {"F3", 3}};
    for (const auto& d : kDocs) {
        const qint64 pc = addDoc(d);
        for (int i = 0; i < items[QString::fromUtf8(d.cislo)]; ++i) addItem(pc, kUnit, kUnit, 0, 0);
    }
    Table& dop = db->table("DoP");
    ApplyFilter(*db, Year(2, 2));
    ASSERT_EQ(dok().asString("Cislo"), "F3");
    ASSERT_EQ(dop.recordCount(), 3);

    struct Case {
        const char* what;
        qint64 odb;
        int stav;
        const char* current;
        qint64 idsRead;   // item ids read by the change
    };
    // The order matters: each case starts on the document where the previous one ended. The fourth
    // widens the list again while on F2 and so reads nothing, and the fifth has to leave F2 for
    // F1, which costs F1's single item.
    const Case cases[] = {
        {"F1 and F3: stays on F3", 1, kAll, "F3", 0},
        {"F2 and F3: stays on F3", 0, kUnpaid, "F3", 0},
        {"F2 only: goes to F2", 2, kAll, "F2", 2},
        {"every invoice: stays on F2", 0, kAll, "F2", 0},
        {"F1 only: goes to F1", 0, kPaid, "F1", 1},
    };
    for (const auto& c : cases) {
        Filter f = Year(2, 2);
        f.odb = c.odb;
        f.stav = c.stav;
        // idsRead is a running total, so only the difference counts. The record count and the walk
        // over the items fall between the two readings as well, which means they must not read ids
        // again.
        const qint64 before = dop.idsRead();
        ApplyFilter(*db, f);
        EXPECT_EQ(dok().asString("Cislo"), c.current) << c.what;
        EXPECT_EQ(dop.recordCount(), items[c.current]) << c.what;
        for (dop.first(); !dop.eof(); dop.next()) EXPECT_EQ(dop.asInt("PCDok"), dok().asInt("PC_")) << c.what;
        EXPECT_EQ(dop.idsRead() - before, c.idsRead) << c.what;
    }
}

TEST_F(DocumentList, DescriptionNamesTypeCurrencyPeriodStateCustomerAndSpecification) {
    const QLocale sk(QLocale::Slovak, QLocale::Slovakia);
    Filter f = Year(2, 2);
    const QString period = PeriodText(f.od, f.doDna, sk);
    EXPECT_EQ(period, "1.1.2025 - 31.12.2025");   // the dates lose their blanks
    EXPECT_EQ(FilterDescription(f, {}, sk), "Faktúry (EUR) za obdobie " + period);
    f.stav = kPaid;
    f.odb = 7;
    f.odbText = "Alfa s.r.o.";
    f.spc = 3;
    f.spcText = "Servis";
    EXPECT_EQ(FilterDescription(f, {}, sk), "Faktúry (EUR) za obdobie " + period +
                                                " (uhradené)   *   Odberateľ :  Alfa s.r.o.   *   Špecifikácia :  Servis");
    // Assigning a fresh filter also clears the customer and the specification, so neither may show
    // up in the next text. Type 8 takes its name from the second argument.
    f = Year(8, 0);
    f.stav = kUnpaid;
    EXPECT_EQ(FilterDescription(f, "Reklamácie", sk), "Reklamácie (Sk) za obdobie " + period + " (neuhradené)");
}

// The answer depends on the current document, so each filter is there to make a document of the
// wanted kind current. With an empty list there is none, and the answer is no.
TEST_F(DocumentList, CashRegisterReceiptOnlyForInvoiceTypesInEur) {
    for (const auto& d : kDocs) addDoc(d);
    ApplyFilter(*db, Year(2, 2));
    EXPECT_TRUE(CanIssueReceipt(dok()));
    ApplyFilter(*db, Year(2, 0));   // the same kind of invoice in "Sk"
    EXPECT_FALSE(CanIssueReceipt(dok()));
    addDoc({4, 2, 1, 0, QDate(2025, 5, 5), false, "DL1"});
    ApplyFilter(*db, Year(4, 2));   // a delivery note in EUR
    EXPECT_FALSE(CanIssueReceipt(dok()));
    ApplyFilter(*db, Year(5, 2));   // empty list
    EXPECT_FALSE(CanIssueReceipt(dok()));
}

// A proposal needs two listed documents to work from; with one, the number is "?" and the message
// asks for numbering by hand. With 2012003, 2012004 and 2012005 listed, the last two lead to
// 2012006.
TEST_F(DocumentList, NextNumberFollowsTheLastTwoListedDocuments) {
    addDoc({2, 2, 0, 0, QDate(2025, 2, 1), false, "2012004"});
    ApplyFilter(*db, Year(2, 2));
    auto one = VypocitajDalsieCislo(dok());
    EXPECT_EQ(one.number, "?");
    EXPECT_EQ(one.message, "Očíslujte, prosím, tento doklad ručne. Automatické číslovanie je možné až od tretieho dokladu.");

    // Same date: the later document (higher PC) is the last one.
    addDoc({2, 2, 0, 0, QDate(2025, 2, 1), false, "2012005"});
    addDoc({2, 2, 0, 0, QDate(2025, 1, 15), false, "2012003"});
    addDoc({2, 0, 0, 0, QDate(2025, 3, 1), false, "X99"});   // another currency does not count
    ApplyFilter(*db, Year(2, 2));
    // Moves away from the last document on purpose: the calculation looks at the end of the list
    // and must bring the cursor back to 2012003.
    dok().first();
    auto next = VypocitajDalsieCislo(dok());
    EXPECT_EQ(next.number, "2012006");
    EXPECT_TRUE(next.message.isEmpty());
    EXPECT_EQ(dok().asString("Cislo"), "2012003");   // the current document stays current

    // By date the list now ends with 100 and then 9, from which no next number is worked out. The
    // message quotes the last one, 9.
    addDoc({2, 2, 0, 0, QDate(2025, 6, 1), false, "100"});
    addDoc({2, 2, 0, 0, QDate(2025, 6, 2), false, "9"});
    ApplyFilter(*db, Year(2, 2));
    auto cannot = VypocitajDalsieCislo(dok());
    EXPECT_EQ(cannot.number, "?");
    EXPECT_EQ(cannot.message, "Nemôžem vypočítať číslo nového dokladu, zadajte ho prosím ručne.\nPosledný doklad má číslo : 9");
}

// The list runs by date: a document dated back or ahead leaves a number in use after the last
// two listed. The proposal goes on past every number a document of the type has (in any
// currency or period), and never proposes one the save refuses.
TEST_F(DocumentList, NextNumberSkipsNumbersInUse) {
    // In the first case the dates put FA-0002 last; the number after it, FA-0003, is taken, so
    // FA-0004 is proposed. In the second, 0003 to 0005 are taken after FA-0002, which gives
    // FA-0006. In the third, 8 leads to 9, which a document in another currency has, so the answer
    // is 10.
    const struct {
        const char* name;
        int typ;                                              // each case its own type
        std::vector<std::pair<QDate, const char*>> docs;      // listed, in EUR
        std::vector<std::pair<int, const char*>> elsewhere;   // the type's in other currencies
        const char* expected;
    } cases[] = {
        {"a later one dated today after one dated ahead", 0,
         {{QDate(2025, 3, 1), "FA-0001"}, {QDate(2025, 6, 1), "FA-0003"}, {QDate(2025, 12, 31), "FA-0002"}},
         {},
         "FA-0004"},
        {"several in use in a row", 1,
         {{QDate(2025, 1, 1), "FA-0003"}, {QDate(2025, 1, 2), "FA-0004"}, {QDate(2025, 1, 3), "FA-0005"},
          {QDate(2025, 2, 3), "FA-0001"}, {QDate(2025, 2, 4), "FA-0002"}},
         {},
         "FA-0006"},
        {"in use in another currency", 3, {{QDate(2025, 1, 1), "7"}, {QDate(2025, 1, 2), "8"}}, {{0, "9"}}, "10"},
        {"nothing in the way", 4, {{QDate(2025, 1, 1), "A1"}, {QDate(2025, 1, 2), "A2"}}, {}, "A3"},
    };
    for (const auto& c : cases) {
        // Documents of earlier cases stay in the database. Numbers in use are looked up within one
        // type, so a new case needs a type of its own or it would trip over theirs.
        for (const auto& d : c.docs) addDoc({c.typ, 2, 0, 0, d.first, false, d.second});
        for (const auto& e : c.elsewhere) addDoc({c.typ, e.first, 0, 0, QDate(2025, 1, 1), false, e.second});
        ApplyFilter(*db, Year(c.typ, 2));
        const NumberProposal p = VypocitajDalsieCislo(dok());
        EXPECT_EQ(p.number, c.expected) << c.name;
        EXPECT_TRUE(p.message.isEmpty()) << c.name;
    }
}

TEST_F(DocumentList, DeleteAsksTwiceInTheMiddleOnceAtTheEndAndTakesTheItems) {
    const qint64 a = addDoc({2, 2, 0, 0, QDate(2025, 1, 1), false, "A"});
    const qint64 b = addDoc({2, 2, 0, 0, QDate(2025, 2, 1), false, "B"});
    const qint64 c = addDoc({2, 2, 0, 0, QDate(2025, 3, 1), false, "C"});
    for (qint64 pc : {a, b, c}) {
        addItem(pc, 10 * kUnit, kUnit, 0, 2);
        addItem(pc, 5 * kUnit, 2 * kUnit, 0, 1);
    }
    ApplyFilter(*db, Year(2, 2));
    // The questions name the document they are about.
    auto q1 = [](const char* cislo) { return QString("Skutočne si želáte vymazať doklad č. %1 a všetky jeho položky ?").arg(cislo); };
    // Asked only for a document that is not the last in the list, after the first question was
    // answered with yes.
    auto q2 = [](const char* cislo) {
        return QString("Doklad č. %1 nie je posledný ! Ak ho vymažete, číselný rad bude prerušený ! "
                       "Skutočne si želáte napriek tomu vymazať tento doklad ?").arg(cislo);
    };

    // Declined at the second question: nothing changes.
    ASSERT_TRUE(dok().locate({"Cislo"}, {"B"}));
    // Answers are queued and used up in the order of the questions, so there must be one for each
    // question expected.
    dialogs.answer(DialogButton::Ano);
    dialogs.answer(DialogButton::Nie);
    EXPECT_EQ(DeleteDocument(*db, dialogs), DeleteResult::Declined);
    EXPECT_EQ(dialogs.texts(), (QStringList{q1("B"), q2("B")}));
    EXPECT_EQ(listed(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(itemsOf(b), 2);

    // Clears the recorded questions, so the next comparison sees those of the next call only. The
    // declined delete left B current, which is why it is not located again.
    dialogs.clear();
    dialogs.answer(DialogButton::Ano);
    dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(DeleteDocument(*db, dialogs), DeleteResult::Deleted);
    EXPECT_EQ(dialogs.texts(), (QStringList{q1("B"), q2("B")}));
    EXPECT_EQ(listed(), (QStringList{"A", "C"}));
    EXPECT_EQ(itemsOf(b), 0);
    EXPECT_EQ(itemsOf(a), 2);
    EXPECT_EQ(dok().state(), morvane::dataset::DataState::Browse);

    dialogs.clear();
    // C is at the end of the list, so no gap in the numbers can arise and a single answer is
    // enough.
    dok().last();
    dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(DeleteDocument(*db, dialogs), DeleteResult::Deleted);
    EXPECT_EQ(dialogs.texts(), QStringList{q1("C")});
    EXPECT_EQ(listed(), QStringList{"A"});
    EXPECT_EQ(itemsOf(c), 0);
}

TEST_F(DocumentList, DeleteOfALockedDocumentWarnsAndChangesNothing) {
    const qint64 a = addDoc({2, 2, 0, 0, QDate(2025, 1, 1), false, "A"});
    addItem(a, 10 * kUnit, kUnit, 0, 2);
    ApplyFilter(*db, Year(2, 2));

    // Another cursor (as another program instance would) edits the document.
    auto other = std::make_unique<Table>(morvane::database::CompanyTableDef("Dok"), folder);
    // A second cursor on the same files; its edit holds the lock on the document until cancel. The
    // delete asks its one question first, as A is the last document, and only then meets the lock.
    other->open();
    ASSERT_TRUE(other->locate({"PC"}, {a}));
    other->edit();
    dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(DeleteDocument(*db, dialogs), DeleteResult::Locked);
    EXPECT_EQ(dialogs.texts().last(), "Nemôžem vymazať tento záznam, pretože ho práve edituje iný užívateľ !");
    EXPECT_EQ(listed(), QStringList{"A"});
    EXPECT_EQ(itemsOf(a), 1);
    other->cancel();
}

TEST_F(DocumentList, DeleteThatFailsPartWayLeavesDocumentAndItems) {
    const qint64 a = addDoc({2, 2, 0, 0, QDate(2025, 1, 1), false, "A"});
    addItem(a, 10 * kUnit, kUnit, 0, 2);
    addItem(a, 20 * kUnit, kUnit, 0, 2);
    ApplyFilter(*db, Year(2, 2));

    // The items go first; the document row then refuses to go, as a failing disk would.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(folder).filePath("Dok.dat").toUtf8().constData(), &raw), SQLITE_OK);
    // The trigger is stored in the table's file, so it also acts on the connection that db already
    // has open. RAISE(ABORT) makes the DELETE on Dok fail after the items are gone from DoP, which
    // lives in a file of its own; both items must come back.
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TRIGGER refuse BEFORE DELETE ON Dok BEGIN SELECT RAISE(ABORT, 'disk'); END",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    dialogs.answer(DialogButton::Ano);
    EXPECT_EQ(DeleteDocument(*db, dialogs), DeleteResult::Failed);
    // Said as what it is, never as another user's lock.
    EXPECT_EQ(dialogs.texts().last(), "Doklad č. A sa nepodarilo vymazať !\nHodnotu nie je možné uložiť do tabuľky Dok !");
    EXPECT_EQ(listed(), QStringList{"A"});
    EXPECT_EQ(itemsOf(a), 2);
    EXPECT_EQ(dok().state(), morvane::dataset::DataState::Browse);
    // The lock went with the failed attempt: the document can be edited again.
    EXPECT_NO_THROW(dok().edit());
    dok().cancel();
}

// Another instance deleted the document while this one asked its questions: this one says so
// and deletes nothing else.
TEST_F(DocumentList, DeleteOfADocumentAnotherInstanceDeletedSaysSoAndTakesNoOther) {
    addDoc({2, 2, 0, 0, QDate(2025, 1, 1), false, "A"});
    const qint64 b = addDoc({2, 2, 0, 0, QDate(2025, 2, 1), false, "B"});
    addDoc({2, 2, 0, 0, QDate(2025, 3, 1), false, "C"});
    ApplyFilter(*db, Year(2, 2));
    ASSERT_TRUE(dok().locate({"PC"}, {b}));
    EXPECT_EQ(dok().asString("Cislo"), "B");   // as the list showed it
    // Runs the delete in a separate process with its own CompanyDb. The codes tell the failures
    // apart: 1 is a company that did not open or a document not found, 2 a delete that did not
    // succeed. B is in the middle of the list, hence two answers.
    testsupport::ChildProcess other([&](testsupport::ChildProcess&) {
        ScriptedDialogs quiet;
        CompanyDb mine(folder, 1051, quiet);
        if (!mine.openAll() || !mine.table("Dok").locate({"PC"}, {b})) return 1;
        quiet.answer(DialogButton::Ano);
        quiet.answer(DialogButton::Ano);
        return DeleteDocument(mine, quiet) == DeleteResult::Deleted ? 0 : 2;
    });
    dialogs.answer(DialogButton::Ano);
    dialogs.answer(DialogButton::Ano);
    // The other delete must be complete before this one starts. This instance still has B as its
    // current document, though the row is gone, and must not move on to A or C in its place.
    ASSERT_EQ(other.wait(), 0);
    EXPECT_EQ(DeleteDocument(*db, dialogs), DeleteResult::Gone);
    EXPECT_EQ(dialogs.texts().last(), "Doklad č. B medzitým vymazal iný užívateľ !");
    dok().refresh();
    EXPECT_EQ(listed(), (QStringList{"A", "C"}));
}

// A delete stopped at any write (a kill, a crash) takes the document with all its items or
// leaves both; and what the cut two-file transaction left on disk (its list of journals, journals
// no longer needed) is gone once the tables are next opened exclusively, so such files never
// pile up in the company folder.
TEST_F(DocumentList, DeleteCutShortAtAnyWriteTakesDocumentAndItemsOrNeitherAndLeavesNoFiles) {
    const qint64 a = addDoc({2, 2, 0, 0, QDate(2025, 1, 1), false, "A"});
    for (int i = 0; i < 3; ++i) addItem(a, (i + 1) * kUnit, kUnit, 0, 2);
    // Closes the company before its files are copied, so that the copy is a finished state with
    // nothing still open. From here on db and the fixture's helpers must not be used.
    db.reset();
    // Every kill point lays the company down afresh and deletes, synced: in memory when possible.
    testsupport::TempDir memory(testsupport::TempDir::Medium::Memory);
    const QString pristine = QDir(QString::fromStdString(memory.path().string())).filePath("pristine");
    QDir().mkpath(pristine);
    for (const QString& f : QDir(folder).entryList(QDir::Files)) ASSERT_TRUE(QFile::copy(QDir(folder).filePath(f), QDir(pristine).filePath(f)));
    // The lambdas below capture folder by reference, so from here they work on the copy in the
    // memory folder and not on the company made by SetUp.
    folder = QDir(QString::fromStdString(memory.path().string())).filePath("Firma");
    int kept = 0, deleted = 0;
    // The first function restores the company, the second does the delete that gets cut, and the
    // third checks what is on disk. The first must rebuild everything, since the run before it
    // left the files in an unknown state.
    const auto run = testsupport::RunKillPoints(
        [&] {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            for (const QString& f : QDir(pristine).entryList(QDir::Files)) QFile::copy(QDir(pristine).filePath(f), QDir(folder).filePath(f));
        },
        [&] {
            // Opens its own CompanyDb on the restored files. One answer is enough, as A is the
            // only document. Throwing keeps a delete that never took place from passing as a good
            // run.
            ScriptedDialogs quiet;
            CompanyDb mine(folder, 1051, quiet);
            if (!mine.openAll() || !mine.table("Dok").locate({"PC_"}, {a})) throw std::runtime_error("not open");
            quiet.answer(DialogButton::Ano);
            if (DeleteDocument(mine, quiet) != DeleteResult::Deleted) throw std::runtime_error("not deleted");
        },
        [&](int point) {
            // The next start opens the tables as usual; a check later holds them alone.
            {
                Table dok(morvane::database::CompanyTableDef("Dok"), folder);
                Table dop(morvane::database::CompanyTableDef("DoP"), folder);
                dok.open();
                dop.open();
                const int docs = dok.recordCount();
                const int items = dop.recordCount();
                // One document with three items or nothing at all; any mix means the two files
                // were not committed together. A failed ASSERT leaves only this lambda, so that
                // point is counted in neither total.
                ASSERT_TRUE((docs == 1 && items == 3) || (docs == 0 && items == 0))
                    << "write " << point << ": " << docs << " documents, " << items << " items";
                ++(docs == 1 ? kept : deleted);
            }
            // The block above has closed its tables by now, otherwise they would stand in the way
            // of the exclusive open. Each table is opened in turn because the leftovers lie beside
            // each table's own file.
            for (const char* name : {"Dok", "DoP"}) {
                Table t(morvane::database::CompanyTableDef(name), folder);
                t.open(true);
            }
            // The patterns match SQLite's rollback journals and the "-mj" files in which it lists
            // the journals of a transaction over several files.
            const QStringList left = QDir(folder).entryList({"*-journal", "*-mj*"}, QDir::Files | QDir::Hidden);
            EXPECT_TRUE(left.isEmpty()) << "write " << point << ": " << left.join(' ').toStdString();
        },
        16);
    // With no writes there would be no kill points, and the checks would pass without having run.
    // The two counts below make sure that the cuts fell on both sides of the commit.
    ASSERT_GT(run.writes, 0);
    EXPECT_GT(kept, 0);
    EXPECT_GT(deleted, 0);
}

TEST_F(DocumentList, MoneyFieldsAreComputedOnEveryRead) {
    settings.konverznyKurz = amounts::Money::FromRaw(301260);   // 30.1260 Sk/EUR
    Table& t = dok();
    t.insert();
    t.setValue("Typ", 2);
    t.setValue("Mena", 2);
    t.setValue("DVyst", QDate(2025, 1, 1));
    t.setValue("S2", 1002500);   // 100.25 at 20 %: VAT 20.05 rounds to 20.10
    t.setValue("D1", 10);
    t.setValue("D2", 20);
    t.setValue("Zaokr", 0);
    const qint64 pc = t.asInt("PC_");
    t.post();
    // Makes the invoice the current document, which the computed fields and the linked items
    // depend on.
    ApplyFilter(*db, Year(2, 2));
    EXPECT_EQ(t.asInt("xDPH2"), 201000);
    // 100.25 plus VAT of 20.10 is 120.35; rounded to tenths it is 120.40 to pay, and xHal holds
    // the difference of 0.05. At 30.1260 the amount is 3627.1704, shown as 3627,17 Sk.
    EXPECT_EQ(t.asInt("xS"), 1203500);
    EXPECT_EQ(t.asInt("xU"), 1204000);
    EXPECT_EQ(t.asInt("xHal"), 500);
    EXPECT_EQ(t.asString("xSlovom"), "Jednostodvadsať EUR + 40/100");
    EXPECT_EQ(t.asString("xEUR"), "3627,17 Sk");
    EXPECT_TRUE(t.asString("xKurz").startsWith("Konverzný kurz : 30,1260"));

    // Items: 3 x 10.005 less 10 % at 20 %, by the settings' precisions.
    addItem(pc, 100050, 3 * kUnit, 10, 2);
    Table& dop = db->table("DoP");
    dop.refresh();
    dop.first();
    // The unit price with VAT leaves the discount out: 10.005 x 1.20 = 12.006, so 12.01. The line
    // total is 3 x 10.005 x 0.90 = 27.0135, so 27.01. VAT is added to that rounded total: 27.01 x
    // 1.20 = 32.412 gives 32.41, whereas the unrounded total would give 32.42.
    EXPECT_EQ(dop.asInt("xJCsD"), 120100);
    EXPECT_EQ(dop.asInt("xCS"), 270100);
    EXPECT_EQ(dop.asInt("xCSsD"), 324100);
    settings.presnostJC = 2;   // four decimals
    settings.presnostCC = 2;
    // Reads the items again under the new precision. With four decimals nothing is lost on the
    // way: 12.0060, 27.0135 and 27.0135 x 1.20 = 32.4162.
    dop.refresh();
    EXPECT_EQ(dop.asInt("xJCsD"), 120060);
    EXPECT_EQ(dop.asInt("xCS"), 270135);
    EXPECT_EQ(dop.asInt("xCSsD"), 324162);

    // Catalogue price with VAT at the settings' rates, and the item overview total.
    settings.presnostJC = 0;
    settings.znizenaSadzba = 10;
    Table& usp = db->table("UsP");
    usp.insert();
    usp.setValue("PCSk", 1);
    usp.setValue("Popis", "Skrutka");
    usp.setValue("Cena", 100050);
    usp.setValue("DPH", 1);
    usp.post();
    ASSERT_TRUE(usp.locate({"Popis"}, {"Skrutka"}));
    EXPECT_EQ(usp.asInt("xCenasDPH"), 110100);   // 10.01 x 1.10 = 11.011 -> 11.01

    Table& pol = db->table("Pol");
    pol.insert();
    pol.setValue("Mnoz", 3 * kUnit);
    pol.setValue("Cena", 100050);
    pol.setValue("Zlava", 10);
    pol.post();
    pol.first();
    // presnostCC is still 2 here, yet the overview total comes out at two decimals: 27.0135
    // becomes 27.01.
    EXPECT_EQ(pol.asInt("xSpolu"), 270100);
}
