// The cash-register sale without widgets: the exact calls it makes, the list of failed steps,
// the amount the form opens with and the offer to mark the document paid, on a real company
// folder.
#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/core/database/company_db.h"
#include "app/core/sale/erp_sale.h"
#include "app/core/sale/register_models.h"
#include "app/core/utils/dialogs.h"
#include "recording_ecr.h"
#include "tests/app/core/dataset/child_process.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using amounts::Money;
using sale::RegisterSettings;
using saletest::RecordingEcr;
using utils::DialogButton;
using utils::ScriptedDialogs;

namespace {

Money M(const char* text) { return *Money::Parse(text); }

QStringList SaleCalls(const QString& type, const QString& port, const QString& baud, const QString& decimal,
                      const QString& sign, const QString& amount) {
    return {"ConfigSet LANGUAGE=1051", "ConfigSet FISCAL=1", "ConfigSet ECR_TYPE=" + type, "ConfigSet COM_YN=1",
            "ConfigSet ECR_NUMBER=7", "ConfigSet COM_Port=" + port, "ConfigSet COM_Baud=" + baud,
            "ConfigSet Decimal=" + decimal, "Action Online 2", "HeadRemoveAll", "HeadAdd Type;PLU_id;Price;Name",
            "DataAdd 14", "DataAdd " + sign, "DataAdd " + amount, "DataAdd 2024001", "Send #1", "HeadRemoveAll",
            "HeadAdd Type", "DataAdd 3", "Send #2", "Close"};
}

TEST(ErpSale, ConfiguresTheLibraryFromTheSettingsAndSendsOneReceipt) {
    struct Case {
        int typ, port, rychlost;
        const char* decimal;
        bool returned;
        const char* amount;
        QStringList expected;
    };
    const Case cases[] = {
        // The default settings: model row 11, port index 2, speed index 1.
        {11, 2, 1, ",", false, "25.5", SaleCalls("32", "COM3", "38400", ",", "0", "25,5")},
        {0, 0, 0, ".", true, "3", SaleCalls("1", "COM1", "9600", ".", "1", "3")},
        {13, 254, 1, ".", false, "0.0001", SaleCalls("34", "COM255", "38400", ".", "0", "0.0001")},
        {9, 1, 0, ",", false, "999999999", SaleCalls("29", "COM2", "9600", ",", "0", "999999999")},
        // A damaged model row reaches the library as a type it refuses, never as another model.
        {14, 2, 1, ",", false, "1.2", SaleCalls("-1", "COM3", "38400", ",", "0", "1,2")},
    };
    for (const Case& c : cases) {
        RecordingEcr ecr;
        sale::TErpSale erp(ecr, QChar(c.decimal[0]));
        RegisterSettings s{c.typ, 7, c.port, c.rychlost};
        EXPECT_TRUE(erp.Predaj(s, M(c.amount), c.returned, "2024001")) << c.typ;
        EXPECT_EQ(ecr.calls, c.expected) << c.typ;
        EXPECT_TRUE(erp.sERP.isEmpty());
    }
}

TEST(ErpSale, EveryFailedStepIsListedWithItsLabelAndTheSaleGoesOn) {
    RecordingEcr ecr;
    ecr.failures = {{"ConfigSet LANGUAGE=1051", 11}, {"ConfigSet ECR_TYPE=32", 12}, {"ConfigSet ECR_NUMBER=1", 13},
                    {"ConfigSet COM_Port=COM3", 106}, {"ConfigSet COM_Baud=38400", 14}, {"ConfigSet Decimal=,", 15},
                    {"Action Online 2", 106}, {"Send #1", 210}, {"Send #2", 211}, {"Close", 212}};
    sale::TErpSale erp(ecr, QLatin1Char(','));
    EXPECT_FALSE(erp.Predaj(RegisterSettings{}, M("25.5"), false, "2024001"));
    EXPECT_EQ(erp.sERP.toStdString(), ": 11: chyba 11\n"
                        "Typ: 12: chyba 12\n"
                        "Číslo: 13: chyba 13\n"
                        "Port: 106: chyba 106\n"
                        "Baud: 14: chyba 14\n"
                        "Separator: 15: chyba 15\n"
                        "Online: 106: chyba 106\n"
                        "Send: 210: chyba 210\n"
                        "End: 211: chyba 211\n"
                        "Close: 212: chyba 212\n");
    // Every step still ran, the receipt's end and the close included.
    EXPECT_EQ(ecr.calls.filter(QRegularExpression("^(ConfigSet|Action|Send|Close)")).size(), 12);
    EXPECT_TRUE(ecr.calls.contains("DataAdd 3"));

    // The next sale starts with an empty list.
    ecr.failures.clear();
    ecr.calls.clear();
    EXPECT_TRUE(erp.Predaj(RegisterSettings{}, M("25.5"), false, "2024001"));
    EXPECT_TRUE(erp.sERP.isEmpty());
}

TEST(ErpSale, OpeningAmountAndSideFollowTheDocumentType) {
    struct Case {
        int typ;
        const char* xU;
        const char* amount;
        bool returned;
    };
    const Case cases[] = {
        {0, "25.50", "25.5", false}, {0, "-3.00", "3", true},   // invoice
        {1, "7.10", "7.1", false},   {2, "0", "0", false},      // other types are not negated
        {3, "5.00", "5", true},      {3, "-12.30", "12.3", false},   // credit note: negated first
    };
    for (const Case& c : cases) {
        const auto o = sale::AmountOnOpening(c.typ, M(c.xU));
        EXPECT_EQ(o.amount, M(c.amount)) << c.typ << " " << c.xU;
        EXPECT_EQ(o.returned, c.returned) << c.typ << " " << c.xU;
    }
}

TEST(ErpSale, AmountIsSentAsAGeneralNumberWithTheSystemsMark) {
    struct Case {
        const char* amount;
        char decimal;
        const char* text;
    };
    const Case cases[] = {{"25.50", ',', "25,5"}, {"3", '.', "3"},           {"12.3456", '.', "12.3456"},
                          {"0.0100", ',', "0,01"}, {"0", ',', "0"},           {"999999999", '.', "999999999"},
                          {"-1.5", '.', "-1.5"},   {"100.0001", ',', "100,0001"}};
    for (const Case& c : cases) EXPECT_EQ(sale::AmountText(M(c.amount), QChar(c.decimal)), c.text) << c.amount;
}

TEST(ErpSale, ModelListHasTheLibrarysNamesForTheFourteenRows) {
    const QStringList names = sale::RegisterModelNames();
    ASSERT_EQ(names.size(), 14);
    EXPECT_EQ(names[0], "Serial 75");
    EXPECT_EQ(names[sale::kDefaultRegisterRow], "Component 330");
    EXPECT_EQ(names[13], "Component 332");
    EXPECT_EQ(sale::RegisterTypeCode(sale::kDefaultRegisterRow), 32);
    EXPECT_EQ(sale::RegisterTypeCode(-1), -1);
}

// ----- the paid question, on a company folder -----

class PaidOffer : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ScriptedDialogs dialogs;
    QString folder = [this] {
        const QString path = QDir(QString::fromStdString(dir.path().string())).filePath("Data/Firma");
        QDir().mkpath(path);
        return path;
    }();
    std::unique_ptr<database::CompanyDb> db = std::make_unique<database::CompanyDb>(folder, 1051, dialogs);
    int lockWarnings = 0;

    void SetUp() override {
        db->createAll();
        dataset::Table& dok = db->table("Dok");
        dok.insert();
        dok.setValue("Typ", 0);
        dok.setValue("Mena", 2);
        dok.setValue("DVyst", QDate(2025, 3, 1));
        dok.setValue("Cislo", "2024001");
        dok.setValue("S2", qint64(M("21.25").raw()));   // 21.25 + 20 % = 25.50
        dok.setValue("D2", 20);
        dok.setValue("Zaokr", 4);   // VAT to the cent, no rounding of the total
        dok.setValue("Uhr", false);
        dok.post();
    }
    dataset::Table& dok() { return db->table("Dok"); }
    bool paidOnDisk() {
        database::CompanyDb fresh(folder, 1051, dialogs);
        EXPECT_TRUE(fresh.openAll());
        fresh.table("Dok").first();
        return fresh.table("Dok").asBool("Uhr");
    }
    bool sell(RecordingEcr& ecr, const char* amount) {
        return sale::TlacPredaj(ecr, dialogs, dok(), RegisterSettings{}, M(amount), false,
                                [this] { ++lockWarnings; }, QLatin1Char(','));
    }
};

TEST_F(PaidOffer, AmountDueComesFromTheStoredBases) {
    EXPECT_EQ(sale::DokAmountDue(dok()), M("25.50"));
}

TEST_F(PaidOffer, YesAfterASuccessfulSaleOfTheWholeAmountMarksThePaymentOnDisk) {
    RecordingEcr ecr;
    dialogs.answer(DialogButton::Ano);
    EXPECT_TRUE(sell(ecr, "25.5"));
    EXPECT_EQ(dialogs.texts(), QStringList{"Označiť doklad ako uhradený ?"});
    EXPECT_TRUE(ecr.calls.contains("DataAdd 2024001"));
    EXPECT_TRUE(paidOnDisk());
}

TEST_F(PaidOffer, NoChangedAmountOrFailedStepLeaveTheDocumentUnpaid) {
    {
        RecordingEcr ecr;
        dialogs.answer(DialogButton::Nie);
        EXPECT_TRUE(sell(ecr, "25.5"));
        EXPECT_EQ(dialogs.texts(), QStringList{"Označiť doklad ako uhradený ?"});
    }
    {
        // Another amount is sold as typed but not offered as the document's payment.
        RecordingEcr ecr;
        dialogs.clear();
        EXPECT_TRUE(sell(ecr, "20"));
        EXPECT_TRUE(ecr.calls.contains("DataAdd 20"));
        EXPECT_TRUE(dialogs.texts().isEmpty());
    }
    {
        RecordingEcr ecr;
        ecr.failures = {{"Action Online 2", 106}, {"Send #1", 106}, {"Send #2", 106}};
        dialogs.clear();
        dialogs.answer(DialogButton::Ano);   // must stay unused
        EXPECT_FALSE(sell(ecr, "25.5"));
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].text.toStdString(), "Online: 106: chyba 106\nSend: 106: chyba 106\nEnd: 106: chyba 106");
        EXPECT_EQ(dialogs.shown()[0].kind, utils::DialogKind::Warning);
        EXPECT_EQ(dialogs.pendingAnswers(), 1);
    }
    EXPECT_FALSE(paidOnDisk());
}

TEST_F(PaidOffer, RowEditedByAnotherUserGetsTheLockWarningAndStaysUnpaid) {
    testsupport::ChildProcess other([&](testsupport::ChildProcess& c) {
        ScriptedDialogs quiet;
        database::CompanyDb mine(folder, 1051, quiet);
        if (!mine.openAll()) return 1;
        mine.table("Dok").first();
        mine.table("Dok").edit();
        c.send('e');
        c.receive(60000);
        return 0;
    });
    ASSERT_EQ(other.receive(), 'e');
    RecordingEcr ecr;
    dialogs.answer(DialogButton::Ano);
    EXPECT_TRUE(sell(ecr, "25.5"));
    EXPECT_EQ(lockWarnings, 1);
    EXPECT_EQ(dok().state(), dataset::DataState::Browse);
    other.kill();
    EXPECT_FALSE(paidOnDisk());
}

}  // namespace
