#pragma once
// The check of an international bank account number (IBAN): the account editor saves an
// account whose IBAN fails it only when the user confirms.
#include <QString>

namespace morvane::iban {

// Every letter A-Z replaced by its number 10-35; other characters stay as they are.
QString IBANNaCisla(const QString& text);

// Remainder of the decimal number `digits` modulo 97, taken in pieces of at most nine digits
// (the remainder so far leads each piece), so a number of any length fits ordinary integers.
// A character that is not a digit gives 0, as does an empty text.
int IBANModulo(const QString& digits);

// Whether `iban` passes the check: an empty text does; otherwise every blank is removed, the
// text upper-cased, its first "IBAN" removed, its first four characters moved to the end, the
// letters turned into numbers, and the remainder modulo 97 must be 1.
bool SpravnyIBAN(const QString& iban);

}  // namespace morvane::iban
