/*
 * Three steps feed one another: SpravnyIBAN rearranges the text, IBANNaCisla makes digits of it,
 * and IBANModulo folds them into a remainder. A character that is still no digit needs no check of
 * its own, because it yields 0 and the check wants 1.
 */
#include "app/core/iban/iban.h"

namespace morvane::iban {

namespace {
// At most this many digits are read as one number: remainder (two digits) + piece fits in
// nine digits, well within 32 bits.
constexpr int kPieceDigits = 9;
constexpr int kModulus = 97;
constexpr int kValidRemainder = 1;
constexpr int kMovedCharacters = 4;
}  // namespace

QString IBANNaCisla(const QString& text) {
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) out += QString::number(c.unicode() - 'A' + 10);
        else out += c;
    }
    return out;
}

int IBANModulo(const QString& digits) {
    if (digits.isEmpty()) return 0;
    QString remainder;
    int pos = 0;
    int value = 0;
    while (pos < digits.size()) {
        // The remainder is at most 96, so after a first piece of nine digits each later one takes
        // seven or eight new ones.
        const int take = kPieceDigits - static_cast<int>(remainder.size());
        const QString piece = remainder + digits.mid(pos, take);
        pos += take;
        value = 0;
        for (const QChar c : piece) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
            value = value * 10 + (c.unicode() - '0');
        }
        value %= kModulus;
        remainder = QString::number(value);
    }
    return value;
}

bool SpravnyIBAN(const QString& iban) {
    if (iban.isEmpty()) return true;
    QString s = iban;
    s.remove(QLatin1Char(' '));
    s = s.toUpper();
    const int prefix = static_cast<int>(s.indexOf(QLatin1String("IBAN")));
    if (prefix >= 0) s.remove(prefix, 4);
    // With four characters or fewer, mid() is empty and the text stays as it was.
    s = s.mid(kMovedCharacters) + s.left(kMovedCharacters);
    return IBANModulo(IBANNaCisla(s)) == kValidRemainder;
}

}  // namespace morvane::iban
