#pragma once
// The address book's own texts and search fields; its behaviour is the grouped list, the
// incremental and the text search of app/core/lists.
#include <QString>
#include <QStringList>

namespace morvane::addresses {

// The fields the text search looks in, in this order.
const QStringList& SearchFields();

inline const QString kDeleteAddressQuestion = QStringLiteral(
    "Skutočne chcete vymazať túto adresu ? Bude vymazaná aj zo všetkých dokladov, v ktorých bola použitá !");
inline const QString kDeleteGroupRefusal = QStringLiteral("Nemôžem vymazať túto skupinu pretože obsahuje adresy !");

}  // namespace morvane::addresses
