/*
 * Works out at which precision the stored items of a document add up to its bases, and keeps the
 * last answer. The key ties that answer to the connection, document, bases, setting and two SQLite
 * change counters, so a difference in one of them makes the items be read again.
 */
#include "app/core/database/item_precision.h"

#include <sqlite3.h>

#include <vector>

#include "app/core/amounts/document_precision.h"
#include "app/core/dataset/sql.h"

namespace morvane::database {

namespace {

unsigned DataVersion(sqlite3* db) {
    unsigned v = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &v) != SQLITE_OK) return 0;
    return v;
}

// Cena and Mnoz are stored as raw Money values, Zlava as whole units; swapping the two conversions
// would change the scale.
std::vector<amounts::ItemInputs> StoredItems(sqlite3* db, qint64 pcDok) {
    dataset::sql::Stmt st(db, QStringLiteral("SELECT \"Cena\", \"Mnoz\", \"Zlava\", \"DPH\" FROM \"DoP\" WHERE \"PCDok\"=?"));
    st.bind(1, pcDok);
    std::vector<amounts::ItemInputs> items;
    while (st.step())
        items.push_back({amounts::Money::FromRaw(st.int64(0)), amounts::Money::FromRaw(st.int64(1)),
                         amounts::Money::FromUnits(st.int64(2)), static_cast<int>(st.int64(3))});
    return items;
}

}  // namespace

int ItemPrecision::of(sqlite3* dop, qint64 pcDok, const std::array<amounts::Money, 3>& bases, int current) {
    if (!dop) return current;
    const Key key{dop, pcDok, bases, current, sqlite3_total_changes64(dop), DataVersion(dop)};
    if (key_ && *key_ == key) return precision_;
    precision_ = amounts::PrecisionOfBases(bases, StoredItems(dop, pcDok), current).value_or(current);
    // The read may have shown this connection another instance's commit only now.
    key_ = Key{dop, pcDok, bases, current, sqlite3_total_changes64(dop), DataVersion(dop)};
    return precision_;
}

}  // namespace morvane::database
