/*
 * Makes the companies the benchmarks run on and keeps them on disk between runs. CompanyRoot turns
 * a shape into a folder and, when that folder has no marker for the wanted year, clears it, has
 * MakeCompany create and fill the tables, writes the settings and sets the marker last. A
 * document's type, currency and date are computed from its number alone and the shape, so
 * DocumentsInYear can tell how many rows a list should hold without opening a database. The
 * functions share one piece of state, the time of the last fill, and a failed write ends the
 * process.
 */
#include "bench/common/company_fill.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

#include "app/core/database/company_db.h"
#include "app/core/dataset/collation.h"
#include "app/core/settings/setup_record.h"
#include "app/core/utils/dialogs.h"

namespace bench {

namespace {

// Stays 0 in a process that found its company already made.
double fillSeconds = 0;

// Ending the process here also keeps CompanyRoot from writing its marker, so the next run starts
// the company afresh.
void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Opens existing files only, so createAll must have run before. No transaction is begun here:
// SQLite does not let `synchronous` change inside one, so callers send BEGIN after this returns.
sqlite3* Open(const QString& path) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    morvane::dataset::RegisterCollation(db);  // the case-insensitive indexes sort with it
    // The company is thrown away after the run: no need to wait for the disk while filling.
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // A negative cache_size counts KiB, not pages: about 64 MB for this connection, and as much
    // again for the second one in FillDocuments.
    sqlite3_exec(db, "PRAGMA cache_size=-64000", nullptr, nullptr, nullptr);
    return db;
}

// Owns the prepared statement but only borrows the connection. It must be destroyed before
// sqlite3_close, so the fill functions keep it in an inner block that ends ahead of the commit and
// the close.
struct Statement {
    sqlite3* db;
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* d, const char* sql) : db(d) { Check(sqlite3_prepare_v2(d, sql, -1, &st, nullptr), d, sql); }
    ~Statement() { sqlite3_finalize(st); }
    // An empty QByteArray still has a non-null data pointer, so it is stored as empty text and not
    // as NULL.
    void text(int i, const QByteArray& v) { sqlite3_bind_text(st, i, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    void integer(int i, qint64 v) { sqlite3_bind_int64(st, i, v); }
    // The reset readies the statement for the next row but keeps its bindings, so a parameter that
    // is not set again would repeat the previous row's value.
    void run(const char* what) {
        Check(sqlite3_step(st), db, what);
        sqlite3_reset(st);
    }
};

// Yields 2, 3, 4, 7, 8 or 9: document 13 gives 3, while 12 and 16 both give 2. FillDocuments and
// DocumentsInYear both rely on it, so stored rows and expected counts change together.
int TypeOf(int i) { return (i % 5 < 2) ? 2 : (i % 10); }
// 17 shares no factor with the 10 of TypeOf, so currencies spread evenly over the types: of 170
// documents in a row, 80 have type 2 and currency 2.
int CurrencyOf(int i) { return (i % 17 == 0) ? 0 : 2; }
// Document i (1 = the oldest) of n, issued at a steady rate up to 31 December of lastYear.
QDate DateOf(int i, const CompanyShape& s, int lastYear) {
    // The division rounds down, so about 55 documents share a day at 20,000 a year: the newest 55
    // fall on 31 December (54 * 365 / 20000 = 0), and the one before them on 30 December.
    // documentsPerYear must not be 0.
    const qint64 back = static_cast<qint64>(s.documents - i) * 365 / s.documentsPerYear;
    return QDate(lastYear, 12, 31).addDays(-back);
}

void FillCustomers(const QString& folder, const CompanyShape& s) {
    sqlite3* db = Open(folder + "/Adr.dat");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    {
        Statement st(db, "INSERT INTO Adr(PCSk,Nazov1,Ulica,PSC,Mesto,ICO,DIC,Splatnost) VALUES(1,?,?,'811 01',?,?,?,14)");
        for (int i = 1; i <= s.customers; ++i) {
            st.text(1, QStringLiteral("Odberateľ č. %1 s.r.o.").arg(i).toUtf8());
            st.text(2, QStringLiteral("Hlavná %1").arg(i % 200 + 1).toUtf8());
            st.text(3, (i % 2 ? QStringLiteral("Bratislava") : QStringLiteral("Žilina")).toUtf8());
            st.text(4, QByteArray::number(10000000 + i));
            st.text(5, QByteArray::number(2020000000 + i));
            st.run("Adr");
        }
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit Adr");
    sqlite3_close(db);
}

void FillCatalogue(const QString& folder, const CompanyShape& s) {
    sqlite3* db = Open(folder + "/UsP.dat");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    {
        Statement st(db, "INSERT INTO UsP(PCSk,Popis,MJ,Cena,DPH) VALUES(1,?,'ks',?,?)");
        for (int i = 1; i <= s.catalogue; ++i) {
            st.text(1, QStringLiteral("Tovar č. %1").arg(i).toUtf8());
            // Runs from 100000 to 990000: item 1 gets 110000, item 90 gets 100000.
            st.integer(2, static_cast<qint64>(i % 90 + 10) * 10000);
            st.integer(3, i % 3);
            st.run("UsP");
        }
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit UsP");
    sqlite3_close(db);
}

// Documents and items live in separate files, so two connections and two transactions stay open
// through the loop. The loop counter links them, as PC in one and PCDok in the other.
void FillDocuments(const QString& folder, const CompanyShape& s, int lastYear) {
    sqlite3* dok = Open(folder + "/Dok.dat");
    sqlite3* dop = Open(folder + "/DoP.dat");
    sqlite3_exec(dok, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(dop, "BEGIN", nullptr, nullptr, nullptr);
    {
        Statement d(dok,
                    "INSERT INTO Dok(PC,PC_,Typ,Mena,Odb,Spc,DVyst,DDTS,DSpl,Popis,Cislo,KS,SpUhr,S0,S1,S2,D1,D2,Zaokr,Uhr,Ucet) "
                    "VALUES(?1,?1,?2,?3,?4,0,?5,?5,?6,?7,?8,'0308',1,0,?9,?10,10,20,?11,?12,1)");
        Statement p(dop, "INSERT INTO DoP(PCDok,PCUsP,PopisFree,MJFree,Cena,DPH,Mnoz,Zlava) VALUES(?,?,?,?,?,?,?,?)");
        for (int i = 1; i <= s.documents; ++i) {
            const QDate date = DateOf(i, s, lastYear);
            d.integer(1, i);
            d.integer(2, TypeOf(i));
            d.integer(3, CurrencyOf(i));
            // With 2000 customers, any 2000 documents in a row use each customer once, in
            // scattered order: document 1 gets 1 + 7919 % 2000 = 1920. The product needs 64 bits,
            // since it passes the int range beyond document 271,181.
            d.integer(4, 1 + static_cast<qint64>(i) * 7919 % s.customers);
            d.text(5, date.toString(Qt::ISODate).toUtf8());
            d.text(6, date.addDays(14).toString(Qt::ISODate).toUtf8());
            d.text(7, i % 4 == 0 ? QStringLiteral("Dodávka podľa objednávky").toUtf8() : QByteArray());
            // The counter does not restart with the year, so the part after the slash is the
            // document's own number, padded to seven digits.
            d.text(8, QStringLiteral("%1/%2").arg(date.year()).arg(i, 7, 10, QLatin1Char('0')).toUtf8());
            d.integer(9, static_cast<qint64>(i % 100) * 10000);
            d.integer(10, static_cast<qint64>(i % 1000) * 10025);
            d.integer(11, i % 8);
            d.integer(12, i % 3 == 0);
            d.run("Dok");
            for (int k = 0; k < s.itemsPerDocument; ++k) {
                // With five items, k = 0, 2 and 4 come from the catalogue and 1 and 3 are free. A
                // free item stores 0 as PCUsP and carries its own text and unit; a catalogue item
                // leaves both empty.
                const bool catalogue = k % 2 == 0;
                p.integer(1, i);
                p.integer(2, catalogue ? 1 + (static_cast<qint64>(i) * 7 + k) % s.catalogue : 0);
                p.text(3, catalogue ? QByteArray() : QStringLiteral("Služba %1 k dokladu %2").arg(k).arg(i).toUtf8());
                p.text(4, catalogue ? QByteArray() : QByteArray("hod"));
                // From here on the values depend on k alone, so documents have like items: k = 3
                // gets price 50000, rate 0, quantity 40000 and discount 5.
                p.integer(5, static_cast<qint64>(k + 1) * 12500);
                p.integer(6, k % 3);
                p.integer(7, 10000 * (1 + k % 4));
                p.integer(8, k == 3 ? 5 : 0);
                p.run("DoP");
            }
        }
    }
    // The two commits are independent; a run stopped between them leaves documents without items,
    // which the missing marker makes CompanyRoot discard.
    Check(sqlite3_exec(dok, "COMMIT", nullptr, nullptr, nullptr), dok, "commit Dok");
    Check(sqlite3_exec(dop, "COMMIT", nullptr, nullptr, nullptr), dop, "commit DoP");
    sqlite3_close(dok);
    sqlite3_close(dop);
}

}  // namespace

void MakeCompany(const QString& folder, const CompanyShape& shape, int lastYear) {
    QElapsedTimer t;
    t.start();
    QDir().mkpath(folder);
    {
        morvane::utils::ScriptedDialogs dialogs;
        morvane::database::CompanyDb db(folder, 1051, dialogs);
        db.createAll();
        // The module's own connections are closed before the fill functions open the same files.
        db.closeAll();
    }
    FillCustomers(folder, shape);
    FillCatalogue(folder, shape);
    FillDocuments(folder, shape, lastYear);
    // Covers creating the tables as well as filling them, but not the settings or the marker.
    fillSeconds = static_cast<double>(t.elapsed()) / 1000.0;
}

// Walks through the document numbers with the functions that filled the tables, so `shape` and
// `lastYear` must be those the company was made with.
int DocumentsInYear(const CompanyShape& shape, int lastYear, int year, int typ, int mena) {
    int n = 0;
    for (int i = 1; i <= shape.documents; ++i)
        if (TypeOf(i) == typ && CurrencyOf(i) == mena && DateOf(i, shape, lastYear).year() == year) ++n;
    return n;
}

void WriteStartSettings(const QString& configHome) {
    morvane::settings::SetupRecord r;
    r.setValue(morvane::settings::SetupField::UvodneOkno, 0);
    r.setValue(morvane::settings::SetupField::PoslednaMena, 2);
    QDir().mkpath(configHome + "/Morvane");
    QFile f(configHome + "/Morvane/Setup.ini");
    // A short write counts as a failure too, so a cut-off record stops the run.
    if (!f.open(QIODevice::WriteOnly) || f.write(r.bytes()) != r.bytes().size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

double LastFillSeconds() { return fillSeconds; }

QString DataFolder() {
    return qEnvironmentVariableIsSet("MORVANE_BENCH_DIR") ? qEnvironmentVariable("MORVANE_BENCH_DIR")
                                                          : QStringLiteral(MORVANE_BENCH_DATA);
}

// A long history keeps the default yearly rate. Five years of 1,000,000 documents make 200,000 a
// year; fewer than five documents would give 0, which is raised to 1 because DateOf and Describe
// divide by it.
CompanyShape Shape(int documents, History history) {
    CompanyShape s;
    s.documents = documents;
    if (history == History::FiveYears) s.documentsPerYear = std::max(1, documents / 5);
    return s;
}

QString Describe(const CompanyShape& shape) {
    // Fixed to English so that the thousands separator does not follow the system's locale.
    const QLocale english(QLocale::English);
    const double years = static_cast<double>(shape.documents) / shape.documentsPerYear;
    // 50,000 documents at 20,000 a year print as "2.5", while 100,000 print as "5" without a
    // decimal.
    const QString span = years == static_cast<int>(years) ? QString::number(static_cast<int>(years))
                                                          : QString::number(years, 'f', 1);
    return QStringLiteral("%1 documents over %2 year%3").arg(english.toString(shape.documents), span,
                                                             years == 1 ? QString() : QStringLiteral("s"));
}

QString CompanyRoot(const CompanyShape& shape, int lastYear) {
    // The companies of a long history keep their old folders; a company of another rate gets its own
    // (at 100,000 documents both shapes are one company).
    const CompanyShape plain;
    // Compares the fields of the shape apart from `documents`, which is in both folder names. A
    // field added to CompanyShape belongs here and in the longer name, or two different companies
    // would share a folder.
    const bool longHistory = shape.documentsPerYear == plain.documentsPerYear && shape.itemsPerDocument == plain.itemsPerDocument &&
                             shape.customers == plain.customers && shape.catalogue == plain.catalogue;
    const QString root = longHistory ? QStringLiteral("%1/company-%2").arg(DataFolder()).arg(shape.documents)
                                     : QStringLiteral("%1/company-%2-%3-a-year-%4-%5-%6")
                                           .arg(DataFolder())
                                           .arg(shape.documents)
                                           .arg(shape.documentsPerYear)
                                           .arg(shape.itemsPerDocument)
                                           .arg(shape.customers)
                                           .arg(shape.catalogue);
    // Written once the company is whole: a run stopped while filling leaves no marker.
    const QString made = QStringLiteral("%1/made-%2").arg(root).arg(lastYear);
    // The marker's name holds the year, so asking for another year finds none and clears the whole
    // root, the old marker included: a root holds the company of one year at a time.
    if (!QFile::exists(made)) {
        QDir(root).removeRecursively();
        std::printf("making a company of %s in %s ...\n", qPrintable(Describe(shape)), qPrintable(root));
        // Filling can take minutes, and output that goes to a file or pipe would otherwise sit in
        // the buffer until later.
        std::fflush(stdout);
        MakeCompany(root + "/home/Data/Bench", shape, lastYear);
        WriteStartSettings(root + "/config");
        // Stays empty, as only its existence is tested. It comes after the settings, so a marked
        // root has both.
        QFile marker(made);
        if (!marker.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(made));
            std::exit(1);
        }
        std::printf("made it in %.1f s\n", fillSeconds);
    }
    return root;
}

QString CompanyRoot(int documents, int lastYear) { return CompanyRoot(Shape(documents, History::Long), lastYear); }

}  // namespace bench
