/*
 * Holds the rules of editing a document and its items: recalculating bases, deciding which fields
 * apply, checking and saving, filling new items, copying items between documents and building the
 * item overview. The functions work on the current row of the tables they are given, and those
 * that walk a whole table mostly remember the bookmark and return to it. VAT classes 0, 1 and 2
 * run through the code and stand for the rate 0 and the document's D1 and D2. Amounts that may
 * leave their range are optional values, and an empty one ends as a refused check or an empty
 * text, not as a wrong figure.
 */
#include "app/core/editing/document_editing.h"

#include <vector>

#include "app/core/amounts/document_precision.h"
#include "app/core/amounts/rounding.h"
#include "app/core/amounts/words.h"
#include "app/core/database/company_db.h"
#include "app/core/dataset/sql.h"
#include "app/core/dataset/table.h"

namespace morvane::editing {

using amounts::Exact;
using dataset::DataState;

namespace {

// Amount fields hold the raw integer of a Money, so they are read with FromRaw; whole-number
// fields such as Zlava go through FromUnits instead.
Money M(const Table& t, const char* field) { return Money::FromRaw(t.asInt(QString::fromUtf8(field))); }
int I(const Table& t, const char* field) { return static_cast<int>(t.asInt(QString::fromUtf8(field))); }

bool Editing(const Table& t) { return t.state() == DataState::Edit || t.state() == DataState::Insert; }

}  // namespace

// Works in two modes. With items, the bases S0 to S2 are the sums of the item totals and cannot be
// typed; without items the user types them, as far as the rates and `platca` allow. The result
// tells the editor which fields to open, what to show and whether the amounts fit.
Prepocet Prepocitaj(Table& dok, Table& dop, bool platca, const AmountSettings& s) {
    Prepocet r;
    r.editZalDph = platca;
    const int d1 = I(dok, "D1"), d2 = I(dok, "D2");
    r.hasItems = !dop.isEmpty();
    if (r.hasItems) {
        amounts::CheckedMoney sum[3] = {Money(), Money(), Money()};
        const qint64 keep = dop.bookmark();
        for (dop.first(); !dop.eof(); dop.next()) {
            const int cls = I(dop, "DPH");
            // Items of a class outside 0-2 count nowhere.
            if (cls < 0 || cls > 2) continue;
            const amounts::ItemAmounts item = ItemAmountsOf(dop, d1, d2, s);
            // An item that does not fit leaves the sum of its class without a value, which the
            // test after the loop looks for.
            sum[cls] = item.fits ? amounts::CheckedAdd(sum[cls], item.xCS) : std::nullopt;
        }
        // The walk moved the item cursor, so the user's item is made current again.
        dop.gotoBookmark(keep);
        // Bases beyond the range are not stored: the stored ones stay, and the document's
        // save is refused while they do not fit.
        r.fits = sum[0] && sum[1] && sum[2];
        // Outside edit and insert the row is only displayed, so nothing is written to it.
        if (Editing(dok) && r.fits) {
            dok.setValue("S0", qint64(sum[0]->raw()));
            dok.setValue("S1", qint64(sum[1]->raw()));
            dok.setValue("S2", qint64(sum[2]->raw()));
        }
        // Computed after the bases are stored, because it reads them from the row.
        const auto a = DocumentAmountsOf(dok, QString(), s);
        r.fits = r.fits && a.fits;
        r.shownS0 = a.xS0;
        r.shownS1 = a.xS1;
        r.shownS2 = a.xS2;
        return r;
    }
    r.editS0 = true;
    // Class 1 is open only when the document has a nonzero first rate and `platca` is set; with D1
    // = 0 an amount belongs in S0. Class 2 follows the same rule with D2.
    r.editS1 = d1 != 0 && platca;
    r.editS2 = d2 != 0 && platca;
    if (Editing(dok)) {
        // A base left from before in a field that is now closed would still count in the document,
        // and the user could not remove it, so it is zeroed.
        if (!r.editS1) dok.setValue("S1", qint64(0));
        if (!r.editS2) dok.setValue("S2", qint64(0));
    }
    r.shownS0 = M(dok, "S0");
    r.shownS1 = M(dok, "S1");
    r.shownS2 = M(dok, "S2");
    r.fits = DocumentAmountsOf(dok, QString(), s).fits;
    return r;
}

// Passes the document's bases and the inputs of its items to PrecisionOfBases and keeps `current`
// when that yields no answer.
int ItemPrecisionOf(const Table& dok, Table& dop, int current) {
    std::vector<amounts::ItemInputs> items;
    const qint64 keep = dop.bookmark();
    for (dop.first(); !dop.eof(); dop.next()) items.push_back(amounts::ItemInputsOf(dop));
    if (keep) dop.gotoBookmark(keep);
    return amounts::PrecisionOfBases({M(dok, "S0"), M(dok, "S1"), M(dok, "S2")}, items, current).value_or(current);
}

// Starts from the defaults of DocumentFields and switches off what a type lacks. Types that are
// not listed, such as the invoice (2), keep the defaults.
DocumentFields FieldsForType(int typ) {
    DocumentFields f;
    switch (typ) {
    case 0: case 1: case 3:
        f.supplyDate = false;
        break;
    // Delivery note, quotation and order share one form without payment fields; only the order (6)
    // keeps the supply date, and only the delivery note (4) has the order field.
    case 4: case 5: case 6:
        f.supplyDate = typ == 6;
        f.dueDate = f.paymentMethod = f.constantSymbol = f.advance = false;
        f.order = typ == 4;
        f.totalLabel = QStringLiteral("CELKOM");
        break;
    case 8:
        f.dueDate = f.paymentMethod = f.constantSymbol = false;
        break;
    default:
        break;
    }
    return f;
}

namespace {
// The labels of the three VAT classes at the rates 0, `d1`, `d2`: `pattern` with the rate, and
// where another class has the same rate, the class number as well.
QStringList ClassLabels(const QString& pattern, int d1, int d2) {
    const int rates[3] = {0, d1, d2};
    QStringList out;
    for (int i = 0; i < 3; ++i) {
        QString label = pattern.arg(rates[i]);
        // The other two classes are reached by stepping around the three. With rates 0, 0 and 20,
        // the first two labels get "(sadzba 0)" and "(sadzba 1)", while the third stays plain.
        if (rates[i] == rates[(i + 1) % 3] || rates[i] == rates[(i + 2) % 3]) label += QStringLiteral(" (sadzba %1)").arg(i);
        out << label;
    }
    return out;
}
}  // namespace

QStringList BaseLabels(int d1, int d2) { return ClassLabels(QStringLiteral("Základ pre %1% DPH"), d1, d2); }

QStringList RateLabels(int d1, int d2) { return ClassLabels(QStringLiteral("%1%"), d1, d2); }

// The customer's own days win when they are at least 1; 0 or less means none are set and the
// settings' days apply. With 0 and 14, the date is 14 days after issue.
QDate DueDate(const QDate& issue, int odbSpl, int dniSplatnosti) {
    return issue.addDays(odbSpl >= 1 ? odbSpl : dniSplatnosti);
}

namespace {
// Another document of the same type with the same number (any currency, any date).
bool NumberTaken(const Table& dok) {
    // The document's own PC is excluded, otherwise saving an existing document again would collide
    // with itself.
    dataset::sql::Stmt st(dok.connection(),
                          QStringLiteral("SELECT 1 FROM \"Dok\" WHERE \"Typ\"=? AND \"Cislo\"=? AND \"PC\"<>? LIMIT 1"));
    st.bind(1, dok.asInt("Typ"));
    st.bind(2, dok.asString("Cislo"));
    st.bind(3, dok.asInt("PC"));
    return st.step();
}
}  // namespace

// Answers what would stop a save without posting anything; the first problem found is returned, in
// the order customer, account, number.
SaveProblem CheckDocumentSave(const Table& dok) {
    if (dok.isNull("Odb") || dok.asInt("Odb") < 1) return SaveProblem::NoCustomer;
    if (dok.isNull("Ucet") || dok.asInt("Ucet") < 1) return SaveProblem::NoAccount;
    if (NumberTaken(dok)) return SaveProblem::DuplicateNumber;
    return SaveProblem::None;
}

SaveProblem SaveDocument(Table& dok) {
    if (dok.isNull("Odb") || dok.asInt("Odb") < 1) return SaveProblem::NoCustomer;
    if (dok.isNull("Ucet") || dok.asInt("Ucet") < 1) return SaveProblem::NoAccount;
    // The number test is handed to postIf instead of being run beforehand, so it belongs to the
    // post itself, and a false result is reported as a duplicate number.
    return dok.postIf([&] { return !NumberTaken(dok); }) ? SaveProblem::None : SaveProblem::DuplicateNumber;
}

QString SaveProblemText(SaveProblem p) {
    switch (p) {
    case SaveProblem::NoCustomer: return QStringLiteral("Vyberte odberateľa !");
    case SaveProblem::NoAccount: return QStringLiteral("Vyberte účet !");
    case SaveProblem::DuplicateNumber: return QStringLiteral("Doklad s takýmto číslom už existuje !");
    case SaveProblem::None: break;
    }
    return QString();
}

// PCUsP tells the kinds of item apart: null or 0 is a free item, which needs a description that is
// not just blanks; a negative value is a catalogue item not yet chosen; a positive one passes.
ItemProblem CheckItemSave(const Table& dop) {
    const qint64 usp = dop.isNull("PCUsP") ? 0 : dop.asInt("PCUsP");
    if (usp == 0) return dop.asString("PopisFree").trimmed().isEmpty() ? ItemProblem::NoDescription : ItemProblem::None;
    return usp < 0 ? ItemProblem::NoCatalogueItem : ItemProblem::None;
}

QString ItemProblemText(ItemProblem p) {
    switch (p) {
    case ItemProblem::NoDescription: return QStringLiteral("Zadajte popis položky !");
    case ItemProblem::NoCatalogueItem: return QStringLiteral("Vyberte položku zo sortimentu !");
    case ItemProblem::None: break;
    }
    return QString();
}

void InsertCatalogueItem(Table& dop, qint64 pcDok, int zlava) {
    dop.insert();
    // -1 marks the choice as still open: CheckItemSave refuses the item until ApplyCatalogueItem
    // puts a real PC here.
    dop.setValue("PCUsP", qint64(-1));
    dop.setValue("PCDok", pcDok);
    dop.setValue("Zlava", zlava);
    dop.setValue("Mnoz", qint64(Money::FromUnits(1).raw()));
}

void InsertFreeItem(Table& dop, qint64 pcDok, int zlava, bool platca) {
    dop.insert();
    dop.setValue("PCDok", pcDok);
    dop.setValue("Zlava", zlava);
    // A free item starts in class 2, the document's D2 rate, when `platca` is set, and in class 0
    // otherwise.
    dop.setValue("DPH", platca ? 2 : 0);
    dop.setValue("Mnoz", qint64(Money::FromUnits(1).raw()));
    dop.setValue("PCUsP", qint64(0));
}

// Overwrites the item's price, VAT class, discount and quantity, so choosing another catalogue
// item also discards a quantity already typed and starts again at 1. The row is left unposted.
void ApplyCatalogueItem(Table& dop, const QVariantMap& usp, bool platca, int zlava, int presnostJC) {
    dop.setValue("PCUsP", usp.value("PC"));
    const QString info = usp.value("Info").toString();
    // An empty catalogue text leaves the item's present Info alone.
    if (!info.isEmpty()) dop.setValue("Info", info);
    const Money cena = Money::FromRaw(usp.value("Cena").toLongLong());
    // A catalogue price too large to round (only a damaged row holds one) is taken as it is;
    // the item's own amounts then refuse it.
    dop.setValue("Cena", qint64(amounts::RoundToPrecision(Exact(cena), presnostJC).value_or(cena).raw()));
    dop.setValue("DPH", platca ? usp.value("DPH").toInt() : 0);
    dop.setValue("Zlava", zlava);
    dop.setValue("Mnoz", qint64(Money::FromUnits(1).raw()));
}

// A class whose rate is 0 falls back to class 0: index 1 with d1 = 0 gives 0, while index 1 with
// d1 = 10 gives 1. Any index other than 1 and 2 gives 0 as well.
int VatClassForIndex(int index, int d1, int d2) {
    if (index == 1) return d1 == 0 ? 0 : 1;
    if (index == 2) return d2 == 0 ? 0 : 2;
    return 0;
}

// The product is kept exact and rounded once, at the end. NetFromGross rounds too, so going from
// net to gross and back need not return the same price.
amounts::CheckedMoney GrossUnitPrice(Money cena, int xdph, int presnostJC) {
    return amounts::RoundToPrecision(Exact(cena) * Exact::GrossFactor(xdph), presnostJC);
}

amounts::CheckedMoney NetFromGross(Money gross, int xdph, int presnostJC) {
    return amounts::RoundToPrecision(Exact(gross) / Exact::GrossFactor(xdph), presnostJC);
}

void DeleteAllItems(Table& dop) {
    // A pending edit is given up first, as its row is about to be deleted and the walk below moves
    // the cursor.
    if (Editing(dop)) dop.cancel();
    // The row ids are collected before anything is touched, so neither the lock test nor the
    // deletion depends on a cursor in a changing list.
    std::vector<qint64> rows;
    for (dop.first(); !dop.eof(); dop.next()) rows.push_back(dop.bookmark());
    if (rows.empty()) return;
    // An item held by another instance stops the whole removal before anything is gone.
    for (const qint64 id : rows) {
        dop.gotoBookmark(id);
        // Entering edit is what shows whether the row is free; the cancel at once leaves it
        // unchanged.
        dop.edit();
        dop.cancel();
    }
    // All or nothing: a program killed half-way must not leave some of the items behind.
    sqlite3* c = dop.connection();
    dataset::sql::Exec(c, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        dataset::sql::Stmt del(c, QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(dataset::sql::Quote(dop.name())));
        for (const qint64 id : rows) {
            del.bind(1, id);
            del.step();
            // SQLite takes a new binding only after the statement has been reset.
            del.reset();
        }
        dataset::sql::Exec(c, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
        // The table is read again before the error is passed on, so it shows what the rollback
        // left.
        dop.refresh();
        throw;
    }
    // The rows were deleted by SQL behind the table's back, so it must be read again.
    dop.refresh();
}

// ----- copy and paste ------------------------------------------------------------------------

bool CopyItemsToMemory(database::CompanyDb& db) {
    Table& dop = db.table("DoP");
    // Returns before the memory table is recreated, so trying to copy from an empty document keeps
    // the earlier copy.
    if (dop.isEmpty()) return false;
    Table& dopt = db.recreateDoPt();
    const qint64 keep = dop.bookmark();
    for (dop.first(); !dop.eof(); dop.next()) {
        dopt.insert();
        database::CompanyDb::KopirujZaznam(dop, dopt);
        dopt.post();
    }
    dop.gotoBookmark(keep);
    return true;
}

// Two lines on the main window's label: "\n", as a bare carriage return shows as a blank there.
QString CopyLabel(const Table& dok) {
    return QStringLiteral("V pamäti sú položky dokladu : \n") + dok.asString("xTypPop") + QLatin1Char(' ') +
           dok.asString("Cislo") + QStringLiteral("  (") + dok.asString("xOdb") + QLatin1Char(')');
}

bool MemoryHasItems(database::CompanyDb& db) { return db.table("DoPt").existsInMemory(); }

// Adds the copied items to the current document and returns their number, 0 when nothing was
// copied. The customer is set on `Dok` as well, but that row is not posted here.
int PasteItemsFromMemory(database::CompanyDb& db, qint64 customer) {
    Table& dok = db.table("Dok");
    Table& dop = db.table("DoP");
    Table& dopt = db.table("DoPt");
    if (!dopt.existsInMemory()) return 0;
    if (!dopt.isOpen()) dopt.open();
    const qint64 pcDok = dok.asInt("PC_");
    int n = 0;
    for (dopt.first(); !dopt.eof(); dopt.next()) {
        dop.insert();
        database::CompanyDb::KopirujZaznam(dopt, dop);
        // Set after the record is copied, so the item belongs to this document and not to the one
        // it was copied from.
        dop.setValue("PCDok", pcDok);
        dop.post();
        ++n;
    }
    dok.setValue("Odb", customer);
    dopt.close();
    // The copy is used up: a second paste finds no table in memory and returns 0.
    dopt.dropInMemory();
    return n;
}

// ----- item overview -------------------------------------------------------------------------

void FillOverview(database::CompanyDb& db) {
    // Dropped and created anew each time, so no rows of an earlier overview remain.
    Table& pol = db.table("Pol");
    pol.close();
    pol.dropInMemory();
    pol.createInMemory();
    pol.open();
    Table& dok = db.table("Dok");
    Table& dop = db.table("DoP");
    const qint64 keep = dok.bookmark();
    for (dok.first(); !dok.eof(); dok.next()) {
        const QDate datum = dok.asDate("DVyst");
        const QString cislo = dok.asString("Cislo");
        // `DoP` follows the document that `Dok` stands on, so this loop sees just that document's
        // items.
        for (dop.first(); !dop.eof(); dop.next()) {
            pol.insert();
            pol.setValue("PCPol", dop.value("PCUsP"));
            pol.setValue("Datum", datum);
            pol.setValue("Doklad", cislo);
            pol.setValue("Popis", dop.asString("xPopis"));
            pol.setValue("MJ", dop.asString("xMJ"));
            pol.setValue("Mnoz", dop.value("Mnoz"));
            pol.setValue("Zlava", dop.value("Zlava"));
            pol.setValue("Cena", dop.value("Cena"));
            pol.post();
        }
    }
    dok.gotoBookmark(keep);
    pol.first();
}

void DropOverview(database::CompanyDb& db) {
    Table& pol = db.table("Pol");
    pol.close();
    pol.dropInMemory();
}

// Sums the overview rows into one line, for example quantity and unit, a dash, then the total with
// its currency. The line is empty when a sum leaves the range or the total is zero or less.
QString OverviewTotalLine(Table& pol, bool itemChosen, const QString& currencyText, const amounts::NumberFormat& format) {
    amounts::CheckedMoney s = Money(), q = Money();
    QString mj;
    const qint64 keep = pol.bookmark();
    for (pol.first(); !pol.eof(); pol.next()) {
        // The unit is taken from the first row only, which suits the quantity shown when a single
        // item is chosen.
        if (pol.recNo() == 0) mj = pol.asString("MJ");
        s = amounts::CheckedAdd(s, amounts::OverviewTotal(M(pol, "Mnoz"), M(pol, "Cena"), Money::FromUnits(pol.asInt("Zlava"))));
        q = amounts::CheckedAdd(q, M(pol, "Mnoz"));
    }
    pol.gotoBookmark(keep);
    // A total beyond the range of an amount is no figure to show.
    if (!s || !q || *s <= Money()) return QString();
    QString line;
    if (itemChosen) line = amounts::SumaNaText(*q, format) + QLatin1Char(' ') + mj + QStringLiteral("   -   ");
    return line + amounts::FormatMoney(*s, 2, format) + QLatin1Char(' ') + currencyText;
}

}  // namespace morvane::editing

// ----- range of the amounts ------------------------------------------------------------------

namespace morvane::editing {

QString OutOfRangeText(const QString& fieldLabel) {
    return QStringLiteral("Hodnota v poli \"%1\" alebo suma z nej vypočítaná je mimo povoleného rozsahu !").arg(fieldLabel);
}

namespace {

const QString kMnozstvo = QStringLiteral("Množstvo");
const QString kCenaBezDph = QStringLiteral("Cena bez DPH");

// The sums of the item totals by VAT class of the document's other stored items.
bool OtherItemsBases(const Table& dok, const Table& dop, const AmountSettings& s, amounts::CheckedMoney sum[3]) {
    const int d1 = I(dok, "D1"), d2 = I(dok, "D2");
    // Read by a separate query, so the cursor of `dop` and the item being edited stay untouched.
    // IS NOT also works for an item whose PC is still null: <> would then match no row and the
    // other items would be left out.
    dataset::sql::Stmt st(dop.connection(), QStringLiteral("SELECT \"Cena\", \"Mnoz\", \"Zlava\", \"DPH\" FROM %1 "
                                                           "WHERE \"PCDok\"=? AND \"PC\" IS NOT ?")
                                                .arg(dataset::sql::Quote(dop.name())));
    st.bind(1, dok.value("PC_"));
    st.bind(2, dop.value("PC"));
    while (st.step()) {
        const int cls = static_cast<int>(st.int64(3));
        if (cls < 0 || cls > 2) continue;
        const amounts::ItemInputs in{Money::FromRaw(st.int64(0)), Money::FromRaw(st.int64(1)),
                                     Money::FromUnits(st.int64(2)), cls};
        const amounts::ItemAmounts a = amounts::ComputeItem(in, d1, d2, s.presnostJC, s.presnostCC);
        sum[cls] = a.fits ? amounts::CheckedAdd(sum[cls], a.xCS) : std::nullopt;
    }
    return sum[0] && sum[1] && sum[2];
}

}  // namespace

// Tests the item being edited as if it were already stored and returns the label of the field to
// blame, or an empty text when everything fits. The unit price is tested first, as it can fail
// without the quantity; whatever fails later is blamed on the quantity.
QString ItemOutOfRange(const Table& dok, const Table& dop, const AmountSettings& s) {
    const int d1 = I(dok, "D1"), d2 = I(dok, "D2");
    const amounts::ItemInputs in = amounts::ItemInputsOf(dop);
    const int cls = in.dphClass;
    const int xdph = cls == 1 ? d1 : cls == 2 ? d2 : 0;
    if (!GrossUnitPrice(in.cena, xdph, s.presnostJC)) return kCenaBezDph;
    const amounts::ItemAmounts item = ItemAmountsOf(dop, d1, d2, s);
    if (!item.fits) return kMnozstvo;
    amounts::CheckedMoney sum[3] = {Money(), Money(), Money()};
    if (!OtherItemsBases(dok, dop, s, sum)) return kMnozstvo;
    // The edited item was left out of the query, so its current, perhaps unsaved, total is added
    // here.
    if (cls >= 0 && cls <= 2) sum[cls] = amounts::CheckedAdd(sum[cls], item.xCS);
    if (!sum[0] || !sum[1] || !sum[2]) return kMnozstvo;
    amounts::DocumentInputs doc = amounts::DocumentInputsOf(dok, QString());
    // The bases in `dok` may not include this edit yet, so the new sums replace them for the test.
    doc.s0 = *sum[0];
    doc.s1 = *sum[1];
    doc.s2 = *sum[2];
    return amounts::ComputeDocument(doc, Money(), s.format).fits ? QString() : kMnozstvo;
}

// Returns the database name of the field to blame, not a label as ItemOutOfRange does, and an
// empty text when the document fits.
QString DocumentOutOfRange(const Table& dok, const AmountSettings& s) {
    if (amounts::DocumentAmountsOf(dok, QString(), s).fits) return QString();
    // The field to blame: the first whose value alone, with the others at zero, does not fit;
    // otherwise their sum is at fault and the first of them that is not zero is named.
    using In = amounts::DocumentInputs;
    static const std::pair<const char*, Money In::*> kFields[] = {
        {"S0", &In::s0}, {"S1", &In::s1}, {"S2", &In::s2}, {"Zal", &In::zal}, {"ZalDPH", &In::zalDph}};
    const In all = amounts::DocumentInputsOf(dok, QString());
    QString firstSet;
    for (const auto& [field, member] : kFields) {
        In alone = all;
        alone.s0 = alone.s1 = alone.s2 = alone.zal = alone.zalDph = Money();
        // Just one of the five amounts is put back at a time; the other inputs of the document
        // stay as they are.
        alone.*member = all.*member;
        if (!amounts::ComputeDocument(alone, Money(), s.format).fits) return QString::fromLatin1(field);
        if (firstSet.isEmpty() && !(all.*member).isZero()) firstSet = QString::fromLatin1(field);
    }
    // With all five amounts at zero there is no field to single out, and S0 is named so that the
    // result is not mistaken for a fit.
    return firstSet.isEmpty() ? QStringLiteral("S0") : firstSet;
}

}  // namespace morvane::editing
