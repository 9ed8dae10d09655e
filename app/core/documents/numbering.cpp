/*
 * Derives the next document number from the text of the last two by comparing them from the right
 * and counting up the digit run that ends at the first difference. An outcome without a proposal
 * carries "?" as its number, with or without a message.
 */
#include "app/core/documents/numbering.h"

namespace documents {

namespace {

const QString kUnknown = QStringLiteral("?");

// The line break is "\n": Qt's widgets show a bare carriage return as a blank, which would run
// the two lines of the message into one.
NumberProposal CannotNumber(const QString& last) {
    return {kUnknown, QStringLiteral("Nemôžem vypočítať číslo nového dokladu, zadajte ho prosím ručne.\n"
                                     "Posledný doklad má číslo : ") + last};
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

NumberProposal ProposeNextNumber(int count, const QString& last, const QString& previous, int width) {
    if (count < 2)
        return {kUnknown, QStringLiteral("Očíslujte, prosím, tento doklad ručne. Automatické číslovanie je možné až "
                                         "od tretieho dokladu.")};
    if (last.isEmpty() || previous.isEmpty() ||
        (last.size() != previous.size() && last.size() != previous.size() + 1))
        return CannotNumber(last);
    // 99 followed by 100 is compared as " 99" and "100", so both have the same length and line up
    // at the right.
    const QString before = last.size() == previous.size() + 1 ? QLatin1Char(' ') + previous : previous;

    int i = static_cast<int>(last.size()) - 1;
    while (i >= 0 && last[i] == before[i]) --i;
    if (i < 0) return {kUnknown, {}};

    // The run ends at the differing character and reaches left over its digits: 0099/24 and
    // 0100/24 differ in 0100, which gives 0101/24.
    int start = i;
    while (start >= 0 && IsDigit(last[start])) --start;
    ++start;
    const int digits = i - start + 1;
    if (digits == 0) return {kUnknown, {}};

    bool ok = false;
    // Up to 18 digits, n + 1 cannot overflow a qlonglong.
    const qlonglong n = digits <= 18 ? last.mid(start, digits).toLongLong(&ok) : 0;
    if (!ok) return CannotNumber(last);
    const QString next = last.left(start) + QString::number(n + 1).rightJustified(digits, QLatin1Char('0')) + last.mid(i + 1);
    if (width > 0 && next.size() > width) return CannotNumber(last);
    return {next, {}};
}

}  // namespace documents
