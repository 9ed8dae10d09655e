// The import of the older program's data at 10,000, 40,000 and 200,000 rows (a fifth addresses,
// half documents, the rest texts, catalogue items and ten accounts). For each size it prints
//  - the import into a new company, in all and per row,
//  - of that, reading and checking the four old files alone,
//  - the baseline, measured in the same run: the same rows, as the import stored them, written
//    into another new company straight through SQLite, one prepared statement and one
//    transaction per table file,
// and how the time per row grows from the smallest size (1.0 = linear).
// Usage: import_bench [rows ...]   (default: 10000 40000 200000)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

#include "app/core/database/company_db.h"
#include "app/core/dataset/collation.h"
#include "app/core/import/konverzia.h"
#include "app/core/import/old_files.h"
#include "app/core/utils/dialogs.h"
// The old files are made by the tests' own builder of them.
#include "tests/app/core/import/old_company.h"

namespace {

const char* const kTables[] = {"Adr", "Dok", "UsT", "UsP", "Uct"};

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void MakeCompany(const QString& folder) {
    QDir().mkpath(folder);
    morvane::utils::ScriptedDialogs quiet;
    morvane::database::CompanyDb db(folder, 1051, quiet);
    db.createAll();
}

sqlite3* Open(const QString& path) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    morvane::dataset::RegisterCollation(db);
    Check(sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db, "pragma");
    return db;
}

// The rows of one table as stored: per row its values as SQLite values.
struct StoredRows {
    int columns = 0;
    QByteArray columnList;
    std::vector<std::vector<sqlite3_value*>> rows;
    ~StoredRows() {
        for (auto& r : rows)
            for (sqlite3_value* v : r) sqlite3_value_free(v);
    }
};

void ReadRows(const QString& folder, const char* table, StoredRows& out) {
    sqlite3* db = Open(folder + "/" + table + ".dat");
    sqlite3_stmt* st = nullptr;
    const QByteArray q = QByteArray("SELECT * FROM ") + table + " ORDER BY rowid";
    Check(sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr), db, "select");
    out.columns = sqlite3_column_count(st);
    QList<QByteArray> names;
    for (int c = 0; c < out.columns; ++c) names << QByteArray("\"") + sqlite3_column_name(st, c) + "\"";
    out.columnList = names.join(',');
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<sqlite3_value*> row;
        for (int c = 0; c < out.columns; ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
        out.rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The baseline: the stored rows written again, one transaction per file (Uct replaces the new
// company's first account, as the import does).
void WriteRows(const QString& folder, const char* table, const StoredRows& in) {
    sqlite3* db = Open(folder + "/" + table + ".dat");
    Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
    QByteArray marks;
    for (int c = 0; c < in.columns; ++c) marks += c ? ",?" : "?";
    const QByteArray q = QByteArray("INSERT OR REPLACE INTO ") + table + "(" + in.columnList + ") VALUES(" + marks + ")";
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr), db, "insert");
    for (const auto& row : in.rows) {
        for (int c = 0; c < in.columns; ++c) sqlite3_bind_value(st, c + 1, row[static_cast<size_t>(c)]);
        Check(sqlite3_step(st), db, table);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

struct Figures {
    int rows = 0;
    double importMs = 0, readMs = 0, baselineMs = 0;
};

Figures Measure(int rows, const QString& work) {
    Figures f;
    const QString old = work + "/Tarvex", imported = work + "/Data/Import", baseline = work + "/Data/Baseline";
    const packettest::LargeCompany files = packettest::LargeOldCompany(rows);
    f.rows = files.rows();
    packettest::WriteLargeOldCompany(old, files);
    MakeCompany(imported);
    MakeCompany(baseline);

    QElapsedTimer t;
    t.start();
    for (const morvane::import::OldFileSpec* spec : morvane::import::OldFiles()) morvane::import::LoadOldFile(old, *spec);
    f.readMs = Ms(t);

    morvane::utils::ScriptedDialogs quiet;
    t.restart();
    const auto result = morvane::import::Konverzia(imported, quiet).Konvertuj(old);
    f.importMs = Ms(t);
    if (result != morvane::import::Vysledok::Hotovo) {
        std::fprintf(stderr, "the import of %d rows failed: %s\n", rows, qPrintable(quiet.texts().join(" | ")));
        std::exit(1);
    }

    std::vector<StoredRows> stored(std::size(kTables));
    for (size_t i = 0; i < std::size(kTables); ++i) ReadRows(imported, kTables[i], stored[i]);
    t.restart();
    for (size_t i = 0; i < std::size(kTables); ++i) WriteRows(baseline, kTables[i], stored[i]);
    f.baselineMs = Ms(t);
    QDir(work).removeRecursively();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10000, 40000, 200000};
    QTemporaryDir tmp;
    double firstPerRow = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const Figures f = Measure(sizes[i], tmp.path() + QStringLiteral("/run%1").arg(i));
        const double perRow = f.importMs * 1000.0 / f.rows, basePerRow = f.baselineMs * 1000.0 / f.rows;
        if (i == 0) firstPerRow = perRow;
        std::printf("%7d rows: import %8.0f ms = %5.1f us/row (reading the old files %5.1f us/row); "
                    "baseline, raw SQLite inserts %6.0f ms = %4.1f us/row; import/baseline %.1fx; per row vs %d rows %.2fx\n",
                    f.rows, f.importMs, perRow, f.readMs * 1000.0 / f.rows, f.baselineMs, basePerRow, perRow / basePerRow,
                    sizes[0], perRow / firstPerRow);
    }
    return 0;
}
