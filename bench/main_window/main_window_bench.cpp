// The main window over a company of 100,000 documents over five years (and with
// MORVANE_BENCH_1M=1 over companies of 1,000,000 documents of both shapes, a long history and
// five busy years; see bench/common/company_fill.h). Prints
//  - the time from a change of the period, the type or the currency until the window has
//    settled (filter, range, grid reset, the rows in sight read, the window laid out again where
//    the change relabelled it, and everything painted), the first change of the process beside
//    the median of the others; changes to an empty list apart,
//  - beside it, measured by turns in the same run, the floor of that work: the same list's ids
//    read from the same index with raw SQLite (same page cache), the rows in sight read with
//    their customers' names, and a bare table view of as many rows reset and painted,
//  - the list of five years at each company, how its time grew against its length, and what
//    scrolling it end to end reads,
//  - the amounts of a document with 500 items.
// Usage: main_window_bench [--filter-only] [--rounds N]
//   (offscreen; the companies are kept, see bench::DataFolder). --filter-only times only the
//   changes of period, type and currency, for profiling them; --rounds sets how many rounds of
//   those changes are timed (5 by default).
#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

#include "app/core/database/company_db.h"
#include "app/core/dataset/collation.h"
#include "app/core/dataset/table.h"
#include "app/core/documents/document_list.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/main/TPl.h"
#include "app/forms/main/DocumentModel.h"
#include "bench/common/company_fill.h"

using morvane::dataset::Table;

namespace {

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Shows a window and waits until the platform has exposed it: before that, repaint() only
// marks the window dirty and paints nothing, so a timing would leave the painting out.
void ShowExposed(QWidget& w) {
    w.show();
    QElapsedTimer waited;
    waited.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!w.windowHandle() || !w.windowHandle()->isExposed()) {
        std::fprintf(stderr, "a window of the benchmark was never shown\n");
        std::exit(1);
    }
    QApplication::processEvents();
}

// Lets the window finish what a change set off: the layouts it asked for (a relabelled window
// lays itself out again) and every paint that follows, the grid's and the rest of the window's.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// Counts the events of one kind a widget receives: its paints (every timed change must have
// painted its grid) or its layout requests (each one a new layout of it and all it holds).
class EventCount : public QObject {
public:
    explicit EventCount(QEvent::Type type) : type_(type) {}
    void watch(QWidget* w) { w->installEventFilter(this); }
    int count() const { return count_; }
    // Ends the run when none came since `before`.
    void require(int before, const char* failure) const {
        if (count_ > before) return;
        std::fprintf(stderr, "%s\n", failure);
        std::exit(1);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == type_) ++count_;
        return QObject::eventFilter(o, e);
    }

private:
    QEvent::Type type_;
    int count_ = 0;
};

// The median of the warm runs (all but the first).
double WarmMedian(const std::vector<double>& ms) {
    std::vector<double> v(ms.begin() + (ms.size() > 1 ? 1 : 0), ms.end());
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    std::vector<double> ms;
    // The part before the grid is painted: the floor's read, the program's filter change (the
    // new list set, the grid reset, the window's texts and buttons set).
    std::vector<double> readMs;
    std::vector<int> listed;   // rows of each change's list
    std::vector<int> laidOut;  // whether the change laid the main window out again (0 or 1)
    int rows = 0;
    double first() const { return ms.front(); }
    double median() const { return WarmMedian(ms); }
    // The changes to a list with rows, or to an empty one.
    Figures part(bool empty) const {
        Figures f;
        for (size_t i = 0; i < ms.size(); ++i)
            if ((listed[i] == 0) == empty) {
                f.ms.push_back(ms[i]);
                f.readMs.push_back(readMs[i]);
                f.listed.push_back(listed[i]);
                f.laidOut.push_back(laidOut[i]);
                f.rows = listed[i];
            }
        return f;
    }
};

// The floor: what any program showing this list must do, without the dataset layer, the
// calculated fields or the main window.
class Floor {
public:
    // The view has the size and the column widths of `grid`, so it paints as many cells.
    Floor(const QString& folder, const QTableView& grid) {
        sqlite3_open_v2((folder + "/Dok.dat").toUtf8().constData(), &dok_, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open_v2((folder + "/Adr.dat").toUtf8().constData(), &adr_, SQLITE_OPEN_READONLY, nullptr);
        for (sqlite3* db : {dok_, adr_}) {
            morvane::dataset::RegisterCollation(db);
            sqlite3_exec(db, "PRAGMA cache_size=-16000", nullptr, nullptr, nullptr);   // as the layer sets
        }
        sqlite3_prepare_v2(dok_, "SELECT rowid FROM Dok WHERE Typ=? AND Mena=? AND DVyst>=? AND DVyst<=? ORDER BY Typ,Mena,DVyst,rowid",
                           -1, &ids_, nullptr);
        sqlite3_prepare_v2(dok_, "SELECT DVyst,Cislo,Popis,Odb,S2,Uhr FROM Dok WHERE rowid=?", -1, &row_, nullptr);
        sqlite3_prepare_v2(adr_, "SELECT Nazov1,Nazov2 FROM Adr WHERE PC=?", -1, &customer_, nullptr);
        view_.setModel(&model_);
        view_.verticalHeader()->hide();
        view_.verticalHeader()->setDefaultSectionSize(view_.fontMetrics().height() + 6);
        view_.resize(grid.width(), grid.height());
        for (int c = 0; c < model_.columnCount(); ++c) view_.setColumnWidth(c, grid.columnWidth(c));
        ShowExposed(view_);
        paints_.watch(view_.viewport());
    }
    ~Floor() {
        for (sqlite3_stmt* s : {ids_, row_, customer_}) sqlite3_finalize(s);
        sqlite3_close(dok_);
        sqlite3_close(adr_);
    }

    // The list shown, its rows in sight read; `readMs` is the time until the view is reset.
    int show(const documents::Filter& f, int inSight, const QElapsedTimer& since, double& readMs) {
        const QByteArray from = f.od.toString(Qt::ISODate).toUtf8(), to = f.doDna.toString(Qt::ISODate).toUtf8();
        sqlite3_bind_int(ids_, 1, f.typ);
        sqlite3_bind_int(ids_, 2, f.mena);
        sqlite3_bind_text(ids_, 3, from.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(ids_, 4, to.constData(), -1, SQLITE_STATIC);
        std::vector<qint64> ids;
        while (sqlite3_step(ids_) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(ids_, 0));
        sqlite3_reset(ids_);
        QStringList cells;
        for (size_t i = ids.size() > size_t(inSight) ? ids.size() - inSight : 0; i < ids.size(); ++i) {
            sqlite3_bind_int64(row_, 1, ids[i]);
            if (sqlite3_step(row_) == SQLITE_ROW) {
                // The row's six cells as stored (date, number, description, customer's name,
                // amount, payment), so the view draws texts of the grid's kind and length.
                auto text = [](sqlite3_stmt* st, int col) {
                    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
                };
                cells << text(row_, 0) << text(row_, 1) << text(row_, 2);
                sqlite3_bind_int64(customer_, 1, sqlite3_column_int64(row_, 3));
                cells << (sqlite3_step(customer_) == SQLITE_ROW ? text(customer_, 0) : QString());
                sqlite3_reset(customer_);
                cells << text(row_, 4) << text(row_, 5);
            }
            sqlite3_reset(row_);
        }
        readMs = Ms(since);
        const int painted = paints_.count();
        model_.set(static_cast<int>(ids.size()), cells);
        view_.scrollToBottom();
        Settle();
        paints_.require(painted, "the floor did not paint its grid");
        return static_cast<int>(ids.size());
    }

private:
    class Model : public QAbstractTableModel {
    public:
        void set(int rows, const QStringList& cells) {
            beginResetModel();
            rows_ = rows;
            cells_ = cells;
            endResetModel();
        }
        int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : rows_; }
        int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 6; }
        QVariant data(const QModelIndex& i, int role) const override {
            if (role != Qt::DisplayRole || cells_.isEmpty()) return {};
            return cells_[(i.row() * 6 + i.column()) % cells_.size()];
        }

    private:
        int rows_ = 0;
        QStringList cells_;
    };
    sqlite3* dok_ = nullptr;
    sqlite3* adr_ = nullptr;
    sqlite3_stmt* ids_ = nullptr;
    sqlite3_stmt* row_ = nullptr;
    sqlite3_stmt* customer_ = nullptr;
    Model model_;
    QTableView view_;
    EventCount paints_{QEvent::Paint};
};

QString EnsureCompany(const bench::CompanyShape& shape, int year) { return bench::CompanyRoot(shape, year) + "/home"; }

struct Window {
    morvane::utils::ScriptedDialogs dialogs;
    morvane::utils::DialogsGuard seam{dialogs};
    std::unique_ptr<morvane::startup::TTab> tab;
    std::unique_ptr<morvane::forms::TPl> pl;
    EventCount paints{QEvent::Paint};
    EventCount layouts{QEvent::LayoutRequest};

    explicit Window(const QString& home) {
        qputenv("MORVANE_HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + "/../config").toLocal8Bit());
        morvane::startup::TTab::Ui ui;
        ui.chooseCompany = [](morvane::startup::TTab& t) {
            t.Firma = "Bench";
            return true;
        };
        tab = std::make_unique<morvane::startup::TTab>(dialogs, ui);
        if (tab->DataModuleCreate() != morvane::startup::TTab::Start::Ready) {
            std::fprintf(stderr, "the company did not open\n");
            std::exit(1);
        }
        pl = std::make_unique<morvane::forms::TPl>(*tab);
        ShowExposed(*pl);
        paints.watch(pl->Gr->viewport());
        layouts.watch(pl.get());
    }
    int inSight() const { return pl->Gr->viewport()->height() / pl->Gr->verticalHeader()->defaultSectionSize() + 1; }
};

// The change, then the window fully painted: the list is ready once the rows in sight are drawn
// and whatever else the change relabelled is laid out and painted again.
void Timed(Window& w, Figures& f, const std::function<void()>& change) {
    Settle();   // nothing of the change before counts against it
    const int painted = w.paints.count(), laidOut = w.layouts.count();
    QElapsedTimer t;
    t.start();
    change();
    f.readMs.push_back(Ms(t));
    Settle();
    f.ms.push_back(Ms(t));
    w.paints.require(painted, "the main window did not paint its grid");
    f.rows = w.pl->model()->rowCount();
    f.listed.push_back(f.rows);
    f.laidOut.push_back(w.layouts.count() > laidOut ? 1 : 0);
}

void TimedFloor(Floor& floor, Window& w, Figures& f) {
    Settle();
    QElapsedTimer t;
    t.start();
    double readMs = 0;
    f.rows = floor.show(w.pl->currentFilter(), w.inSight(), t, readMs);
    f.ms.push_back(Ms(t));
    f.readMs.push_back(readMs);
    f.listed.push_back(f.rows);
    f.laidOut.push_back(0);
}

// The company the figures printed next are of, named beside each target.
QString printedCompany;

void PrintPart(const char* what, const Figures& program, const Figures& floor, double target) {
    auto parts = [](const Figures& f, std::vector<double>& painted) {
        for (size_t i = 0; i < f.ms.size(); ++i) painted.push_back(f.ms[i] - f.readMs[i]);
    };
    std::vector<double> painted, programPainted;
    parts(floor, painted);
    parts(program, programPainted);
    std::printf("%-18s program: first %6.2f ms, median %5.2f ms (filter %.2f, painted %.2f)   floor: first %6.2f ms, "
                "median %5.2f ms (read %.2f, view reset and painted %.2f)   x%.2f   (%zu changes, %d laid the window out "
                "again, last list %d rows)",
                what, program.first(), program.median(), WarmMedian(program.readMs), WarmMedian(programPainted), floor.first(),
                floor.median(), WarmMedian(floor.readMs), WarmMedian(painted), program.median() / floor.median(),
                program.ms.size(), static_cast<int>(std::count(program.laidOut.begin(), program.laidOut.end(), 1)),
                program.rows);
    if (target > 0)
        std::printf("   target median <= %.0f ms: %s at %s", target, program.median() <= target ? "met" : "MISSED",
                    qPrintable(printedCompany));
    std::printf("\n");
}

// The changes to a list with rows and, apart, those to an empty list (they paint no rows).
void Print(const char* what, const Figures& program, const Figures& floor, double target) {
    const Figures rows = program.part(false), floorRows = floor.part(false);
    if (!rows.ms.empty() && !floorRows.ms.empty()) PrintPart(what, rows, floorRows, target);
    const Figures empty = program.part(true), floorEmpty = floor.part(true);
    if (!empty.ms.empty() && !floorEmpty.ms.empty()) PrintPart("  to an empty list", empty, floorEmpty, 0);
}

// The five-year list's figures, for comparing sizes.
struct Shown {
    double median = 0;
    int rows = 0;
};

Shown FiveYears(Window& w, int year, const QString& label, double target) {
    printedCompany = label;
    Figures five, floorFive;
    Floor floor(w.tab->PthData, *w.pl->Gr);
    // Eleven runs: the growth between two companies compares medians taken minutes apart, and a
    // median of a handful of 7 ms runs moves by half on a shared machine.
    for (int run = 0; run < 11; ++run) {
        Timed(w, five, [&] {
            w.pl->FDOd = QDate(year - 4, 1, 1);
            w.pl->FDDo = QDate(year, 12, 31);
            w.pl->Filter();
        });
        TimedFloor(floor, w, floorFive);
        const int fiveRows = five.rows;
        Timed(w, five, [&] {   // and back to this year, so each run changes the list
            w.pl->FDOd = QDate(year, 1, 1);
            w.pl->FDDo = QDate(year, 12, 31);
            w.pl->Filter();
        });
        five.ms.pop_back();
        five.readMs.pop_back();
        five.listed.pop_back();
        five.laidOut.pop_back();
        five.rows = fiveRows;
    }
    std::printf("five years at %s:", qPrintable(label));
    Print("", five, floorFive, target);
    return {five.median(), five.rows};
}

// How the time to show the five-year list grows against its length, from `from` to `to`. Two
// lists of (nearly) the same length have no growth to compare: the long history's bigger company
// only goes further back. There the check is that the time does not grow with the history (a
// quarter more is taken for the noise of a shared machine).
void Growth(const QString& fromName, const Shown& from, const QString& toName, const Shown& to) {
    const double time = to.median / from.median, length = static_cast<double>(to.rows) / from.rows;
    std::printf("  from %s to %s: rows x%.2f, time x%.2f ", qPrintable(fromName), qPrintable(toName), length, time);
    if (length > 0.99 && length < 1.01)
        std::printf("(growth n/a: same rows; target: no growth with the history, time <= x1.25: %s)\n",
                    time <= 1.25 ? "met" : "MISSED");
    else
        std::printf("(target: grows less than the rows: %s)\n", time < length ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int year = QDate::currentDate().year();
    bool filterOnly = false;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--filter-only") {
            filterOnly = true;
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
        } else {
            std::fprintf(stderr, "usage: main_window_bench [--filter-only] [--rounds N]\n");
            return 2;
        }
    }

    // At 100,000 documents both shapes of company are one: 20,000 a year over five years.
    const bench::CompanyShape hundred = bench::Shape(100000, bench::History::Long);
    const QString hundredName = bench::Describe(hundred);
    Shown hundredFive;
    {
        Window w(EnsureCompany(hundred, year));
        Floor floor(w.tab->PthData, *w.pl->Gr);
        Figures period, periodFloor, type, typeFloor, currency, currencyFloor;
        for (int round = 0; round < rounds; ++round) {
            for (int y = year - 4; y <= year; ++y) {
                Timed(w, period, [&] {
                    w.pl->FDOd = QDate(y, 1, 1);
                    w.pl->FDDo = QDate(y, 12, 31);
                    w.pl->Filter();
                });
                TimedFloor(floor, w, periodFloor);
            }
            for (int t : {0, 2, 3, 4, 2}) {
                Timed(w, type, [&] { w.pl->FiTyp->setCurrentIndex(t); });
                TimedFloor(floor, w, typeFloor);
            }
            for (int m : {0, 2}) {
                Timed(w, currency, [&] { w.pl->FiMena->setCurrentIndex(m); });
                TimedFloor(floor, w, currencyFloor);
            }
        }
        printedCompany = hundredName;
        std::printf("%s (both shapes at this size); a change until the window has painted the new list:\n", qPrintable(hundredName));
        Print("period changed", period, periodFloor, 6);
        Print("type changed", type, typeFloor, 6);
        Print("currency changed", currency, currencyFloor, 6);
        if (filterOnly) return 0;
        hundredFive = FiveYears(w, year, hundredName, 0);
        w.pl->Gr->scrollToBottom();
        w.pl->Gr->viewport()->repaint();
        w.pl->Gr->scrollToTop();
        w.pl->Gr->viewport()->repaint();
        std::printf("five years listed: %d rows; after scrolling to the end and back %d rows read\n", w.pl->model()->rowCount(),
                    w.pl->model()->rowsRead());
    }
    {
        // A document with 500 items, in a small company of its own: the kept companies are only
        // read, so every run of every benchmark finds them as they were made.
        QTemporaryDir scratch;
        bench::CompanyShape small;
        small.documents = 1000;
        bench::MakeCompany(scratch.path() + "/home/Data/Bench", small, year);
        bench::WriteStartSettings(scratch.path() + "/config");
        Window w(scratch.path() + "/home");
        Table& dok = w.tab->table("Dok");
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
        Table& dop = w.tab->table("DoP");
        for (int i = 0; i < 500; ++i) {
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
        const double itemsMs = Ms(t);
        t.restart();
        const qint64 due = dok.asInt("xU") + dok.asInt("xHal") + dok.asString("xSlovom").size();
        std::printf("500-item document: %d items' amounts and bases in %.2f ms, document amounts in %.3f ms (check %lld)\n",
                    items, itemsMs, Ms(t), static_cast<long long>(bases[0] + bases[1] + bases[2] + gross + due));
    }
    if (qEnvironmentVariableIntValue("MORVANE_BENCH_1M") == 1) {
        for (const auto history : {bench::History::Long, bench::History::FiveYears}) {
            const bench::CompanyShape shape = bench::Shape(1000000, history);
            Window w(EnsureCompany(shape, year));
            const QString name = bench::Describe(shape);
            const Shown five = FiveYears(w, year, name, history == bench::History::FiveYears ? 25 : 40);
            Growth(hundredName, hundredFive, name, five);
        }
    } else {
        std::printf("(five years at 1,000,000 documents: bench/run.sh --large main_window_bench)\n");
    }
    return 0;
}
