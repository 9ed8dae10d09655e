/*
 * Limits typing with a validator and converts between the text and Money, using the same number of
 * decimals for both the pattern and the display.
 */
#include "app/forms/lists/MoneyEdit.h"

#include <QRegularExpressionValidator>

namespace morvane::forms {

namespace {
// Whole part of an amount: up to 14 digits keep it within a stored amount.
constexpr int kWholeDigits = 14;
}

MoneyEdit::MoneyEdit(int decimals, bool negative, QWidget* parent) : QLineEdit(parent), decimals_(decimals) {
    // With 2 decimals and negative allowed this gives ^-?\d{0,14}([.,]\d{0,2})?$, which takes
    // "-12,50" and refuses "1,234".
    const QString pattern = QStringLiteral("^%1\\d{0,%2}([.,]\\d{0,%3})?$")
                                .arg(negative ? QStringLiteral("-?") : QString())
                                .arg(kWholeDigits)
                                .arg(decimals);
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
    setAlignment(Qt::AlignRight);
}

void MoneyEdit::setMoney(amounts::Money value) {
    setText(amounts::FormatMoney(value, decimals_, amounts::NumberFormat::System(), false));
    setModified(false);
}

std::optional<amounts::Money> MoneyEdit::money() const {
    const QString t = text().trimmed();
    // The pattern lets an empty edit and a lone minus through, as steps on the way to a number.
    if (t.isEmpty() || t == QLatin1String("-")) return std::nullopt;
    return amounts::Money::Parse(t.toStdString());
}

}  // namespace morvane::forms
