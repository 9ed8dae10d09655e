// The form "Pokladničný doklad" as the user sees it when it opens, what its amount edit takes,
// and the register model list of the settings form.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/core/amounts/money.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/sale/erp.h"
#include "app/forms/settings/TStp.h"
#include "tests/app/forms/forms_fixture.h"
#include "support/temp_dir.h"
#include "tests/app/core/sale/recording_ecr.h"

using namespace morvane;
using startup::TTab;

namespace {

struct Running : formstest::RunningCompany {
    // A document whose amount due is `base` at 20 % VAT, to the cent.
    void document(int typ, qint64 baseRaw) {
        dataset::Table& dok = tab->table("Dok");
        dok.insert();
        dok.setValue("Typ", typ);
        dok.setValue("Mena", 2);
        dok.setValue("DVyst", QDate(2025, 3, 1));
        dok.setValue("Cislo", "2024001");
        dok.setValue("S2", baseRaw);
        dok.setValue("D2", 20);
        dok.setValue("Zaokr", 4);
        dok.post();
    }
};

QString Decimal(const char* text) {
    QString t = QString::fromLatin1(text);
    t.replace('.', amounts::NumberFormat::System().decimal);
    return t;
}

TEST(ErpForm, OpensWithTheAbsoluteAmountAndTheSideOfThePayment) {
    struct Case {
        int typ;
        qint64 base;          // ten-thousandths; 20 % VAT on top
        const char* shown;
        bool returned;
    };
    const Case cases[] = {
        {0, 212500, "25.50", false}, {0, -25000, "3.00", true},      // invoice of 25.50 / -3.00
        {3, 41667, "5.00", true},    {3, -102500, "12.30", false},   // credit note of 5.00 / -12.30
        {1, 1000, "0.12", false},
    };
    for (const Case& c : cases) {
        Running run;
        run.document(c.typ, c.base);
        saletest::RecordingEcr ecr;
        forms::TERP form(*run.tab, ecr);
        EXPECT_EQ(form.windowTitle(), "Pokladničný doklad");
        EXPECT_EQ(form.ESum->text(), Decimal(c.shown)) << c.typ << " " << c.base;
        EXPECT_EQ(form.EVr->isChecked(), c.returned) << c.typ << " " << c.base;
        EXPECT_EQ(form.EUhr->isChecked(), !c.returned) << c.typ << " " << c.base;
        EXPECT_EQ(form.EUhr->text(), "Suma k úhrade");
        EXPECT_EQ(form.EVr->text(), "Vrátená suma");
        EXPECT_EQ(form.But->text(), "Tlač");
        EXPECT_TRUE(ecr.calls.isEmpty()) << "opening the form does not touch the register";
    }
}

TEST(ErpForm, AmountEditTakesFourDecimalsUpToTheLargestAmount) {
    Running run;
    run.document(0, 212500);
    saletest::RecordingEcr ecr;
    forms::TERP form(*run.tab, ecr);
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"1234567890", "123456789"},   // nine whole digits at most
        {"1.234567", "1.2345"},        // four decimals at most
        {"12,5", "12,5"},
        {"-3", "3"},                   // the side is chosen by the buttons, not by a sign
        {"ab7", "7"},
    };
    for (const Case& c : cases) {
        form.ESum->clear();
        QTest::keyClicks(form.ESum, c.typed);
        EXPECT_EQ(form.ESum->text(), c.kept) << c.typed;
    }
    form.ESum->clear();
    EXPECT_EQ(form.amount(), amounts::Money());
    QTest::keyClicks(form.ESum, "999999999.9");
    EXPECT_EQ(form.amount(), amounts::Money::FromUnits(999999999)) << "more than the register takes is refused";
}

TEST(ErpForm, PressingTlacSellsTheTypedAmountOnTheChosenSide) {
    Running run;
    run.document(0, 212500);
    saletest::RecordingEcr ecr;
    forms::TERP form(*run.tab, ecr);
    ASSERT_TRUE(form.held());
    form.ESum->setText("20");
    form.EVr->setChecked(true);
    form.show();
    QTest::mouseClick(form.But, Qt::LeftButton);
    const int at = static_cast<int>(ecr.calls.indexOf("DataAdd 14"));
    ASSERT_GE(at, 0) << ecr.calls.join('|').toStdString();
    EXPECT_EQ(ecr.calls.mid(at, 4), QStringList({"DataAdd 14", "DataAdd 1", "DataAdd 20", "DataAdd 2024001"}));
    EXPECT_FALSE(form.isVisible()) << "a sale without failures closes the form";
    EXPECT_TRUE(run.dialogs.texts().isEmpty()) << "another amount than the document's is not offered as paid";
}

// The main window's action holds the document while the form is open (no other user can edit
// or delete it meanwhile) and lets it go when the form closes; a document held elsewhere gets
// the lock warning and no form.
TEST(ErpForm, TheActionHoldsTheDocumentWhileTheFormIsOpen) {
    Running run;
    run.document(0, 212500);
    dataset::Table& dok = run.tab->table("Dok");
    dataset::DataState whileOpen = dataset::DataState::Inactive;
    formstest::WhenShown<forms::TERP>([&](forms::TERP* form) {
        whileOpen = dok.state();
        form->reject();
    });
    forms::ShowCashRegisterSale(nullptr);
    EXPECT_EQ(whileOpen, dataset::DataState::Edit);
    EXPECT_EQ(dok.state(), dataset::DataState::Browse);

    dataset::Table other(dok.def(), QFileInfo(dok.filePath()).path());   // another holder of the file
    other.open();
    other.last();
    other.edit();
    bool shown = false;
    formstest::WhenShown<forms::TERP>([&](forms::TERP* form) {
        shown = true;
        form->reject();
    }, nullptr, 100);
    forms::ShowCashRegisterSale(nullptr);
    QTest::qWait(600);
    EXPECT_FALSE(shown);
    EXPECT_EQ(run.dialogs.texts(), QStringList{"Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !"});
    other.cancel();
}

TEST(ErpForm, SettingsListTheRegisterModelsByTheLibrarysNames) {
    Running run;
    forms::TStp stp(*run.tab);
    ASSERT_EQ(stp.CBPokladna->count(), 14);
    EXPECT_EQ(stp.CBPokladna->itemText(0), "Serial 75");
    EXPECT_EQ(stp.CBPokladna->itemText(11), "Component 330");
    EXPECT_EQ(stp.CBPokladna->currentIndex(), 11);
}

// The port list says which device each port opens here and marks those present, so a user can
// tell which one is the register's.
TEST(ErpForm, SettingsNameEachPortsDeviceAndMarkThosePresent) {
    Running run;
    const QString present = QString::fromStdString((run.dir / "register").string());
    QFile f(present);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString missing = QString::fromStdString((run.dir / "no-such-port").string());
    setenv("COM3_DEVICE", present.toLocal8Bit().constData(), 1);
    setenv("COM4_DEVICE", missing.toLocal8Bit().constData(), 1);
    forms::TStp stp(*run.tab);
    unsetenv("COM3_DEVICE");
    unsetenv("COM4_DEVICE");
    ASSERT_EQ(stp.CBPort->count(), 255);
    EXPECT_EQ(stp.CBPort->itemText(2), "COM3  (" + present + ")  - existuje");
    EXPECT_EQ(stp.CBPort->itemText(3), "COM4  (" + missing + ")");
    EXPECT_TRUE(stp.CBPort->itemText(199).startsWith("COM200  (/dev/ttyS199)")) << stp.CBPort->itemText(199).toStdString();
    EXPECT_EQ(stp.CBPort->currentIndex(), 2);
}

// Each model of the list says its family (through which link it is reached) and its model
// code, and no two read alike.
TEST(ErpForm, SettingsModelNamesSayFamilyAndModelAndDiffer) {
    Running run;
    forms::TStp stp(*run.tab);
    QStringList names;
    for (int i = 0; i < stp.CBPokladna->count(); ++i) names << stp.CBPokladna->itemText(i);
    const QRegularExpression shape("^(Serial|Session|Component|Terminal) \\d+$");
    for (const QString& n : names) EXPECT_TRUE(shape.match(n).hasMatch()) << n.toStdString();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << names.join(", ").toStdString();
}

}  // namespace

// A picture of the form for a person to look at, when MORVANE_SCREENSHOTS names a folder.
TEST(ErpForm, Screenshot) {
    const QString out = qEnvironmentVariable("MORVANE_SCREENSHOTS");
    if (out.isEmpty()) GTEST_SKIP() << "MORVANE_SCREENSHOTS not set";
    Running run;
    run.document(0, 212500);
    saletest::RecordingEcr ecr;
    forms::TERP form(*run.tab, ecr);
    form.show();
    QDir().mkpath(out);
    EXPECT_TRUE(form.grab().save(out + "/TERP.png"));
}
