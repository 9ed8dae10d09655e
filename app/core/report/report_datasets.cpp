#include "app/core/report/report_datasets.h"

#include "app/core/amounts/document_amounts.h"
#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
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

bool TableDataset::hasField(const QString& field) const {
    if (o_.extraFields.contains(field)) return true;
    if (!o_.onlyFields.isEmpty() && !o_.onlyFields.contains(field)) return false;
    return t_.def().field(field) || t_.def().calcField(field);
}

Value TableDataset::value(const QString& field) {
    if (!hasField(field)) throw ExprError(QStringLiteral("Neznáme pole %1.\"%2\"").arg(t_.name(), field));
    if (t_.isEmpty()) return {};
    if (o_.extraFields.contains(field)) {
        Value v;
        if (o_.extra && o_.extra(field, t_, v)) return v;
        return {};
    }
    const auto* def = t_.def().field(field);
    if (!def) def = t_.def().calcField(field);
    return Value::FromVariant(t_.value(field), def && def->type == FieldType::Currency);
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

QString CreditLine() {
    return QStringLiteral("Vytlačené programom Morvane");
}

namespace {

amounts::Money M(const Table& t, const char* f) { return amounts::Money::FromRaw(t.isNull(QLatin1String(f)) ? 0 : t.asInt(QLatin1String(f))); }

}  // namespace

ProgramReportData::ProgramReportData(startup::TTab& tab, const PrintVariables& vars) {
    auto& db = tab.DataDB();
    const int presnostJC = static_cast<int>(tab.Setup.value(SetupField::PresnostJC));
    const int presnostCC = static_cast<int>(tab.Setup.value(SetupField::PresnostCC));
    const int znizena = static_cast<int>(tab.Setup.value(SetupField::ZnizenaSadzba));
    const int zakladna = static_cast<int>(tab.Setup.value(SetupField::ZakladnaSadzba));
    const amounts::Money kurz = amounts::Money::FromRaw(tab.Setup.value(SetupField::KonverznyKurz));
    Table& dok = db.table(QStringLiteral("Dok"));

    auto add = [&](const QString& name, TableDataset::Options o) {
        if (!db.hasTable(name)) return;
        owned_.push_back(std::make_unique<TableDataset>(db.table(name), std::move(o)));
        data_.datasets[name] = owned_.back().get();
    };

    TableDataset::Options dokO;
    dokO.extraFields = {"xS0", "xS1", "xS2", "xDPH1", "xDPH2", "xSBez", "xSDPH", "xS", "xZ", "xHal", "xUBez", "xUDPH",
                        "xU", "xSlovom", "xKurz", "xEUR"};
    dokO.extra = [kurz](const QString& f, Table& t, Value& out) {
        amounts::DocumentInputs in;
        in.s0 = M(t, "S0");
        in.s1 = M(t, "S1");
        in.s2 = M(t, "S2");
        in.d1 = static_cast<int>(t.asInt(QStringLiteral("D1")));
        in.d2 = static_cast<int>(t.asInt(QStringLiteral("D2")));
        in.zal = M(t, "Zal");
        in.zalDph = M(t, "ZalDPH");
        in.zaokr = static_cast<int>(t.asInt(QStringLiteral("Zaokr")));
        in.mena = static_cast<int>(t.asInt(QStringLiteral("Mena")));
        in.menaText = t.asString(QStringLiteral("xMena"));
        const amounts::DocumentAmounts a = amounts::ComputeDocument(in, kurz, amounts::NumberFormat{});
        const std::pair<const char*, amounts::Money> money[] = {
            {"xS0", a.xS0}, {"xS1", a.xS1}, {"xS2", a.xS2}, {"xDPH1", a.xDPH1}, {"xDPH2", a.xDPH2},
            {"xSBez", a.xSBez}, {"xSDPH", a.xSDPH}, {"xS", a.xS}, {"xZ", a.xZ}, {"xHal", a.xHal},
            {"xUBez", a.xUBez}, {"xUDPH", a.xUDPH}, {"xU", a.xU}};
        for (const auto& [name, m] : money)
            if (f == QLatin1String(name)) { out = Value::Number(m.raw()); return true; }
        if (f == QLatin1String("xSlovom")) { out = Value::Text(a.xSlovom); return true; }
        if (f == QLatin1String("xKurz")) { out = Value::Text(a.xKurz); return true; }
        if (f == QLatin1String("xEUR")) { out = Value::Text(a.xEUR); return true; }
        return false;
    };
    add(QStringLiteral("Dok"), dokO);

    TableDataset::Options dopO;
    dopO.extraFields = {"xJCsD", "xCS", "xCSsD"};
    dopO.extra = [&dok, presnostJC, presnostCC](const QString& f, Table& t, Value& out) {
        amounts::ItemInputs in{M(t, "Cena"), M(t, "Mnoz"), amounts::Money::FromUnits(t.asInt(QStringLiteral("Zlava"))),
                               static_cast<int>(t.asInt(QStringLiteral("DPH")))};
        const int d1 = dok.isEmpty() ? 0 : static_cast<int>(dok.asInt(QStringLiteral("D1")));
        const int d2 = dok.isEmpty() ? 0 : static_cast<int>(dok.asInt(QStringLiteral("D2")));
        const amounts::ItemAmounts a = amounts::ComputeItem(in, d1, d2, presnostJC, presnostCC);
        if (f == QLatin1String("xJCsD")) out = Value::Number(a.xJCsD.raw());
        else if (f == QLatin1String("xCS")) out = Value::Number(a.xCS.raw());
        else if (f == QLatin1String("xCSsD")) out = Value::Number(a.xCSsD.raw());
        else return false;
        return true;
    };
    add(QStringLiteral("DoP"), dopO);

    TableDataset::Options firO;
    firO.currentRowOnly = true;
    add(QStringLiteral("Fir"), firO);

    TableDataset::Options polO;
    polO.extraFields = {"xSpolu"};
    polO.extra = [](const QString& f, Table& t, Value& out) {
        if (f != QLatin1String("xSpolu")) return false;
        out = Value::Number(amounts::OverviewTotal(M(t, "Mnoz"), M(t, "Cena"),
                                                   amounts::Money::FromUnits(t.asInt(QStringLiteral("Zlava")))).raw());
        return true;
    };
    add(QStringLiteral("Pol"), polO);

    TableDataset::Options uspO;
    uspO.extraFields = {"xCenasDPH"};
    uspO.extra = [znizena, zakladna, presnostJC](const QString& f, Table& t, Value& out) {
        if (f != QLatin1String("xCenasDPH")) return false;
        out = Value::Number(amounts::CatalogueGrossPrice(M(t, "Cena"), static_cast<int>(t.asInt(QStringLiteral("DPH"))),
                                                         znizena, zakladna, presnostJC).raw());
        return true;
    };
    add(QStringLiteral("UsP"), uspO);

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
}

}  // namespace morvane::report
