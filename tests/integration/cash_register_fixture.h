#pragma once
// The program on a new company folder with one invoice, and a register emulator started as a
// process of its own on a pseudo-terminal: what the road tests of the cash-register sale share.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/documents/document_list.h"
#include "app/core/sale/ecr_calls.h"
#include "app/core/sale/erp_sale.h"
#include "app/core/sale/held_document.h"
#include "app/core/sale/qt_pump.h"
#include "app/core/sale/sale_log.h"
#include "app/core/sale/sale_outcome.h"
#include "app/core/settings/setup_record.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/sale/erp.h"
#include "forms_fixture.h"
#include "support/component_register_fixture.h"
#include "support/temp_dir.h"
#include "tests/app/core/dataset/child_process.h"

namespace saletest {

using namespace morvane;
using settings::SetupField;
using startup::TTab;
using utils::DialogButton;

// The edit-log note of a sale of the test invoice's 25.50 due.
inline QString Note(sale::Outcome outcome) {
    return sale::SaleLogNote(*amounts::Money::Parse("25.5"), false, outcome, sale::SystemDecimal());
}

// Paid receipts in a journal the emulator printed that name `cislo`: the first family's
// receipts start with "=== RECEIPT", the component's with "RECEIPT" (a voided one with
// "VOIDED RECEIPT").
inline int PaidReceiptsNaming(const QString& journal, const QString& cislo) {
    int n = 0;
    bool paid = false;
    for (const QString& line : journal.split('\n')) {
        if (line.startsWith("=== RECEIPT") || line.startsWith("RECEIPT ")) paid = true;
        else if (line.contains("RECEIPT ")) paid = false;
        if (paid && line.split(' ', Qt::SkipEmptyParts).contains(cislo)) {
            ++n;
            paid = false;   // once a receipt
        }
    }
    return n;
}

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

    void TearDown() override {
        formstest::ForgetWaitingActions();
        StopRegister();
    }

    void StopRegister() {
        if (emulator.state() == QProcess::NotRunning) return;
        emulator.terminate();
        // A register in the middle of a slow answer notices the signal only afterwards.
        if (!emulator.waitForFinished(2000)) {
            emulator.kill();
            emulator.waitForFinished(5000);
        }
    }

    // Document `cislo` of `typ` in EUR, 21.25 at 20 % (25.50 due), or the negative of it.
    void AddDocument(int typ, bool negative = false, const QString& cislo = "2024001") {
        dataset::Table& dok = tab->table("Dok");
        dok.insert();
        dok.setValue("Typ", typ);
        dok.setValue("Mena", 2);
        dok.setValue("DVyst", QDate(2025, 3, 1));
        dok.setValue("Cislo", cislo);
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

    // Whether document `cislo` is marked paid in its file.
    bool PaidOnDisk(const QString& cislo = "2024001") {
        database::CompanyDb fresh(tab->PthData, 1051, dialogs);
        EXPECT_TRUE(fresh.openAll());
        dataset::Table& dok = fresh.table("Dok");
        for (dok.first(); !dok.eof(); dok.next())
            if (dok.asString("Cislo") == cislo) return dok.asBool("Uhr");
        ADD_FAILURE() << "no document " << cislo.toStdString();
        return false;
    }

    // The notes of the documents' edit-log rows, oldest first.
    QStringList LogNotes() {
        utils::ScriptedDialogs quiet;
        database::CompanyDb fresh(tab->PthData, 1051, quiet);
        EXPECT_TRUE(fresh.openAll());
        dataset::Table& lgn = fresh.table("Lgn");
        QStringList notes;
        for (lgn.first(); !lgn.eof(); lgn.next())
            if (lgn.asInt("DB") == 30) notes << lgn.asString("Pozn");
        return notes;
    }

    // The form on `ecr` for the current document (it holds the document while it lives);
    // "Tlač" pressed. Whether the form closed by itself.
    bool SellWith(sale::EcrCalls& ecr) {
        forms::TERP form(*tab, ecr);
        if (!form.held()) return false;
        form.show();
        form.But->click();
        return !form.isVisible();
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

}  // namespace saletest
