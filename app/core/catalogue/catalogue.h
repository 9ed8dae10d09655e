#pragma once
// The catalogue's own texts; its behaviour is the grouped list and the incremental search of
// app/core/lists, and the price change beside this file.
#include <QString>

namespace morvane::catalogue {

inline const QString kDeleteItemQuestion = QStringLiteral("Skutočne chcete vymazať túto položku ?");
inline const QString kDeleteGroupRefusal = QStringLiteral("Nemôžem vymazať túto skupinu pretože obsahuje položky !");

}  // namespace morvane::catalogue
