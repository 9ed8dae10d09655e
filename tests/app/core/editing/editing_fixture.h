#pragma once
// A running program on a new company (the seam scripted), with helpers that make customers,
// catalogue items and documents the way the program's own forms leave them.
#include <QDate>
#include <QDir>
#include <cstdlib>
#include <memory>

#include "app/core/amounts/money.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "support/temp_dir.h"

namespace editingtest {

using morvane::dataset::Table;

inline qint64 Amount(const char* text) { return amounts::Money::Parse(text).value().raw(); }

struct Company {
    testsupport::TempDir dir;
    morvane::utils::ScriptedDialogs dialogs;
    morvane::utils::DialogsGuard seam{dialogs};
    std::unique_ptr<morvane::startup::TTab> tab;
    // The data module opens the documents in the main window's first list (this year's
    // invoices); these tests work with the core alone, over every document of the table.
    void WholeDocumentTable() {
        tab->table(QStringLiteral("Dok")).cancelRange();
        tab->table(QStringLiteral("Dok")).last();
    }
    QString home, config;

    explicit Company(bool platca = true) {
        home = QString::fromStdString((dir / "home").string());
        config = QString::fromStdString((dir / "config").string());
        QDir().mkpath(home);
        setenv("MORVANE_HOME", home.toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
        morvane::startup::TTab::Ui ui;
        ui.chooseCompany = [](morvane::startup::TTab& t) {
            morvane::startup::CreateCompanyFolder(t.PthData, "Firma");
            t.Firma = "Firma";
            return true;
        };
        tab = std::make_unique<morvane::startup::TTab>(dialogs, ui);
        if (tab->DataModuleCreate() != morvane::startup::TTab::Start::Ready) throw std::runtime_error("start-up failed");
        WholeDocumentTable();
        if (!platca) {
            Table& fir = t("Fir");
            fir.first();
            fir.edit();
            fir.setValue("Platca", false);
            fir.post();
        }
    }
    Table& t(const char* name) { return tab->table(QString::fromUtf8(name)); }

    qint64 addCustomer(const QString& name, int splatnost = 0, int zlava = 0) {
        Table& adr = t("Adr");
        adr.insert();
        adr.setValue("PCSk", 1);
        adr.setValue("Nazov1", name);
        adr.setValue("Splatnost", splatnost);
        adr.setValue("Zlava", zlava);
        adr.post();
        return adr.lastAutoInc();
    }
    qint64 addCatalogueItem(const QString& popis, const QString& mj, const char* cena, int dph) {
        Table& usp = t("UsP");
        usp.insert();
        usp.setValue("PCSk", 1);
        usp.setValue("Popis", popis);
        usp.setValue("MJ", mj);
        usp.setValue("Cena", Amount(cena));
        usp.setValue("DPH", dph);
        usp.post();
        return usp.lastAutoInc();
    }
    // A new Dok row in insert, prepared as the main window prepares it.
    void newDocument(int typ, const QString& cislo, QDate date = QDate(2026, 3, 10)) {
        Table& dok = t("Dok");
        dok.insert();
        dok.setValue("Typ", typ);
        dok.setValue("Mena", 2);
        dok.setValue("Cislo", cislo);
        dok.setValue("DVyst", date);
        dok.setValue("DDTS", date);
        dok.setValue("D1", 10);
        dok.setValue("D2", 20);
        dok.setValue("Zaokr", 3);
        dok.setValue("Uhr", false);
        dok.setValue("KS", "0308");
        dok.setValue("SpUhr", 1);
        dok.setValue("Ucet", 1);
    }
    // An item of document `pcDok`, saved. `pcUsP` 0 makes a free item.
    qint64 addItem(qint64 pcDok, const QString& popis, const char* mnoz, const char* cena, int dph, int zlava = 0,
                   qint64 pcUsP = 0) {
        Table& dop = t("DoP");
        dop.insert();
        dop.setValue("PCDok", pcDok);
        dop.setValue("PCUsP", pcUsP);
        dop.setValue("PopisFree", popis);
        dop.setValue("MJFree", "ks");
        dop.setValue("Mnoz", Amount(mnoz));
        dop.setValue("Cena", Amount(cena));
        dop.setValue("DPH", dph);
        dop.setValue("Zlava", zlava);
        dop.post();
        return dop.lastAutoInc();
    }
    // A saved document of `customer` (its PC).
    qint64 saveDocument(int typ, const QString& cislo, qint64 customer, QDate date = QDate(2026, 3, 10)) {
        newDocument(typ, cislo, date);
        Table& dok = t("Dok");
        dok.setValue("Odb", customer);
        const qint64 pc = dok.asInt("PC");
        dok.post();
        dok.locate({"PC"}, {pc});
        return pc;
    }
};

}  // namespace editingtest
