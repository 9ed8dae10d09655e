#pragma once
// What the partner and company editors do while a user types: the correspondence address
// follows the main one field by field until it is typed in itself, postcodes get their blank,
// and the tax number is proposed from the VAT number.
#include <QString>

namespace morvane::addresses {

// The correspondence-address field that leaving `field` fills when it is still empty
// (Nazov1 -> KNazov1, Nazov2 -> KNazov2, Ulica -> KUlica, PSC -> KPSC, Mesto -> KMesto,
// Stat -> KStat); "" for any other field.
QString CorrespondenceFieldOf(const QString& field);

// A postcode as it is kept: five characters get a blank after the third ("81101" becomes
// "811 01"); any other text stays as it is.
QString FormatPSC(const QString& psc);

// The tax number (DIČ) proposed from a VAT number (IČ DPH): without its leading characters
// that are not digits ("SK2020123456" gives "2020123456").
QString DicFromIcDph(const QString& icdph);

}  // namespace morvane::addresses
