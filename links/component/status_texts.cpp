/*
 * Turns a status number into a fixed text in Czech, Slovak or English. All texts sit in one
 * constant table, and both the lookup and the listing functions read that table, so a row added
 * there shows up in each of them without further changes. Nothing is allocated and no state is
 * kept between calls, so the functions can be called in any order.
 */
#include "links/component/status_texts.h"

#include <iterator>

#include "links/component/comm_lib.h"
#include "links/component/statuses.h"

namespace kelvox {

namespace {

// One status with its text in each language. The pointers lead to string literals, which live as
// long as the program.
struct StatusTextRow {
    int32_t status;
    const char16_t* czech;
    const char16_t* slovak;
    const char16_t* english;
};

// The order of the rows matters only for StatusTextAt and for a status listed twice, where the
// first row would win. A status without a row here gets null from StatusText.
constexpr StatusTextRow kTexts[] = {
    {kStatusNoMoreData, u"Žádná další data", u"Žiadne ďalšie dáta", u"No more data"},
    {kStatusSomeFieldsUnknown, u"Některá pole tabulka nezná", u"Niektoré polia tabuľka nepozná",
     u"Some fields are not known to the table"},
    {kStatusUnknownModel, u"Neznámý model pokladny", u"Neznámy model pokladnice", u"Unknown register model"},
    {kStatusOtherModel, u"Pokladna je jiného modelu", u"Pokladnica je iného modelu",
     u"The register is of another model"},
    {kStatusUnknownTable, u"Neznámá tabulka nebo není otevřena", u"Neznáma tabuľka alebo nie je otvorená",
     u"Unknown table, or no table open"},
    {kStatusNotConnected, u"Spojení s pokladnou není navázáno", u"Spojenie s pokladnicou nie je nadviazané",
     u"Not connected to the register"},
    {kStatusReadOnly, u"Údaje jsou jen pro čtení", u"Údaje sú len na čítanie", u"The data are read only"},
    {kStatusBadValue, u"Neplatná hodnota", u"Neplatná hodnota", u"Invalid value"},
    {kStatusNoSuchItem, u"Položka neexistuje", u"Položka neexistuje", u"No such item"},
    {kStatusPortNotOpen, u"Port nelze otevřít", u"Port nie je možné otvoriť", u"The port cannot be opened"},
    {kStatusNoAnswer, u"Pokladna neodpovídá", u"Pokladnica neodpovedá", u"The register does not answer"},
    {kStatusDamaged, u"Odpovědi pokladny jsou poškozené", u"Odpovede pokladnice sú poškodené",
     u"The register's answers are damaged"},
    {kStatusBusy, u"Komponenta právě komunikuje", u"Komponent práve komunikuje", u"The component is busy"},
    {kStatusAborted, u"Komunikace přerušena", u"Komunikácia prerušená", u"Communication aborted"},
    {kStatusFiscalised, u"Pokladna je fiskalizována", u"Pokladnica je fiškalizovaná", u"The register is fiscalised"},
    {kStatusJournalFull, u"Elektronický žurnál je plný", u"Elektronický žurnál je plný",
     u"The electronic journal is full"},
    {kStatusNoSuchPlu, u"PLU neexistuje", u"PLU neexistuje", u"No such PLU"},
    {kStatusQuantityRange, u"Množství mimo rozsah", u"Množstvo mimo rozsah", u"Quantity out of range"},
    {kStatusPriceRange, u"Cena mimo rozsah", u"Cena mimo rozsah", u"Price out of range"},
    {kStatusPaymentType, u"Neznámý typ platby", u"Neznámy typ platby", u"Unknown payment type"},
    {kStatusCurrency, u"Neznámá měna platby", u"Neznáma mena platby", u"Unknown payment currency"},
    {kStatusPaidRange, u"Zaplacená částka mimo rozsah", u"Zaplatená suma mimo rozsah", u"Amount paid out of range"},
    {kStatusNoReceipt, u"Není otevřen doklad", u"Nie je otvorený doklad", u"No receipt is open"},
    {kStatusReceiptOpen, u"Doklad je otevřen", u"Doklad je otvorený", u"A receipt is open"},
    {kStatusUnknownCommand, u"Neznámý příkaz", u"Neznámy príkaz", u"Unknown command"},
};

}  // namespace

// Searches the rows from the top. For example kStatusBusy with Language::English ends at the row
// holding "The component is busy". The caller must not free the result.
const char16_t* StatusText(int32_t status, Language language) {
    for (const auto& row : kTexts) {
        if (row.status != status) continue;
        // There is no default case, so a compiler that checks enum switches can point here when a
        // language is added.
        switch (language) {
            case Language::Czech: return row.czech;
            case Language::Slovak: return row.slovak;
            case Language::English: return row.english;
        }
    }
    // Reached when no row matches, so callers have to test for null before using the text.
    return nullptr;
}

int StatusTextCount() { return static_cast<int>(std::size(kTexts)); }
// The range test stands before the index, so -1 or StatusTextCount() gives 0 instead of a read
// outside the table.
int32_t StatusTextAt(int i) { return i >= 0 && i < StatusTextCount() ? kTexts[i].status : 0; }

}  // namespace kelvox
