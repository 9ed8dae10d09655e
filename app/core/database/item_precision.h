#pragma once
// The precision of the item totals of a stored document, for the items' calculated fields: the
// one its stored bases were summed at (see amounts/document_precision.h), read from the items
// stored in DoP. A print or a grid reads the calculated fields of every item of a document in
// turn, so the answer for the last document asked about is kept until its bases, the setting
// or the item file change.
#include <array>
#include <optional>

#include "app/core/amounts/money.h"

struct sqlite3;

namespace morvane::database {

class ItemPrecision {
public:
    // The precision index of the totals of the items of document `pcDok` stored through `dop`
    // (the DoP table's connection; null while it is closed): the one at which they add up to
    // `bases`, `current` (the settings') first; `current` when none does.
    int of(sqlite3* dop, qint64 pcDok, const std::array<amounts::Money, 3>& bases, int current);

private:
    struct Key {
        sqlite3* db = nullptr;
        qint64 pcDok = 0;
        std::array<amounts::Money, 3> bases;
        int current = 0;
        qint64 ownChanges = 0;   // writes through this connection
        unsigned dataVersion = 0;   // commits of any connection, as this one has seen them
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> key_;
    int precision_ = 0;
};

}  // namespace morvane::database
