#include "app/core/database/company_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <cmath>
#include <optional>

#include "app/core/amounts/document_amounts.h"
#include "app/core/database/orphan_items.h"
#include "app/core/database/repair_text.h"
#include "app/core/dataset/failure_texts.h"
#include "app/core/dataset/stale_journals.h"
#include "app/core/users/passwords.h"
#include "app/core/utils/dialogs.h"

namespace morvane::database {

using dataset::DataState;
using dataset::DbError;
using dataset::TableMeta;

namespace {

const QStringList& StampTables() {
    static const QStringList names = {"Usr", "Lgn", "Fir", "Uct", "UsT", "UsS", "UsP", "AdS", "Adr", "Spc", "Dok", "DoP"};
    return names;
}

QString Str(const QVariantMap& m, const char* key) { return m.value(QString::fromUtf8(key)).toString(); }

// Adr.xAdresa from the address fields of a row.
QString Adresa(const QString& ulica, const QString& psc, const QString& mesto, const QString& stat) {
    QString s;
    if (!ulica.isEmpty()) s += ulica + QStringLiteral(", ");
    s += psc + QStringLiteral("  ") + mesto;
    if (!stat.isEmpty()) s += QStringLiteral(", ") + stat;
    return s;
}

QString KAdresa(const QVariantMap& r) {
    QString s;
    for (const char* f : {"KNazov1", "KNazov2", "KUlica"})
        if (!Str(r, f).isEmpty()) s += Str(r, f) + QStringLiteral(", ");
    s += Str(r, "KPSC") + QStringLiteral("  ") + Str(r, "KMesto");
    if (!Str(r, "KStat").isEmpty()) s += QStringLiteral(", ") + Str(r, "KStat");
    return s;
}

QString IdText(const QString& ico, const QString& dic, const QString& icdph) {
    QString s;
    if (!icdph.isEmpty()) {
        if (!ico.isEmpty()) s += QStringLiteral("IČO: ") + ico + QStringLiteral("   ");
        s += QStringLiteral("IČ DPH: ") + icdph;
    } else {
        if (!ico.isEmpty()) s += QStringLiteral("IČO: ") + ico + QStringLiteral("   ");
        if (!dic.isEmpty()) s += QStringLiteral("DIČ: ") + dic;
    }
    return s;
}

amounts::Money MoneyOf(const Table& t, const char* field) { return amounts::Money::FromRaw(t.asInt(QString::fromUtf8(field))); }
// An amount that lies outside the range (a row no editor would have stored) shows as nothing,
// never as a wrapped figure.
QVariant Raw(const amounts::CheckedMoney& m) { return m ? QVariant(qint64(m->raw())) : QVariant(); }
QVariant Raw(amounts::Money m, bool fits) { return fits ? QVariant(qint64(m.raw())) : QVariant(); }

// The document's money fields, each under the name its calculated field has.
struct DocumentMoneyField {
    const char* name;
    amounts::Money amounts::DocumentAmounts::*member;
};
constexpr DocumentMoneyField kDocumentMoneyFields[] = {
    {"xS0", &amounts::DocumentAmounts::xS0},     {"xS1", &amounts::DocumentAmounts::xS1},
    {"xS2", &amounts::DocumentAmounts::xS2},     {"xDPH1", &amounts::DocumentAmounts::xDPH1},
    {"xDPH2", &amounts::DocumentAmounts::xDPH2}, {"xSBez", &amounts::DocumentAmounts::xSBez},
    {"xSDPH", &amounts::DocumentAmounts::xSDPH}, {"xS", &amounts::DocumentAmounts::xS},
    {"xZ", &amounts::DocumentAmounts::xZ},       {"xHal", &amounts::DocumentAmounts::xHal},
    {"xUBez", &amounts::DocumentAmounts::xUBez}, {"xUDPH", &amounts::DocumentAmounts::xUDPH},
    {"xU", &amounts::DocumentAmounts::xU},
};

QVariantMap RowOf(const Table& t) {
    QVariantMap m;
    for (const auto& f : t.def().fields) m.insert(f.name, t.value(f.name));
    return m;
}

// Stored fields of the table's definition that its open table's file lacks.
QStringList MissingFields(const Table& t) {
    QStringList missing;
    for (const auto& f : t.def().fields)
        if (!t.hasStoredField(f.name)) missing << f.name;
    return missing;
}

// Retries an open refused because another instance holds the table exclusively for a moment
// (its database check or restore); damage is never retried.
constexpr int kInUseWaitMs = 5000;

}  // namespace

QDate TodayForRows() {
    static QElapsedTimer asked;
    static QDate today;
    if (!asked.isValid() || asked.elapsed() >= 1000) {
        today = QDate::currentDate();
        asked.start();
    }
    return today;
}

QString SpojNazov(const QString& nazov1, const QString& nazov2) {
    return nazov2.isEmpty() ? nazov1 : nazov1 + QLatin1Char(' ') + nazov2;
}

QString VariabilnySymbol(const QString& cislo) {
    QString s;
    for (QChar c : cislo)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) s += c;
    return s;
}

QList<int> StlpceSirky(int clientWidth, int rows, const QList<int>& percents) {
    const int w = clientWidth - (rows < 2 ? 16 : 0);
    QList<int> widths;
    int used = 0;
    for (int p : percents) {
        const int cw = static_cast<int>(std::lround(static_cast<double>(p) * w / 100.0));
        widths << cw;
        used += cw + 1;
    }
    widths << w - used;
    return widths;
}

QList<int> Stlpce(const QString& gridName, int columnCount, int clientWidth, int rows, const QList<int>& percents,
                  utils::Dialogs& dialogs) {
    if (columnCount != percents.size() + 1) dialogs.SpravaInfo(gridName + QLatin1Char(' ') + QString::number(columnCount));
    return StlpceSirky(clientWidth, rows, percents);
}

// ---------------------------------------------------------------------------------------------

CompanyDb::CompanyDb(QString folder, int codePage, utils::Dialogs& dialogs)
    : folder_(std::move(folder)), codePage_(codePage), dialogs_(dialogs) {}

CompanyDb::~CompanyDb() {
    // Details first, so no link points at a table that is gone.
    for (const QString& n : {QStringLiteral("DoP"), QStringLiteral("DoPt"), QStringLiteral("Pol")}) tables_.erase(n);
    tables_.clear();
}

std::unique_ptr<Table>& CompanyDb::slot(const QString& name) {
    auto& p = tables_[name];
    if (!p) {
        if (CompanyTableNames().contains(name)) {
            p = std::make_unique<Table>(CompanyTableDef(name), folder_);
        } else {
            if (!memory_) memory_ = std::make_unique<dataset::MemoryDatabase>();
            p = std::make_unique<Table>(MemoryTableDef(name), *memory_);
        }
    }
    return p;
}

Table& CompanyDb::table(const QString& name) {
    if (!CompanyTableNames().contains(name) && name != QLatin1String("Pol") && name != QLatin1String("DoPt"))
        throw DbError(DbError::Kind::Value, QStringLiteral("no table %1").arg(name));
    return *slot(name);
}

bool CompanyDb::hasTable(const QString& name) const { return tables_.count(name) > 0; }

int CompanyDb::countPresent() const {
    int n = 0;
    for (const auto& name : CompanyTableNames())
        if (QFileInfo::exists(QDir(folder_).filePath(name + QStringLiteral(".dat")))) ++n;
    return n;
}

void CompanyDb::setOpenView(const QString& name, const dataset::View& view) { openViews_[name] = view; }

void CompanyDb::linkDetails() {
    // Linked before it opens, so the items table never looks at more than one document's rows.
    Table& dop = table("DoP");
    if (dop.master() != &table("Dok")) dop.setMaster(&table("Dok"), {"PC_"}, {"PCDok"});
}

void CompanyDb::openInView(Table& t, bool exclusive) {
    const auto view = openViews_.find(t.name());
    if (view != openViews_.end()) t.open(view->second, exclusive);
    else t.open(exclusive);
}

void CompanyDb::buildTables(const QString& companyName) {
    QStringList descriptions;
    for (const auto& name : CompanyTableNames()) {
        if (name == QLatin1String("DoT")) continue;
        Table& t = table(name);
        TableMeta meta;
        meta.description = NahodnyPopis();
        meta.locale = codePage_;
        meta.userMajor = 1;
        meta.indexPageSize = 4096;
        meta.blobBlockSize = t.def().blobBlockSize;
        t.create(meta);
        openInView(t);
        descriptions << meta.description;
    }

    // First rows; every post is on disk when it returns.
    Table& usr = table("Usr");
    usr.insert();
    usr.setValue("Meno", QStringLiteral("Administrator"));
    usr.setValue("Zruseny", false);
    usr.setValue("Opr", 2222222);
    usr.setValue("Heslo", users::NoPassword());
    usr.setValue("KSO", users::RightsCheck(descriptions[0], users::RightsText(false, 2222222)));
    usr.post();

    Table& fir = table("Fir");
    fir.insert();
    fir.setValue("Nazov1", companyName);
    fir.setValue("Platca", true);
    fir.post();

    Table& uct = table("Uct");
    uct.insert();
    uct.setValue("Banka", QStringLiteral("Naša banka"));
    uct.setValue("Ucet", QStringLiteral("Náš účet"));
    uct.post();

    Table& uss = table("UsS");
    uss.insert();
    uss.setValue("Popis", QStringLiteral("Základný sortiment"));
    uss.post();

    Table& ads = table("AdS");
    ads.insert();
    ads.setValue("Nazov", QStringLiteral("Hlavní odberatelia"));
    ads.post();

    QString stamp = descriptions[0];
    for (int i = 0; i < descriptions.size(); ++i) stamp = PridajDoPecate(stamp, descriptions[i], i + 1);
    Table& dot = table("DoT");
    TableMeta meta;
    meta.description = stamp;
    meta.locale = codePage_;
    meta.userMajor = 1;
    meta.indexPageSize = 4096;
    meta.blobBlockSize = 64;
    dot.create(meta);
    dot.open();
}

QString CompanyDb::computeStamp() {
    QString stamp;
    bool started = false;
    const QStringList& names = StampTables();
    for (int i = 0; i < names.size(); ++i) {
        QString d;
        try {
            const TableMeta meta = Table::ReadMeta(folder_, names[i]);
            metasRead_[names[i]] = meta;
            d = meta.description;
        } catch (const DbError&) {
        }
        if (d.size() != 30) {
            dialogs_.SpravaChyba(QStringLiteral("Chyba databázy č.") + QString::number(i + 1) + QLatin1Char('\n') +
                                 QStringLiteral("Obnovte údaje zo zálohy !"));
            continue;
        }
        if (!started) {
            // The fold starts from the user table's description (or the first good one).
            stamp = d;
            started = true;
        }
        stamp = PridajDoPecate(stamp, d, i + 1);
    }
    return stamp;
}

bool CompanyDb::stampMatches() {
    const QString stamp = computeStamp();
    try {
        const TableMeta dot = Table::ReadMeta(folder_, "DoT");
        metasRead_["DoT"] = dot;
        return stamp.size() == 30 && dot.description == stamp;
    } catch (const DbError&) {
        return false;
    }
}

bool CompanyDb::upgradeAndOpen() {
    // The check of the table set has just read every table's description and locale; a table
    // it could not read is read again here.
    std::map<QString, TableMeta> read;
    read.swap(metasRead_);
    for (const auto& name : CompanyTableNames()) {
        try {
            const auto known = read.find(name);
            const int locale = known != read.end() ? known->second.locale : Table::ReadMeta(folder_, name).locale;
            if (locale != 0) continue;
            Table& t = table(name);
            t.open(true);
            t.alterMeta(codePage_, 1);
            t.close();
        } catch (const DbError&) {
            table(name).close();
            dialogs_.SpravaChyba(QStringLiteral("Chyba pri konvertovaní databázy ") + name + QStringLiteral(" !"));
        }
    }
    // Fields a table file lacks (Uct.Ost of older companies, or any field of a file an older
    // or damaged program left) are added here, before work starts: a missing field must never
    // surface in the middle of the user's work.
    for (const auto& name : CompanyTableNames()) {
        QStringList missing;
        try {
            missing = Table::MissingFields(CompanyTableDef(name), folder_);
            // A file without its row numbers is damaged, not old: opening it offers the repair.
            missing.removeIf([&](const QString& f) { return f == CompanyTableDef(name).autoIncField(); });
        } catch (const DbError&) {
            continue;   // a file that cannot be read: opening it offers the repair
        }
        if (missing.isEmpty()) continue;
        // Only a table that lacks a field needs exclusive use; others may be working in it.
        Table& t = table(name);
        try {
            t.open(true);
            for (const QString& field : missing) t.addMissingField(field);
            t.alterMeta(codePage_, 1);
            t.close();
        } catch (const DbError&) {
            t.close();
            if (name == QLatin1String("Uct"))
                dialogs_.SpravaChyba(QStringLiteral("Chyba pri konvertovaní súboru Uct.dat !\nObnovte prosím údaje zo zálohy !"));
            else
                dialogs_.SpravaChyba(QStringLiteral("Chyba pri konvertovaní databázy ") + name + QStringLiteral(" !"));
        }
    }
    return openAll();
}

bool CompanyDb::openTable(const QString& name) {
    Table& t = table(name);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            openInView(t);
            if (!MissingFields(t).isEmpty()) {
                // The upgrade could not add them (another instance had the table open): the
                // table is refused now rather than failing in the middle of the user's work.
                t.close();
                dialogs_.SpravaChyba(QStringLiteral("Tabuľka ") + name +
                                     QStringLiteral(" nemá všetky polia, ktoré program potrebuje !\n"
                                                    "Ukončite ostatné spustené programy a spustite program znovu, "
                                                    "prípadne obnovte údaje zo zálohy."));
                return false;
            }
            return true;
        } catch (const DbError& e) {
            if (e.kind() == DbError::Kind::LockFile || e.kind() == DbError::Kind::NotAFile) {
                // A link, a folder or a pipe in place of the table file or its lock file: no
                // repair of the table would mend it.
                dialogs_.SpravaChyba(dataset::FailureText(e.kind(), name));
                return false;
            }
            if (e.kind() == DbError::Kind::InUse) {
                if (waited.elapsed() < kInUseWaitMs) {
                    QThread::msleep(100);
                    continue;
                }
                // Held exclusively by another instance: that is not damage, so no repair.
                dialogs_.SpravaChyba(QStringLiteral("Tabuľku \"") + name +
                                     QStringLiteral("\" práve používa iný užívateľ výhradne ! Skúste to neskôr."));
                return false;
            }
            break;
        }
    }
    if (dialogs_.SpravaOtazka(QStringLiteral("Databáza \"") + name +
                              QStringLiteral("\" je poškodená ! Mám sa pokúsiť o jej opravu ?")) != 2)
        return false;
    dataset::RepairReport report;
    if (Table::Repair(t.def(), folder_, nullptr, &report)) {
        if (report.nothingLost()) dialogs_.SpravaInfo(RepairText(name, report));
        else dialogs_.SpravaChyba(RepairText(name, report));
        try {
            openInView(t);
            return true;
        } catch (const DbError&) {
        }
    }
    dialogs_.SpravaInfo(QStringLiteral("Databázu nie je možné opraviť ! Obnovte údaje zo zálohy !"));
    return false;
}

bool CompanyDb::openAll() {
    linkDetails();
    for (const auto& name : CompanyTableNames())
        if (!table(name).isOpen() && !openTable(name)) return false;
    installHandlers();
    return true;
}

void CompanyDb::closeAll() {
    // Details before their masters (the items before the documents): a master that closes
    // makes its open details read their rows again, and a damaged detail would fail there,
    // before the check that is to mend it could even begin.
    const QStringList& names = CompanyTableNames();
    for (auto name = names.crbegin(); name != names.crend(); ++name)
        if (hasTable(*name)) table(*name).close();
}

void CompanyDb::installHandlers() {
    for (const auto& name : CompanyTableNames() + QStringList{"Pol"}) {
        Table& t = table(name);
        if (!t.def().calcFields.isEmpty()) t.setCalcHandler([this](Table& row) { computeCalc(row); });
    }
    // A new document's items link to the number the document is about to receive; it is
    // reserved at once, so two program instances never hand out the same one.
    table("Dok").setNewRecordHandler([](Table& dok) {
        const qint64 pc = dok.reserveAutoInc();
        dok.setValue("PC", pc);
        dok.setValue("PC_", pc);
    });
    linkDetails();
    Table& pol = table("Pol");
    if (!pol.existsInMemory()) pol.createInMemory();
    if (!pol.isOpen()) pol.open();
}

Table& CompanyDb::recreateDoPt() {
    Table& t = table("DoPt");
    t.dropInMemory();
    t.createInMemory();
    t.open();
    t.setCalcHandler([this](Table& row) { computeCalc(row); });
    return t;
}


CheckResult CompanyDb::kontrolaDB() {
    Table& ust = table("UsT");
    ust.close();
    try {
        ust.open(true);
        ust.close();
        ust.open();
    } catch (const DbError& e) {
        // Only another user's hold stops the check. A damaged file is refused after its
        // exclusive lock was granted (nobody else has it open): that is what the check is for.
        if (e.kind() == DbError::Kind::InUse) {
            // Give the table back to normal use before stopping.
            try {
                ust.open();
            } catch (const DbError&) {
            }
            dialogs_.SpravaChyba(QStringLiteral("Nemôžem vykonať kontrolu databázy, pretože s ňou pracuje viac užívateľov !"));
            return CheckResult::InUse;
        }
        ust.close();
    }
    closeAll();
    for (const auto& name : CompanyTableNames()) {
        // What crashes and kills left beside the file (journals, lists of journals) goes first.
        dataset::RemoveStaleJournals(CompanyTableDef(name), folder_);
        const auto v = Table::Verify(CompanyTableDef(name), folder_);
        if (v.ok) continue;
        if (dialogs_.SpravaOtazka(QStringLiteral("Tabuľka ") + name + QStringLiteral(" je poškodená, mám sa ju pokúsiť opraviť ?")) != 2)
            continue;
        // Rows that could not be read are said at once, with where the damaged file was kept.
        dataset::RepairReport report;
        if (Table::Repair(CompanyTableDef(name), folder_, nullptr, &report) && !report.nothingLost())
            dialogs_.SpravaChyba(RepairText(name, report));
    }
    if (!openAll()) return CheckResult::OpenFailed;
    KontrolaPoloziekBezDokladu(*this, dialogs_);
    return CheckResult::Done;
}

bool CompanyDb::DBToNumPC(const QString& tableName, int& code, qint64& pc) {
    code = TableCode(tableName);
    if (code == 0) {
        dialogs_.SpravaInfo(QStringLiteral("?? Lgn : ") + tableName);
        return false;
    }
    Table& t = table(tableName);
    if (t.state() == DataState::Insert) {
        if (t.isNull("PC")) t.setValue("PC", t.reserveAutoInc());
        pc = t.asInt("PC");
    } else {
        pc = t.asInt("PC");
    }
    return true;
}

void CompanyDb::KopirujZaznam(const Table& source, Table& target) {
    for (const auto& f : source.def().fields) {
        if (f.type == dataset::FieldType::AutoInc) continue;
        if (const auto* tf = target.def().field(f.name); tf && tf->type != dataset::FieldType::AutoInc)
            target.setValue(tf->name, source.value(f.name));
    }
}

void CompanyDb::ZmenIndex(Table& t, const QString& indexName) {
    const bool byPc = t.def().field("PC") != nullptr;
    const QVariant pc = byPc ? t.value("PC") : QVariant();
    const qint64 mark = t.bookmark();
    t.setIndex(indexName);
    if (byPc && !pc.isNull()) t.locate({"PC"}, {pc});
    else if (mark) t.gotoBookmark(mark);
}

void CompanyDb::RefreshDB(int code) {
    static const char* const kNames[] = {"Dok", "Adr", "AdS", "Uct", "UsT", "UsP", "UsS", "Spc"};
    if (code < 1 || code > 8) {
        dialogs_.SpravaInfo(QStringLiteral("Refresh error !"));
        return;
    }
    table(QString::fromUtf8(kNames[code - 1])).refresh();
}

void CompanyDb::SpravaZamknutyEdit() {
    dialogs_.SpravaChyba(QStringLiteral("Nemôžem editovať tento záznam, pretože ho práve edituje iný užívateľ !"));
}

void CompanyDb::SpravaZamknutyDelete() {
    dialogs_.SpravaChyba(QStringLiteral("Nemôžem vymazať tento záznam, pretože ho práve edituje iný užívateľ !"));
}

// ----- calculated fields ---------------------------------------------------------------------

namespace {
// A document's calculated fields in groups computed together: a list that shows the customer's
// name and the total computes neither the account's texts nor the customer's address. Each
// group reads what it needs itself (the amounts their own currency text), so any one of them
// can be computed first.
// The customer's name alone is a group of its own: the document grid shows it on every row,
// the address only forms and prints need.
enum class DokGroup { Currency, CustomerName, Customer, Account, Specification, Texts, Amounts };
struct DokCalcGroup {
    DokGroup group;
    std::initializer_list<const char*> fields;
};
const DokCalcGroup kDokCalcGroups[] = {
    {DokGroup::Currency, {"xMena", "xMenaWorld"}},
    {DokGroup::CustomerName, {"xOdb"}},
    {DokGroup::Customer, {"xNaz1", "xNaz2", "xUlica", "xPSC", "xMesto", "xStat", "xKNaz1", "xKNaz2", "xKUlica",
                          "xKPSC", "xKMesto", "xKStat", "xICO", "xDIC", "xICDPH", "xID", "xOdbPPD", "xPopis"}},
    {DokGroup::Account, {"xBanka", "xBUcet", "xBUcetEdDok", "xBInfo", "xBId"}},
    {DokGroup::Specification, {"xSpec"}},
    {DokGroup::Texts, {"xVS", "xSpUhr", "xUx", "xTypPop"}},
    {DokGroup::Amounts, {"xS0", "xS1", "xS2", "xDPH1", "xDPH2", "xSBez", "xSDPH", "xS", "xZ", "xHal", "xUBez", "xUDPH",
                         "xU", "xSlovom", "xKurz", "xEUR"}},
};

// The group of a calculated field, by its exact name; as the table names it, whatever its case,
// when that fails.
std::optional<DokGroup> DokGroupOf(const QString& field) {
    static const QHash<QString, DokGroup> byName = [] {
        QHash<QString, DokGroup> out;
        for (const DokCalcGroup& g : kDokCalcGroups)
            for (const char* f : g.fields) out.insert(QString::fromUtf8(f), g.group);
        return out;
    }();
    if (const auto it = byName.constFind(field); it != byName.constEnd()) return *it;
    for (const DokCalcGroup& g : kDokCalcGroups)
        for (const char* f : g.fields)
            if (field.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) return g.group;
    return std::nullopt;
}
}  // namespace

const std::vector<std::vector<const char*>>& DokCalcGroupFields() {
    static const std::vector<std::vector<const char*>> groups = [] {
        std::vector<std::vector<const char*>> out;
        for (const DokCalcGroup& g : kDokCalcGroups) out.emplace_back(g.fields);
        return out;
    }();
    return groups;
}

AmountSettings CompanyDb::amountSettings() const {
    return calc_.amountSettings ? calc_.amountSettings() : AmountSettings{};
}

void CompanyDb::computeCalc(Table& t) {
    const QString& n = t.name();
    auto s = [&](const char* f) { return t.value(QString::fromUtf8(f)).toString(); };
    if (n == QLatin1String("Usr")) {
        const bool none = calc_.isNoPassword ? calc_.isNoPassword(s("Heslo")) : users::IsNoPassword(s("Heslo"));
        t.setCalc("xHes", none ? QStringLiteral("?") : QString());
    } else if (n == QLatin1String("Lgn")) {
        QString kto;
        if (hasTable("Usr") && table("Usr").isOpen() && !t.isNull("Kto"))
            kto = table("Usr").lookup("PC", t.value("Kto")).value("Meno").toString();
        t.setCalc("xKto", kto);
        t.setCalc("xPozn", s("Pozn"));
        const QDateTime kedy = t.value("Kedy").toDateTime();
        t.setCalc("xDatum", kedy.isValid() ? calc_.locale.toString(kedy.date(), QLocale::ShortFormat) : QString());
        t.setCalc("xCas", kedy.isValid() ? calc_.locale.toString(kedy.time(), QLocale::ShortFormat) : QString());
    } else if (n == QLatin1String("Fir")) {
        t.setCalc("xNazov", SpojNazov(s("Nazov1"), s("Nazov2")));
    } else if (n == QLatin1String("Uct")) {
        t.setCalc("xBU", s("Ucet") + QStringLiteral(" (") + s("Banka") + QLatin1Char(')'));
    } else if (n == QLatin1String("Adr")) {
        const QVariantMap r = RowOf(t);
        t.setCalc("xNazov", SpojNazov(s("Nazov1"), s("Nazov2")));
        t.setCalc("xAdresa", Adresa(s("Ulica"), s("PSC"), s("Mesto"), s("Stat")));
        t.setCalc("xKAdresa", KAdresa(r));
        t.setCalc("xID", IdText(s("ICO"), s("DIC"), s("ICDPH")));
        t.setCalc("xDPHDIC", s("ICDPH").isEmpty() ? s("DIC") : s("ICDPH"));
        const bool k = !s("KNazov1").isEmpty();
        t.setCalc("xKNazov1", k ? s("KNazov1") : s("Nazov1"));
        t.setCalc("xKNazov2", k ? s("KNazov2") : s("Nazov2"));
        t.setCalc("xKUlica", k ? s("KUlica") : s("Ulica"));
        t.setCalc("xKPSC", k ? s("KPSC") : s("PSC"));
        t.setCalc("xKMesto", k ? s("KMesto") : s("Mesto"));
        t.setCalc("xKStat", k ? s("KStat") : s("Stat"));
    } else if (n == QLatin1String("Dok")) {
        computeDokCalc(t);
    } else if (n == QLatin1String("DoP") || n == QLatin1String("DoPt")) {
        // A print or a grid computes these for every item of a document in turn: the names are
        // literals (no text made per row) and the numbers are read as numbers.
        // The VAT per cent of the item's class comes from its document; its item total has the
        // precision its document's stored bases were summed at.
        qint64 d1 = 0, d2 = 0;
        std::optional<std::array<amounts::Money, 3>> bases;
        const QString pcDok = QStringLiteral("PCDok");
        Table* dok = t.master();
        const auto sameDocument = [&] {
            const QString pc = QStringLiteral("PC_");
            const bool none = dok->isNull(pc);
            return none == t.isNull(pcDok) && (none || dok->asInt(pc) == t.asInt(pcDok));
        };
        if (dok && dok->isOpen() && sameDocument()) {
            d1 = dok->asInt(QStringLiteral("D1"));
            d2 = dok->asInt(QStringLiteral("D2"));
            bases = std::array<amounts::Money, 3>{amounts::Money::FromRaw(dok->asInt(QStringLiteral("S0"))),
                                                  amounts::Money::FromRaw(dok->asInt(QStringLiteral("S1"))),
                                                  amounts::Money::FromRaw(dok->asInt(QStringLiteral("S2")))};
        } else if (hasTable("Dok") && table("Dok").isOpen()) {
            const QVariantMap r = table("Dok").lookup("PC_", t.value(pcDok));
            d1 = r.value(QStringLiteral("D1")).toLongLong();
            d2 = r.value(QStringLiteral("D2")).toLongLong();
            if (!r.isEmpty())
                bases = std::array<amounts::Money, 3>{amounts::Money::FromRaw(r.value(QStringLiteral("S0")).toLongLong()),
                                                      amounts::Money::FromRaw(r.value(QStringLiteral("S1")).toLongLong()),
                                                      amounts::Money::FromRaw(r.value(QStringLiteral("S2")).toLongLong())};
        }
        AmountSettings set = amountSettings();
        if (t.name() == QLatin1String("DoP") && bases)
            set.presnostCC = itemPrecision_.of(t.connection(), t.asInt(pcDok), *bases, set.presnostCC);
        const qint64 cls = t.asInt(QStringLiteral("DPH"));
        const qint64 xdph = cls == 1 ? d1 : cls == 2 ? d2 : 0;
        t.setCalc(QStringLiteral("xDPH"), xdph);
        t.setCalc(QStringLiteral("xDPHPerc"), QString::number(xdph) + QLatin1Char('%'));
        const qint64 z = t.asInt(QStringLiteral("Zlava"));
        t.setCalc(QStringLiteral("xZlPerc"), z != 0 ? QString::number(z) + QLatin1Char('%') : QString());
        if (t.asInt(QStringLiteral("PCUsP")) < 1) {
            t.setCalc(QStringLiteral("xPopis"), t.value(QStringLiteral("PopisFree")).toString());
            t.setCalc(QStringLiteral("xMJ"), t.value(QStringLiteral("MJFree")).toString());
        } else {
            QVariantMap usp;
            if (hasTable("UsP") && table("UsP").isOpen()) usp = table("UsP").lookup("PC", t.value(QStringLiteral("PCUsP")));
            t.setCalc(QStringLiteral("xPopis"), usp.isEmpty() ? QStringLiteral("?") : Str(usp, "Popis"));
            t.setCalc(QStringLiteral("xMJ"), usp.isEmpty() ? QStringLiteral("?") : Str(usp, "MJ"));
        }
        const amounts::ItemAmounts a = amounts::ItemAmountsOf(t, static_cast<int>(d1), static_cast<int>(d2), set);
        t.setCalc(QStringLiteral("xJCsD"), Raw(a.xJCsD, a.fits));
        t.setCalc(QStringLiteral("xCS"), Raw(a.xCS, a.fits));
        t.setCalc(QStringLiteral("xCSsD"), Raw(a.xCSsD, a.fits));
    } else if (n == QLatin1String("UsP")) {
        const AmountSettings set = amountSettings();
        t.setCalc("xCenasDPH", Raw(amounts::CatalogueGrossPrice(MoneyOf(t, "Cena"), static_cast<int>(t.asInt("DPH")),
                                                                set.znizenaSadzba, set.zakladnaSadzba, set.presnostJC)));
    } else if (n == QLatin1String("Pol")) {
        const qint64 z = t.asInt("Zlava");
        t.setCalc("xZlava", z != 0 ? QString::number(z) + QStringLiteral(" %") : QString());
        t.setCalc("xSpolu", Raw(amounts::OverviewTotal(MoneyOf(t, "Mnoz"), MoneyOf(t, "Cena"), amounts::Money::FromUnits(z))));
    }
}

void CompanyDb::computeDokCalc(Table& t) {
    // Only the group of the field asked for; every group when none is named.
    const QString asked = t.askedCalc();
    const std::optional<DokGroup> only = asked.isEmpty() ? std::nullopt : DokGroupOf(asked);
    const auto wants = [&](DokGroup g) { return !only || *only == g; };
    auto s = [&](const char* f) { return t.value(QString::fromUtf8(f)).toString(); };
    // Customer, account and specification by their PC; a row that is gone leaves them empty.
    auto find = [&](const char* tbl, const char* key) {
        const QString name = QString::fromUtf8(tbl);
        if (!hasTable(name) || !table(name).isOpen() || t.isNull(QString::fromUtf8(key))) return QVariantMap();
        return table(name).lookup("PC", t.value(QString::fromUtf8(key)));
    };

    QString xMena;
    if (wants(DokGroup::Currency) || wants(DokGroup::Amounts)) {
        const int mena = static_cast<int>(t.asInt("Mena"));
        xMena = calc_.currencyText && !t.isNull("Mena") ? calc_.currencyText(mena) : QString();
        if (wants(DokGroup::Currency)) {
            t.setCalc("xMena", xMena);
            t.setCalc("xMenaWorld", t.isNull("Mena") ? xMena : mena == 0 ? QStringLiteral("SKK") : mena == 1 ? QStringLiteral("CZK") : xMena);
        }
    }
    if (wants(DokGroup::CustomerName) || wants(DokGroup::Customer)) {
        const QVariantMap adr = find("Adr", "Odb");
        const QString xOdb = adr.isEmpty() ? QString() : SpojNazov(Str(adr, "Nazov1"), Str(adr, "Nazov2"));
        t.setCalc("xOdb", xOdb);
        if (wants(DokGroup::Customer)) {
            t.setCalc("xNaz1", Str(adr, "Nazov1"));
            t.setCalc("xNaz2", Str(adr, "Nazov2"));
            t.setCalc("xUlica", Str(adr, "Ulica"));
            t.setCalc("xPSC", Str(adr, "PSC"));
            t.setCalc("xMesto", Str(adr, "Mesto"));
            t.setCalc("xStat", Str(adr, "Stat"));
            t.setCalc("xKNaz1", Str(adr, "KNazov1"));
            t.setCalc("xKNaz2", Str(adr, "KNazov2"));
            t.setCalc("xKUlica", Str(adr, "KUlica"));
            t.setCalc("xKPSC", Str(adr, "KPSC"));
            t.setCalc("xKMesto", Str(adr, "KMesto"));
            t.setCalc("xKStat", Str(adr, "KStat"));
            t.setCalc("xICO", Str(adr, "ICO"));
            t.setCalc("xDIC", Str(adr, "DIC"));
            t.setCalc("xICDPH", Str(adr, "ICDPH"));
            t.setCalc("xID", adr.isEmpty() ? QString() : IdText(Str(adr, "ICO"), Str(adr, "DIC"), Str(adr, "ICDPH")));
            t.setCalc("xOdbPPD", xOdb + QStringLiteral(", ") + Str(adr, "Mesto"));
            t.setCalc("xPopis", (s("Popis").isEmpty() ? QString() : s("Popis") + QStringLiteral(" - ")) + xOdb);
        }
    }
    if (wants(DokGroup::Account)) {
        const QVariantMap uct = find("Uct", "Ucet");
        t.setCalc("xBanka", Str(uct, "Banka"));
        t.setCalc("xBUcet", Str(uct, "Ucet"));
        t.setCalc("xBUcetEdDok", uct.isEmpty() ? QString() : Str(uct, "Ucet") + QStringLiteral(" (") + Str(uct, "Banka") + QLatin1Char(')'));
        t.setCalc("xBInfo", Str(uct, "Info"));
        t.setCalc("xBId", (Str(uct, "IBAN").isEmpty() ? QString() : QStringLiteral("IBAN :  ") + Str(uct, "IBAN") + QLatin1Char('\n')) +
                              Str(uct, "Ost"));
    }
    if (wants(DokGroup::Specification)) t.setCalc("xSpec", Str(find("Spc", "Spc"), "Popis"));
    if (wants(DokGroup::Texts)) {
        t.setCalc("xVS", VariabilnySymbol(s("Cislo")));
        const int sp = static_cast<int>(t.asInt("SpUhr"));
        // An imported or damaged value outside the list shows nothing rather than failing.
        t.setCalc("xSpUhr", !t.isNull("SpUhr") && sp >= 0 && sp < calc_.paymentMethods.size() ? calc_.paymentMethods[sp] : QString());
        QString ux;
        if (!t.asBool("Uhr")) {
            const QDate dspl = t.asDate("DSpl");
            ux = dspl.isValid() && calc_.today && calc_.today() > dspl ? QStringLiteral("!") : QStringLiteral("?");
        }
        t.setCalc("xUx", ux);
        t.setCalc("xTypPop", calc_.typeName && !t.isNull("Typ") ? calc_.typeName(static_cast<int>(t.asInt("Typ"))) : QString());
    }
    if (wants(DokGroup::Amounts)) {
        const amounts::DocumentAmounts a = amounts::DocumentAmountsOf(t, xMena, amountSettings());
        for (const auto& [name, member] : kDocumentMoneyFields) t.setCalc(QString::fromLatin1(name), Raw(a.*member, a.fits));
        t.setCalc("xSlovom", a.xSlovom);
        t.setCalc("xKurz", a.xKurz);
        t.setCalc("xEUR", a.xEUR);
    }
}

}  // namespace morvane::database
