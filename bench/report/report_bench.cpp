// The shipped invoice template over a real company, for an invoice of 1,000 items and one of
// 10 items, both written by another process (as a user's invoices are: the report reads files it
// did not write itself). Prints
//  - the first run of fresh processes, one process per run: preparing and exporting the
//    1,000-item invoice (fonts, template and files cold), by turns with processes whose first
//    run is a bare QPdfWriter painting as many pages with one line of text per item;
//  - then in one process, the first run beside the median of the others: preparing the report
//    (the data read, bands laid out into pages), exporting the prepared pages to PDF, timed
//    apart, beside the bare QPdfWriter.
// The first runs also print the page faults of their timed part: memory a process touches for the
// first time costs a fault per 4 KB page, some microseconds each on a virtual machine, and that
// is a good part of where a first run's time goes beyond its instructions.
// The heap is set up as the program sets it at start (startup::TuneHeap), for the bare writer
// too; the run says so.
// Usage: report_bench [folder for the company and the PDFs]   (default: a temp folder, removed after)
//   (report_bench --write FOLDER and report_bench --first FOLDER report|bare PAGES are the
//   processes it starts itself)
#include <sys/resource.h>

#include <QDir>
#include <QProcess>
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

// Page faults of this process so far (the first touches of memory pages).
long Faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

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

constexpr int kFirstRuns = 7;

// The company in `home`, ready; exits on failure.
struct Company {
    utils::ScriptedDialogs dialogs;
    std::unique_ptr<startup::TTab> tab;
    explicit Company(const QString& home) {
        QDir().mkpath(home + "/Data");
        qputenv("MORVANE_HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + "/config").toLocal8Bit());
        auto choose = [](startup::TTab& t) {
            startup::CreateCompanyFolder(t.PthData, QStringLiteral("Bench"));
            t.Firma = QStringLiteral("Bench");
            return true;
        };
        tab = std::make_unique<startup::TTab>(dialogs, startup::TTab::Ui{choose, {}});
        if (tab->DataModuleCreate() != startup::TTab::Start::Ready) {
            std::fprintf(stderr, "start-up failed: %s\n", qPrintable(dialogs.texts().join(" | ")));
            std::exit(1);
        }
        // The whole table: the main window's list of this year is not needed here.
        tab->DataDB().table("Dok").setView({});
    }
    // Puts the documents on the invoice numbered `cislo`.
    void find(int items) {
        if (!tab->DataDB().table("Dok").locate({QStringLiteral("Cislo")}, {QStringLiteral("2025/%1").arg(items)})) {
            std::fprintf(stderr, "the invoice of %d items is missing\n", items);
            std::exit(1);
        }
    }
};

report::ReportTemplate Template() {
    return report::ReportTemplate::Load(QStringLiteral(MORVANE_SOURCE_DIR "/app/PrintSets/Faktura/Faktúra.xml"));
}

// One preparation and export of the invoice the documents are on; false on a failed export.
// `faults` gets the page faults of both.
bool PrepareAndExport(startup::TTab& tab, const report::ReportTemplate& t, const QString& pdf, double& prepared,
                      double& exported, size_t& pages, long* faults = nullptr) {
    const long faultsBefore = Faults();
    QElapsedTimer timer;
    timer.start();
    report::ProgramReportData data(tab, {});
    const report::PreparedReport r = report::Prepare(t, data.data());
    prepared = Ms(timer);
    timer.restart();
    QString error;
    if (!report::ExportPdf(r, pdf, {QStringLiteral("Faktúra"), t.name, {}}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    exported = Ms(timer);
    if (faults) *faults = Faults() - faultsBefore;
    pages = r.pages.size();
    return true;
}

// The processes this benchmark starts: the writer of the invoices, and one first run.
int Child(const QStringList& args) {
    const QString home = args.value(1);
    if (args.value(0) == "--write") {
        Company c(home);
        auto& dok = c.tab->DataDB().table("Dok");
        auto& dop = c.tab->DataDB().table("DoP");
        for (int items : {1000, 10}) AddInvoice(dok, dop, QStringLiteral("2025/%1").arg(items), items);
        std::printf("0 0 0 0\n");
        return 0;
    }
    QElapsedTimer timer;
    if (args.value(2) == "bare") {
        const long faultsBefore = Faults();
        timer.start();
        BarePdf(home + "/bare-first.pdf", args.value(3).toInt(), 1000);
        const double ms = Ms(timer);
        std::printf("%.3f 0 0 %ld\n", ms, Faults() - faultsBefore);
        return 0;
    }
    Company c(home);
    c.find(1000);
    const report::ReportTemplate t = Template();
    double prepared = 0, exported = 0;
    size_t pages = 0;
    long faults = 0;
    if (!PrepareAndExport(*c.tab, t, home + "/faktura-first.pdf", prepared, exported, pages, &faults)) return 1;
    std::printf("%.3f %.3f %zu %ld\n", prepared, exported, pages, faults);
    return 0;
}

// Runs this program with `args`; its one line of figures (the last: page faults).
bool RunChild(const QStringList& args, double& a, double& b, int& c, double& faults) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "report_bench %s failed\n", qPrintable(args.join(' ')));
        return false;
    }
    return std::sscanf(p.readAllStandardOutput().constData(), "%lf %lf %d %lf", &a, &b, &c, &faults) == 4;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The heap as the program sets it at start; the bare writer runs in the same process.
    const bool heapTuned = startup::TuneHeap();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && (args[0] == "--write" || args[0] == "--first")) return Child(args);
    QTemporaryDir tmp;
    // A company of its own, made afresh in the folder given.
    const QString home = (!args.isEmpty() ? args[0] : tmp.path()) + "/report-bench";
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    std::printf("heap: %s\n", heapTuned ? "as the program sets it at start (kept up to 64 MiB, blocks over 32 MiB mapped), "
                                          "the bare writer too"
                                        : "allocator defaults (the settings were refused)");
    {
        double a = 0, b = 0, f = 0;
        int c = 0;
        if (!RunChild({"--write", home}, a, b, c, f)) return 1;
    }

    // First runs, one fresh process each, by turns with the bare writer's first runs.
    {
        std::vector<double> firsts, prepares, exports, bares, reportFaults, bareFaults;
        int pages = 0;
        for (int run = 0; run < kFirstRuns; ++run) {
            for (int k = 0; k < 2; ++k) {
                const bool report = (k == 0) == (run % 2 == 0) || pages == 0;
                double a = 0, b = 0, f = 0;
                int c = 0;
                if (report) {
                    if (!RunChild({"--first", home, "report"}, a, b, c, f)) return 1;
                    prepares.push_back(a);
                    exports.push_back(b);
                    firsts.push_back(a + b);
                    reportFaults.push_back(f);
                    pages = c;
                } else {
                    if (!RunChild({"--first", home, "bare", QString::number(pages)}, a, b, c, f)) return 1;
                    bares.push_back(a);
                    bareFaults.push_back(f);
                }
            }
        }
        while (bares.size() < firsts.size()) {   // the first round ran the report twice to learn its pages
            double a = 0, b = 0, f = 0;
            int c = 0;
            if (!RunChild({"--first", home, "bare", QString::number(pages)}, a, b, c, f)) return 1;
            bares.push_back(a);
            bareFaults.push_back(f);
        }
        const double median = Median(firsts), worst = *std::max_element(firsts.begin(), firsts.end());
        std::printf("invoice of 1000 items written by another process, %d pages; the first run of %zu fresh processes:\n", pages,
                    firsts.size());
        std::printf("  prepare + export    median %7.2f ms (prepare %.2f + export %.2f), runs %.2f-%.2f ms\n", median,
                    Median(prepares), Median(exports), *std::min_element(firsts.begin(), firsts.end()), worst);
        std::printf("  bare QPdfWriter     median %7.2f ms, runs %.2f-%.2f ms (first run of as many processes, as many pages)\n",
                    Median(bares), *std::min_element(bares.begin(), bares.end()), *std::max_element(bares.begin(), bares.end()));
        std::printf("  page faults         median %.0f, bare writer %.0f (memory touched for the first time, 4 KB a fault)\n",
                    Median(reportFaults), Median(bareFaults));
        std::printf("  x%.2f the bare writer   (target median <= 85 ms: %s; every run <= 100 ms on a quiet machine: %s)\n",
                    median / Median(bares), median <= 85 ? "met" : "MISSED", worst <= 100 ? "met" : "MISSED");
    }

    Company c(home);
    const report::ReportTemplate t = Template();
    constexpr int kRuns = 7;
    for (int items : {1000, 10}) {
        Series prepare, exportPdf, both, bare;
        size_t pages = 0;
        for (int run = 0; run < kRuns; ++run) {
            c.find(items);
            double prepared = 0, exported = 0;
            if (!PrepareAndExport(*c.tab, t, home + QStringLiteral("/faktura-%1.pdf").arg(items), prepared, exported, pages)) return 1;
            prepare.ms.push_back(prepared);
            exportPdf.ms.push_back(exported);
            both.ms.push_back(prepared + exported);
            QElapsedTimer timer;
            timer.start();
            BarePdf(home + QStringLiteral("/bare-%1.pdf").arg(items), static_cast<int>(pages), items);
            bare.ms.push_back(Ms(timer));
        }
        std::printf("invoice of %d items, %zu pages, in one process (%d runs, the first of the process apart):\n", items,
                    pages, kRuns);
        std::printf("  prepare             first %7.2f ms   median %7.2f ms\n", prepare.first(), prepare.median());
        std::printf("  PDF export          first %7.2f ms   median %7.2f ms\n", exportPdf.first(), exportPdf.median());
        std::printf("  bare QPdfWriter     first %7.2f ms   median %7.2f ms   (as many pages, a line per item)\n", bare.first(),
                    bare.median());
        std::printf("  prepare + export    first %7.2f ms   median %7.2f ms\n", both.first(), both.median());
    }
    return 0;
}
