/*
 * Copies the data in an older program's folder into the tables of a company. Konvertuj checks the
 * folder and creates a Run, which opens the five target tables and calls its stages one after
 * another until one does not finish. A stage first checks that its tables may be filled, then
 * loads its old file, fills rows and hands them to a StageWriter that commits at the end.
 * Addresses must come before documents, because the map from old to new address numbers, built by
 * the first, gives the second its customers. Database errors from all stages are caught in
 * Konvertuj, which also reports the documents that lists will not show.
 */
#include "app/core/import/konverzia.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <memory>

#include "app/core/amounts/document_amounts.h"
#include "app/core/amounts/document_inputs.h"
#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/documents/document_list.h"
#include "app/core/import/old_files.h"
#include "app/core/import/stage_writer.h"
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
const QString kNeznameTypy = QStringLiteral("Počet prenesených dokladov typu, ktorý program nepozná: %1.\n"
                                           "Tieto doklady sa v zozname dokladov nezobrazia.");
const QString kMimoMien = QStringLiteral("Prenesené doklady v mene, ktorú program nepozná (v zozname dokladov sa nezobrazia): %1.");
const QString kSumaMimoRozsahu = QStringLiteral("Doklad č. %1 má sumy mimo povoleného rozsahu.");
// How many document numbers the closing message names before it only counts the rest.
constexpr int kNamedDocuments = 30;

// Sets a field from an old value; an empty old value leaves the field empty.
void Set(Table& t, const char* field, const QVariant& v) {
    if (!v.isNull()) t.setValue(QString::fromUtf8(field), v);
}

}  // namespace

// "SK2020123456" gives dic "2020123456" and icdph "SK2020123456". The prefix matches in either
// case and icdph keeps the original spelling. A bare "SK" is too short to split and stays in dic.
DicIcDph RozdelDic(const QString& old) {
    if (old.size() < 3 || !old.startsWith(QLatin1String("SK"), Qt::CaseInsensitive)) return {old, {}};
    return {old.mid(2), old};
}

// Any other number, negative ones included, gives nullopt; documents() then leaves Typ empty and
// counts the document.
std::optional<int> NovyTypDokladu(qint64 oldTyp) {
    switch (oldTyp) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 3;
    default: return std::nullopt;
    }
}

// The old numbers 0 to 3 fold in pairs into 0 and 1, so the rest move down by two: 4 becomes 2 and
// 99 becomes 97. A result may still lie beyond the currencies the program lists, which documents()
// checks separately.
std::optional<int> NovaMena(qint64 oldMena) {
    if (oldMena == 0 || oldMena == 1) return 0;
    if (oldMena == 2 || oldMena == 3) return 1;
    if (oldMena >= 4 && oldMena <= 99) return static_cast<int>(oldMena - 2);
    return std::nullopt;
}

// Relies on text beginning with nazov, since the cut goes by length alone: "Stôl" and
// "Stôl\r\ndubový" give "dubový". A text no longer than the name gives an empty note.
QString InfoPolozky(const QString& nazov, const QString& text) {
    if (text == nazov) return {};
    QString info = text.mid(nazov.size());
    info.remove(QLatin1Char('\r'));
    info.remove(QLatin1Char('\n'));
    return info;
}

// Only a reference to dialogs is kept, so it must outlive this object.
Konverzia::Konverzia(QString companyFolder, utils::Dialogs& dialogs, KonverziaUi ui)
    : company_(std::move(companyFolder)), dialogs_(dialogs), ui_(std::move(ui)) {}

// One press of "Konvertuj": the company's tables, the old folder and the stages in their order.
class Konverzia::Run {
public:
    // Opens every target table up front, so the stages can use them without opening anything
    // themselves.
    Run(Konverzia& k, const QString& folder) : k_(k), folder_(folder) {
        const auto table = [&](const char* name) {
            auto t = std::make_unique<Table>(database::CompanyTableDef(QString::fromUtf8(name)), k_.company_);
            t->open();
            return t;
        };
        adr_ = table("Adr");
        dok_ = table("Dok");
        ust_ = table("UsT");
        usp_ = table("UsP");
        uct_ = table("Uct");
    }
    // Adds up the read counters when the Run ends. This also happens when a DbError leaves
    // stages(), so readBack_ covers a failed import too.
    ~Run() {
        for (const Table* t : {adr_.get(), dok_.get(), ust_.get(), usp_.get(), uct_.get()})
            if (t) k_.readBack_ += t->idsRead() + t->rowsFetched();
    }

    Vysledok stages() {
        // The array fixes the order of the stages. The first result other than Hotovo is passed on
        // unchanged, and what earlier stages committed stays.
        for (Vysledok (Run::*stage)() : {&Run::addresses, &Run::documents, &Run::texts, &Run::accounts}) {
            const Vysledok v = (this->*stage)();
            if (v != Vysledok::Hotovo) return v;
        }
        return Vysledok::Hotovo;
    }

private:
    // Reads and checks the stage's whole file; a file that cannot be read is said and ends the
    // import.
    bool load(const OldFileSpec& spec, OldRows& rows) {
        // Turns an OldFileError into a message and a plain false, which the stages return as
        // ChybaSuboru. The path is built from the spec because rows is not filled when loading
        // fails.
        try {
            rows = LoadOldFile(folder_, spec);
            return true;
        } catch (const OldFileError& e) {
            const QString path = QDir::toNativeSeparators(QDir(folder_).filePath(QString::fromUtf8(spec.fileName)));
            k_.dialogs_.SpravaInfo(QStringLiteral("Nemôžem otvoriť súbor ") + path + QLatin1Char('\n') + e.reason());
            return false;
        }
    }
    // Starts the status text and progress that end() clears. Stages call it only after the refusal
    // check and load(), so those early returns have nothing to clear.
    void begin(const OldRows& rows) {
        status(QStringLiteral("Konvertujem ") + QDir::toNativeSeparators(rows.path));
        progress(0, static_cast<int>(rows.rows.size()));
    }
    void end() {
        progress(0, 0);
        status({});
    }
    void status(const QString& s) {
        // Both callbacks are optional, and calling an empty std::function would throw.
        if (k_.ui_.status) k_.ui_.status(s);
    }
    void progress(int at, int max) {
        if (k_.ui_.progress) k_.ui_.progress(at, max);
    }
    // Progress counts from 1: the first of 5 rows shows as 1 of 5.
    void step(size_t i, const OldRows& rows) { progress(static_cast<int>(i) + 1, static_cast<int>(rows.rows.size())); }

    Vysledok refuse(const QString& text) {
        k_.dialogs_.SpravaInfo(text);
        return Vysledok::Odmietnute;
    }

    // 1. Addresses, numbered from 1 in the old index's order. Old numbers of any size are kept
    // in the map, so every document of a saved address keeps its customer.
    Vysledok addresses() {
        // Checked before the file is loaded, so a table in use is reported even when the old file
        // is missing.
        if (!adr_->isEmpty()) return refuse(kAdresy);
        OldRows old;
        if (!load(OldAddresses(), old)) return Vysledok::ChybaSuboru;
        begin(old);
        // The writer has to exist before lastAutoInc() is read below, as its transaction keeps the
        // numbers from changing in between.
        StageWriter w(*adr_);
        // The write transaction holds the table: nobody else can take these numbers.
        qint64 pc = adr_->lastAutoInc() + 1;
        for (size_t i = 0; i < old.rows.size(); ++i, ++pc) {
            step(i, old);
            const auto v = [&](const char* f) { return old.value(i, f); };
            Table& adr = *adr_;
            adr.insert();
            adr.setValue("PC", pc);
            adr.setValue("PCSk", 1);
            // Pairs of new field and old column. One column can fill two fields, as Firma fills
            // both Nazov1 and KNazov1. The first pair is spelled out as std::pair so that the type
            // of the whole list can be deduced.
            for (const auto& [to, from] : {std::pair{"Nazov1", "Firma"}, {"KNazov1", "Firma"}, {"Nazov2", "Dopln"},
                                           {"KNazov2", "Dopln"}, {"Ulica", "Ulica"}, {"KUlica", "Ulica"}, {"PSC", "PSC"},
                                           {"KPSC", "PSC"}, {"Mesto", "Mesto"}, {"KMesto", "Mesto"}, {"Tel", "Tel"},
                                           {"Fax", "Fax"}, {"Mobil", "Mob"}, {"Email", "E"}, {"WWW", "W"}, {"ICO", "ICO"},
                                           {"Pozn", "Poz"}})
                Set(adr, to, v(from));
            adr.setValue("Zlava", 0);
            adr.setValue("Splatnost", 0);
            // A null DIC becomes an empty string here, so the null test below is what keeps the
            // field empty. ICDPH is filled only for a number that begins with SK.
            const DicIcDph dic = RozdelDic(v("DIC").toString());
            Set(adr, "DIC", v("DIC").isNull() ? QVariant() : QVariant(dic.dic));
            Set(adr, "ICDPH", dic.icdph.isEmpty() ? QVariant() : QVariant(dic.icdph));
            w.append(adr);
            // An address without an old number is still imported, but no document can be linked to
            // it. If an old number occurs twice, the later address wins.
            if (!v("PC").isNull()) adrMap_.insert(v("PC").toLongLong(), pc);
        }
        w.commit();
        end();
        return Vysledok::Hotovo;
    }

    // 2. Documents, with their totals; the rounding mode tells whether the old amount due was
    // rounded to halves.
    Vysledok documents() {
        if (!dok_->isEmpty()) return refuse(kDoklady);
        OldRows old;
        if (!load(OldDocuments(), old)) return Vysledok::ChybaSuboru;
        begin(old);
        // Both results stay local until the commit, so a stage that breaks off does not report
        // documents it did not store.
        int unknownTypes = 0;
        QStringList outside;
        StageWriter w(*dok_);
        qint64 pc = dok_->lastAutoInc() + 1;
        for (size_t i = 0; i < old.rows.size(); ++i, ++pc) {
            step(i, old);
            const auto v = [&](const char* f) { return old.value(i, f); };
            Table& dok = *dok_;
            dok.insert();
            dok.setValue("PC", pc);
            dok.setValue("PC_", pc);
            // The null test matters because a null reads as 0, which would turn a missing type
            // into the valid type 2.
            const auto typ = v("Typ").isNull() ? std::nullopt : NovyTypDokladu(v("Typ").toLongLong());
            if (typ) dok.setValue("Typ", *typ);
            else ++unknownTypes;
            // As with the type, a null would otherwise read as currency 0. A document without a
            // currency leaves Mena empty and is listed in outside, together with those whose
            // number is kCurrencyCount or more.
            const auto mena = v("Mena").isNull() ? std::nullopt : NovaMena(v("Mena").toLongLong());
            if (mena) dok.setValue("Mena", *mena);
            // Stored as the old program had it, but no list shows a currency outside its own.
            if (!mena || *mena >= documents::kCurrencyCount) outside << v("Cislo").toString();
            // Old customer numbers are translated through the map from addresses(); a number not
            // found there leaves Odb empty.
            if (!v("Part").isNull() && adrMap_.contains(v("Part").toLongLong()))
                dok.setValue("Odb", adrMap_.value(v("Part").toLongLong()));
            // Pairs of new field and old column. Ucet takes the old Cez untranslated, which works
            // because accounts() saves each account under its old number.
            for (const auto& [to, from] : {std::pair{"DVyst", "DVyst"}, {"DDTS", "DZdPL"}, {"DSpl", "DSpl"}, {"Popis", "Popis"},
                                           {"Ucet", "Cez"}, {"Cislo", "Cislo"}, {"Obj", "Obj"}, {"KS", "KS"},
                                           {"SpUhr", "SpUhr"}, {"S0", "S0"}, {"S1", "S1"}, {"S2", "S2"}, {"D1", "DPH1"},
                                           {"D2", "DPH2"}, {"Zal", "Zal"}, {"ZalDPH", "RezC1"}, {"Text1", "Text"},
                                           {"Uhr", "Uhr"}, {"UhrS", "PopUhr"}})
                Set(dok, to, v(from));
            // The amount due as the program computes it with tenths rounding, from the row just
            // filled in; when the old amount differs, the old document was rounded to halves.
            dok.setValue("Zaokr", amounts::kRoundTenths);
            // Reads its inputs from the current row, so it must come after the copied fields and
            // the provisional Zaokr.
            const amounts::DocumentAmounts a =
                amounts::ComputeDocument(amounts::DocumentInputsOf(dok, QString()), amounts::Money(), amounts::NumberFormat());
            if (!a.fits) {
                // Amounts whose totals no amount can hold: the file is refused as a damaged one,
                // and the stage writes nothing.
                dok.cancel();
                // This return bypasses the normal end of the stage, so the status and progress are
                // cleared here, before the message appears.
                end();
                k_.dialogs_.SpravaInfo(QStringLiteral("Nemôžem otvoriť súbor ") + QDir::toNativeSeparators(old.path) +
                                       QLatin1Char('\n') + kSumaMimoRozsahu.arg(v("Cislo").toString()));
                return Vysledok::ChybaSuboru;
            }
            // Compares raw integers, so any difference at all selects halves. A missing KUhr
            // counts as 0.
            dok.setValue("Zaokr", a.xU.raw() != v("KUhr").toLongLong() ? amounts::kRoundHalves : amounts::kRoundTenths);
            w.append(dok);
        }
        w.commit();
        k_.unknownTypes_ = unknownTypes;
        k_.outsideCurrencies_ = outside;
        end();
        return Vysledok::Hotovo;
    }

    // 3. User texts (old type 0) and catalogue items (the others), both tables in one
    // transaction.
    Vysledok texts() {
        // One old file feeds both tables, so a record in either of them refuses the whole stage.
        if (!ust_->isEmpty() || !usp_->isEmpty()) return refuse(kTexty);
        OldRows old;
        if (!load(OldTexts(), old)) return Vysledok::ChybaSuboru;
        begin(old);
        StageWriter w(*ust_, usp_.get());
        for (size_t i = 0; i < old.rows.size(); ++i) {
            step(i, old);
            const auto v = [&](const char* f) { return old.value(i, f); };
            // A missing Typ reads as 0, so such a row becomes a user text.
            if (v("Typ").toLongLong() == 0) {
                ust_->insert();
                Set(*ust_, "Popis", v("Nazov"));
                Set(*ust_, "Text", v("Text"));
                w.append(*ust_);
            } else {
                Table& usp = *usp_;
                usp.insert();
                usp.setValue("PCSk", 1);
                Set(usp, "Popis", v("Nazov"));
                const QString info = InfoPolozky(v("Nazov").toString(), v("Text").toString());
                // An item whose text adds nothing to its name keeps Info empty instead of storing
                // an empty string.
                if (!info.isEmpty()) usp.setValue("Info", info);
                Set(usp, "MJ", v("MJ"));
                Set(usp, "Cena", v("JC"));
                Set(usp, "DPH", v("DPH"));
                w.append(usp);
            }
        }
        w.commit();
        end();
        return Vysledok::Hotovo;
    }

    // 4. Bank accounts keep their old numbers, which the documents' accounts point at: each is
    // saved under its own number (the first existing row takes old account 1), so a number
    // missing in the old file shifts nothing.
    Vysledok accounts() {
        // Unlike the other stages, this one accepts a table with a single row, which old account 1
        // may replace.
        if (uct_->recordCount() >= 2) return refuse(kUcty);
        OldRows old;
        if (!load(OldAccounts(), old)) return Vysledok::ChybaSuboru;
        begin(old);
        StageWriter w(*uct_);
        for (size_t i = 0; i < old.rows.size(); ++i) {
            step(i, old);
            const auto v = [&](const char* f) { return old.value(i, f); };
            const qint64 n = v("PC").toLongLong();
            // A missing number reads as 0 and is skipped along with negative ones and those above
            // the 32-bit range. The row has already been counted in the progress.
            if (n < 1 || n > INT32_MAX) continue;
            uct_->insert();
            Set(*uct_, "Banka", v("Banka"));
            Set(*uct_, "Ucet", v("Ucet"));
            Set(*uct_, "IBAN", v("Swift"));
            // Saves under the given number n, where the other stages append.
            w.put(*uct_, n);
        }
        w.commit();
        end();
        return Vysledok::Hotovo;
    }

    Konverzia& k_;
    QString folder_;
    std::unique_ptr<Table> adr_, dok_, ust_, usp_, uct_;
    // Old address number to new PC, filled by addresses() and read by documents(). It lives as
    // long as one Run, so nothing carries over to the next import.
    QHash<qint64, qint64> adrMap_;
};

// The counters are reset first, so the same object can import again and its getters describe the
// latest call only.
Vysledok Konverzia::Konvertuj(const QString& folder) {
    unknownTypes_ = 0;
    outsideCurrencies_.clear();
    readBack_ = 0;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        dialogs_.SpravaInfo(QStringLiteral("Zložka \"") + folder + QStringLiteral("\" neexistuje !"));
        return Vysledok::ZlozkaNeexistuje;
    }
    Vysledok result;
    try {
        // The Run is a temporary destroyed at the end of this statement, so the tables are
        // released and readBack_ is complete before the closing message.
        result = Run(*this, folder).stages();
    } catch (const DbError& e) {
        // An exception skips the stage's own end(), so progress and status are cleared here before
        // the error is shown.
        if (ui_.progress) ui_.progress(0, 0);
        if (ui_.status) ui_.status({});
        if (e.kind() == DbError::Kind::InUse)
            dialogs_.SpravaChyba(QStringLiteral("Nemôžem konvertovať údaje, pretože s databázou práve pracuje iný užívateľ !"));
        else
            dialogs_.SpravaChyba(QStringLiteral("Pri konverzii údajov vznikla chyba !\n") + e.text());
        result = Vysledok::ChybaZapisu;
    }
    // The imported documents no list will show, whichever way the import ended.
    QStringList notes;
    // These results are set only once the documents are committed, so they are reported even when
    // a later stage fails or refuses.
    if (unknownTypes_ > 0) notes << kNeznameTypy.arg(unknownTypes_);
    if (!outsideCurrencies_.isEmpty()) {
        QStringList named;
        // Names the first 30 documents. With 35, the list ends with the total of 35, not with the
        // 5 left out.
        for (const QString& cislo : outsideCurrencies_.mid(0, kNamedDocuments))
            named << (cislo.isEmpty() ? QStringLiteral("bez čísla") : cislo);
        QString list = named.join(QStringLiteral(", "));
        if (outsideCurrencies_.size() > kNamedDocuments)
            list += QStringLiteral(" a ďalšie (spolu %1)").arg(outsideCurrencies_.size());
        notes << kMimoMien.arg(list);
    }
    if (!notes.isEmpty()) dialogs_.SpravaInfo(notes.join(QStringLiteral("\n\n")));
    return result;
}

}  // namespace morvane::import
