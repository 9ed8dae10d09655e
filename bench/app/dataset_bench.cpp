// The dataset layer against what it is built on, over the benchmarks' company of 100,000
// documents (bench/common/company_fill.h). Prints
//  - the data module's start-up road to ready (settings, company, stamp check, upgrade check,
//    the 13 tables opened, login check, last document), first in the process and warm,
//  - the range the main window's first list sets (this year's invoices in EUR, in index order,
//    four fields of every row read: S2, Odb, Cislo, DVyst) four ways, by turns in every round:
//      handle: a Table set to the range, its rows gone through with asInt/asString/asDate by
//              the fields' handles (looked up once per reading);
//      name:   the same by the fields' names on every row, as most of the program reads;
//      raw:    one SQLite query on its own connection opened as the layer opens its own (no
//              per-call mutex, the same page cache), prepared once, every value turned into
//              the same int, QString and QDate as the layer's typed readers turn it, with no
//              QVariant on the way;
//      step:   the same query and a bare sqlite3_step loop reading the columns' bytes, nothing
//              converted.
//    The first round of the process is printed beside the medians of the others.
// Usage: app_dataset_bench [--rounds N]
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <vector>

#include "app/core/database/company_db.h"
#include "app/core/dataset/collation.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "bench/common/company_fill.h"

using morvane::dataset::Table;

namespace {

constexpr int kDocuments = 100000;

struct RangeResult {
    int rows = 0;
    qint64 sum = 0;
};

struct Series {
    std::vector<double> ms;
    double first() const { return ms.front(); }
    double median() const {
        std::vector<double> v(ms.begin() + (ms.size() > 1 ? 1 : 0), ms.end());
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

double Timed(Series& s, const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    s.ms.push_back(ms);
    return ms;
}

// The fields by name on every row, each name a literal as callers write it. (The readings are
// kept out of line, so a profiler counts each apart.)
RangeResult LayerRangeByName(Table& dok, const QDate& from, const QDate& to) {
    RangeResult r;
    dok.setRange({2, 2, from}, {2, 2, to});
    for (dok.first(); !dok.eof(); dok.next()) {
        r.sum += dok.asInt(QStringLiteral("S2")) + dok.asInt(QStringLiteral("Odb")) + dok.asString(QStringLiteral("Cislo")).size() +
                 dok.asDate(QStringLiteral("DVyst")).day();
        ++r.rows;
    }
    return r;
}

RangeResult LayerRange(Table& dok, const QDate& from, const QDate& to) {
    RangeResult r;
    // The fields are looked up once and read by handle, as a reader of many rows does.
    const int s2 = dok.fieldIndex(QStringLiteral("S2")), odb = dok.fieldIndex(QStringLiteral("Odb")),
              cislo = dok.fieldIndex(QStringLiteral("Cislo")), dvyst = dok.fieldIndex(QStringLiteral("DVyst"));
    dok.setRange({2, 2, from}, {2, 2, to});
    for (dok.first(); !dok.eof(); dok.next()) {
        r.sum += dok.asInt(s2) + dok.asInt(odb) + dok.asString(cislo).size() + dok.asDate(dvyst).day();
        ++r.rows;
    }
    return r;
}

class Raw {
public:
    Raw(const QString& path, const QDate& from, const QDate& to)
        : from_(from.toString(Qt::ISODate).toUtf8()), to_(to.toString(Qt::ISODate).toUtf8()) {
        // Opened as the layer opens a table: read-write, without SQLite's per-call mutex.
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
            std::exit(1);
        }
        morvane::dataset::RegisterCollation(db_);
        sqlite3_exec(db_, "PRAGMA cache_size=-16000", nullptr, nullptr, nullptr);   // as the layer sets
    }
    ~Raw() {
        sqlite3_finalize(st_);
        sqlite3_close(db_);
    }

    // Values as the layer's typed readers give them: integers, a QString from the UTF-8 bytes
    // and a QDate from the stored yyyy-MM-dd.
    __attribute__((noinline)) RangeResult converted() {
        RangeResult r;
        begin();
        while (sqlite3_step(st_) == SQLITE_ROW) {
            const qint64 s2 = sqlite3_column_int64(st_, 0);
            const qint64 odb = sqlite3_column_int64(st_, 1);
            const QString cislo = Text(st_, 2);
            const QDate dvyst = Date(reinterpret_cast<const char*>(sqlite3_column_text(st_, 3)), sqlite3_column_bytes(st_, 3));
            r.sum += s2 + odb + cislo.size() + dvyst.day();
            ++r.rows;
        }
        sqlite3_reset(st_);
        return r;
    }

    // The floor: the rows stepped over, the columns' bytes looked at, nothing converted.
    __attribute__((noinline)) RangeResult stepped() {
        RangeResult r;
        begin();
        while (sqlite3_step(st_) == SQLITE_ROW) {
            r.sum += sqlite3_column_int64(st_, 0) + sqlite3_column_int64(st_, 1) + sqlite3_column_bytes(st_, 2);
            const char* date = reinterpret_cast<const char*>(sqlite3_column_text(st_, 3));
            r.sum += date && std::strlen(date) >= 10 ? (date[8] - '0') * 10 + (date[9] - '0') : 0;
            ++r.rows;
        }
        sqlite3_reset(st_);
        return r;
    }

private:
    static QString Text(sqlite3_stmt* st, int col) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col));
    }
    static QDate Date(const char* d, int len) {
        if (!d || len != 10 || d[4] != '-' || d[7] != '-') return QDate::fromString(QString::fromUtf8(d, len), Qt::ISODate);
        auto digits = [d](int from, int count) {
            int v = 0;
            for (int k = from; k < from + count; ++k) v = v * 10 + (d[k] - '0');
            return v;
        };
        return QDate(digits(0, 4), digits(5, 2), digits(8, 2));
    }
    void begin() {
        if (!st_)
            sqlite3_prepare_v2(db_,
                               "SELECT S2,Odb,Cislo,DVyst FROM Dok WHERE Typ=? AND Mena=? AND DVyst>=? AND DVyst<=? "
                               "ORDER BY Typ,Mena,DVyst,rowid",
                               -1, &st_, nullptr);
        sqlite3_bind_int(st_, 1, 2);
        sqlite3_bind_int(st_, 2, 2);
        sqlite3_bind_text(st_, 3, from_.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st_, 4, to_.constData(), -1, SQLITE_STATIC);
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    QByteArray from_, to_;
};

const char* Verdict(bool ok) { return ok ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 21;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(3, std::atoi(argv[i + 1]));
    const int year = QDate::currentDate().year();
    const QString root = bench::CompanyRoot(kDocuments, year);
    const QString home = root + "/home", folder = home + "/Data/Bench";
    qputenv("MORVANE_HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());

    morvane::utils::ScriptedDialogs dialogs;
    auto choose = [](morvane::startup::TTab& tab) {
        tab.Firma = QStringLiteral("Bench");
        return true;
    };
    Series start;
    for (int i = 0; i < 6; ++i) {
        bool ready = false;
        Timed(start, [&] {
            morvane::startup::TTab tab(dialogs, {choose, {}});
            ready = tab.DataModuleCreate() == morvane::startup::TTab::Start::Ready;
        });
        if (!ready || !dialogs.shown().isEmpty()) {
            std::fprintf(stderr, "start-up did not reach ready: %s\n", qPrintable(dialogs.texts().join(" | ")));
            return 1;
        }
    }

    const QDate from(year, 1, 1), to(year, 12, 31);
    Table dok(morvane::database::CompanyTableDef("Dok"), folder);
    dok.open();
    Raw raw(folder + "/Dok.dat", from, to);
    Series layer, byName, converted, stepped;
    RangeResult viaLayer, viaName, viaRaw, viaStep;
    for (int r = 0; r < rounds; ++r) {
        // By turns, each in every place of the order in its turn, so all four meet the same
        // state of the machine and of the caches.
        for (int k = 0; k < 4; ++k) {
            switch ((r + k) % 4) {
            case 0: Timed(layer, [&] { viaLayer = LayerRange(dok, from, to); }); break;
            case 1: Timed(byName, [&] { viaName = LayerRangeByName(dok, from, to); }); break;
            case 2: Timed(converted, [&] { viaRaw = raw.converted(); }); break;
            default: Timed(stepped, [&] { viaStep = raw.stepped(); }); break;
            }
        }
    }
    if (viaLayer.rows != viaRaw.rows || viaLayer.sum != viaRaw.sum || viaStep.rows != viaRaw.rows || viaStep.sum != viaRaw.sum ||
        viaName.rows != viaRaw.rows || viaName.sum != viaRaw.sum) {
        std::fprintf(stderr, "the readings disagree: layer %d/%lld, raw %d/%lld, step %d/%lld rows/sum\n", viaLayer.rows,
                     static_cast<long long>(viaLayer.sum), viaRaw.rows, static_cast<long long>(viaRaw.sum), viaStep.rows,
                     static_cast<long long>(viaStep.sum));
        return 1;
    }

    std::printf("company of %s; start-up to ready (open company, checks, 13 tables, last document): first %.1f ms, "
                "median %.1f ms\n",
                qPrintable(bench::Describe(bench::Shape(kDocuments, bench::History::Long))), start.first(), start.median());
    std::printf("range on Dok (Typ 2, Mena 2, %d), %d rows, 4 fields each; %d rounds by turns:\n", year, viaLayer.rows, rounds);
    std::printf("  dataset layer by handle                first %7.2f ms   median %7.2f ms\n", layer.first(), layer.median());
    std::printf("  dataset layer by name                  first %7.2f ms   median %7.2f ms\n", byName.first(), byName.median());
    std::printf("  raw SQLite, opened, prepared and converting as the layer, no QVariant\n"
                "                                         first %7.2f ms   median %7.2f ms\n",
                converted.first(), converted.median());
    std::printf("  bare sqlite3_step loop                 first %7.2f ms   median %7.2f ms\n", stepped.first(), stepped.median());
    const double toRaw = layer.median() / converted.median(), nameToRaw = byName.median() / converted.median(),
                 toStep = layer.median() / stepped.median();
    std::printf("  by handle / raw  %.2f (target <= 1.3: %s)\n", toRaw, Verdict(toRaw <= 1.3));
    std::printf("  by name / raw    %.2f (target <= 1.4: %s)\n", nameToRaw, Verdict(nameToRaw <= 1.4));
    std::printf("  by handle / step %.2f (target <= 2.0: %s)\n", toStep, Verdict(toStep <= 2.0));
    return 0;
}
