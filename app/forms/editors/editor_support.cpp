/*
 * Gives the editors one way to show, check and read amounts, a date field that can stay blank, and
 * the colours and rounding lists they share. Typed text passes through Normalised both in the
 * validator and in ParseMoney, so what is let into an edit is later read under the same rules.
 * Stored amounts take the other way, from a table column through MoneyOf to MoneyText.
 */
#include "app/forms/editors/editor_support.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>

#include "app/core/dataset/table.h"

namespace morvane::forms::editors {

namespace {

constexpr int kWholeDigits = 12;

// Thousands separators the edits show and take: blanks only. A format that groups by "," or
// "." (English, German) is shown without grouping, so either mark always means the decimals.
bool IsGroupBlank(QChar c) { return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F); }

// The number in a form Money::Parse reads: blanks between digits gone, the decimal mark ".".
// "x" when a character is neither a digit, a sign, a decimal mark nor a blank.
QString Normalised(const QString& text) {
    // "1 234,50" becomes "1234.50". A minus is kept wherever it stands and a second decimal mark
    // stays as a second ".", so refusing such texts is left to the caller's pattern or parser.
    QString out;
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')) out += c;
        else if (c == QLatin1Char(',') || c == QLatin1Char('.')) out += QLatin1Char('.');
        else if (!IsGroupBlank(c)) return QStringLiteral("x");
    }
    return out;
}

}  // namespace

QString MoneyText(Money value, int decimals) {
    const amounts::NumberFormat f = amounts::NumberFormat::System();
    return amounts::FormatMoney(value, decimals, f, IsGroupBlank(f.group));
}

QString MoneyText(const amounts::CheckedMoney& value, int decimals) { return value ? MoneyText(*value, decimals) : QString(); }

Money ParseMoney(const QString& text, Money fallback) {
    const auto m = Money::Parse(Normalised(text).toStdString());
    return m ? *m : fallback;
}

NumberValidator::NumberValidator(int decimals, QObject* parent) : QValidator(parent), decimals_(decimals) {}

// Judges a normalised copy and leaves the edit's own text as typed. With two decimals "1 234,5" is
// acceptable, "-" and "," are intermediate so that typing can go on, and "1.234,5" is invalid
// because it holds two marks. With no decimals even a lone "," is refused.
QValidator::State NumberValidator::validate(QString& input, int&) const {
    const QString n = Normalised(input);
    const QRegularExpression shape(decimals_ > 0 ? QStringLiteral("^-?\\d{0,%1}(\\.\\d{0,%2})?$").arg(kWholeDigits).arg(decimals_)
                                                 : QStringLiteral("^-?\\d{0,%1}$").arg(kWholeDigits));
    if (!shape.match(n).hasMatch()) return Invalid;
    return n.contains(QRegularExpression(QStringLiteral("\\d"))) ? Acceptable : Intermediate;
}

// Qt calls this when the edit is left, or Return pressed, while the text is not acceptable. A text
// that has a digit stays as it was typed.
void NumberValidator::fixup(QString& input) const {
    if (!Normalised(input).contains(QRegularExpression(QStringLiteral("\\d")))) input = QStringLiteral("0");
}

// The edit is the validator's parent and so deletes it.
void NumberInput(QLineEdit* edit, int decimals) { edit->setValidator(new NumberValidator(decimals, edit)); }

DateOrEmpty::DateOrEmpty(QWidget* parent) : DateField(parent) {
    setMinimumDate(QDate(1900, 1, 1));
    // Qt shows this text while the date equals the minimum; an empty string would switch that
    // display off, hence the single blank. 1 January 1900 itself therefore cannot serve as a real
    // date.
    setSpecialValueText(QStringLiteral(" "));
}

bool DateOrEmpty::isBlank() const { return date() == minimumDate(); }

bool DateOrEmpty::focusNextPrevChild(bool next) {
    // Blank, the edit has no sections to walk and would swallow the Tab key.
    if (isBlank()) return QWidget::focusNextPrevChild(next);
    return DateField::focusNextPrevChild(next);
}

Money MoneyOf(const dataset::Table& t, const QString& field) { return Money::FromRaw(t.asInt(field)); }

bool OpensChooser(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) return true;
    if (event->type() != QEvent::KeyPress) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Space: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
    case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// The colour value 16774365 is stored blue-green-red.
QColor FreeItemColour() { return QColor(0xDD, 0xF4, 0xFF); }

QString ItemGridStyle() {
    return QStringLiteral("QTableWidget { selection-background-color: #d3d3d3; selection-color: black; }"
                          "QTableWidget:focus { selection-background-color: navy; selection-color: white; }");
}

const QStringList& DocumentRoundingNames() {
    // Counted from 0, entry 3 means no rounding and entries 5 and 6 the VAT corrections, here and
    // in the voucher list alike. Keep both lists in the same order, so that a position means the
    // same choice in either.
    static const QStringList names = {
        QStringLiteral("Zaokr. na 0,10"),      QStringLiteral("Zaokr. na 0,50"),     QStringLiteral("Zaokrúhliť na 1"),
        QStringLiteral("Nezaokrúhľovať"),      QStringLiteral("Nezaokr. (ani DPH)"), QStringLiteral("Korekcia DPH +0,01"),
        QStringLiteral("Korekcia DPH -0,01"), QStringLiteral("Vyp. DPH z celk. sumy")};
    return names;
}

const QStringList& VoucherRoundingNames() {
    static const QStringList names = {
        QStringLiteral("Zaokr. na 10-hal."),   QStringLiteral("Zaokr. na 50-hal."),       QStringLiteral("Zaokr. na koruny"),
        QStringLiteral("Nezaokrúhľovať"),      QStringLiteral("Nezaokrúhľovať (ani DPH)"), QStringLiteral("Korekcia DPH +0,01"),
        QStringLiteral("Korekcia DPH -0,01"), QStringLiteral("Vyp. DPH z celk. sumy")};
    return names;
}

}  // namespace morvane::forms::editors
