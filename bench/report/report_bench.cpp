// Preparing the shipped invoice template over a real company and exporting it to PDF, for an
// invoice of 10 items and one of 1,000 items. Prints the best of a few runs of each.
// Usage: report_bench [folder for the PDFs]   (default: a temp folder, removed after)
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/report/page_painter.h"
#include "app/core/report/report_datasets.h"
#include "app/core/report/report_engine.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"

using namespace morvane;

namespace {

qint64 AddInvoice(dataset::Table& dok, dataset::Table& dop, const QString& cislo, int items) {
    dok.insert();
    dok.setValue("Typ", 2);
    dok.setValue("Mena", 2);
    dok.setValue("DVyst", QDate(2025, 5, 14));
    dok.setValue("DSpl", QDate(2025, 5, 28));
    dok.setValue("Cislo", cislo);
    dok.setValue("D1", 10);
    dok.setValue("D2", 20);
    dok.setValue("Zaokr", 3);
    qint64 base = 0;
    for (int i = 0; i < items; ++i) base += (10 + i % 50) * 10000;
    dok.setValue("S2", base);
    dok.post();
    dok.edit();
    dok.setValue("PC_", dok.asInt("PC"));
    dok.post();
    const qint64 pc = dok.asInt("PC");
    for (int i = 0; i < items; ++i) {
        dop.insert();
        dop.setValue("PCDok", pc);
        dop.setValue("PopisFree", QStringLiteral("Tovar číslo %1 s dlhším popisom položky").arg(i + 1));
        dop.setValue("MJFree", QStringLiteral("ks"));
        dop.setValue("Cena", qint64(10 + i % 50) * 10000);
        dop.setValue("Mnoz", qint64(10000));
        dop.setValue("DPH", 2);
        dop.post();
    }
    return dok.bookmark();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString home = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    QDir().mkpath(home + "/Data");
    qputenv("MORVANE_HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toLocal8Bit());

    utils::ScriptedDialogs dialogs;
    auto choose = [](startup::TTab& tab) {
        startup::CreateCompanyFolder(tab.PthData, QStringLiteral("Bench"));
        tab.Firma = QStringLiteral("Bench");
        return true;
    };
    startup::TTab tab(dialogs, {choose, {}});
    if (tab.DataModuleCreate() != startup::TTab::Start::Ready) {
        std::fprintf(stderr, "start-up failed: %s\n", qPrintable(dialogs.texts().join(" | ")));
        return 1;
    }
    auto& dok = tab.DataDB().table("Dok");
    auto& dop = tab.DataDB().table("DoP");
    const report::ReportTemplate t =
        report::ReportTemplate::Load(QStringLiteral(MORVANE_SOURCE_DIR "/app/PrintSets/Faktura/Faktúra.xml"));

    for (int items : {10, 1000}) {
        const qint64 bm = AddInvoice(dok, dop, QStringLiteral("2025/%1").arg(items), items);
        double best = 1e9;
        size_t pages = 0;
        for (int run = 0; run < 3; ++run) {
            dok.gotoBookmark(bm);
            QElapsedTimer timer;
            timer.start();
            report::ProgramReportData data(tab, {});
            const report::PreparedReport r = report::Prepare(t, data.data());
            const QString pdf = home + QStringLiteral("/faktura-%1.pdf").arg(items);
            QString error;
            if (!report::ExportPdf(r, pdf, {QStringLiteral("Faktúra"), t.name, {}}, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
            pages = r.pages.size();
        }
        std::printf("invoice of %d items: prepared and exported to PDF (%zu pages) in %.3f s (target %s)\n", items,
                    pages, best, items == 10 ? "0.3 s" : "3 s");
    }
    return 0;
}
