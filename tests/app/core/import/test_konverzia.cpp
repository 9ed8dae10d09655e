// The import of an old company into a new one: every mapping row by row, in both file forms;
// the stages' refusals; a refused file changes nothing.
#include <gtest/gtest.h>

#include <QDir>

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
    EXPECT_EQ(f.dialogs.texts(), QStringList({kNeznameTypy}));
    EXPECT_EQ(k.neznameTypy(), 1);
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

TEST(Konverzia, ARefusedFileChangesNothing) {
    Fixture f(Form::Binary);
    const QByteArray texts = Binary(TextFile());
    WriteFile(f.old + "/Texty.dat", texts.left(texts.size() - 3));
    EXPECT_EQ(Konverzia(f.company, f.dialogs).Konvertuj(f.old), Vysledok::ChybaSuboru);
    EXPECT_EQ(f.dialogs.texts(), QStringList({"Nemôžem otvoriť súbor " + QDir::toNativeSeparators(f.old) + "/Texty.dat\n"
                                              "Súbor je neúplný alebo poškodený."}));
    EXPECT_EQ(f.rows("Adr").recordCount(), 0);
    EXPECT_EQ(f.rows("Dok").recordCount(), 0);

    f.dialogs.clear();
    QFile::remove(f.old + "/Ucty.dat");
    EXPECT_EQ(Konverzia(f.company, f.dialogs).Konvertuj(f.old), Vysledok::ChybaSuboru);
    EXPECT_EQ(f.dialogs.texts(), QStringList({"Nemôžem otvoriť súbor " + QDir::toNativeSeparators(f.old) + "/Texty.dat\n"
                                              "Súbor je neúplný alebo poškodený."}));

    f.dialogs.clear();
    EXPECT_EQ(Konverzia(f.company, f.dialogs).Konvertuj(f.root + "/Nikde"), Vysledok::ZlozkaNeexistuje);
    EXPECT_EQ(f.dialogs.texts(), QStringList({"Zložka \"" + f.root + "/Nikde\" neexistuje !"}));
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
