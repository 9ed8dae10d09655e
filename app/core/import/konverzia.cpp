#include "app/core/import/konverzia.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <sqlite3.h>

#include "app/core/amounts/document_amounts.h"
#include "app/core/amounts/document_inputs.h"
#include "app/core/database/company_db.h"
#include "app/core/dataset/sql.h"
#include "app/core/dataset/table.h"
#include "app/core/import/old_files.h"
#include "app/core/utils/dialogs.h"

namespace morvane::import {

using dataset::DbError;
using dataset::Table;

namespace {

const QString kAdresy = QStringLiteral("Nemôžem konvertovať adresy, pretože nová databáza už obsahuje záznamy !");
const QString kDoklady = QStringLiteral("Nemôžem konvertovať doklady, pretože nová databáza už obsahuje záznamy !");
const QString kTexty =
    QStringLiteral("Nemôžem konvertovať užívateľské texty a sortiment, pretože nová databáza už obsahuje záznamy !");
const QString kUcty = QStringLiteral("Nemôžem konvertovať účy, pretože nová databáza už obsahuje záznamy !");
const QString kChybaUctov = QStringLiteral("Chyba pri konverzii účtov !");
// A key no row has: the import only adds rows, and a view that holds none keeps each save from
// re-reading the ids of the whole table.
constexpr qint64 kNoGroup = -1;

// One stage's rows go in as one transaction: one sync for all of them, and a stage cut short
// leaves nothing of itself.
class Transaction {
public:
    explicit Transaction(Table& t) : db_(t.connection()) { dataset::sql::Exec(db_, QStringLiteral("BEGIN IMMEDIATE")); }
    ~Transaction() {
        if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        dataset::sql::Exec(db_, QStringLiteral("COMMIT"));
        db_ = nullptr;
    }

private:
    sqlite3* db_;
};

// Sets a field from an old value; an empty old value leaves the field empty.
void Set(Table& t, const char* field, const QVariant& v) {
    if (!v.isNull()) t.setValue(QString::fromUtf8(field), v);
}

}  // namespace

DicIcDph RozdelDic(const QString& old) {
    if (old.size() < 3 || !old.startsWith(QLatin1String("SK"), Qt::CaseInsensitive)) return {old, {}};
    return {old.mid(2), old};
}

std::optional<int> NovyTypDokladu(qint64 oldTyp) {
    switch (oldTyp) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 3;
    default: return std::nullopt;
    }
}

std::optional<int> NovaMena(qint64 oldMena) {
    if (oldMena == 0 || oldMena == 1) return 0;
    if (oldMena == 2 || oldMena == 3) return 1;
    if (oldMena >= 4 && oldMena <= 99) return static_cast<int>(oldMena - 2);
    return std::nullopt;
}

QString InfoPolozky(const QString& nazov, const QString& text) {
    if (text == nazov) return {};
    QString info = text.mid(nazov.size());
    info.remove(QLatin1Char('\r'));
    info.remove(QLatin1Char('\n'));
    return info;
}

Konverzia::Konverzia(QString companyFolder, utils::Dialogs& dialogs, KonverziaUi ui)
    : company_(std::move(companyFolder)), dialogs_(dialogs), ui_(std::move(ui)) {}

Vysledok Konverzia::Konvertuj(const QString& folder) {
    unknownTypes_ = 0;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        dialogs_.SpravaInfo(QStringLiteral("Zložka \"") + folder + QStringLiteral("\" neexistuje !"));
        return Vysledok::ZlozkaNeexistuje;
    }
    const auto status = [&](const QString& s) {
        if (ui_.status) ui_.status(s);
    };
    const auto progress = [&](int at, int max) {
        if (ui_.progress) ui_.progress(at, max);
    };
    const auto table = [&](const char* name) {
        return std::make_unique<Table>(database::CompanyTableDef(QString::fromUtf8(name)), company_);
    };
    try {
        auto adr = table("Adr"), dok = table("Dok"), ust = table("UsT"), usp = table("UsP"), uct = table("Uct");
        for (Table* t : {adr.get(), dok.get(), ust.get(), usp.get(), uct.get()}) t->open();

        if (!adr->isEmpty()) {
            dialogs_.SpravaInfo(kAdresy);
            return Vysledok::Odmietnute;
        }
        // Every file read and checked before anything is written.
        std::vector<OldRows> files;
        for (const OldFileSpec* spec : OldFiles()) {
            try {
                files.push_back(LoadOldFile(folder, *spec));
            } catch (const OldFileError& e) {
                const QString path = QDir::toNativeSeparators(QDir(folder).filePath(QString::fromUtf8(spec->fileName)));
                dialogs_.SpravaInfo(QStringLiteral("Nemôžem otvoriť súbor ") + path + QLatin1Char('\n') + e.reason());
                return Vysledok::ChybaSuboru;
            }
        }
        const OldRows& oldAdr = files[0];
        const OldRows& oldDok = files[1];
        const OldRows& oldTex = files[2];
        const OldRows& oldUct = files[3];
        const auto begin = [&](const OldRows& rows) {
            status(QStringLiteral("Konvertujem ") + QDir::toNativeSeparators(rows.path));
            progress(0, static_cast<int>(rows.rows.size()));
        };
        const auto end = [&] {
            progress(0, 0);
            status({});
        };

        // 1. Addresses. Old numbers of any size are kept in the map, so every document of a
        // saved address keeps its customer.
        QHash<qint64, qint64> adrMap;
        begin(oldAdr);
        adr->setRange({kNoGroup}, {kNoGroup});
        {
            Transaction tx(*adr);
            for (size_t i = 0; i < oldAdr.rows.size(); ++i) {
                progress(static_cast<int>(i) + 1, static_cast<int>(oldAdr.rows.size()));
                const auto v = [&](const char* f) { return oldAdr.value(i, f); };
                adr->insert();
                // The write transaction holds the table: nobody else can take this number.
                const qint64 pc = adr->lastAutoInc() + 1;
                adr->setValue("PC", pc);
                adr->setValue("PCSk", 1);
                for (const auto& [to, from] : {std::pair{"Nazov1", "Firma"}, {"KNazov1", "Firma"}, {"Nazov2", "Dopln"},
                                               {"KNazov2", "Dopln"}, {"Ulica", "Ulica"}, {"KUlica", "Ulica"}, {"PSC", "PSC"},
                                               {"KPSC", "PSC"}, {"Mesto", "Mesto"}, {"KMesto", "Mesto"}, {"Tel", "Tel"},
                                               {"Fax", "Fax"}, {"Mobil", "Mob"}, {"Email", "E"}, {"WWW", "W"}, {"ICO", "ICO"},
                                               {"Pozn", "Poz"}})
                    Set(*adr, to, v(from));
                adr->setValue("Zlava", 0);
                adr->setValue("Splatnost", 0);
                const DicIcDph dic = RozdelDic(v("DIC").toString());
                Set(*adr, "DIC", v("DIC").isNull() ? QVariant() : QVariant(dic.dic));
                Set(*adr, "ICDPH", dic.icdph.isEmpty() ? QVariant() : QVariant(dic.icdph));
                adr->post();
                if (!v("PC").isNull()) adrMap.insert(v("PC").toLongLong(), pc);
            }
            tx.commit();
        }
        end();

        // 2. Documents, with their totals; the rounding mode tells whether the old amount due
        // was rounded to halves.
        if (!dok->isEmpty()) {
            dialogs_.SpravaInfo(kDoklady);
            return Vysledok::Odmietnute;
        }
        begin(oldDok);
        dok->setRange({kNoGroup}, {kNoGroup});
        {
            Transaction tx(*dok);
            for (size_t i = 0; i < oldDok.rows.size(); ++i) {
                progress(static_cast<int>(i) + 1, static_cast<int>(oldDok.rows.size()));
                const auto v = [&](const char* f) { return oldDok.value(i, f); };
                dok->insert();
                const qint64 pc = dok->lastAutoInc() + 1;
                dok->setValue("PC", pc);
                dok->setValue("PC_", pc);
                const auto typ = v("Typ").isNull() ? std::nullopt : NovyTypDokladu(v("Typ").toLongLong());
                if (typ) dok->setValue("Typ", *typ);
                else ++unknownTypes_;
                int mena = -1;
                if (!v("Mena").isNull()) mena = NovaMena(v("Mena").toLongLong()).value_or(-1);
                if (mena >= 0) dok->setValue("Mena", mena);
                if (!v("Part").isNull() && adrMap.contains(v("Part").toLongLong()))
                    dok->setValue("Odb", adrMap.value(v("Part").toLongLong()));
                for (const auto& [to, from] : {std::pair{"DVyst", "DVyst"}, {"DDTS", "DZdPL"}, {"DSpl", "DSpl"}, {"Popis", "Popis"},
                                               {"Ucet", "Cez"}, {"Cislo", "Cislo"}, {"Obj", "Obj"}, {"KS", "KS"},
                                               {"SpUhr", "SpUhr"}, {"S0", "S0"}, {"S1", "S1"}, {"S2", "S2"}, {"D1", "DPH1"},
                                               {"D2", "DPH2"}, {"Zal", "Zal"}, {"ZalDPH", "RezC1"}, {"Text1", "Text"},
                                               {"Uhr", "Uhr"}, {"UhrS", "PopUhr"}})
                    Set(*dok, to, v(from));
                // The amount due as the program computes it with tenths rounding, from the row
                // just filled in; when the old amount differs, the old document was rounded to halves.
                dok->setValue("Zaokr", amounts::kRoundTenths);
                const amounts::DocumentAmounts a =
                    amounts::ComputeDocument(amounts::DocumentInputsOf(*dok, QString()), amounts::Money(), amounts::NumberFormat());
                dok->setValue("Zaokr", a.xU.raw() != v("KUhr").toLongLong() ? amounts::kRoundHalves : amounts::kRoundTenths);
                dok->post();
            }
            tx.commit();
        }
        end();

        // 3. User texts (old type 0) and catalogue items (the others).
        if (!ust->isEmpty() || !usp->isEmpty()) {
            dialogs_.SpravaInfo(kTexty);
            return Vysledok::Odmietnute;
        }
        begin(oldTex);
        usp->setRange({kNoGroup}, {kNoGroup});
        {
            Transaction texts(*ust), items(*usp);
            for (size_t i = 0; i < oldTex.rows.size(); ++i) {
                progress(static_cast<int>(i) + 1, static_cast<int>(oldTex.rows.size()));
                const auto v = [&](const char* f) { return oldTex.value(i, f); };
                if (v("Typ").toLongLong() == 0) {
                    ust->insert();
                    Set(*ust, "Popis", v("Nazov"));
                    Set(*ust, "Text", v("Text"));
                    ust->post();
                } else {
                    usp->insert();
                    usp->setValue("PCSk", 1);
                    Set(*usp, "Popis", v("Nazov"));
                    const QString info = InfoPolozky(v("Nazov").toString(), v("Text").toString());
                    if (!info.isEmpty()) usp->setValue("Info", info);
                    Set(*usp, "MJ", v("MJ"));
                    Set(*usp, "Cena", v("JC"));
                    Set(*usp, "DPH", v("DPH"));
                    usp->post();
                }
            }
            texts.commit();
            items.commit();
        }
        end();

        // 4. Bank accounts keep their old numbers, which the documents' accounts point at: each
        // is saved under its own number (the first existing row takes old account 1), so a
        // number missing in the old file shifts nothing.
        if (uct->recordCount() >= 2) {
            dialogs_.SpravaInfo(kUcty);
            return Vysledok::Odmietnute;
        }
        begin(oldUct);
        {
            Transaction tx(*uct);
            for (size_t i = 0; i < oldUct.rows.size(); ++i) {
                progress(static_cast<int>(i) + 1, static_cast<int>(oldUct.rows.size()));
                const auto v = [&](const char* f) { return oldUct.value(i, f); };
                const qint64 n = v("PC").toLongLong();
                if (n < 1 || n > INT32_MAX) continue;
                if (uct->locate({QStringLiteral("PC")}, {n})) {
                    uct->edit();
                } else {
                    uct->insert();
                    uct->setValue("PC", n);
                }
                Set(*uct, "Banka", v("Banka"));
                Set(*uct, "Ucet", v("Ucet"));
                Set(*uct, "IBAN", v("Swift"));
                uct->post();
                if (!uct->locate({QStringLiteral("PC")}, {n})) dialogs_.SpravaInfo(kChybaUctov);
            }
            tx.commit();
        }
        end();
    } catch (const DbError& e) {
        progress(0, 0);
        status({});
        if (e.kind() == DbError::Kind::InUse)
            dialogs_.SpravaChyba(QStringLiteral("Nemôžem konvertovať údaje, pretože s databázou práve pracuje iný užívateľ !"));
        else
            dialogs_.SpravaChyba(QStringLiteral("Pri konverzii údajov vznikla chyba !\n") + e.text());
        return Vysledok::ChybaZapisu;
    }
    if (unknownTypes_ > 0)
        dialogs_.SpravaInfo(QStringLiteral("Počet prenesených dokladov typu, ktorý program nepozná: %1.\n"
                                           "Tieto doklady sa v zozname dokladov nezobrazia.")
                                .arg(unknownTypes_));
    return Vysledok::Hotovo;
}

}  // namespace morvane::import
