#pragma once
// A company for the benchmarks: its 13 tables made by the data module's own creation, then
// filled straight through SQLite (the data, not the way it was typed, is what is measured).
//
// Documents are issued at a steady rate, oldest first, up to the end of `lastYear`: a bigger
// company has a longer history, and every company's last year looks alike (its main window's
// first list, this year's invoices in EUR, holds about 9,400 rows at 20,000 documents a year).
// Half the documents are invoices, 16 of 17 in EUR; every third one is paid. Each document
// has its items: catalogue items and free items by turns.
#include <QString>

namespace bench {

struct CompanyShape {
    int documents = 100000;
    int itemsPerDocument = 5;
    int customers = 2000;
    int catalogue = 500;
    int documentsPerYear = 20000;
};

// Makes `folder` (a company folder under a program folder's "Data") and its tables.
void MakeCompany(const QString& folder, const CompanyShape& shape, int lastYear);

// The documents of a given type and currency issued within `year` (what a list shows).
int DocumentsInYear(const CompanyShape& shape, int lastYear, int year, int typ, int mena);

// The two shapes of company the benchmarks compare: a long history at 20,000 documents a year
// (a bigger company only goes further back; this year's list is the same length at any size),
// and five busy years (a bigger company issues more a year, so this year's list and the
// five-year list grow with it).
enum class History { Long, FiveYears };
CompanyShape Shape(int documents, History history);
// "1,000,000 documents over 5 years" (the years the documents span, to a tenth).
QString Describe(const CompanyShape& shape);

// A per-user settings record in `configHome`/Morvane/Setup.ini that starts the program
// straight into the first company (no company choice) with EUR as the last currency.
void WriteStartSettings(const QString& configHome);

// Wall time of making a company, for the log.
double LastFillSeconds();

// Where the benchmarks keep what they make between runs: MORVANE_BENCH_DIR when set, else
// build/bench-data (making a company of 1,000,000 documents takes minutes).
QString DataFolder();

// The company of `shape` issued up to the end of `lastYear`, made once and kept
// in DataFolder(); made anew when it is missing, half made or of another year. Returns its
// root: the program folder is root/home (the company itself root/home/Data/Bench), the
// per-user settings root/config.
QString CompanyRoot(const CompanyShape& shape, int lastYear);
// The company of a long history (20,000 documents a year).
QString CompanyRoot(int documents, int lastYear);

}  // namespace bench
