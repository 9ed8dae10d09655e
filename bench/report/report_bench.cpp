// The shipped invoice template over a real company, for an invoice of 1,000 items (the first of
// the process: fonts and template cold) and one of 10 items. Prints, the first run beside the
// median of the others,
//  - preparing the report (the data read, bands laid out into pages),
//  - exporting the prepared pages to PDF, timed apart,
//  - beside the export, by turns: a bare QPdfWriter painting as many pages with one line of text
//    per item (the floor of writing such a PDF at all).
// The heap is set up as the program sets it at start (startup::TuneHeap), for the bare writer
// too, which runs in the same process; the run says so.
// Usage: report_bench [folder for the PDFs]   (default: a temp folder, removed after)
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/report/page_painter.h"
#include "app/core/report/report_datasets.h"
#include "app/core/report/report_engine.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/heap.h"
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

struct Series {
    std::vector<double> ms;
    double first() const { return ms.front(); }
    double median() const {
        std::vector<double> v(ms.begin() + (ms.size() > 1 ? 1 : 0), ms.end());
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// As many A4 pages as the report, one line of text per item.
void BarePdf(const QString& path, int pages, int items) {
    QPdfWriter w(path);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setResolution(300);
    QPainter p(&w);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    const int perPage = std::max(1, (items + pages - 1) / pages);
    for (int page = 0, item = 0; page < pages; ++page) {
        if (page > 0) w.newPage();
        for (int line = 0; line < perPage && item < items; ++line, ++item)
            p.drawText(150, 300 + line * 60, QStringLiteral("%1  Tovar číslo %1 s dlhším popisom položky  ks  1,000  %2,00 €")
                                                 .arg(item + 1)
                                                 .arg(10 + item % 50));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The heap as the program sets it at start; the bare writer runs in the same process.
    const bool heapTuned = startup::TuneHeap();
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
    dok.setView({});   // the whole table: the main window's list of this year is not needed here
    const report::ReportTemplate t =
        report::ReportTemplate::Load(QStringLiteral(MORVANE_SOURCE_DIR "/app/PrintSets/Faktura/Faktúra.xml"));

    std::printf("heap: %s\n", heapTuned ? "as the program sets it at start (kept up to 64 MiB, blocks over 32 MiB mapped), "
                                          "the bare writer too"
                                        : "allocator defaults (the settings were refused)");
    constexpr int kRuns = 7;
    for (int items : {1000, 10}) {
        const qint64 bm = AddInvoice(dok, dop, QStringLiteral("2025/%1").arg(items), items);
        Series prepare, exportPdf, both, bare;
        size_t pages = 0;
        for (int run = 0; run < kRuns; ++run) {
            dok.gotoBookmark(bm);
            const QString pdf = home + QStringLiteral("/faktura-%1.pdf").arg(items);
            QElapsedTimer timer;
            timer.start();
            report::ProgramReportData data(tab, {});
            const report::PreparedReport r = report::Prepare(t, data.data());
            const double prepared = Ms(timer);
            timer.restart();
            QString error;
            if (!report::ExportPdf(r, pdf, {QStringLiteral("Faktúra"), t.name, {}}, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            const double exported = Ms(timer);
            prepare.ms.push_back(prepared);
            exportPdf.ms.push_back(exported);
            both.ms.push_back(prepared + exported);
            pages = r.pages.size();
            timer.restart();
            BarePdf(home + QStringLiteral("/bare-%1.pdf").arg(items), static_cast<int>(pages), items);
            bare.ms.push_back(Ms(timer));
        }
        std::printf("invoice of %d items, %zu pages (%d runs):\n", items, pages, kRuns);
        std::printf("  prepare             first %7.2f ms   median %7.2f ms\n", prepare.first(), prepare.median());
        std::printf("  PDF export          first %7.2f ms   median %7.2f ms\n", exportPdf.first(), exportPdf.median());
        std::printf("  bare QPdfWriter     first %7.2f ms   median %7.2f ms   (as many pages, a line per item)\n", bare.first(),
                    bare.median());
        std::printf("  prepare + export    first %7.2f ms   median %7.2f ms", both.first(), both.median());
        if (items == 1000)
            std::printf("   (target first run <= 100 ms: %s)", both.first() <= 100 ? "met" : "MISSED");
        std::printf("\n");
    }
    return 0;
}
