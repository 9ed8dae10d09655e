/*
 * Supplies the field names for the address text search as one shared list.
 */
#include "app/core/addresses/address_book.h"

namespace morvane::addresses {

const QStringList& SearchFields() {
    // The static list is built on the first call and then kept, so the returned reference stays
    // valid for callers and later calls build nothing.
    static const QStringList fields = {
        QStringLiteral("Nazov1"), QStringLiteral("Nazov2"),  QStringLiteral("Ulica"),  QStringLiteral("PSC"),
        QStringLiteral("Mesto"),  QStringLiteral("Stat"),    QStringLiteral("KNazov1"), QStringLiteral("KNazov2"),
        QStringLiteral("KUlica"), QStringLiteral("KPSC"),    QStringLiteral("KMesto"), QStringLiteral("KStat"),
        QStringLiteral("ICO"),    QStringLiteral("DIC"),     QStringLiteral("ICDPH"),  QStringLiteral("Tel"),
        QStringLiteral("Fax"),    QStringLiteral("Mobil"),   QStringLiteral("Email"),  QStringLiteral("WWW"),
        QStringLiteral("Pozn"),
    };
    return fields;
}

}  // namespace morvane::addresses
