#pragma once
// The import of the older program's data into a new company ("Konvertuj" of the form TKonv):
// addresses, documents (their totals, not their items), user texts with the catalogue, and bank
// accounts, in four stages, in this order. Each stage runs only into empty tables; a stage that
// finds its tables in use says so and the import ends there, keeping what earlier stages
// brought in.
//
// Each stage reads and checks its own old file whole before it writes anything: a file that is
// missing or cannot be read ends the import with its message after the stages already done (a
// user who never kept accounts still gets his addresses, documents and catalogue). Each stage
// is written in one transaction, over both of its tables for the texts and the catalogue: it is
// in the company whole or not at all.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace morvane::utils { class Dialogs; }

namespace morvane::import {

struct KonverziaUi {
    std::function<void(const QString& text)> status;          // "" clears it
    std::function<void(int position, int maximum)> progress;  // (0, 0) clears it
};

enum class Vysledok {
    ZlozkaNeexistuje,   // the form stays open with the folder edit focused
    Odmietnute,         // a stage found its tables not empty; the form closes
    ChybaSuboru,        // an old file could not be read; the stages before it stay imported; the form closes
    ChybaZapisu,        // the company could not be written; the form closes
    Hotovo,             // the form closes
};

// The mappings, one value at a time.
struct DicIcDph {
    QString dic, icdph;
};
// A VAT number "SK..." becomes the IČ DPH and, without "SK", the DIČ; any other stays the DIČ.
DicIcDph RozdelDic(const QString& old);
// Old document type 0 invoice -> 2, 1 -> 1, 2 -> 3; other types have no counterpart.
std::optional<int> NovyTypDokladu(qint64 oldTyp);
// Old currency 0-1 -> 0, 2-3 -> 1, 4-99 -> old - 2; none above.
std::optional<int> NovaMena(qint64 oldMena);
// The catalogue item's note: the old text without the name it begins with, on one line.
QString InfoPolozky(const QString& nazov, const QString& text);

class Konverzia {
public:
    Konverzia(QString companyFolder, utils::Dialogs& dialogs, KonverziaUi ui = {});

    Vysledok Konvertuj(const QString& folder);
    // Documents of old types the program cannot show; reported at the end of the import.
    int neznameTypy() const { return unknownTypes_; }
    // Numbers of the documents whose currency is none of the program's (they are stored, but no
    // list of the main window shows them); reported at the end of the import.
    const QStringList& mimoZoznamuMien() const { return outsideCurrencies_; }
    // Row ids and rows the import read back from the company's tables. The import only adds
    // rows, so this is what its refusal checks read, however many rows come in.
    qint64 citaneSpat() const { return readBack_; }

private:
    class Run;
    QString company_;
    utils::Dialogs& dialogs_;
    KonverziaUi ui_;
    int unknownTypes_ = 0;
    QStringList outsideCurrencies_;
    qint64 readBack_ = 0;
};

}  // namespace morvane::import
