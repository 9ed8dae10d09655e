#include "app/core/documents/document_list.h"

#include <algorithm>

#include "app/core/database/company_db.h"
#include "app/core/database/storage_failure.h"
#include "app/core/dataset/sql.h"
#include "app/core/utils/dialogs.h"

namespace documents {

using morvane::dataset::DbError;
using morvane::dataset::Table;
namespace sql = morvane::dataset::sql;

namespace {

struct TypeRow {
    const char* name;
    const char* listItem;
};
constexpr TypeRow kTypes[] = {
    {"Preddavková faktúra", "Preddavkové faktúry"},
    {"Zálohová faktúra", "Zálohové faktúry"},
    {"Faktúra", "Faktúry"},
    {"Dobropis", "Dobropisy"},
    {"Dodací list", "Dodacie listy"},
    {"Ponukový list", "Ponukové listy"},
    {"Objednávka", "Objednávky"},
    {"Príjmový pokladničný doklad", "Príjmové PD"},
    {"Vlastný doklad", "Vlastný typ ..."},
    {"Výdavkový pokladničný doklad", "Výdavkové PD"},
};
static_assert(std::size(kTypes) == kTypeCount);

}  // namespace

QString GetTyp(int typ) {
    return typ >= 0 && typ < kTypeCount ? QString::fromUtf8(kTypes[typ].name) : QString();
}

QString TypeListItem(int typ, const QString& uNazov) {
    if (typ == kTypeOwn && !uNazov.isEmpty()) return uNazov;
    return typ >= 0 && typ < kTypeCount ? QString::fromUtf8(kTypes[typ].listItem) : QString();
}

QStringList TypeListItems(const QString& uNazov) {
    QStringList items;
    for (int i = 0; i < kTypeCount; ++i) items << TypeListItem(i, uNazov);
    return items;
}

const QStringList& Currencies() {
    static const QStringList list = {"Sk",  "Kč",  "EUR", "USD", "GBP", "AUD", "DKK", "JPY", "CAD",
                                     "HUF", "NOK", "PLN", "SIT", "CHF", "SEK", "XDR", "DIN"};
    return list;
}

QString CurrencyText(int mena) { return mena >= 0 && mena < Currencies().size() ? Currencies()[mena] : QString(); }

const QStringList& PaymentStates() {
    static const QStringList list = {QStringLiteral("Všetky"), QStringLiteral("Uhradené"), QStringLiteral("Neuhradené")};
    return list;
}

QString PeriodText(const QDate& od, const QDate& doDna, const QLocale& locale) {
    auto shortDate = [&](const QDate& d) { return locale.toString(d, QLocale::ShortFormat).remove(QLatin1Char(' ')); };
    return shortDate(od) + QStringLiteral(" - ") + shortDate(doDna);
}

QString FilterDescription(const Filter& f, const QString& uNazov, const QLocale& locale) {
    QString tx = TypeListItem(f.typ, uNazov) + QStringLiteral(" (") + CurrencyText(f.mena) + QStringLiteral(") za obdobie ") +
                 PeriodText(f.od, f.doDna, locale);
    if (f.stav != kAll && f.stav < PaymentStates().size())
        tx += QStringLiteral(" (") + PaymentStates()[f.stav].toLower() + QLatin1Char(')');
    if (f.odb != 0) tx += QStringLiteral("   *   Odberateľ :  ") + f.odbText;
    if (f.spc != 0) tx += QStringLiteral("   *   Špecifikácia :  ") + f.spcText;
    return tx;
}

QString FilterIndex(const Filter& f) {
    QString name = QStringLiteral("idx");
    if (f.odb != 0) name += QLatin1Char('O');
    if (f.spc != 0) name += QLatin1Char('S');
    if (f.stav != kAll) name += QLatin1Char('U');
    return name;
}

void FilterRange(const Filter& f, QVariantList& low, QVariantList& high) {
    QVariantList keys = {f.typ, f.mena};
    if (f.odb != 0) keys << f.odb;
    if (f.spc != 0) keys << f.spc;
    if (f.stav != kAll) keys << (f.stav == kPaid);
    low = keys;
    high = keys;
    low << f.od;
    high << f.doDna;
}

Filter StartFilter(qint64 poslednaMena, const QDate& today) {
    Filter f;
    f.typ = 2;
    f.mena = poslednaMena >= 0 && poslednaMena < kCurrencyCount ? static_cast<int>(poslednaMena) : 0;
    f.stav = kAll;
    f.od = QDate(today.year(), 1, 1);
    f.doDna = QDate(today.year(), 12, 31);
    return f;
}

morvane::dataset::View FilterView(const Filter& f) {
    morvane::dataset::View view;
    view.index = FilterIndex(f);
    FilterRange(f, view.low, view.high);
    return view;
}

void ApplyRange(Table& dok, const Filter& f) {
    // One step: switching the index first would look up the whole table in the new order.
    dok.setView(FilterView(f));
}

void ApplyFilter(morvane::database::CompanyDb& db, const Filter& f) {
    Table& dok = db.table("Dok");
    // The document the user is on, by its row: finding it again in the new list needs none of
    // its values. A row being inserted is in no list yet.
    const qint64 current = dok.isEmpty() || dok.state() == morvane::dataset::DataState::Insert ? 0 : dok.bookmark();

    Table& dot = db.table("DoT");
    dot.setRange({f.typ}, {f.typ});

    // The items follow only the document the new list ends up on, not the first row of the
    // list on the way there.
    const Table::DetailsHold hold(dok);
    ApplyRange(dok, f);
    if (current == 0 || !dok.gotoBookmark(current)) dok.last();
}

bool CanIssueReceipt(const Table& dok) {
    if (dok.isEmpty()) return false;
    const qint64 typ = dok.asInt("Typ");
    return typ >= 0 && typ <= 3 && dok.asInt("Mena") == kCurrencyEur;
}

namespace {

// Whether a document of the type already carries the number (in any currency or period).
bool NumberExists(Table& dok, qint64 typ, const QString& cislo) {
    sql::Stmt st(dok.connection(), QStringLiteral("SELECT 1 FROM %1 WHERE %2=? AND %3=? LIMIT 1")
                                       .arg(sql::Quote("Dok"), sql::Quote("Typ"), sql::Quote("Cislo")));
    st.bind(1, typ);
    st.bind(2, cislo);
    return st.step();
}

// How far the proposal goes past numbers in use before it gives up on a free one.
constexpr int kMaxSkipped = 10000;

}  // namespace

NumberProposal VypocitajDalsieCislo(Table& dok) {
    const int count = dok.recordCount();
    const auto* field = dok.def().field(QStringLiteral("Cislo"));
    const int width = field ? field->size : 0;
    if (count < 2) return ProposeNextNumber(count, {}, {}, width);
    const int keep = dok.recNo();
    dok.moveTo(count - 1);
    const QString last = dok.asString("Cislo");
    const qint64 typ = dok.asInt("Typ");
    dok.moveTo(count - 2);
    const QString previous = dok.asString("Cislo");
    dok.moveTo(keep);
    NumberProposal p = ProposeNextNumber(count, last, previous, width);
    // The list runs by date, so the last two listed need not hold the highest number (a
    // document dated back, one dated ahead): the proposal goes on past the numbers in use,
    // which the save would refuse.
    QString before = last;
    for (int skipped = 0; p.message.isEmpty() && p.number != QLatin1String("?") && NumberExists(dok, typ, p.number);
         ++skipped) {
        if (skipped == kMaxSkipped) return ProposeNextNumber(count, last, {}, width);   // "cannot number", naming the last one
        const QString taken = p.number;
        p = ProposeNextNumber(count, taken, before, width);
        before = taken;
    }
    return p;
}

bool IsLastInList(const Table& dok) { return !dok.isEmpty() && dok.recNo() == dok.recordCount() - 1; }

QString DocumentGoneText(const QString& cislo) {
    return QStringLiteral("Doklad č. %1 medzitým vymazal iný užívateľ !").arg(cislo);
}

DeleteResult DeleteDocument(morvane::database::CompanyDb& db, morvane::utils::Dialogs& dialogs) {
    Table& dok = db.table("Dok");
    if (dok.isEmpty()) return DeleteResult::Declined;
    // The questions name the document, so the user confirms the one meant.
    const QString cislo = dok.asString("Cislo");
    if (dialogs.SpravaOtazka(QStringLiteral("Skutočne si želáte vymazať doklad č. %1 a všetky jeho položky ?").arg(cislo)) != 2)
        return DeleteResult::Declined;
    if (!IsLastInList(dok) &&
        dialogs.SpravaOtazka(QStringLiteral("Doklad č. %1 nie je posledný ! Ak ho vymažete, číselný rad bude prerušený ! "
                                            "Skutočne si želáte napriek tomu vymazať tento doklad ?").arg(cislo)) != 2)
        return DeleteResult::Declined;

    // The document's lock keeps every other instance out of the document and its items: items
    // are only ever changed while their document is being edited.
    try {
        dok.edit();
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Gone) {
            dialogs.SpravaChyba(DocumentGoneText(cislo));
            return DeleteResult::Gone;
        }
        morvane::database::ReportFailure(dialogs, e, QStringLiteral("Dok"), morvane::database::FailedAction::Delete,
                                         QStringLiteral("Doklad č. %1 sa nepodarilo vymazať !").arg(cislo));
        return e.kind() == DbError::Kind::RowLocked ? DeleteResult::Locked : DeleteResult::Failed;
    }
    const qint64 rowId = dok.bookmark();
    const QVariant itemsKey = dok.value("PC_");
    const int keep = dok.recNo();
    Table& dop = db.table("DoP");

    // Items and document go in one transaction over both files, so a failure part-way leaves
    // neither a document without its items nor items without their document.
    sqlite3* c = dok.connection();
    bool attached = false, begun = false, done = false;
    try {
        sql::Stmt attach(c, QStringLiteral("ATTACH DATABASE ? AS items"));
        attach.bind(1, dop.filePath());
        attach.step();
        attached = true;
        sql::Exec(c, QStringLiteral("BEGIN IMMEDIATE"));
        begun = true;
        {
            sql::Stmt delItems(c, QStringLiteral("DELETE FROM items.%1 WHERE %2=?").arg(sql::Quote("DoP"), sql::Quote("PCDok")));
            if (!itemsKey.isNull()) {
                delItems.bind(1, itemsKey);
                delItems.step();
            }
            sql::Stmt delDoc(c, QStringLiteral("DELETE FROM main.%1 WHERE rowid=?").arg(sql::Quote("Dok")));
            delDoc.bind(1, rowId);
            delDoc.step();
        }
        sql::Exec(c, QStringLiteral("COMMIT"));
        done = true;
    } catch (const DbError& e) {
        if (begun) sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
        if (attached) sqlite3_exec(c, "DETACH DATABASE items", nullptr, nullptr, nullptr);
        attached = false;
        dok.cancel();
        morvane::database::ReportFailure(dialogs, e, QStringLiteral("Dok"), morvane::database::FailedAction::Delete,
                                         QStringLiteral("Doklad č. %1 sa nepodarilo vymazať !").arg(cislo));
    }
    if (attached) sqlite3_exec(c, "DETACH DATABASE items", nullptr, nullptr, nullptr);
    if (!done) return DeleteResult::Failed;
    dok.cancel();
    dok.refresh();
    if (!dok.isEmpty()) dok.moveTo(std::min(keep, dok.recordCount() - 1));
    if (dop.isOpen()) dop.refresh();
    return DeleteResult::Deleted;
}

}  // namespace documents
