#include "app/core/report/report_datasets.h"

#include <algorithm>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/editing/document_editing.h"
#include "app/core/startup/ttab.h"

namespace morvane::report {

using dataset::FieldType;
using dataset::Table;
using settings::SetupField;

TableDataset::TableDataset(Table& table, Options options) : t_(table), o_(std::move(options)) {}

void TableDataset::first() {
    if (o_.currentRowOnly) currentEof_ = t_.isEmpty() || t_.recNo() < 0;
    else t_.first();
}
void TableDataset::next() {
    if (o_.currentRowOnly) currentEof_ = true;
    else t_.next();
}
bool TableDataset::eof() const {
    if (o_.currentRowOnly) return currentEof_ || t_.isEmpty();
    return t_.isEmpty() || t_.eof();
}

TableDataset::FieldKind TableDataset::kindOf(const QString& field) const {
    if (const auto it = kinds_.constFind(field); it != kinds_.cend()) return *it;
    FieldKind k;
    if (o_.printFields.contains(field)) {
        k.known = k.print = true;
    } else if (o_.onlyFields.isEmpty() || o_.onlyFields.contains(field)) {
        const auto* def = t_.def().field(field);
        if (!def) def = t_.def().calcField(field);
        k.known = def != nullptr;
        k.currency = def && def->type == FieldType::Currency;
    }
    kinds_.insert(field, k);
    return k;
}

bool TableDataset::hasField(const QString& field) const {
    return kindOf(field).known;
}

Value TableDataset::value(const QString& field) {
    const FieldKind k = kindOf(field);
    if (!k.known) throw ExprError(QStringLiteral("Neznáme pole %1.\"%2\"").arg(t_.name(), field));
    if (t_.isEmpty()) return {};
    if (k.print) return (*o_.printFields.constFind(field))(t_);
    return Value::FromVariant(t_.value(field), k.currency);
}

QVariant TableDataset::position() const {
    return QVariantList{t_.bookmark(), currentEof_};
}

void TableDataset::setPosition(const QVariant& position) {
    const QVariantList l = position.toList();
    if (l.size() != 2) return;
    currentEof_ = l[1].toBool();
    // Always moved, even onto the row it is on: iterating leaves the cursor past the last row,
    // and the program (and the next print) must find its current row again.
    const qint64 bm = l[0].toLongLong();
    if (bm != 0) t_.gotoBookmark(bm);
}

void TableDataset::willRead(const QStringList& fields) {
    QStringList stored;
    bool calculated = false, print = false;
    for (const QString& field : fields) {
        const FieldKind k = kindOf(field);
        if (!k.known) continue;
        if (k.print) print = true;
        else if (t_.def().field(field)) stored << field;
        else calculated = true;
    }
    if (print) stored << o_.printFieldReads;
    t_.wantFields(stored);
    if (calculated && o_.wantCalcInputs) o_.wantCalcInputs(t_);
}

QString PriceFormat(int decimals) {
    return QStringLiteral("# ##0") + (decimals > 0 ? QStringLiteral(".") + QString(decimals, QLatin1Char('0')) : QString());
}

QString CreditLine() {
    return QStringLiteral("Vytlačené programom Morvane");
}

ProgramReportData::ProgramReportData(startup::TTab& tab, const PrintVariables& vars) {
    auto& db = tab.DataDB();
    auto add = [&](const QString& name, TableDataset::Options o) {
        if (!db.hasTable(name)) return;
        o.wantCalcInputs = database::WantCalcInputs;
        owned_.push_back(std::make_unique<TableDataset>(db.table(name), std::move(o)));
        data_.datasets[name] = owned_.back().get();
    };

    // The money amounts of documents, items, the item overview and the catalogue are
    // calculated fields of their tables, computed by the rules the list and the editors show.
    // The rates of a document's three VAT classes as its summary prints them: two classes at the
    // same rate (both 0 %, say) are told apart by their class number, as the editors show them.
    TableDataset::Options dokO;
    for (int i = 0; i < 3; ++i)
        dokO.printFields.insert(QStringLiteral("xSadzba%1").arg(i), [i](const Table& dok) {
            return Value::Text(editing::RateLabels(static_cast<int>(dok.asInt("D1")), static_cast<int>(dok.asInt("D2"))).at(i));
        });
    dokO.printFieldReads = {QStringLiteral("D1"), QStringLiteral("D2")};
    add(QStringLiteral("Dok"), dokO);
    for (const char* n : {"DoP", "Pol", "UsP"}) add(QString::fromLatin1(n), {});

    TableDataset::Options firO;
    firO.currentRowOnly = true;
    add(QStringLiteral("Fir"), firO);

    // Passwords and the rights' check value never reach a template.
    TableDataset::Options usrO;
    usrO.onlyFields = {"PC", "Meno", "Kontakt", "Zruseny"};
    add(QStringLiteral("Usr"), usrO);

    for (const char* n : {"AdS", "Adr", "DoT", "UsS"}) add(QString::fromLatin1(n), {});

    const auto& s = tab.Stp;
    auto& v = data_.variables;
    v.insert(QStringLiteral("PolFlt"), Value::Text(vars.polFlt));
    v.insert(QStringLiteral("PopFlt"), Value::Text(tab.Tx));
    v.insert(QStringLiteral("Cop"), Value::Text(CreditLine()));
    v.insert(QStringLiteral("BezZliav"), Value::Bool(vars.bezZliav));
    v.insert(QStringLiteral("UsrNazov"), Value::Text(s.UNazov));
    v.insert(QStringLiteral("UsrOdb"), Value::Text(s.UOdb));
    v.insert(QStringLiteral("UsrDDTS"), Value::Text(s.UDDTS));
    v.insert(QStringLiteral("UsrBDDTS"), Value::Bool(s.UBDDTS));
    v.insert(QStringLiteral("UsrObj"), Value::Text(s.UObj));
    v.insert(QStringLiteral("UsrBObj"), Value::Bool(s.UBObj));
    v.insert(QStringLiteral("UsrVyst"), Value::Text(s.UVyst));
    v.insert(QStringLiteral("UsrPrev"), Value::Text(s.UPrev));
    // Unit prices and item totals print at the precision the settings give them, or at the
    // finer one the printed document's stored amounts need, so every printed item line can be
    // recomputed from its printed figures.
    v.insert(QStringLiteral("FormatJC"), Value::Text(PriceFormat(std::max(tab.DecimalsJC, vars.priceDecimals))));
    v.insert(QStringLiteral("FormatCC"), Value::Text(PriceFormat(std::max(tab.DecimalsCC, vars.totalDecimals))));
}

}  // namespace morvane::report
