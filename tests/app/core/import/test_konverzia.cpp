// The import of an old company into a new one: every mapping row by row, in both file forms;
// the stages' refusals; a file that cannot be read ends the import after the stages before it;
// each stage whole or not at all; the documents no list shows; the cost of a row at any size.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/import/konverzia.h"
#include "app/core/utils/dialogs.h"
#include "old_company.h"
#include "tests/app/core/dataset/child_process.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using namespace morvane::import;
using namespace packettest;
using DbTable = dataset::Table;
using utils::ScriptedDialogs;

namespace {

const QString kAdresy = "Nemôžem konvertovať adresy, pretože nová databáza už obsahuje záznamy !";
const QString kDoklady = "Nemôžem konvertovať doklady, pretože nová databáza už obsahuje záznamy !";
const QString kNeznameTypy = "Počet prenesených dokladov typu, ktorý program nepozná: 1.\n"
                             "Tieto doklady sa v zozname dokladov nezobrazia.";
const QString kMimoMien = "Prenesené doklady v mene, ktorú program nepozná (v zozname dokladov sa nezobrazia): %1.";
// What the end of the import says about the old company's documents: an old type without a
// counterpart, and old currencies 20 (-> 18) and 150 (none), both outside the program's list.
const QString kZaver = kNeznameTypy + "\n\n" + kMimoMien.arg("2011002, X-1");

struct Fixture {
    testsupport::TempDir dir;
    QString root = QString::fromStdString(dir.path().string());
    QString company = root + "/Data/Nová firma";
    QString old = root + "/Tarvex/DataFiles";
    ScriptedDialogs dialogs;
    std::unique_ptr<database::CompanyDb> db;

    explicit Fixture(Form form) {
        QDir().mkpath(company);
        WriteOldCompany(old, form);
        db = std::make_unique<database::CompanyDb>(company, 1051, dialogs);
        db->createAll();
        db->calcContext().paymentMethods = {"Hotovosť", "Prevodný príkaz"};
        db->calcContext().currencyText = [](int m) { return m == 2 ? QString("EUR") : m < 17 ? QString("X") : QString(); };
    }
    // The rows of a table in the order of their numbers, re-read from the file.
    DbTable& rows(const char* name) {
        DbTable& t = db->table(name);
        t.cancelRange();
        t.setIndex(t.def().field("PC") && t.def().field("PC")->type == dataset::FieldType::AutoInc ? "" : t.indexName());
        t.refresh();
        t.first();
        return t;
    }
};

void ExpectRow(const DbTable& t, std::initializer_list<std::pair<const char*, QVariant>> values, const char* where) {
    for (const auto& [field, v] : values) EXPECT_EQ(t.value(field), v) << where << " " << field;
}

}  // namespace

TEST(Konverzia, MappingsValueByValue) {
    struct Dic {
        const char* old;
        const char* dic;
        const char* icdph;
    };
    for (const Dic& c : {Dic{"SK2020123456", "2020123456", "SK2020123456"}, Dic{"sk2020123456", "2020123456", "sk2020123456"},
                         Dic{"2020123456", "2020123456", ""}, Dic{"SK", "SK", ""}, Dic{"SKX", "X", "SKX"}, Dic{"", "", ""},
                         Dic{"CZ12345678", "CZ12345678", ""}}) {
        EXPECT_EQ(RozdelDic(c.old).dic, c.dic) << c.old;
        EXPECT_EQ(RozdelDic(c.old).icdph, c.icdph) << c.old;
    }
    const std::pair<qint64, std::optional<int>> types[] = {{0, 2}, {1, 1}, {2, 3}, {3, std::nullopt}, {-1, std::nullopt}, {9, std::nullopt}};
    for (const auto& [old, typ] : types) EXPECT_EQ(NovyTypDokladu(old), typ) << old;
    const std::pair<qint64, std::optional<int>> currencies[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {18, 16},
                                                                {99, 97}, {100, std::nullopt}, {-3, std::nullopt}};
    for (const auto& [old, mena] : currencies) EXPECT_EQ(NovaMena(old), mena) << old;
    EXPECT_EQ(InfoPolozky("Montáž", "Montáž\r\n u zákazníka"), " u zákazníka");
    EXPECT_EQ(InfoPolozky("Kábel", "Kábel"), "");
    EXPECT_EQ(InfoPolozky("Dlhý názov", "Krátky"), "");
    EXPECT_EQ(InfoPolozky("A", "Iný text\nna dvoch riadkoch"), "ný textna dvoch riadkoch");
}

class KonverziaForms : public ::testing::TestWithParam<Form> {};

TEST_P(KonverziaForms, ImportsAnOldCompanyRowByRow) {
    Fixture f(GetParam());
    QStringList status;
    int lastPosition = 0, lastMaximum = -1;
    KonverziaUi ui;
    ui.status = [&](const QString& s) { status << s; };
    ui.progress = [&](int at, int max) {
        if (max > 0) {
            EXPECT_LE(at, max);
        }
        lastPosition = at;
        lastMaximum = max;
    };
    Konverzia k(f.company, f.dialogs, ui);
    ASSERT_EQ(k.Konvertuj(f.old), Vysledok::Hotovo) << f.dialogs.texts().join("|").toStdString();
    EXPECT_EQ(f.dialogs.texts(), QStringList({kZaver})) << f.dialogs.texts().join("|").toStdString();
    EXPECT_EQ(k.neznameTypy(), 1);
    EXPECT_EQ(k.mimoZoznamuMien(), QStringList({"2011002", "X-1"}));
    const QString dir = QDir::toNativeSeparators(f.old) + "/";
    EXPECT_EQ(status, QStringList({"Konvertujem " + dir + "Adresár.dat", "", "Konvertujem " + dir + "Faktúry.dat", "",
                                   "Konvertujem " + dir + "Texty.dat", "", "Konvertujem " + dir + "Ucty.dat", ""}));
    EXPECT_EQ(lastPosition, 0);
    EXPECT_EQ(lastMaximum, 0);   // cleared at the end

    // Addresses in the old index's order (by name), numbered anew from 1, the edit applied and
    // the deleted one gone; group 1, correspondence address = address, VAT numbers split.
    DbTable& adr = f.rows("Adr");
    ASSERT_EQ(adr.recordCount(), 4);
    ExpectRow(adr, {{"PC", 1}, {"PCSk", 1}, {"Nazov1", "Cesta k moru a.s."}, {"KNazov1", "Cesta k moru a.s."}, {"Nazov2", QVariant()},
                    {"Ulica", "Prístavná 1"}, {"KUlica", "Prístavná 1"}, {"Mesto", "Bratislava"}, {"KMesto", "Bratislava"},
                    {"PSC", "811 01"}, {"KPSC", "811 01"}, {"ICO", "87654321"}, {"DIC", "2020654321"}, {"ICDPH", QVariant()},
                    {"Zlava", 0}, {"Splatnost", 0}}, "address 1");
    adr.next();
    ExpectRow(adr, {{"PC", 2}, {"Nazov1", "Čierna labuť s.r.o."}, {"Nazov2", "pobočka Žilina"}, {"KNazov2", "pobočka Žilina"},
                    {"Tel", "041/5551234"}, {"Fax", "041/5551235"}, {"Mobil", "0905 123 456"}, {"Email", "labut@example.sk"},
                    {"WWW", "www.labut.sk"}, {"Pozn", "Platí vždy načas.\r\nDruhý riadok."}, {"DIC", "2020123456"},
                    {"ICDPH", "SK2020123456"}}, "address 2");
    adr.next();
    ExpectRow(adr, {{"PC", 3}, {"Nazov1", "Ďaleký odberateľ"}, {"Mesto", "Košice"}, {"DIC", "1234567890"}, {"ICDPH", "sk1234567890"}},
              "address 3 (old number 60001)");
    adr.next();
    ExpectRow(adr, {{"PC", 4}, {"Nazov1", "Dubová chata"}, {"Mesto", "Starý Smokovec"}, {"Ulica", "Lesná 2"}, {"DIC", "SK"},
                    {"ICDPH", QVariant()}}, "address 4 (edited)");

    // Documents: type and currency mapped, customers by their new numbers, accounts by their
    // old ones, amounts and texts kept, the rounding mode told by the old amount due.
    DbTable& dok = f.rows("Dok");
    ASSERT_EQ(dok.recordCount(), 5);
    const QDate d(2011, 3, 14);
    ExpectRow(dok, {{"PC", 1}, {"PC_", 1}, {"Typ", 2}, {"Mena", 1}, {"Odb", 2}, {"Ucet", 4}, {"Cislo", "2011001"}, {"Popis", "Tovar"},
                    {"KS", "0308"}, {"DVyst", d}, {"DDTS", d}, {"DSpl", d.addDays(14)}, {"SpUhr", 1}, {"Obj", "obj. 5/2011"},
                    {"Text1", "Ďakujeme."}, {"D1", 10}, {"D2", 20}, {"S0", 0}, {"S2", 1002500}, {"Zal", 0}, {"ZalDPH", 0},
                    {"Uhr", true}, {"UhrS", "zaplatené v hotovosti"}, {"Zaokr", 0}}, "invoice rounded to tenths");
    EXPECT_EQ(dok.asInt("xU"), 1204000);
    dok.next();
    ExpectRow(dok, {{"Typ", 2}, {"Mena", 18}, {"Odb", 3}, {"Ucet", 2}, {"SpUhr", 12}, {"Uhr", false}, {"Zaokr", 1}},
              "invoice rounded to halves, customer above 50000, values outside the lists");
    EXPECT_EQ(dok.asInt("xU"), 1205000);
    EXPECT_EQ(dok.asString("xSpUhr"), "");
    EXPECT_EQ(dok.asString("xMena"), "");
    EXPECT_EQ(dok.asString("xOdb"), "Ďaleký odberateľ");
    dok.next();
    ExpectRow(dok, {{"Typ", 1}, {"Mena", 0}, {"Odb", QVariant()}, {"S0", 500000}, {"Zaokr", 0}}, "pro-forma of a deleted customer");
    dok.next();
    ExpectRow(dok, {{"Typ", 3}, {"Mena", 1}, {"Odb", 1}, {"S0", -100000}, {"Zaokr", 0}}, "credit note");
    dok.next();
    ExpectRow(dok, {{"Typ", QVariant()}, {"Mena", QVariant()}, {"Cislo", "X-1"}}, "old type without a counterpart");

    // Texts: type 0 a user text, the others catalogue items in group 1.
    DbTable& ust = f.rows("UsT");
    ASSERT_EQ(ust.recordCount(), 1);
    ExpectRow(ust, {{"Popis", "Záruka"}, {"Text", "Na tovar poskytujeme záruku 24 mesiacov."}}, "user text");
    DbTable& usp = f.rows("UsP");
    ASSERT_EQ(usp.recordCount(), 2);
    ExpectRow(usp, {{"PCSk", 1}, {"Popis", "Kábel"}, {"Info", QVariant()}, {"MJ", "m"}, {"Cena", 8765}, {"DPH", 1}}, "item 1");
    usp.next();
    ExpectRow(usp, {{"PCSk", 1}, {"Popis", "Montáž"}, {"Info", " u zákazníka"}, {"MJ", "hod"}, {"Cena", 255000}, {"DPH", 2}}, "item 2");

    // Accounts keep their numbers: 1 replaces the new company's first account, 3 stays free.
    DbTable& uct = f.rows("Uct");
    ASSERT_EQ(uct.recordCount(), 3);
    ExpectRow(uct, {{"PC", 1}, {"Banka", "Tatra banka"}, {"Ucet", "2620000000/1100"}, {"IBAN", "SK3111000000002620000000"}}, "account 1");
    uct.next();
    ExpectRow(uct, {{"PC", 2}, {"Banka", "Všeobecná úverová banka"}, {"Ucet", "1234567890/0200"}, {"IBAN", QVariant()}}, "account 2");
    uct.next();
    ExpectRow(uct, {{"PC", 4}, {"Banka", "Slovenská sporiteľňa"}, {"Ucet", "999/0900"}}, "account 4");
    // A new account later gets a number after the highest one.
    uct.insert();
    uct.setValue("Banka", "Nová banka");
    uct.post();
    EXPECT_EQ(uct.asInt("PC"), 5);

    // The second run stops at once with the address message and changes nothing.
    f.dialogs.clear();
    EXPECT_EQ(Konverzia(f.company, f.dialogs).Konvertuj(f.old), Vysledok::Odmietnute);
    EXPECT_EQ(f.dialogs.texts(), QStringList({kAdresy}));
    EXPECT_EQ(f.rows("Dok").recordCount(), 5);
    EXPECT_EQ(f.rows("Adr").recordCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(BinaryAndXml, KonverziaForms, ::testing::Values(Form::Binary, Form::Xml));

TEST(Konverzia, AnOldAccountOneMissingShiftsNothing) {
    Fixture f(Form::Binary);
    packettest::Table accounts = AccountFile();
    accounts.rows.erase(accounts.rows.begin());   // old accounts 2 and 4 only
    WriteFile(f.old + "/Ucty.dat", Binary(accounts));
    ASSERT_EQ(Konverzia(f.company, f.dialogs).Konvertuj(f.old), Vysledok::Hotovo);
    DbTable& uct = f.rows("Uct");
    QList<qint64> numbers;
    QStringList banks;
    for (; !uct.eof(); uct.next()) {
        numbers << uct.asInt("PC");
        banks << uct.asString("Banka");
    }
    EXPECT_EQ(numbers, QList<qint64>({1, 2, 4}));
    EXPECT_EQ(banks, QStringList({"Naša banka", "Všeobecná úverová banka", "Slovenská sporiteľňa"}));
}

// Each stage reads its own file whole before it writes; a file missing or damaged ends the
// import with its message, after the stages before it (a user who never kept accounts still
// gets everything else), and nothing of its own stage or of the ones after it comes in.
TEST(Konverzia, AFileThatCannotBeReadEndsTheImportAfterTheStagesBeforeIt) {
    struct Case {
        const char* file;
        bool missing;          // else cut short
        int adr, dok, ust, usp;
        QStringList banks;     // the accounts afterwards
        bool closingNote;      // the documents came in: the end names those no list shows
    };
    const QStringList untouched = {"Naša banka"};
    const Case cases[] = {
        {"Adresár.dat", true, 0, 0, 0, 0, untouched, false},
        {"Faktúry.dat", false, 4, 0, 0, 0, untouched, false},
        {"Texty.dat", false, 4, 5, 0, 0, untouched, true},
        {"Ucty.dat", true, 4, 5, 1, 2, untouched, true},
        {"Ucty.dat", false, 4, 5, 1, 2, untouched, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.missing ? " missing" : " cut short"));
        Fixture f(Form::Binary);
        const QString path = f.old + "/" + c.file;
        if (c.missing) {
            ASSERT_TRUE(QFile::remove(path));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.resize(file.size() - 3));
        }
        Konverzia k(f.company, f.dialogs);
        EXPECT_EQ(k.Konvertuj(f.old), Vysledok::ChybaSuboru);
        QStringList texts = {"Nemôžem otvoriť súbor " + QDir::toNativeSeparators(path) + "\n" +
                             (c.missing ? "Súbor sa v zložke nenachádza." : "Súbor je neúplný alebo poškodený.")};
        if (c.closingNote) texts << kZaver;
        EXPECT_EQ(f.dialogs.texts(), texts) << f.dialogs.texts().join("|").toStdString();
        EXPECT_EQ(f.rows("Adr").recordCount(), c.adr);
        EXPECT_EQ(f.rows("Dok").recordCount(), c.dok);
        EXPECT_EQ(f.rows("UsT").recordCount(), c.ust);
        EXPECT_EQ(f.rows("UsP").recordCount(), c.usp);
        QStringList banks;
        for (DbTable& uct = f.rows("Uct"); !uct.eof(); uct.next()) banks << uct.asString("Banka");
        EXPECT_EQ(banks, c.banks);
    }

    Fixture f(Form::Binary);
    EXPECT_EQ(Konverzia(f.company, f.dialogs).Konvertuj(f.root + "/Nikde"), Vysledok::ZlozkaNeexistuje);
    EXPECT_EQ(f.dialogs.texts(), QStringList({"Zložka \"" + f.root + "/Nikde\" neexistuje !"}));
    EXPECT_EQ(f.rows("Adr").recordCount(), 0);
}

// The user texts and the catalogue are two files; when writing them fails at the very end (the
// catalogue's file is held by a reader of another program, so it cannot take its rows), neither
// keeps anything of the stage: no half of it that a second run would refuse to complete.
TEST(Konverzia, TheTextsAndTheCatalogueComeInTogetherOrNotAtAll) {
    Fixture f(Form::Binary);
    sqlite3* reader = nullptr;
    QString file;
    KonverziaUi ui;
    ui.status = [&](const QString& s) {
        if (!s.isEmpty()) file = s;
    };
    ui.progress = [&](int at, int max) {
        if (reader || max == 0 || at != max || !file.endsWith("Texty.dat")) return;
        // The last old text: the catalogue's file gets a reader that stays till the end.
        ASSERT_EQ(sqlite3_open_v2((f.company + "/UsP.dat").toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM _meta;", nullptr, nullptr, nullptr), SQLITE_OK);
    };
    EXPECT_EQ(Konverzia(f.company, f.dialogs, ui).Konvertuj(f.old), Vysledok::ChybaZapisu);
    ASSERT_NE(reader, nullptr);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    ASSERT_FALSE(f.dialogs.texts().isEmpty());
    EXPECT_EQ(f.dialogs.texts().first(), "Nemôžem konvertovať údaje, pretože s databázou práve pracuje iný užívateľ !");
    EXPECT_EQ(f.rows("Adr").recordCount(), 4);   // the stages before it stay
    EXPECT_EQ(f.rows("Dok").recordCount(), 5);
    EXPECT_EQ(f.rows("UsT").recordCount(), 0);
    EXPECT_EQ(f.rows("UsP").recordCount(), 0);
    EXPECT_EQ(f.rows("Uct").recordCount(), 1);   // nothing after it

    // With the file free again, the import goes on where it ended.
    f.dialogs.clear();
    EXPECT_EQ(Konverzia(f.company, f.dialogs).Konvertuj(f.old), Vysledok::Odmietnute);
    EXPECT_EQ(f.dialogs.texts(), QStringList({kAdresy}));
}

// A document whose old currency has no place in the program's list is kept as the old program
// had it, but no list of the main window shows it: the end of the import names it.
TEST(Konverzia, DocumentsNoListShowsAreNamedAtTheEnd) {
    struct Case {
        std::vector<std::pair<const char*, qint64>> documents;   // number, old currency
        QString said;                                           // empty: no closing message
    };
    std::vector<std::pair<const char*, qint64>> many;
    QStringList first30;
    static std::vector<QByteArray> names;
    for (int i = 1; i <= 35; ++i) names.push_back(QByteArray("M-") + QByteArray::number(i));
    for (int i = 0; i < 35; ++i) many.push_back({names[static_cast<size_t>(i)].constData(), 20});
    for (int i = 0; i < 30; ++i) first30 << QString::fromLatin1(names[static_cast<size_t>(i)]);
    const Case cases[] = {
        {{{"A-1", 0}, {"A-2", 4}, {"A-3", 18}, {"A-4", 99}}, kMimoMien.arg("A-4")},   // 99 -> 97
        {{{"B-1", 3}, {"B-2", 17}}, ""},                                              // 17 -> 15
        {{{"C-1", 100}, {"", 19}, {"C-3", -1}}, kMimoMien.arg("C-1, bez čísla, C-3")},
        {many, kMimoMien.arg(first30.join(", ") + " a ďalšie (spolu 35)")},
    };
    for (const Case& c : cases) {
        Fixture f(Form::Binary);
        packettest::Table docs = DocumentFile();
        const auto model = docs.rows[0];
        docs.rows.clear();
        qint64 pc = 0;
        for (const auto& [cislo, mena] : c.documents) {
            auto row = model;
            row.cells[1] = ++pc;
            row.cells[2] = QString::fromUtf8(cislo);
            row.cells[20] = mena;
            docs.rows.push_back(row);
        }
        WriteFile(f.old + "/Faktúry.dat", Binary(docs));
        EXPECT_EQ(Konverzia(f.company, f.dialogs).Konvertuj(f.old), Vysledok::Hotovo);
        EXPECT_EQ(f.dialogs.texts(), c.said.isEmpty() ? QStringList() : QStringList({c.said}))
            << f.dialogs.texts().join("|").toStdString();
        EXPECT_EQ(f.rows("Dok").recordCount(), static_cast<int>(c.documents.size()));
    }
}

// The import only adds rows: however many come in, it reads nothing of the company back but
// what its refusal checks read first (once, each save re-read the whole list of the table it
// wrote to, and a large catalogue took minutes).
TEST(Konverzia, EveryRowCostsTheSameAt40000Rows) {
    qint64 readBack[2] = {};
    const int sizes[2] = {40, 40000};
    for (int i = 0; i < 2; ++i) {
        Fixture f(Form::Binary);
        const LargeCompany old = LargeOldCompany(sizes[i]);
        ASSERT_EQ(old.rows(), sizes[i]);
        WriteLargeOldCompany(f.old, old);
        Konverzia k(f.company, f.dialogs);
        ASSERT_EQ(k.Konvertuj(f.old), Vysledok::Hotovo) << f.dialogs.texts().join("|").toStdString();
        readBack[i] = k.citaneSpat();
        EXPECT_EQ(f.rows("Adr").recordCount(), static_cast<int>(old.addresses.rows.size()));
        EXPECT_EQ(f.rows("Dok").recordCount(), static_cast<int>(old.documents.rows.size()));
        EXPECT_EQ(f.rows("UsT").recordCount() + f.rows("UsP").recordCount(), static_cast<int>(old.texts.rows.size()));
        EXPECT_EQ(f.rows("Uct").recordCount(), 10);
    }
    EXPECT_EQ(readBack[1], readBack[0]);
    EXPECT_LE(readBack[1], 10);
}

TEST(Konverzia, AStageIntoTablesInUseEndsTheImportKeepingEarlierStages) {
    Fixture f(Form::Xml);
    DbTable& dok = f.db->table("Dok");
    dok.insert();
    dok.setValue("Cislo", "2024001");
    dok.post();
    EXPECT_EQ(Konverzia(f.company, f.dialogs).Konvertuj(f.old), Vysledok::Odmietnute);
    EXPECT_EQ(f.dialogs.texts(), QStringList({kDoklady}));
    EXPECT_EQ(f.rows("Adr").recordCount(), 4);   // the addresses came in before
    EXPECT_EQ(f.rows("Dok").recordCount(), 1);
    EXPECT_EQ(f.rows("UsT").recordCount(), 0);   // nothing after the refusal
    EXPECT_EQ(f.rows("Uct").recordCount(), 1);
}

TEST(Konverzia, ATableHeldByAnotherInstanceStopsTheImportBeforeItStarts) {
    Fixture f(Form::Binary);
    f.db->closeAll();
    testsupport::ChildProcess checking([&](testsupport::ChildProcess& c) {
        dataset::Table dok(database::CompanyTableDef("Dok"), f.company);
        dok.open(true);   // as the database check of another instance holds it
        c.send('x');
        c.receive(60000);
        return 0;
    });
    ASSERT_EQ(checking.receive(), 'x');
    EXPECT_EQ(Konverzia(f.company, f.dialogs).Konvertuj(f.old), Vysledok::ChybaZapisu);
    EXPECT_EQ(f.dialogs.texts(), QStringList({"Nemôžem konvertovať údaje, pretože s databázou práve pracuje iný užívateľ !"}));
    checking.kill();
    ASSERT_TRUE(f.db->openAll());
    EXPECT_EQ(f.rows("Adr").recordCount(), 0);
}
