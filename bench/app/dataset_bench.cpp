// A large company: 100,000 documents with 500,000 items. Prints
//  - the time from opening the company to ready (the data module's start-up road: settings,
//    company, stamp check, upgrade check, opening the 13 tables, login check, last document),
//  - a range query on Dok (one type, one currency, one year, in index order, four fields read
//    per row) through the dataset layer and the same query in raw SQLite.
// Usage: app_dataset_bench [work folder]   (default: a new folder under /tmp, removed after)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

#include "app/core/database/company_db.h"
#include "app/core/dataset/collation.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"

using morvane::database::CompanyDb;
using morvane::dataset::Table;

namespace {

constexpr int kDocuments = 100000;
constexpr int kItemsPerDocument = 5;
constexpr int kCustomers = 2000;
const QDate kFrom(2025, 1, 1), kTo(2025, 12, 31);

void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

sqlite3* OpenRaw(const QString& path) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    morvane::dataset::RegisterCollation(db);  // the case-insensitive indexes sort with it
    return db;
}

// Fills the company's tables directly (the data, not the layer, is what is measured here).
void Fill(const QString& folder) {
    {
        sqlite3* db = OpenRaw(folder + "/Adr.dat");
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Adr(PCSk,Nazov1,Mesto,PSC,ICO) VALUES(1,?,?,'811 01',?)", -1, &st, nullptr);
        for (int i = 1; i <= kCustomers; ++i) {
            const QByteArray name = QStringLiteral("Odberateľ č. %1").arg(i).toUtf8();
            const QByteArray city = (i % 2 ? QStringLiteral("Bratislava") : QStringLiteral("Žilina")).toUtf8();
            const QByteArray ico = QByteArray::number(10000000 + i);
            sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, city.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, ico.constData(), -1, SQLITE_TRANSIENT);
            Check(sqlite3_step(st), db, "Adr");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit Adr");
        sqlite3_close(db);
    }
    sqlite3* dok = OpenRaw(folder + "/Dok.dat");
    sqlite3* dop = OpenRaw(folder + "/DoP.dat");
    sqlite3_exec(dok, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(dop, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* d = nullptr;
    sqlite3_stmt* p = nullptr;
    sqlite3_prepare_v2(dok,
                       "INSERT INTO Dok(PC,PC_,Typ,Mena,Odb,Spc,DVyst,DDTS,DSpl,Cislo,SpUhr,S0,S1,S2,D1,D2,Zaokr,Uhr,Ucet,KS) "
                       "VALUES(?1,?1,?2,?3,?4,0,?5,?5,?6,?7,1,0,0,?8,10,20,0,?9,1,'0308')",
                       -1, &d, nullptr);
    sqlite3_prepare_v2(dop, "INSERT INTO DoP(PCDok,PCUsP,PopisFree,MJFree,Cena,DPH,Mnoz,Zlava) VALUES(?,0,?,'ks',?,2,?,0)", -1, &p,
                       nullptr);
    const QDate first(2021, 1, 1);
    const int days = static_cast<int>(first.daysTo(kTo)) + 1;
    for (int i = 1; i <= kDocuments; ++i) {
        const int typ = (i % 5 < 2) ? 2 : (i % 10);  // invoices are the most common type
        const int mena = (i % 17 == 0) ? 0 : 2;
        const QByteArray date = first.addDays(static_cast<qint64>(i) * 7919 % days).toString(Qt::ISODate).toUtf8();
        const QByteArray due = first.addDays(static_cast<qint64>(i) * 7919 % days + 14).toString(Qt::ISODate).toUtf8();
        const QByteArray cislo = QStringLiteral("FA-%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_int(d, 1, i);
        sqlite3_bind_int(d, 2, typ);
        sqlite3_bind_int(d, 3, mena);
        sqlite3_bind_int(d, 4, 1 + i % kCustomers);
        sqlite3_bind_text(d, 5, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(d, 6, due.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(d, 7, cislo.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(d, 8, static_cast<sqlite3_int64>(i % 1000) * 10000);
        sqlite3_bind_int(d, 9, i % 3 == 0);
        Check(sqlite3_step(d), dok, "Dok");
        sqlite3_reset(d);
        for (int k = 0; k < kItemsPerDocument; ++k) {
            const QByteArray text = QStringLiteral("Položka %1/%2").arg(i).arg(k).toUtf8();
            sqlite3_bind_int(p, 1, i);
            sqlite3_bind_text(p, 2, text.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(p, 3, static_cast<sqlite3_int64>(k + 1) * 12500);
            sqlite3_bind_int64(p, 4, 10000);
            Check(sqlite3_step(p), dop, "DoP");
            sqlite3_reset(p);
        }
    }
    sqlite3_finalize(d);
    sqlite3_finalize(p);
    Check(sqlite3_exec(dok, "COMMIT", nullptr, nullptr, nullptr), dok, "commit Dok");
    Check(sqlite3_exec(dop, "COMMIT", nullptr, nullptr, nullptr), dop, "commit DoP");
    sqlite3_close(dok);
    sqlite3_close(dop);
}

struct RangeResult {
    int rows = 0;
    qint64 sum = 0;
};

// The range the main window's filter sets: type, currency, a period of issue dates.
RangeResult LayerRange(Table& dok) {
    RangeResult r;
    static const QString s2 = QStringLiteral("S2"), odb = QStringLiteral("Odb"), cislo = QStringLiteral("Cislo"),
                         dvyst = QStringLiteral("DVyst");
    dok.setRange({2, 2, kFrom}, {2, 2, kTo});
    for (dok.first(); !dok.eof(); dok.next()) {
        r.sum += dok.asInt(s2) + dok.asInt(odb) + dok.asString(cislo).size() + dok.asDate(dvyst).day();
        ++r.rows;
    }
    return r;
}

RangeResult RawRange(sqlite3* db) {
    RangeResult r;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT S2,Odb,Cislo,DVyst FROM Dok WHERE Typ=? AND Mena=? AND DVyst>=? AND DVyst<=? "
                       "ORDER BY Typ,Mena,DVyst,rowid",
                       -1, &st, nullptr);
    const QByteArray from = kFrom.toString(Qt::ISODate).toUtf8(), to = kTo.toString(Qt::ISODate).toUtf8();
    sqlite3_bind_int(st, 1, 2);
    sqlite3_bind_int(st, 2, 2);
    sqlite3_bind_text(st, 3, from.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 4, to.constData(), -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString cislo = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        const QDate date = QDate::fromString(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))), Qt::ISODate);
        r.sum += sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 1) + cislo.size() + date.day();
        ++r.rows;
    }
    sqlite3_finalize(st);
    return r;
}

// The same range read as whole rows, every column taken from SQLite, for comparison.
RangeResult RawRangeWholeRows(sqlite3* db) {
    RangeResult r;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rowid,* FROM Dok WHERE Typ=? AND Mena=? AND DVyst>=? AND DVyst<=? "
                       "ORDER BY Typ,Mena,DVyst,rowid",
                       -1, &st, nullptr);
    const QByteArray from = kFrom.toString(Qt::ISODate).toUtf8(), to = kTo.toString(Qt::ISODate).toUtf8();
    sqlite3_bind_int(st, 1, 2);
    sqlite3_bind_int(st, 2, 2);
    sqlite3_bind_text(st, 3, from.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 4, to.constData(), -1, SQLITE_STATIC);
    const int cols = sqlite3_column_count(st);
    std::string bytes;
    while (sqlite3_step(st) == SQLITE_ROW) {
        bytes.clear();
        for (int c = 0; c < cols; ++c) {
            const int t = sqlite3_column_type(st, c);
            if (t == SQLITE_TEXT) bytes.append(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
            else if (t == SQLITE_INTEGER) r.sum += sqlite3_column_int64(st, c) & 0;
        }
        ++r.rows;
    }
    sqlite3_finalize(st);
    return r;
}

template <typename F>
double BestMs(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];  // median
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString home = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    QDir().mkpath(home + "/Data/Bench");
    qputenv("MORVANE_HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toLocal8Bit());
    const QString folder = home + "/Data/Bench";

    morvane::utils::ScriptedDialogs dialogs;
    if (!QFile::exists(folder + "/DoT.dat")) {
        QElapsedTimer t;
        t.start();
        CompanyDb db(folder, 1051, dialogs);
        db.createAll();
        db.closeAll();
        Fill(folder);
        std::printf("made a company with %d documents and %d items in %.1f s\n", kDocuments, kDocuments * kItemsPerDocument,
                    static_cast<double>(t.elapsed()) / 1000.0);
    }

    auto choose = [](morvane::startup::TTab& tab) {
        tab.Firma = QStringLiteral("Bench");
        return true;
    };
    int ready = 0;
    const double startMs = BestMs(5, [&] {
        morvane::startup::TTab tab(dialogs, {choose, {}});
        ready += tab.DataModuleCreate() == morvane::startup::TTab::Start::Ready;
    });
    if (ready != 5 || !dialogs.shown().isEmpty()) {
        std::fprintf(stderr, "start-up did not reach ready: %s\n", qPrintable(dialogs.texts().join(" | ")));
        return 1;
    }

    Table dok(morvane::database::CompanyTableDef("Dok"), folder);
    dok.open();
    sqlite3* raw = OpenRaw(folder + "/Dok.dat");
    RangeResult viaLayer, viaRaw;
    LayerRange(dok);  // warm the page cache for both
    RawRange(raw);
    const double layerMs = BestMs(7, [&] { viaLayer = LayerRange(dok); });
    const double rawMs = BestMs(7, [&] { viaRaw = RawRange(raw); });
    const double rawWholeMs = BestMs(7, [&] { RawRangeWholeRows(raw); });
    const double keysMs = BestMs(7, [&] { dok.setRange({2, 2, kFrom}, {2, 2, kTo}); });
    sqlite3_close(raw);
    if (viaLayer.rows != viaRaw.rows || viaLayer.sum != viaRaw.sum) {
        std::fprintf(stderr, "the two queries disagree: %d/%lld rows/sum against %d/%lld\n", viaLayer.rows,
                     static_cast<long long>(viaLayer.sum), viaRaw.rows, static_cast<long long>(viaRaw.sum));
        return 1;
    }

    std::printf("start-up to ready (open company, check, open 13 tables, last document): %.1f ms (target < 1500 ms)\n", startMs);
    std::printf("range on Dok (Typ 2, Mena 2, %s..%s), %d rows, 4 fields each:\n", qPrintable(kFrom.toString(Qt::ISODate)),
                qPrintable(kTo.toString(Qt::ISODate)), viaLayer.rows);
    std::printf("  dataset layer %.2f ms (of which setting the range %.2f ms)\n", layerMs, keysMs);
    std::printf("  raw SQLite, the four fields: %.2f ms, ratio %.2f (target <= 1.5)\n", rawMs, layerMs / rawMs);
    std::printf("  raw SQLite, whole rows: %.2f ms, ratio %.2f\n", rawWholeMs, layerMs / rawWholeMs);
    return 0;
}
