// The program started as users start it, a process of build/bin/morvane, until its main window
// has painted the document list, beside a bare Qt program whose main window paints a table of
// as many rows. A probe loaded into both (LD_PRELOAD, bench/startup/paint_probe.cpp) notes the
// moment of that paint, the bytes the process has read (rchar of /proc/self/io: every read
// call, whether the page cache or the disk served it) and its peak memory (VmHWM).
//
// Companies of 10,000 and 100,000 documents (and 1,000,000 with MORVANE_BENCH_1M=1: making it
// takes a few minutes; the companies are kept, see bench::DataFolder), each in two shapes: a
// long history at 20,000 a year up to the end of this year (this year's list alike at every
// size) and five busy years (this year's list grows with the company). The two programs run by
// turns, every run a fresh process; the first run after the company was made is printed
// beside the medians of the others.
//   startup_bench [--runs N]
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/common/company_fill.h"

extern char** environ;

namespace {

struct Sample {
    double ms = 0;
    long long rchar = 0, readBytes = 0, hwmKb = 0;
    int rows = 0;
};

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Runs `argv` with the probe and the company's folders; returns what the probe saw.
bool RunProbed(const std::vector<std::string>& argv, const QString& home, const QString& config, const QString& out, Sample& s) {
    QFile::remove(out);
    std::vector<std::string> env;
    auto ours = [](const std::string& v) {
        for (const char* name : {"QT_QPA_PLATFORM=", "LD_PRELOAD=", "MORVANE_HOME=", "XDG_CONFIG_HOME=", "MORVANE_PROBE_OUT="})
            if (v.rfind(name, 0) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!ours(*e)) env.emplace_back(*e);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back(std::string("LD_PRELOAD=") + MORVANE_PAINT_PROBE);
    env.push_back("MORVANE_HOME=" + home.toStdString());
    env.push_back("XDG_CONFIG_HOME=" + config.toStdString());
    env.push_back("MORVANE_PROBE_OUT=" + out.toStdString());
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const long long start = NowNs();
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(errno));
        return false;
    }
    int status = 0;
    for (int waited = 0;; waited += 5) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (waited > 60000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "%s did not paint its window within a minute\n", args[0]);
            return false;
        }
        usleep(5000);
    }
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s ended (status %d) without painting a table\n", args[0], status);
        return false;
    }
    long long painted = 0;
    if (std::sscanf(f.readAll().constData(), "%lld %lld %lld %lld %d", &painted, &s.rchar, &s.readBytes, &s.hwmKb, &s.rows) != 5)
        return false;
    s.ms = static_cast<double>(painted - start) / 1e6;
    return true;
}

struct Series {
    std::vector<Sample> runs;
    const Sample& first() const { return runs.front(); }
    double median(double Sample::*field) const {
        std::vector<double> v;
        for (size_t i = 1; i < runs.size(); ++i) v.push_back(runs[i].*field);
        std::sort(v.begin(), v.end());
        return v.empty() ? runs.front().*field : v[v.size() / 2];
    }
    long long max(long long Sample::*field) const {
        long long m = 0;
        for (const auto& r : runs) m = std::max(m, r.*field);
        return m;
    }
};

const char* Verdict(bool ok) { return ok ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(2, std::atoi(argv[i + 1]));
    std::vector<int> sizes = {10000, 100000};
    if (qEnvironmentVariableIntValue("MORVANE_BENCH_1M") == 1) sizes.push_back(1000000);
    // Each size in both shapes: a long history (this year's list alike at every size) and five
    // busy years (this year's list grows with the company). At 100,000 they are one company.
    std::vector<bench::CompanyShape> shapes;
    for (const int documents : sizes)
        for (const auto history : {bench::History::Long, bench::History::FiveYears}) {
            const bench::CompanyShape s = bench::Shape(documents, history);
            if (shapes.empty() || shapes.back().documentsPerYear != s.documentsPerYear || shapes.back().documents != documents)
                shapes.push_back(s);
        }

    const int year = QDate::currentDate().year();
    bool allMet = true;
    std::printf("program: %s\nbaseline: %s (a bare Qt main window with a table of as many rows)\n", MORVANE_PROGRAM, MORVANE_BARE_WINDOW);
    for (const bench::CompanyShape& shape : shapes) {
        const int documents = shape.documents;
        const QString root = bench::CompanyRoot(shape, year);
        const QString home = root + "/home", config = root + "/config";
        const int listRows = bench::DocumentsInYear(shape, year, year, 2, 2);
        const int firstYear = QDate(year, 12, 31).addDays(-static_cast<qint64>(documents - 1) * 365 / shape.documentsPerYear).year();
        const QString name = bench::Describe(shape);
        std::printf("\n%s (issued %d-%d), %d items each, %d customers; this year's invoices in EUR: %d rows\n",
                    qPrintable(name), firstYear, year, shape.itemsPerDocument, shape.customers, listRows);

        Series program, bare;
        const QString out = root + "/probe.txt";
        for (int r = 0; r < runs; ++r) {
            // By turns, each first every other round, so both meet the same load of the machine.
            for (int k = 0; k < 2; ++k) {
                const bool runProgram = (k == 0) == (r % 2 == 0);
                Sample s;
                const bool ok = runProgram ? RunProbed({MORVANE_PROGRAM}, home, config, out, s)
                                           : RunProbed({MORVANE_BARE_WINDOW, std::to_string(listRows)}, home, config, out, s);
                if (!ok) return 1;
                (runProgram ? program : bare).runs.push_back(s);
            }
        }
        if (program.first().rows != listRows) {
            std::fprintf(stderr, "the program listed %d rows, the company has %d\n", program.first().rows, listRows);
            return 1;
        }
        const double pMs = program.median(&Sample::ms), bMs = bare.median(&Sample::ms);
        const double ratio = pMs / bMs;
        const double timeTarget = 2.0;
        const double mb = 1024.0 * 1024.0;
        const double readMb = static_cast<double>(program.max(&Sample::rchar)) / mb;
        const double peakMib = static_cast<double>(program.max(&Sample::hwmKb)) / 1024.0;
        const QByteArray at = name.toUtf8();
        std::printf("  to a painted main window   program: first %6.1f ms, median %6.1f ms   bare window: first %6.1f ms, "
                    "median %6.1f ms   ratio %.2f",
                    program.first().ms, pMs, bare.first().ms, bMs, ratio);
        if (documents >= 100000) {
            std::printf(" (target <= %.0fx: %s at %s)", timeTarget, Verdict(ratio <= timeTarget), at.constData());
            allMet &= ratio <= timeTarget;
        }
        std::printf("\n  bytes read at start-up     program: %.2f MB (from storage %.2f MB)   bare window: %.2f MB   "
                    "(target <= 2 MB: %s at %s)\n",
                    readMb, static_cast<double>(program.max(&Sample::readBytes)) / mb,
                    static_cast<double>(bare.max(&Sample::rchar)) / mb, Verdict(readMb <= 2.0), at.constData());
        allMet &= readMb <= 2.0;
        std::printf("  peak memory                program: %.1f MiB   bare window: %.1f MiB", peakMib,
                    static_cast<double>(bare.max(&Sample::hwmKb)) / 1024.0);
        if (documents >= 1000000) {
            std::printf(" (target <= 60 MiB: %s at %s)", Verdict(peakMib <= 60.0), at.constData());
            allMet &= peakMib <= 60.0;
        }
        std::printf("\n");
    }
    if (sizes.size() < 3) std::printf("\n(1,000,000 documents: bench/run.sh --large startup_bench)\n");
    std::printf("%s\n", allMet ? "all targets met" : "some targets missed");
    return 0;
}
