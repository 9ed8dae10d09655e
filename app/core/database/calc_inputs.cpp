// The stored fields each table's calculated fields read (CompanyDb::computeCalc): kept beside
// the handler's rules, checked against them by reading every calculated field of a row told
// only these (the row must then be read once).
#include <QStringList>
#include <iterator>

#include "app/core/database/company_db.h"

namespace morvane::database {

namespace {

struct CalcInputs {
    const char* table;
    const char* own;      // its own fields, split by spaces; "*" every stored field
    const char* master;   // fields of the row its master is on (an item's document)
};

constexpr CalcInputs kCalcInputs[] = {
    {"Usr", "Heslo", ""},
    {"Lgn", "Kto Pozn Kedy", ""},
    {"Fir", "Nazov1 Nazov2", ""},
    {"Uct", "Ucet Banka", ""},
    {"Adr", "*", ""},
    {"Dok", "Mena Odb Popis Ucet Spc Cislo SpUhr Uhr DSpl Typ S0 S1 S2 D1 D2 Zal ZalDPH Zaokr", ""},
    {"DoP", "PCDok DPH Zlava PCUsP PopisFree MJFree Cena Mnoz", "PC_ D1 D2 S0 S1 S2"},
    {"DoPt", "PCDok DPH Zlava PCUsP PopisFree MJFree Cena Mnoz", "PC_ D1 D2 S0 S1 S2"},
    {"UsP", "Cena DPH", ""},
    {"Pol", "Zlava Mnoz Cena", ""},
};

QStringList Names(const char* spaced) {
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

void WantCalcInputs(Table& t) {
    for (const CalcInputs& c : kCalcInputs) {
        if (t.name() != QLatin1String(c.table)) continue;
        QStringList own = Names(c.own);
        if (own == QStringList{QStringLiteral("*")}) {
            own.clear();
            for (const auto& f : t.def().fields) own << f.name;
        }
        t.wantFields(own);
        if (Table* master = t.master(); master && *c.master) master->wantFields(Names(c.master));
        return;
    }
}

}  // namespace morvane::database
