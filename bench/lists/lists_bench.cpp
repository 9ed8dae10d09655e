// The address book and the catalogue of a company with 20,000 customers and 50,000 goods.
// Prints, for each as the user meets it:
//  - opening the list (the form made and shown, its grids painted) for the largest group,
//  - one keystroke of the typed search (the grid moved to the nearest name and painted),
//  - a text search of every listed field of every customer of the largest group that finds
//    nothing (the longest search there is),
// each beside a baseline measured in the same run: the least work SQLite itself does for the
// same answer (the same rows in the same order, no widgets, no conversions it does not need).
// Usage: lists_bench   (runs on the offscreen platform in a temp folder, removed after)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <vector>

#include "app/core/addresses/address_book.h"
#include "app/core/database/company_db.h"
#include "app/core/dataset/collation.h"
#include "app/core/dataset/table.h"
#include "app/core/lists/text_search.h"
#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/lists/RegisterListForm.h"
#include "app/forms/lists/TAdr.h"
#include "app/forms/lists/TUsP.h"

using namespace morvane;

namespace {

constexpr int kAddresses = 20000;
constexpr int kItems = 50000;
constexpr int kGroups = 4;              // the first group holds 70 %, the others share the rest
constexpr int kRuns = 7;

// Names are built from these words, and the typed searches below spell two of them: "stavby 1" and
// "pekár". Replace "Stavby" or "Pekáreň" and those keystrokes no longer land on a matching name.
const char* const kWords[] = {"Agro", "Bau", "Čistiareň", "Drevo", "Elektro", "Farma", "Garáž", "Hotel", "Chemko",
                              "Inštal", "Jablko", "Kovo", "Lekáreň", "Mlyn", "Nábytok", "Obchod", "Pekáreň", "Reštaurácia",
                              "Stavby", "Škola", "Textil", "Údržba", "Veľkoobchod", "Záhrada", "Žalúzie"};
constexpr int kWordCount = static_cast<int>(std::size(kWords));

// Takes the three codes that mean success, so one check serves opening, preparing, executing and
// stepping. Anything else ends the process, because figures from a half-filled company would mean
// nothing.
void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Without SQLITE_OPEN_CREATE a wrong path fails here instead of making an empty database. The
// caller owns the connection and closes it.
sqlite3* Open(const QString& path) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    // A collation belongs to the connection, not to the file: the ORDER BY clauses that name SK_CI
    // fail to prepare on a connection that lacks it.
    dataset::RegisterCollation(db);
    return db;
}

// Gives row i its group. Of 20,000 customers, main is 14,000, so rows 0 to 13,999 go to group 1;
// the other 6,000 take turns, 14,000 to group 2, 14,001 to 3, 14,002 to 4, 14,003 to 2 again,
// which makes 2,000 each.
int GroupOf(int i, int count) {
    const int main = count * 7 / 10;
    return i < main ? 1 : 2 + (i - main) % (kGroups - 1);
}

void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

// The rows go straight into the files: the data, not the way it was typed, is measured.
void Fill(const QString& folder) {
    {
        sqlite3* db = Open(folder + "AdS.dat");
        // GroupOf hands out groups from 1, but inserting starts at 2: group 1 is expected to be in
        // the new company already.
        for (int g = 2; g <= kGroups; ++g)
            Exec(db, QStringLiteral("INSERT INTO AdS(Nazov) VALUES('Skupina %1')").arg(g).toUtf8().constData());
        sqlite3_close(db);
        db = Open(folder + "UsS.dat");
        for (int g = 2; g <= kGroups; ++g)
            Exec(db, QStringLiteral("INSERT INTO UsS(Popis) VALUES('Skupina %1')").arg(g).toUtf8().constData());
        sqlite3_close(db);
    }
    sqlite3* db = Open(folder + "Adr.dat");
    // One transaction round all the inserts; without it SQLite would commit, and wait for the
    // disk, once per row.
    Exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO Adr(PCSk,Nazov1,Nazov2,Ulica,PSC,Mesto,Stat,ICO,DIC,ICDPH,Tel,Mobil,Email,WWW,Pozn,Splatnost,Zlava) "
                             "VALUES(?,?,?,?,?,?,'Slovensko',?,?,?,?,?,?,?,?,14,0)",
                             -1, &st, nullptr),
          db, "prepare Adr");
    for (int i = 0; i < kAddresses; ++i) {
        // 7 and the 25 words share no factor, so 25 rows in a row use every word once. In the
        // name, 7919 does the same for the number: each of 0 to 19,999 comes up once, scattered,
        // so names are distinct and not inserted in sorted order. Row 24 becomes "Stavby 10056
        // s.r.o.".
        const QString w = QString::fromUtf8(kWords[(i * 7) % kWordCount]);
        // The order must follow the INSERT's column list after PCSk. Stat, Splatnost and Zlava are
        // constants in the SQL and have no entry here, which leaves 13 texts for parameters 2 to
        // 14.
        const QByteArray v[] = {
            QStringLiteral("%1 %2 s.r.o.").arg(w).arg(i * 7919 % kAddresses).toUtf8(),
            QStringLiteral("pobočka %1").arg(i % 50).toUtf8(),
            QStringLiteral("Hlavná %1").arg(i % 300 + 1).toUtf8(),
            QStringLiteral("%1 01").arg(800 + i % 199).toUtf8(),
            QString::fromUtf8(i % 3 ? "Bratislava" : "Žilina").toUtf8(),
            QByteArray::number(30000000 + i),
            QByteArray::number(2020000000LL + i),
            QByteArray("SK") + QByteArray::number(2020000000LL + i),
            QStringLiteral("02/%1").arg(4000000 + i).toUtf8(),
            QStringLiteral("0905 %1").arg(100000 + i).toUtf8(),
            QStringLiteral("info%1@firma.sk").arg(i).toUtf8(),
            QStringLiteral("www.firma%1.sk").arg(i).toUtf8(),
            QStringLiteral("Odberateľ od roku %1").arg(1995 + i % 30).toUtf8(),
        };
        sqlite3_bind_int(st, 1, GroupOf(i, kAddresses));
        // Parameters count from 1 and the first is the group, hence k + 2. SQLITE_TRANSIENT makes
        // SQLite copy the text, so the arrays may go at the end of the pass.
        for (int k = 0; k < static_cast<int>(std::size(v)); ++k)
            sqlite3_bind_text(st, k + 2, v[k].constData(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(st), db, "Adr");
        // A stepped statement has to be reset before it can be bound again; the old values stay
        // until the next pass overwrites them.
        sqlite3_reset(st);
    }
    // Finalized before the close below, since sqlite3_close refuses a connection that still has
    // statements.
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    sqlite3_close(db);

    db = Open(folder + "UsP.dat");
    Exec(db, "BEGIN");
    Check(sqlite3_prepare_v2(db, "INSERT INTO UsP(PCSk,Popis,MJ,Cena,DPH) VALUES(?,?,'ks',?,2)", -1, &st, nullptr), db, "prepare UsP");
    for (int i = 0; i < kItems; ++i) {
        const QByteArray popis =
            QStringLiteral("%1 tovar %2").arg(QString::fromUtf8(kWords[(i * 11) % kWordCount])).arg(i * 7919 % kItems).toUtf8();
        sqlite3_bind_int(st, 1, GroupOf(i, kItems));
        sqlite3_bind_text(st, 2, popis.constData(), -1, SQLITE_TRANSIENT);
        // Whole numbers from 10,000 to 194,963 (10,000 + 4,999 * 37), starting over after 5,000
        // goods.
        sqlite3_bind_int64(st, 3, 10000 + (i % 5000) * 37);
        Check(sqlite3_step(st), db, "UsP");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// Holds the timings of one measurement in milliseconds. median() sorts them in place, so the order
// of the runs is lost and Print cannot take its figures as const. With an even count it returns
// the upper of the two middle values: for 24 keystrokes, the 13th. Both median() and max() need at
// least one timing.
struct Figure {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double median() {
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
    double max() { return *std::max_element(ms.begin(), ms.end()); }
};

double Time(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void Print(const char* what, Figure& program, Figure& baseline) {
    std::printf("%-44s median %7.2f ms  max %7.2f ms   baseline (SQLite alone) %7.2f ms\n", what, program.median(),
                program.max(), baseline.median());
}

// ----- baselines: the same answers from SQLite alone -------------------------------------------

// Opening: the group names, the row ids of the group in the list's order and the first
// screenful of rows with the grid's fields.
void OpenBaseline(sqlite3* groups, sqlite3* rows, const char* groupSql, const char* idsSql, const char* rowSql, int group) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(groups, groupSql, -1, &st, nullptr);
    // Counts the non-empty texts, which makes the loops below really fetch a column from the rows
    // they step through.
    int names = 0;
    while (sqlite3_step(st) == SQLITE_ROW) names += sqlite3_column_bytes(st, 0) > 0;
    sqlite3_finalize(st);
    // Takes the ids of the whole group, 14,000 customers or 35,000 goods, because the list's order
    // covers all of them; fields are read only for the first 40.
    std::vector<sqlite3_int64> ids;
    sqlite3_prepare_v2(rows, idsSql, -1, &st, nullptr);
    sqlite3_bind_int(st, 1, group);
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_prepare_v2(rows, rowSql, -1, &st, nullptr);
    for (int i = 0; i < 40 && i < static_cast<int>(ids.size()); ++i) {
        sqlite3_bind_int64(st, 1, ids[i]);
        if (sqlite3_step(st) == SQLITE_ROW) names += sqlite3_column_bytes(st, 0) > 0;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // The count never goes below zero, so this prints nothing; it only gives the sum a use.
    if (names < 0) std::puts("");
}

// Finds the first name of the group that sorts at or after the prefix. LIMIT 1 makes a single step
// enough; a prefix beyond the last name gives no row, which is fine, as only the time counts.
void NearestBaseline(sqlite3* db, const char* sql, int group, const QString& prefix) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const QByteArray p = prefix.toUtf8();
    sqlite3_bind_int(st, 1, group);
    sqlite3_bind_text(st, 2, p.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

// The text search's least work: every listed field of every row of the group, read straight
// from the file (in no particular order), upper-cased and looked in the same way.
int SearchBaseline(sqlite3* db, int group, const QString& text) {
    QStringList cols;
    for (const auto& f : addresses::SearchFields()) cols << f;
    // NOT INDEXED keeps SQLite from going through an index, so it scans the whole table, all
    // 20,000 rows, and drops the 6,000 of the other groups.
    const QByteArray sql = QStringLiteral("SELECT %1 FROM Adr NOT INDEXED WHERE PCSk=?")
                               .arg(cols.join(QLatin1Char(',')))
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_int(st, 1, group);
    // The needle is upper-cased once, before the loop, and one scratch buffer serves all fields,
    // so neither is paid for again at each field.
    const std::u32string needle = lists::UpperCodePoints(text);
    std::u32string scratch;
    int hits = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < cols.size(); ++c) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            // A NULL field has no text pointer and is skipped. The length is asked for after
            // sqlite3_column_text, so it is that of the UTF-8 text, and the view is used before
            // the next step makes the pointer invalid. Hits count fields, not rows.
            if (p && lists::ContainsUpper(std::string_view(p, sqlite3_column_bytes(st, c)), needle, scratch)) ++hits;
        }
    sqlite3_finalize(st);
    return hits;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is constructed, which is when Qt picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString home = tmp.path() + "/home";
    QDir().mkpath(home);
    // Set before the TTab is made, so that the company and the settings stay inside the temporary
    // folder.
    qputenv("MORVANE_HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toLocal8Bit());

    utils::ScriptedDialogs dialogs;
    utils::DialogsGuard seam(dialogs);
    startup::TTab::Ui ui;
    // Answers the choice of company in the user's place: makes the folder for "Bench" and names it
    // as the company to open.
    ui.chooseCompany = [](startup::TTab& t) {
        startup::CreateCompanyFolder(t.PthData, "Bench");
        t.Firma = "Bench";
        return true;
    };
    startup::TTab tab(dialogs, ui);
    if (tab.DataModuleCreate() != startup::TTab::Start::Ready) {
        std::fprintf(stderr, "the company did not open\n");
        return 1;
    }
    const double fillMs = Time([&] { Fill(tab.PthData); });
    // Fill wrote through connections of its own, behind the program's tables, so these are
    // refreshed before a form reads them.
    for (const char* t : {"AdS", "Adr", "UsS", "UsP"}) tab.table(t).refresh();
    std::printf("company with %d customers and %d goods in %d groups each filled in %.0f ms\n", kAddresses, kItems, kGroups,
                fillMs);

    // Kept open through all the measurements, so SQLite's page cache carries over from run to run
    // and opening the files is not in these baselines.
    sqlite3* ads = Open(tab.PthData + "AdS.dat");
    sqlite3* adr = Open(tab.PthData + "Adr.dat");
    sqlite3* uss = Open(tab.PthData + "UsS.dat");
    sqlite3* usp = Open(tab.PthData + "UsP.dat");
    // Row 0 of each fill goes to group 1 and, being first in an empty table, gets id 1.
    const qint64 firstCustomer = 1, firstItem = 1;   // both in the largest group

    // repaint() paints the grid at once instead of queueing it; processEvents() then handles what
    // showing the window left pending. Both fall inside the caller's timing.
    auto shown = [](QWidget& w, QWidget* grid) {
        w.show();
        grid->repaint();
        QApplication::processEvents();
    };

    // The program has shown its main window before any list opens: the one-time set-up of
    // fonts and styles is behind it.
    {
        forms::TUct warm(tab);
        shown(warm, warm.Gr->viewport());
        warm.reject();
    }

    // ----- opening each list -----
    Figure openAdr, openAdrBase, openUsP, openUsPBase, openUct, openUctBase;
    for (int r = 0; r < kRuns; ++r) {
        {
            // Declared outside the timed lambda, so the form outlives it, and neither reject() nor
            // the destructor is counted. The block destroys the form before the baseline runs.
            std::unique_ptr<forms::TAdr> f;
            openAdr.add(Time([&] {
                f = std::make_unique<forms::TAdr>(tab, firstCustomer);
                shown(*f, f->Gr->viewport());
            }));
            f->reject();   // closing is not part of opening
        }
        // Program and baseline take turns within each round, so a slow spell of the machine
        // touches both. The first, coldest round shows in the maximum but hardly moves the median
        // of seven.
        openAdrBase.add(Time([&] {
            OpenBaseline(ads, adr, "SELECT Nazov FROM AdS ORDER BY Nazov COLLATE SK_CI, rowid",
                         "SELECT rowid FROM Adr WHERE PCSk=? ORDER BY PCSk, Nazov1 COLLATE SK_CI, rowid",
                         "SELECT Nazov1, Nazov2, Ulica, Mesto FROM Adr WHERE rowid=?", 1);
        }));
        {
            std::unique_ptr<forms::TUsP> f;
            openUsP.add(Time([&] {
                f = std::make_unique<forms::TUsP>(tab, firstItem);
                shown(*f, f->Gr->viewport());
            }));
            f->reject();   // closing is not part of opening
        }
        openUsPBase.add(Time([&] {
            OpenBaseline(uss, usp, "SELECT Popis FROM UsS ORDER BY Popis COLLATE SK_CI, rowid",
                         "SELECT rowid FROM UsP WHERE PCSk=? ORDER BY PCSk, Popis COLLATE SK_CI, rowid",
                         "SELECT Popis, Cena, MJ FROM UsP WHERE rowid=?", 1);
        }));
        {
            std::unique_ptr<forms::TUct> f;
            openUct.add(Time([&] {
                f = std::make_unique<forms::TUct>(tab);
                shown(*f, f->Gr->viewport());
            }));
            f->reject();   // closing is not part of opening
        }
        openUctBase.add(Time([&] {
            sqlite3* uct = Open(tab.PthData + "Uct.dat");
            // This list has no groups, but OpenBaseline binds one to the first parameter; with 1
            // bound, "?>0" holds for every row. Unlike the other baselines, this one includes
            // opening the file.
            OpenBaseline(uct, uct, "SELECT Banka FROM Uct", "SELECT rowid FROM Uct WHERE ?>0 ORDER BY Banka COLLATE SK_CI, Ucet COLLATE SK_CI, rowid",
                         "SELECT Banka, Ucet FROM Uct WHERE rowid=?", 1);
            sqlite3_close(uct);
        }));
    }
    std::printf("-- opening each list (largest group: %d customers, %d goods)\n", kAddresses * 7 / 10, kItems * 7 / 10);
    Print("address book opened and painted", openAdr, openAdrBase);
    Print("catalogue opened and painted", openUsP, openUsPBase);
    Print("bank accounts opened and painted", openUct, openUctBase);

    // ----- one keystroke of the typed search -----
    Figure keyAdr, keyAdrBase, keyUsP, keyUsPBase;
    // The prefix grows key by key from "s" to "stavby 1", which many names of group 1 begin with.
    // Three rounds of eight keys give 24 timings.
    const QStringList typed = {"s", "t", "a", "v", "b", "y", " ", "1"};
    {
        forms::TAdr f(tab, firstCustomer);
        shown(f, f.Gr->viewport());
        for (int r = 0; r < 3; ++r) {
            QString prefix;
            for (const QString& ch : typed) {
                prefix += ch;
                keyAdr.add(Time([&] {
                    // The key code is 0, so only the event's text carries the character.
                    // sendEvent() delivers it before returning, which keeps the grid's move inside
                    // the timing.
                    QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, ch);
                    QApplication::sendEvent(f.Gr, &k);
                    f.Gr->viewport()->repaint();
                }));
                keyAdrBase.add(Time([&] {
                    NearestBaseline(adr, "SELECT rowid FROM Adr WHERE PCSk=?1 AND Nazov1 COLLATE SK_CI >= ?2 "
                                         "ORDER BY Nazov1 COLLATE SK_CI, rowid LIMIT 1", 1, prefix);
                }));
            }
            // Sent outside the timing. The program's typed text and the local prefix must start
            // afresh together, or the next "s" would be searched as "stavby 1s" while the baseline
            // looks for "s".
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);   // a new search
            QApplication::sendEvent(f.Gr, &down);
        }
        f.reject();
    }
    {
        forms::TUsP f(tab, firstItem);
        shown(f, f.Gr->viewport());
        for (int r = 0; r < 3; ++r) {
            QString prefix;
            // The fourth key is an accented letter, so the search also goes through a character
            // outside ASCII.
            for (const QString& ch : QStringList{"p", "e", "k", "á", "r"}) {
                prefix += ch;
                keyUsP.add(Time([&] {
                    QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, ch);
                    QApplication::sendEvent(f.Gr, &k);
                    f.Gr->viewport()->repaint();
                }));
                keyUsPBase.add(Time([&] {
                    NearestBaseline(usp, "SELECT rowid FROM UsP WHERE PCSk=?1 AND Popis COLLATE SK_CI >= ?2 "
                                         "ORDER BY Popis COLLATE SK_CI, rowid LIMIT 1", 1, prefix);
                }));
            }
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(f.Gr, &down);
        }
        f.reject();
    }
    std::printf("-- one keystroke of the typed search\n");
    Print("address book: key, grid moved and painted", keyAdr, keyAdrBase);
    Print("catalogue: key, grid moved and painted", keyUsP, keyUsPBase);

    // ----- text search over every field -----
    Figure search, searchBase;
    {
        forms::TAdr f(tab, firstCustomer);
        shown(f, f.Gr->viewport());
        for (int r = 0; r < kRuns; ++r) {
            // The number changes the text from run to run, so no run repeats the search before it;
            // filling the field is not timed.
            f.Srch->setText(QStringLiteral("nikde-nič %1").arg(r));   // found nowhere: every row is read
            search.add(Time([&] {
                f.hladaj();
                f.Gr->viewport()->repaint();
            }));
            // Looks for the same text as the form just did, in group 1, the group of the customer
            // the form was opened on.
            searchBase.add(Time([&] { SearchBaseline(adr, 1, QStringLiteral("nikde-nič %1").arg(r)); }));
        }
        f.reject();
    }
    std::printf("-- text search of %d fields, nothing found (every customer of the group read)\n",
                static_cast<int>(addresses::SearchFields().size()));
    Print("address book: search to the end", search, searchBase);

    // Closed while their folder still exists; tmp removes it when main returns.
    for (sqlite3* db : {ads, adr, uss, usp}) sqlite3_close(db);
    return 0;
}
