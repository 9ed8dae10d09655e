/*
 * Constructing Company runs the whole set-up in a fixed order: the GUI application, the start-up
 * of TTab with scripted dialogs and forms, then the templates, the company and customer rows, and
 * the invoice. The steps share the tables' current rows: fillCompany leaves the new customer
 * current in Adr, and addInvoice takes the invoice's customer from there. A test can then change
 * rows through t(), add invoices, or copy the templates again.
 */
#pragma once
// A started program over a real company with a supplier (logo included), a customer and one
// invoice of `items` items, and the shipped templates copied into its print folder.
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "../startup/startup_fixture.h"

namespace reporttest {

// Fonts and text measuring need a GUI application; the offscreen platform serves it.
inline void EnsureGuiApp() {
    // QGuiApplication keeps references to argc and argv for its whole life, so they are static. A
    // later call finds the existing instance and does nothing.
    static int argc = 1;
    static char arg0[] = "report_tests";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
}

inline QByteArray RedLogoPng() {
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(QColor(220, 0, 0));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// `to` must end with a slash, because the relative path is simply appended to it. QFile::copy does
// not overwrite, so a second call brings back deleted templates and leaves the others as they are.
inline void CopyShippedTemplates(const QString& to) {
    const QString from = QStringLiteral(MORVANE_SOURCE_DIR "/app/PrintSets");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString rel = QDir(from).relativeFilePath(f);
        QDir().mkpath(QFileInfo(to + rel).path());
        QFile::copy(f, to + rel);
    }
}

struct Company {
    startuptest::Env env;
    morvane::utils::ScriptedDialogs dialogs;
    morvane::utils::DialogsGuard guard{dialogs};
    startuptest::ScriptedForms forms;
    // Declared last so that it is destroyed first, while the dialogs, the guard and the forms it
    // was created with still exist.
    std::unique_ptr<morvane::startup::TTab> tab;
    // The data module opens the documents in the main window's first list (this year's
    // invoices); these tests work with the core alone, over every document of the table.
    void WholeDocumentTable() {
        tab->table(QStringLiteral("Dok")).cancelRange();
        tab->table(QStringLiteral("Dok")).last();
    }

    explicit Company(int items = 3, bool templates = true) {
        EnsureGuiApp();
        forms.company = QStringLiteral("Firma A");
        tab = std::make_unique<morvane::startup::TTab>(dialogs, forms.ui());
        // Without a ready program the tables below cannot be used, so the exception ends the test
        // here.
        if (tab->DataModuleCreate() != morvane::startup::TTab::Start::Ready) throw std::runtime_error("start-up failed");
        WholeDocumentTable();
        if (templates) CopyShippedTemplates(tab->PthPrn);
        fillCompany();
        addInvoice(QStringLiteral("2012/05"), items);
    }
    morvane::dataset::Table& t(const char* name) { return tab->DataDB().table(QString::fromLatin1(name)); }

    // The row of Fir is already there after start-up and is only edited; the customer is a new row
    // of Adr.
    void fillCompany() {
        auto& fir = t("Fir");
        fir.first();
        fir.edit();
        fir.setValue("Nazov1", QStringLiteral("Dodávateľ s.r.o."));
        fir.setValue("Ulica", QStringLiteral("Hlavná 1"));
        fir.setValue("PSC", QStringLiteral("81101"));
        fir.setValue("Mesto", QStringLiteral("Bratislava"));
        fir.setValue("ICO", QStringLiteral("12345678"));
        fir.setValue("DIC", QStringLiteral("2020123456"));
        fir.setValue("Logo", RedLogoPng());
        fir.post();
        auto& adr = t("Adr");
        adr.insert();
        adr.setValue("PCSk", 1);
        adr.setValue("Nazov1", QStringLiteral("Odberateľ a.s."));
        adr.setValue("Ulica", QStringLiteral("Dlhá 5"));
        adr.setValue("PSC", QStringLiteral("04001"));
        adr.setValue("Mesto", QStringLiteral("Košice"));
        adr.setValue("ICO", QStringLiteral("87654321"));
        adr.post();
    }

    // Items: unit price 10 + i, quantity 2, standard VAT 20 %.
    void addInvoice(const QString& cislo, int items) {
        auto& dok = t("Dok");
        dok.insert();
        dok.setValue("Typ", 2);
        dok.setValue("Mena", 2);
        dok.setValue("Odb", t("Adr").asInt("PC"));
        dok.setValue("DVyst", QDate(2012, 5, 14));
        dok.setValue("DDTS", QDate(2012, 5, 14));
        dok.setValue("DSpl", QDate(2012, 5, 28));
        dok.setValue("Cislo", cislo);
        dok.setValue("KS", QStringLiteral("0308"));
        dok.setValue("SpUhr", 1);
        dok.setValue("D1", 10);
        dok.setValue("D2", 20);
        dok.setValue("Zaokr", 3);
        qint64 base = 0;
        // Amounts are integers of ten-thousandths. For three items the base is 2 * (10 + 11 + 12)
        // * 10000 = 660000, that is 66.0000; it must stay in step with the prices and quantities
        // written to DoP below.
        for (int i = 0; i < items; ++i) base += 2 * (10 + i) * 10000;
        dok.setValue("S0", qint64(0));
        dok.setValue("S1", qint64(0));
        dok.setValue("S2", base);
        dok.post();
        dok.edit();
        // PC_ repeats the row's own PC, which is read only after the first post, hence the second
        // edit.
        dok.setValue("PC_", dok.asInt("PC"));
        dok.post();
        const qint64 pc = dok.asInt("PC");
        auto& dop = t("DoP");
        for (int i = 0; i < items; ++i) {
            dop.insert();
            dop.setValue("PCDok", pc);
            // The number is padded to four digits: i = 0 gives "Položka 0001".
            dop.setValue("PopisFree", QStringLiteral("Položka %1").arg(i + 1, 4, 10, QLatin1Char('0')));
            dop.setValue("MJFree", QStringLiteral("ks"));
            dop.setValue("Cena", qint64(10 + i) * 10000);
            dop.setValue("Mnoz", qint64(2) * 10000);
            dop.setValue("DPH", 2);
            dop.setValue("Zlava", 0);
            dop.post();
        }
        dok.refresh();
        dop.refresh();
    }

    // The file is there only if the fixture was built with `templates` or CopyShippedTemplates was
    // called later.
    QString faktura() const { return tab->PthPrn + QStringLiteral("Faktura/Faktúra.xml"); }
};

}  // namespace reporttest
