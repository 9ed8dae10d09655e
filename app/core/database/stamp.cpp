// NahodnyPopis and the folding rule of the table-set stamp.
#include <QRandomGenerator>

#include "app/core/database/company_db.h"

namespace morvane::database {
namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kLength = 30;

int ValueOf(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
    if (u >= 'a' && u <= 'z') return u - 'a' + 10;
    return u % 36;
}

// Multiplication by the generator x of GF(4) (x^2 = x + 1), values 0-3.
int TimesX(int a) {
    a <<= 1;
    return (a & 4) ? (a ^ 0b111) : a;
}

// One position of the fold. The 36 symbols are split into GF(4) x Z9 (36 = 4 * 9); on each
// part f(s, d) is a bijection in s, a bijection in d, and also in v = s = d, so neither a new
// description nor folding the start value into itself can wipe out what was folded before
// (XOR would erase it). The position and fold index shift the result so equal descriptions at
// different places count differently.
int Fold(int s, int d, int shift) {
    const int s4 = s % 4, s9 = s / 4, d4 = d % 4, d9 = d / 4;
    const int r4 = s4 ^ TimesX(d4);        // diagonal: (1 + x) v = x^2 v, a bijection
    const int r9 = (s9 + 4 * d9) % 9;       // diagonal: 5 v, a bijection mod 9
    return (r4 + 4 * r9 + shift) % 36;
}

}  // namespace

QString NahodnyPopis() {
    // The system generator is seeded by the kernel, never from a guessable clock value.
    QString s;
    s.reserve(kLength);
    for (int i = 0; i < kLength; ++i) s += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(36)]);
    return s;
}

QString PridajDoPecate(const QString& stamp, const QString& description, int foldIndex) {
    QString out(kLength, QLatin1Char('0'));
    for (int i = 0; i < kLength; ++i) {
        const int s = i < stamp.size() ? ValueOf(stamp[i]) : 0;
        const int d = i < description.size() ? ValueOf(description[i]) : 0;
        out[i] = QLatin1Char(kAlphabet[Fold(s, d, (foldIndex + i) % 36)]);
    }
    return out;
}

}  // namespace morvane::database
