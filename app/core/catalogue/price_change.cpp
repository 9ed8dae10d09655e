#include "app/core/catalogue/price_change.h"

#include <limits>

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

std::optional<Money> NewPrice(Money old, PriceOperation operation, Money n) {
    const Exact hundred = Exact::Integer(kPercent);
    Exact result = Exact::Integer(0);
    switch (operation) {
    case PriceOperation::Multiply: result = Exact(old) * Exact(n); break;
    case PriceOperation::Divide:
        if (n.isZero()) return std::nullopt;
        result = Exact(old) / Exact(n);
        break;
    case PriceOperation::Increase: result = Exact(old) * (Exact::Integer(1) + Exact(n) / hundred); break;
    case PriceOperation::Decrease: result = Exact(old) * (Exact::Integer(1) - Exact(n) / hundred); break;
    }
    // Four decimals, ties to even, checked against the range of a stored price before it is
    // made into one.
    const __int128 raw = amounts::detail::DivideHalfEven(result.num() * Money::kScale, result.den());
    if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min()) return std::nullopt;
    return Money::FromRaw(static_cast<int64_t>(raw));
}

PriceChangeResult Preceni(startup::TTab& tab, lists::GroupedList& list, PriceOperation operation, Money n,
                          bool currentGroupOnly) {
    auto& dialogs = tab.dialogs();
    if (n.isZero()) {
        dialogs.SpravaChyba(kNoNumber);
        return PriceChangeResult::NoNumber;
    }
    if (dialogs.SpravaOtazka(kQuestion) != 2) return PriceChangeResult::NotConfirmed;
    if (dialogs.SpravaOtazka(kQuestionAgain) != 2) return PriceChangeResult::NotConfirmed;

    const qint64 group = list.currentGroup();
    const qint64 item = list.currentRow();
    const bool wasLinked = list.linked();
    if (!currentGroupOnly) list.linkOff();   // every item of the catalogue is reached
    bool done = true;
    try {
        list.rows().updateRows({QStringLiteral("Cena")}, [&](QVariantList& v) {
            if (v[0].isNull()) return;
            const auto price = NewPrice(Money::FromRaw(v[0].toLongLong()), operation, n);
            if (!price) throw dataset::DbError(dataset::DbError::Kind::Value, QStringLiteral("UsP.Cena: value out of range"));
            v[0] = static_cast<qint64>(price->raw());
        });
    } catch (const dataset::DbError&) {
        done = false;
    }
    if (wasLinked) list.linkOn(group, item);
    else if (item > 0) list.rows().locate({QStringLiteral("PC")}, {item});
    if (!done) {
        dialogs.SpravaChyba(kFailed);
        return PriceChangeResult::Failed;
    }
    return PriceChangeResult::Done;
}

}  // namespace morvane::catalogue
