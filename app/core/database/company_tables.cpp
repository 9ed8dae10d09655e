// The company tables and the memory tables: fields, indexes and calculated fields, as data.
#include <stdexcept>

#include "app/core/database/company_db.h"

namespace morvane::database {

using dataset::FieldDef;
using dataset::FieldType;
using dataset::IndexDef;

namespace {

// Short names let a table row below show its type at a glance. D stores a date alone and DT a date
// with its time.
constexpr FieldType A = FieldType::AutoInc, S = FieldType::String, SI = FieldType::Smallint,
                    I = FieldType::Integer, LI = FieldType::Largeint, B = FieldType::Boolean,
                    D = FieldType::Date, DT = FieldType::DateTime, C = FieldType::Currency,
                    M = FieldType::Memo, BL = FieldType::Blob;

// The size matters for String fields only: each S field below gives one, and the other types leave
// it at 0.
FieldDef F(const char* name, FieldType t, int size = 0) { return FieldDef{QString::fromUtf8(name), t, size}; }
// The order of `fields` is the sort order: the first field decides, and the later ones order the
// rows that are equal in it. Both flags stay off unless given; Fir's idxNazov sets only the
// second.
IndexDef X(const char* name, QStringList fields, bool ci = false, bool compressed = false) {
    return IndexDef{QString::fromUtf8(name), std::move(fields), ci, compressed};
}

// The main window's list: its length is known from the keys' counts, whatever its range.
IndexDef Counted(IndexDef idx) {
    // `idx` is the function's own copy, so the mark affects just the definition returned from
    // here. Dok's "idx" is the one index wrapped this way.
    idx.counted = true;
    return idx;
}

// Each entry gives the name, stored fields, indexes, current index and calculated fields, in that
// order. The current index must be one of the names in the index list beside it. The position of
// an entry matters too: BuildMemoryTables takes DoP by its place, 11 counted from 0, so a table
// added or moved ahead of it would turn DoPt into a copy of something else.
QList<TableDef> BuildCompanyTables() {
    QList<TableDef> t;
    // `Heslo` is wider than a bare digest: it keeps the salted, stretched password form.
    t << TableDef{"Usr",
                  {F("PC", A), F("Meno", S, 40), F("Kontakt", S, 60), F("Heslo", S, 128), F("KSO", S, 32),
                   F("Zruseny", B), F("Opr", LI)},
                  {X("idxMeno", {"Meno"}, true, true)}, "idxMeno", {F("xHes", S, 2)}, 64};
    // Lgn has no AutoInc field, as DoT has none; its rows are found through the pair DB and PC. PC
    // is a plain Integer here, so whoever adds a row has to supply it.
    t << TableDef{"Lgn",
                  {F("DB", SI), F("PC", I), F("Kedy", DT), F("Kto", SI), F("Del", B), F("Pozn", M)},
                  {X("idxDBPC", {"DB", "PC"})}, "idxDBPC",
                  {F("xKto", S, 60), F("xPozn", S, 255), F("xDatum", S, 20), F("xCas", S, 20)}, 64};
    // xNazov has room for both name parts at full length: 40 + 40 = 80 characters, which leaves 10
    // of the 90 for what joins them.
    t << TableDef{"Fir",
                  {F("PC", A), F("Nazov1", S, 40), F("Nazov2", S, 40), F("Ulica", S, 30), F("PSC", S, 6),
                   F("Mesto", S, 30), F("Stat", S, 30), F("ICO", S, 20), F("DIC", S, 20), F("ICDPH", S, 20),
                   F("Info", M), F("Platca", B), F("Logo", BL), F("Peciatka", BL)},
                  {X("idxNazov", {"Nazov1"}, false, true)}, "idxNazov", {F("xNazov", S, 90)}, 512};
    // Rows are listed by Banka and then Ucet, while idxPC serves a lookup by row number, which the
    // current index cannot give.
    t << TableDef{"Uct",
                  {F("PC", A), F("Banka", S, 60), F("Info", S, 60), F("Ucet", S, 40), F("IBAN", S, 40), F("Ost", S, 60)},
                  {X("idxBank", {"Banka", "Ucet"}, true, true), X("idxPC", {"PC"})}, "idxBank",
                  {F("xBU", S, 100)}, 512};
    t << TableDef{"UsT", {F("Popis", S, 30), F("PC", A), F("Text", M)},
                  {X("idxPopis", {"Popis"}, true, true)}, "idxPopis", {}, 64};
    t << TableDef{"UsS", {F("Popis", S, 30), F("PC", A)},
                  {X("idxPopis", {"Popis"}, true, true)}, "idxPopis", {}, 512};
    // PCSk leads the index, so the rows of one PCSk lie together and are sorted by Popis among
    // themselves. Sorting by Popis alone would need another index.
    t << TableDef{"UsP",
                  {F("PCSk", I), F("Popis", S, 60), F("PC", A), F("Info", M), F("MJ", S, 5), F("Cena", C), F("DPH", SI)},
                  {X("idxPopis", {"PCSk", "Popis"}, true, true)}, "idxPopis", {F("xCenasDPH", C)}, 64};
    t << TableDef{"AdS", {F("Nazov", S, 30), F("PC", A)},
                  {X("idxNazov", {"Nazov"}, true, true)}, "idxNazov", {}, 512};
    // As in UsP, PCSk comes first in the index and the name sorts within it. The six fields from
    // KNazov1 to KStat have calculated counterparts xKNazov1 to xKStat of the same sizes, so a
    // change of length has to be made in both places.
    t << TableDef{"Adr",
                  {F("PC", A), F("PCSk", I), F("Nazov1", S, 40), F("Nazov2", S, 40), F("Ulica", S, 30), F("PSC", S, 6),
                   F("Mesto", S, 30), F("Stat", S, 30), F("KNazov1", S, 40), F("KNazov2", S, 40), F("KUlica", S, 30),
                   F("KPSC", S, 6), F("KMesto", S, 30), F("KStat", S, 30), F("Tel", S, 50), F("Fax", S, 50),
                   F("Mobil", S, 50), F("Email", S, 50), F("WWW", S, 50), F("ICO", S, 20), F("DIC", S, 20),
                   F("ICDPH", S, 20), F("Zlava", SI), F("Splatnost", SI), F("Pozn", M)},
                  {X("idxNazov", {"PCSk", "Nazov1"}, true, true), X("idxPC", {"PC"})}, "idxNazov",
                  {F("xNazov", S, 90), F("xAdresa", S, 120), F("xKAdresa", S, 120), F("xID", S, 100), F("xDPHDIC", S, 30),
                   F("xKNazov1", S, 40), F("xKNazov2", S, 40), F("xKUlica", S, 30), F("xKPSC", S, 6),
                   F("xKMesto", S, 30), F("xKStat", S, 30)},
                  64};
    t << TableDef{"Spc", {F("PC", A), F("Popis", S, 30)},
                  {X("idxPopis", {"Popis"}, true, true), X("idxPC", {"PC"})}, "idxPopis", {}, 512};
    // The eight indexes cover each combination of Odb, Spc and Uhr between the fixed start Typ,
    // Mena and the closing DVyst; the letters O, S and U in a name tell which of the three are in
    // it. Rows with a given Odb and Uhr, for example, come out of idxOU already in DVyst order. A
    // fourth such field would double the set to sixteen. Items refer to a document by PC_, not by
    // the AutoInc PC.
    t << TableDef{"Dok",
                  {F("Typ", SI), F("Mena", SI), F("Odb", I), F("Spc", I), F("DVyst", D), F("DDTS", D), F("DSpl", D),
                   F("Popis", S, 50), F("Kto", I), F("PC", A), F("PC_", I), F("Ucet", I), F("Cislo", S, 15),
                   F("Obj", S, 40), F("KS", S, 4), F("SpUhr", SI), F("S0", C), F("S1", C), F("S2", C), F("D1", SI),
                   F("D2", SI), F("Zal", C), F("ZalDPH", C), F("Text1", M), F("Text2", M), F("Zaokr", SI), F("Uhr", B),
                   F("UhrS", M)},
                  {Counted(X("idx", {"Typ", "Mena", "DVyst"})), X("idxO", {"Typ", "Mena", "Odb", "DVyst"}),
                   X("idxS", {"Typ", "Mena", "Spc", "DVyst"}), X("idxU", {"Typ", "Mena", "Uhr", "DVyst"}),
                   X("idxOU", {"Typ", "Mena", "Odb", "Uhr", "DVyst"}), X("idxOS", {"Typ", "Mena", "Odb", "Spc", "DVyst"}),
                   X("idxSU", {"Typ", "Mena", "Spc", "Uhr", "DVyst"}),
                   X("idxOSU", {"Typ", "Mena", "Odb", "Spc", "Uhr", "DVyst"})},
                  "idx",
                  {F("xMena", S, 3), F("xMenaWorld", S, 3), F("xOdb", S, 90), F("xNaz1", S, 40), F("xNaz2", S, 40),
                   F("xUlica", S, 30), F("xPSC", S, 6), F("xMesto", S, 30), F("xStat", S, 30), F("xKNaz1", S, 40),
                   F("xKNaz2", S, 40), F("xKUlica", S, 30), F("xKPSC", S, 6), F("xKMesto", S, 30), F("xKStat", S, 30),
                   F("xICO", S, 20), F("xDIC", S, 20), F("xICDPH", S, 20), F("xID", S, 80), F("xBanka", S, 60),
                   F("xBUcet", S, 40), F("xBUcetEdDok", S, 100), F("xBInfo", S, 60), F("xBId", S, 130), F("xVS", S, 15),
                   F("xSpUhr", S, 30), F("xSpec", S, 30), F("xUx", S, 1), F("xOdbPPD", S, 120), F("xPopis", S, 255),
                   F("xTypPop", S, 30),
                   // Amounts derived from the stored bases, rates, advance and rounding mode.
                   F("xS0", C), F("xS1", C), F("xS2", C), F("xDPH1", C), F("xDPH2", C), F("xSBez", C), F("xSDPH", C),
                   F("xS", C), F("xZ", C), F("xHal", C), F("xUBez", C), F("xUDPH", C), F("xU", C), F("xSlovom", S, 255),
                   F("xKurz", S, 60), F("xEUR", S, 30)},
                  64};
    // PCDok holds the PC_ of the item's document, and idxPC is built on it, not on PC, so all
    // items of one document are read together. A field changed here changes in DoPt as well, which
    // is copied from this entry.
    t << TableDef{"DoP",
                  {F("PCDok", I), F("PCUsP", I), F("PC", A), F("PopisFree", M), F("MJFree", S, 6), F("Info", M),
                   F("Cena", C), F("DPH", SI), F("Mnoz", C), F("Zlava", SI)},
                  {X("idxPC", {"PCDok"})}, "idxPC",
                  {F("xDPH", SI), F("xDPHPerc", S, 3), F("xZlPerc", S, 5), F("xPopis", S, 90), F("xMJ", S, 6), F("xJCsD", C),
                   F("xCS", C), F("xCSsD", C)},
                  64};
    // DoT is looked up by TypDok and has no calculated fields, hence the empty list.
    t << TableDef{"DoT",
                  {F("TypDok", SI), F("Info", M), F("B1", B), F("B2", B), F("B3", B), F("C1", C), F("C2", C), F("C3", C),
                   F("I1", I), F("I2", I), F("I3", I)},
                  {X("idx", {"TypDok"})}, "idx", {}, 64};
    return t;
}

QList<TableDef> BuildMemoryTables() {
    QList<TableDef> t;
    // idxDat orders all rows by date; idxPolDat first groups them by PCPol and orders by date
    // inside each group.
    t << TableDef{"Pol",
                  {F("PCPol", I), F("Datum", D), F("Doklad", S, 15), F("Popis", S, 60), F("Mnoz", C), F("Cena", C),
                   F("MJ", S, 6), F("Zlava", SI)},
                  {X("idxDat", {"Datum"}), X("idxPolDat", {"PCPol", "Datum"})}, "idxDat", {F("xZlava", S, 5), F("xSpolu", C)}, 64};
    // The copied items of one document: DoP's stored fields and calculated fields, no current index.
    TableDef dopt = BuildCompanyTables()[11];
    // The new name is what MemoryTableDef looks for. The entry was copied out of a freshly built
    // list, so the definition of DoP itself stays as it is.
    dopt.name = QStringLiteral("DoPt");
    // Only the choice of current index is dropped; idxPC remains defined and can still be
    // selected.
    dopt.currentIndex.clear();
    t << dopt;
    return t;
}

// The list is built at the first call and then lives until the program ends, which is why
// CompanyTableDef can hand out references into it.
const QList<TableDef>& CompanyDefs() {
    static const QList<TableDef> defs = BuildCompanyTables();
    return defs;
}

const QList<TableDef>& MemoryDefs() {
    static const QList<TableDef> defs = BuildMemoryTables();
    return defs;
}

struct CodeRow {
    const char* table;
    int code;
};
// Lgn and DoT have no code, and neither have the memory tables. A table added here needs a number
// above 0, because TableCode uses 0 for "not in the list".
constexpr CodeRow kCodes[] = {{"Usr", 1},  {"Fir", 10}, {"Uct", 11}, {"UsT", 12}, {"UsP", 13}, {"UsS", 14},
                              {"Spc", 15}, {"AdS", 20}, {"Adr", 21}, {"Dok", 30}, {"DoP", 31}};

}  // namespace

// These names must match the entries of BuildCompanyTables: a name without its definition makes
// CompanyTableDef throw.
const QStringList& CompanyTableNames() {
    static const QStringList names = {"Usr", "Lgn", "Fir", "Uct", "UsT", "UsS", "UsP",
                                      "AdS", "Adr", "Spc", "Dok", "DoP", "DoT"};
    return names;
}

// The comparison is exact and minds the case, so "dok" throws just as "DoPt" does, which belongs
// to MemoryTableDef.
const TableDef& CompanyTableDef(const QString& name) {
    for (const auto& d : CompanyDefs())
        if (d.name == name) return d;
    throw std::out_of_range("no company table " + name.toStdString());
}

const TableDef& MemoryTableDef(const QString& name) {
    for (const auto& d : MemoryDefs())
        if (d.name == name) return d;
    throw std::out_of_range("no memory table " + name.toStdString());
}

int TableCode(const QString& name) {
    for (const auto& c : kCodes)
        if (name == QLatin1String(c.table)) return c.code;
    return 0;
}

}  // namespace morvane::database
