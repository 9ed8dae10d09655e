/*
 * Recomputes the prices of the open catalogue, in the current group or in every group. Preceni
 * turns away a zero number, asks twice, lifts the group link if all items are wanted, and has
 * updateRows pass each row through NewPrice. One unusable price throws out of the row callback and
 * so ends the whole change. The list then returns to its former place, whether the change
 * succeeded or not, before any error is shown.
 */
#include "app/core/catalogue/price_change.h"

#include "app/core/amounts/document_amounts.h"
#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/lists/grouped_list.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"

namespace morvane::catalogue {

using amounts::Exact;

namespace {
constexpr int kPercent = 100;
}

const QList<PriceOperationEntry>& PriceOperations() {
    static const QList<PriceOperationEntry> list = {
        {PriceOperation::Multiply, "Pôvodnú cenu vynásobiť číslom", "*", ""},
        {PriceOperation::Divide, "Pôvodnú cenu vydeliť číslom", "/", ""},
        {PriceOperation::Increase, "Zvýšiť pôvodnú cenu o zadaný počet percent", "+", "%"},
        {PriceOperation::Decrease, "Znížiť pôvodnú cenu o zadaný počet percent", "-", "%"},
    };
    return list;
}

// Rounding happens once, at the end. With old 10 and n 15, Increase gives 10 × 1.15 = 11.5 and
// Decrease 10 × 0.85 = 8.5. A tie goes to the even digit: 1.0001 × 0.5 = 0.50005 is kept as
// 0.5000.
std::optional<Money> NewPrice(Money old, PriceOperation operation, Money n) {
    const Exact hundred = Exact::Integer(kPercent);
    Exact result = Exact::Integer(0);
    switch (operation) {
    case PriceOperation::Multiply: result = Exact(old) * Exact(n); break;
    case PriceOperation::Divide:
        // Preceni has already refused 0, but NewPrice can be called without it.
        if (n.isZero()) return std::nullopt;
        result = Exact(old) / Exact(n);
        break;
    case PriceOperation::Increase: result = Exact(old) * (Exact::Integer(1) + Exact(n) / hundred); break;
    case PriceOperation::Decrease: result = Exact(old) * (Exact::Integer(1) - Exact(n) / hundred); break;
    }
    // Four decimals, ties to even; a result (or an intermediate product) beyond the range of
    // a stored price gives nothing, never a wrapped price.
    return result.tryMoney();
}

PriceChangeResult Preceni(startup::TTab& tab, lists::GroupedList& list, PriceOperation operation, Money n,
                          bool currentGroupOnly) {
    auto& dialogs = tab.dialogs();
    if (n.isZero()) {
        dialogs.SpravaChyba(kNoNumber);
        return PriceChangeResult::NoNumber;
    }
    // 2 is the answer Áno; any other answer ends here, before the list or a price is touched.
    if (dialogs.SpravaOtazka(kQuestion) != 2) return PriceChangeResult::NotConfirmed;
    if (dialogs.SpravaOtazka(kQuestionAgain) != 2) return PriceChangeResult::NotConfirmed;

    // Group, item and link state are read before linkOff, since they describe the place to return
    // to.
    const qint64 group = list.currentGroup();
    const qint64 item = list.currentRow();
    const bool wasLinked = list.linked();
    if (!currentGroupOnly) list.linkOff();   // every item of the catalogue is reached
    // The settings' rates and precision, as the catalogue shows each item's price with VAT.
    const auto& settingsOf = tab.DataDB().calcContext().amountSettings;
    const amounts::AmountSettings set = settingsOf ? settingsOf() : amounts::AmountSettings{};
    PriceChangeResult result = PriceChangeResult::Done;
    try {
        list.rows().updateRows({QStringLiteral("Cena"), QStringLiteral("DPH")}, [&](QVariantList& v) {
            // An item without a price stays without one; it is not treated as 0.
            if (v[0].isNull()) return;
            const auto price = NewPrice(Money::FromRaw(v[0].toLongLong()), operation, n);
            // The price with VAT is computed only to see that it fits; it is not stored.
            if (!price || !amounts::CatalogueGrossPrice(*price, v[1].toInt(), set.znizenaSadzba, set.zakladnaSadzba,
                                                         set.presnostJC)) {
                // Set before the throw, because the catch below sees just a DbError: a result
                // still at Done there means the failure came from elsewhere and becomes Failed.
                result = PriceChangeResult::OutOfRange;
                throw dataset::DbError(dataset::DbError::Kind::Value, QStringLiteral("UsP.Cena: value out of range"));
            }
            v[0] = static_cast<qint64>(price->raw());
        });
    } catch (const dataset::DbError&) {
        if (result == PriceChangeResult::Done) result = PriceChangeResult::Failed;
    }
    // A linked list gets its group and item back together; an unlinked one needs only the item,
    // found by its PC, and is left alone when no item was current.
    if (wasLinked) list.linkOn(group, item);
    else if (item > 0) list.rows().locate({QStringLiteral("PC")}, {item});
    if (result != PriceChangeResult::Done) {
        dialogs.SpravaChyba(result == PriceChangeResult::OutOfRange ? kOutOfRange : kFailed);
        return result;
    }
    return PriceChangeResult::Done;
}

}  // namespace morvane::catalogue
