// The main window over a company with 100,000 documents. Prints
//  - the time from a change of the period, the type or the currency until the grid has
//    painted the new list (filter, range, grid reset, the rows in sight read and drawn),
//  - how many rows the grid read for that (it reads only the rows in sight), also after
//    scrolling to the end of the list,
//  - the amounts of a document with 500 items: every item's amounts read, the bases summed by
//    VAT class, the document's amounts read.
// Usage: main_window_bench   (runs on the offscreen platform in a temp folder, removed after)
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

#include "app/core/database/company_db.h"
#include "app/core/dataset/collation.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/TPl.h"
#include "app/forms/main/DocumentModel.h"

using morvane::dataset::Table;

namespace {

constexpr int kDocuments = 100000;
constexpr int kCustomers = 2000;
constexpr int kBigItems = 500;

void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The documents go straight into the file: the data, not the way it was typed, is measured.
void Fill(const QString& folder, int year) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2((folder + "Dok.dat").toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    morvane::dataset::RegisterCollation(db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* d = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO Dok(PC,PC_,Typ,Mena,Odb,Spc,DVyst,DDTS,DSpl,Cislo,SpUhr,S0,S1,S2,D1,D2,Zaokr,Uhr,Ucet,KS) "
                             "VALUES(?1,?1,?2,?3,?4,0,?5,?5,?6,?7,1,0,?8,?8,10,20,?9,?10,1,'0308')",
                             -1, &d, nullptr),
          db, "prepare");
    const QDate first(year - 4, 1, 1), last(year, 12, 31);
    const int days = static_cast<int>(first.daysTo(last)) + 1;
    for (int i = 1; i <= kDocuments; ++i) {
        const int typ = (i % 5 < 2) ? 2 : (i % 10);   // invoices are the most common type
        const int mena = (i % 17 == 0) ? 0 : 2;
        const QDate date = first.addDays(static_cast<qint64>(i) * 7919 % days);
        const QByteArray dvyst = date.toString(Qt::ISODate).toUtf8();
        const QByteArray dspl = date.addDays(14).toString(Qt::ISODate).toUtf8();
        const QByteArray cislo = QStringLiteral("FA-%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_int(d, 1, i);
        sqlite3_bind_int(d, 2, typ);
        sqlite3_bind_int(d, 3, mena);
        sqlite3_bind_int(d, 4, 1 + i % kCustomers);
        sqlite3_bind_text(d, 5, dvyst.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(d, 6, dspl.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(d, 7, cislo.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(d, 8, static_cast<sqlite3_int64>(i % 1000) * 10025);
        sqlite3_bind_int(d, 9, i % 8);
        sqlite3_bind_int(d, 10, i % 3 == 0);
        Check(sqlite3_step(d), db, "Dok");
        sqlite3_reset(d);
    }
    sqlite3_finalize(d);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

struct Figures {
    std::vector<double> ms;
    int rows = 0;
    int rowsRead = 0;
};

void Print(const char* what, Figures& f) {
    std::sort(f.ms.begin(), f.ms.end());
    std::printf("%-34s median %7.2f ms  max %7.2f ms  (%d changes; last list %d rows, %d rows read)\n", what,
                f.ms[f.ms.size() / 2], f.ms.back(), static_cast<int>(f.ms.size()), f.rows, f.rowsRead);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString home = tmp.path() + "/home", config = tmp.path() + "/config";
    QDir().mkpath(home);
    qputenv("MORVANE_HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());

    morvane::utils::ScriptedDialogs dialogs;
    morvane::utils::DialogsGuard seam(dialogs);
    morvane::startup::TTab::Ui ui;
    ui.chooseCompany = [](morvane::startup::TTab& t) {
        morvane::startup::CreateCompanyFolder(t.PthData, "Bench");
        t.Firma = "Bench";
        return true;
    };
    morvane::startup::TTab tab(dialogs, ui);
    if (tab.DataModuleCreate() != morvane::startup::TTab::Start::Ready) {
        std::fprintf(stderr, "the company did not open\n");
        return 1;
    }
    const int year = QDate::currentDate().year();
    QElapsedTimer fill;
    fill.start();
    Fill(tab.PthData, year);
    std::printf("company with %d documents filled in %lld ms\n", kDocuments, static_cast<long long>(fill.elapsed()));

    tab.Setup.setValue(morvane::settings::SetupField::PoslednaMena, 2);
    morvane::forms::TPl pl(tab);
    pl.show();
    QApplication::processEvents();

    auto timed = [&](Figures& f, const std::function<void()>& change) {
        QElapsedTimer t;
        t.start();
        change();
        pl.Gr->viewport()->repaint();   // the list is ready once the rows in sight are drawn
        f.ms.push_back(t.nsecsElapsed() / 1e6);
        f.rows = pl.model()->rowCount();
        f.rowsRead = pl.model()->rowsRead();
    };

    Figures period, type, currency;
    for (int round = 0; round < 5; ++round) {
        for (int y = year - 4; y <= year; ++y)
            timed(period, [&] {
                pl.FDOd = QDate(y, 1, 1);
                pl.FDDo = QDate(y, 12, 31);
                pl.Filter();
            });
        for (int t : {0, 2, 3, 4, 2}) timed(type, [&] { pl.FiTyp->setCurrentIndex(t); });
        for (int m : {0, 2}) timed(currency, [&] { pl.FiMena->setCurrentIndex(m); });
    }
    Print("period changed", period);
    Print("type changed", type);
    Print("currency changed", currency);

    Figures fiveYears;
    timed(fiveYears, [&] {
        pl.FDOd = QDate(year - 4, 1, 1);
        pl.FDDo = QDate(year, 12, 31);
        pl.Filter();
    });
    Print("period of five years", fiveYears);
    pl.Gr->scrollToBottom();
    pl.Gr->viewport()->repaint();
    pl.Gr->scrollToTop();
    pl.Gr->viewport()->repaint();
    std::printf("five years listed: %d rows; after scrolling to the end and back %d rows read\n", pl.model()->rowCount(),
                pl.model()->rowsRead());

    // A document with 500 items.
    Table& dok = tab.table("Dok");
    dok.insert();
    dok.setValue("Typ", 2);
    dok.setValue("Mena", 2);
    dok.setValue("DVyst", QDate(year, 6, 1));
    dok.setValue("Cislo", "BIG");
    dok.setValue("D1", 10);
    dok.setValue("D2", 20);
    dok.setValue("Zaokr", 1);
    const qint64 pc = dok.asInt("PC_");
    dok.post();
    Table& dop = tab.table("DoP");
    for (int i = 0; i < kBigItems; ++i) {
        dop.insert();
        dop.setValue("PCDok", pc);
        dop.setValue("Cena", static_cast<qint64>(12345 + 7 * i));
        dop.setValue("Mnoz", static_cast<qint64>(10000 + 2500 * (i % 4)));
        dop.setValue("Zlava", i % 3 == 0 ? 5 : 0);
        dop.setValue("DPH", i % 3);
        dop.setValue("PopisFree", QStringLiteral("Položka %1").arg(i));
        dop.post();
    }
    dok.locate({"PC"}, {pc});
    QElapsedTimer t;
    t.start();
    qint64 bases[3] = {0, 0, 0}, gross = 0;
    int items = 0;
    for (dop.first(); !dop.eof(); dop.next()) {
        const qint64 cls = dop.asInt("DPH");
        if (cls >= 0 && cls <= 2) bases[cls] += dop.asInt("xCS");
        gross += dop.asInt("xCSsD") + dop.asInt("xJCsD");
        ++items;
    }
    const double itemsMs = t.nsecsElapsed() / 1e6;
    t.restart();
    const qint64 due = dok.asInt("xU") + dok.asInt("xHal") + dok.asString("xSlovom").size();
    const double docMs = t.nsecsElapsed() / 1e6;
    std::printf("500-item document: %d items' amounts and bases in %.2f ms, document amounts in %.3f ms (check %lld)\n",
                items, itemsMs, docMs, static_cast<long long>(bases[0] + bases[1] + bases[2] + gross + due));
    return 0;
}
