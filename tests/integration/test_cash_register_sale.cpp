// An invoice paid at the cash register, end to end: the program's form sends the payment
// through the real libecr and libvarlek to build/bin/emu-serial-register on a pseudo-terminal,
// or, for the program's default register model, through libecr and the communication component
// to build/bin/emu-component-register; the receipt lands in the register's journal and the
// invoice is marked paid. A register that stays silent, refuses the greeting or does not answer
// the component leaves the invoice unpaid with the list of the failed steps.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/sale/ecr_calls.h"
#include "app/core/sale/qt_pump.h"
#include "app/core/settings/setup_record.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/sale/erp.h"
#include "forms_fixture.h"
#include "support/temp_dir.h"

using namespace morvane;
using settings::SetupField;
using startup::TTab;
using utils::DialogButton;

namespace {

// A running program on a new company with one invoice, and the register on a pty.
class CashRegisterSale : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    utils::ScriptedDialogs dialogs;
    utils::DialogsGuard seam{dialogs};
    std::unique_ptr<TTab> tab;
    QProcess emulator;
    QString state = QString::fromStdString((dir / "register").string());

    void SetUp() override {
        formstest::App();
        sale::InstallQtPumpHook();
        const QString home = QString::fromStdString((dir / "home").string());
        const QString config = QString::fromStdString((dir / "config").string());
        QDir().mkpath(home);
        setenv("MORVANE_HOME", home.toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
        TTab::Ui ui;
        ui.chooseCompany = [](TTab& t) {
            startup::CreateCompanyFolder(t.PthData, "Firma");
            t.Firma = "Firma";
            return true;
        };
        tab = std::make_unique<TTab>(dialogs, ui);
        ASSERT_EQ(tab->DataModuleCreate(), TTab::Start::Ready);
        // Without the main window's list: every document, as the table opens by itself.
        tab->table("Dok").cancelRange();
        tab->table("Dok").last();
        dialogs.clear();
        // The library writes its daily logs into the working folder.
        QDir::setCurrent(QString::fromStdString(dir.path().string()));
    }

    void TearDown() override { StopRegister(); }

    void StopRegister() {
        if (emulator.state() == QProcess::NotRunning) return;
        emulator.terminate();
        // A register in the middle of a slow answer notices the signal only afterwards.
        if (!emulator.waitForFinished(2000)) {
            emulator.kill();
            emulator.waitForFinished(5000);
        }
    }

    // A document of `typ` in EUR, 21.25 at 20 % (25.50 due), or the negative of it.
    void AddDocument(int typ, bool negative = false) {
        dataset::Table& dok = tab->table("Dok");
        dok.insert();
        dok.setValue("Typ", typ);
        dok.setValue("Mena", 2);
        dok.setValue("DVyst", QDate(2025, 3, 1));
        dok.setValue("Cislo", "2024001");
        dok.setValue("S2", qint64(negative ? -212500 : 212500));
        dok.setValue("D2", 20);
        dok.setValue("Zaokr", 4);
        dok.post();
    }

    // The register model row of the settings; the register answers on COM3 at 9600 baud.
    void ChooseRegister(int row) {
        tab->Setup.setValue(SetupField::PokladnaTyp, row);
        tab->Setup.setValue(SetupField::PokladnaCislo, 5);
        tab->Setup.setValue(SetupField::PokladnaPort, 2);
        tab->Setup.setValue(SetupField::PokladnaRychlost, 0);
    }

    void StartRegister(QStringList extra = {}) {
        QStringList args = {"--pty", "--state", state, "--number", "5", "--model", "75"};
        args << extra;
        StartEmulator(QStringLiteral(MORVANE_BIN_DIR "/emu-serial-register"), args);
    }

    // The default register model's register, reached through the communication component.
    void StartComponentRegister(QStringList extra = {}) {
        QStringList args = {"--pty", "--state", state, "--number", "5"};
        args << extra;
        StartEmulator(QStringLiteral(MORVANE_BIN_DIR "/emu-component-register"), args);
    }

    void StartEmulator(const QString& program, const QStringList& args) {
        emulator.start(program, args);
        ASSERT_TRUE(emulator.waitForStarted(5000));
        QElapsedTimer t;
        t.start();
        while (!emulator.canReadLine() && t.elapsed() < 5000) emulator.waitForReadyRead(100);
        const QString pty = QString::fromLocal8Bit(emulator.readLine()).trimmed();
        ASSERT_TRUE(pty.startsWith("/dev/")) << pty.toStdString();
        setenv("COM3_DEVICE", pty.toLocal8Bit().constData(), 1);
    }

    QString Journal() {
        QFile f(state + "/journal.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    bool PaidOnDisk() {
        database::CompanyDb fresh(tab->PthData, 1051, dialogs);
        EXPECT_TRUE(fresh.openAll());
        fresh.table("Dok").first();
        return fresh.table("Dok").asBool("Uhr");
    }

    // Opens the form for the current document as the main window's action does, lets `look`
    // see it as opened, presses "Tlač" and reports whether the form closed by itself.
    bool SellThroughTheForm(const std::function<void(forms::TERP*)>& look = {}) {
        bool closed = false;
        formstest::WhenShown<forms::TERP>([&](forms::TERP* form) {
            if (look) look(form);
            form->But->click();
            closed = !form->isVisible();
            if (!closed) form->reject();
        });
        forms::ShowCashRegisterSale(nullptr);
        return closed;
    }
};

TEST_F(CashRegisterSale, InvoicePaidAtAFirstFamilyRegisterIsPrintedAndMarkedPaid) {
    AddDocument(0);
    ChooseRegister(0);   // first row of the model list: a first-family fiscal register
    StartRegister();
    dialogs.answer(DialogButton::Ano);
    const bool closed = SellThroughTheForm([](forms::TERP* form) {
        EXPECT_TRUE(form->EUhr->isChecked());
        EXPECT_EQ(form->amount(), *amounts::Money::Parse("25.5"));
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(dialogs.texts(), QStringList{"Označiť doklad ako uhradený ?"});
    const QString journal = Journal();
    EXPECT_TRUE(journal.contains("REGISTER 5")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("TO PAY   2024001")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("25.50\n=== END")) << journal.toStdString();
    EXPECT_TRUE(PaidOnDisk());
}

// The program's settings as they come: register model row 11 (a component-family register) on
// COM3 at 38400 Bd.
TEST_F(CashRegisterSale, TheDefaultRegisterSellsTheInvoiceWhichIsMarkedPaidAfterYes) {
    AddDocument(0);
    StartComponentRegister();
    dialogs.answer(DialogButton::Ano);
    const bool closed = SellThroughTheForm([](forms::TERP* form) {
        EXPECT_TRUE(form->EUhr->isChecked());
        EXPECT_EQ(form->amount(), *amounts::Money::Parse("25.5"));
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(dialogs.texts(), QStringList{"Označiť doklad ako uhradený ?"});
    const QString journal = Journal();
    EXPECT_TRUE(journal.contains("RECEIPT 1\n")) << journal.toStdString();
    EXPECT_TRUE(journal.contains(QRegularExpression("INVOICE 2024001 +25.50\n"))) << journal.toStdString();
    EXPECT_TRUE(journal.contains("CASH")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("REGISTER 5")) << journal.toStdString();
    EXPECT_TRUE(PaidOnDisk());

    // A credit note at the same register: the amount goes back, the note is not offered as paid
    // when the amount typed is less than its total.
    tab->table("Dok").first();
    tab->table("Dok").remove();
    AddDocument(3);
    dialogs.clear();
    EXPECT_TRUE(SellThroughTheForm([](forms::TERP* form) {
        EXPECT_TRUE(form->EVr->isChecked());
        form->ESum->setText("20");
    }));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(Journal().contains(QRegularExpression("INVOICE REFUND 2024001 +-20.00\n"))) << Journal().toStdString();
    EXPECT_FALSE(PaidOnDisk());
}

TEST_F(CashRegisterSale, CreditNoteReturnsTheAmountAndTypedAmountIsNotOfferedAsPaid) {
    AddDocument(3);
    ChooseRegister(0);
    StartRegister();
    const bool closed = SellThroughTheForm([](forms::TERP* form) {
        EXPECT_TRUE(form->EVr->isChecked());
        form->ESum->setText("20");   // less than the document's amount
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    const QString journal = Journal();
    EXPECT_TRUE(journal.contains("RETURNED 2024001")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("-20.00\n=== END")) << journal.toStdString();
    EXPECT_FALSE(PaidOnDisk());
}

TEST_F(CashRegisterSale, FailingRegistersListTheFailedStepsAndLeaveTheInvoiceUnpaid) {
    struct Case {
        const char* what;
        int row;
        QStringList faults;
        const char* list;
        bool component = false;
    };
    const Case cases[] = {
        // The payment line waits in the open receipt, so the first exchange is the receipt's end.
        {"silent", 0, {"--silent"},
         "End: 107: Pokladnica nebola inicializovaná ( InitEcrEx(5, 75) )\n"
         "Close: 107: Pokladnica nebola inicializovaná ( InitEcrEx(5, 75) )"},
        {"refused greeting", 0, {"--refuse-init", "1"},
         "End: 7: Zlé číslo pokladnice ( InitEcrEx(5, 75) )\n"
         "Close: 7: Zlé číslo pokladnice ( InitEcrEx(5, 75) )"},
        // The default model's register does not answer the component's greeting: nothing is
        // sold, and the steps after the failed one have no session to go to.
        {"component family", 11, {"--answer", "Connect:0x42000005"},
         "Online: 10: Pokladnica neodpovedá (Connect)\n"
         "Send: 999: Nepodporované v Component 330 ( [SEND])\n"
         "End: 999: Nepodporované v Component 330 ( [SEND])",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddDocument(0);
        ChooseRegister(c.row);
        if (c.component) StartComponentRegister(c.faults);
        else StartRegister(c.faults);
        dialogs.clear();
        dialogs.answer(DialogButton::Ano);   // must stay unused
        EXPECT_FALSE(SellThroughTheForm());
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].kind, utils::DialogKind::Warning);
        EXPECT_EQ(dialogs.shown()[0].text.toStdString(), c.list);
        EXPECT_FALSE(Journal().contains("2024001"));
        EXPECT_FALSE(PaidOnDisk());
        StopRegister();
        tab->table("Dok").first();
        tab->table("Dok").remove();
    }
}

TEST_F(CashRegisterSale, WindowStaysAliveDuringTheSaleAndClosingItAbortsTheWait) {
    AddDocument(0);
    ChooseRegister(0);
    StartRegister({"--delay", "20000"});
    qint64 aborted = -1;
    int repaints = 0;
    bool closedAfterAbort = true, closedAfterRetry = false;
    QString abortList;
    formstest::WhenShown<forms::TERP>([&](forms::TERP* form) {
        QElapsedTimer sale;
        sale.start();
        // Runs only if Qt's events are processed while the library waits for the register.
        QTimer::singleShot(100, form, [&repaints] { ++repaints; });
        QTimer::singleShot(1500, form, [form] {
            EXPECT_TRUE(form->selling());
            EXPECT_FALSE(form->But->isEnabled()) << "a second sale cannot start inside the first";
            form->reject();   // the user closes the window
        });
        form->But->click();
        aborted = sale.elapsed();
        closedAfterAbort = !form->isVisible();
        abortList = dialogs.texts().value(0);

        // The register answers again: the same form sells at the next press.
        StopRegister();
        StartRegister();
        dialogs.clear();
        dialogs.answer(DialogButton::Ano);
        form->But->click();
        closedAfterRetry = !form->isVisible();
        if (!closedAfterRetry) form->reject();
    });
    forms::ShowCashRegisterSale(nullptr);

    EXPECT_GE(aborted, 0);
    EXPECT_LT(aborted, 10000) << "the abort ended the wait";
    EXPECT_EQ(repaints, 1);
    EXPECT_FALSE(closedAfterAbort) << "a sale with a failure keeps the form open";
    EXPECT_EQ(abortList.toStdString(),
              "End: 16: Komunikácia ukončená užívateľom\nClose: 16: Komunikácia ukončená užívateľom");
    EXPECT_TRUE(closedAfterRetry);
    EXPECT_EQ(dialogs.texts(), QStringList{"Označiť doklad ako uhradený ?"});
    EXPECT_TRUE(Journal().contains("TO PAY   2024001")) << Journal().toStdString();
    EXPECT_TRUE(PaidOnDisk());
}
}  // namespace
