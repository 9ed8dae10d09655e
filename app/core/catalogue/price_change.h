#pragma once
// The price change of many catalogue items at once: every reached item's price is computed
// anew by one operation and one number and saved in a single transaction, so either every
// price changes or none does.
#include <QList>
#include <QString>
#include <optional>

#include "app/core/amounts/money.h"

namespace morvane::startup { class TTab; }
namespace morvane::lists { class GroupedList; }

namespace morvane::catalogue {

using amounts::Money;

enum class PriceOperation { Multiply = 0, Divide = 1, Increase = 2, Decrease = 3 };

// One entry of the operation list: its text, and what is shown before and after the number.
struct PriceOperationEntry {
    PriceOperation operation;
    const char* text;
    const char* sign;
    const char* suffix;
};
// The list in its order; kDefaultOperation is the preselected entry.
const QList<PriceOperationEntry>& PriceOperations();
constexpr int kDefaultOperation = 1;

// The new price of `old`: old × n, old ÷ n, old × (1 + n/100) or old × (1 − n/100), exact
// and then kept at four decimals (to the nearest, ties to even), never rounded to the unit
// price's precision. nullopt when dividing by zero or when the result does not fit a price.
std::optional<Money> NewPrice(Money old, PriceOperation operation, Money n);

inline const QString kWarning = QStringLiteral(
    "Pozorne nastavte všetky parametre, po precenení nebude možné vrátiť pôvodné ceny späť !");
inline const QString kNoNumber = QStringLiteral("Nasjkôr zadajte číslo, ktorým sa budú prepočítavať ceny !");
inline const QString kQuestion = QStringLiteral("Preceniť vybrané položky ?");
inline const QString kQuestionAgain = QStringLiteral("Skutočne ?");
inline const QString kFailed = QStringLiteral(
    "Precenenie nemôže byť vykonané, pretože databáza nie je dostupná alebo s ňou pracuje iný užívateľ !");

inline const QString kOutOfRange = QStringLiteral(
    "Cena bez DPH alebo cena s DPH niektorej položky by po precenení bola mimo povoleného rozsahu ! "
    "Precenenie nebolo vykonané.");

enum class PriceChangeResult {
    Done,          // every reached price changed
    NoNumber,      // the number is 0: warned, the number edit takes the focus
    NotConfirmed,  // a question was not answered Áno
    Failed,        // refused whole (an item held by another user, the database not available)
    OutOfRange,    // refused whole: a new price, or its price with VAT, beyond the range
};

// The whole price change of the open catalogue `list` (its item table is UsP): the checks,
// both questions, the change of the current group's items (`currentGroupOnly`) or of every
// item, and the return to the group and item that were current.
PriceChangeResult Preceni(startup::TTab& tab, lists::GroupedList& list, PriceOperation operation, Money n,
                          bool currentGroupOnly);

}  // namespace morvane::catalogue
