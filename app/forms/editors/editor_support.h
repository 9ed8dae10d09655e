#pragma once
// Small pieces the editors share: money in edits, the keys that open a chooser, the colour of
// free items.
#include <QColor>
#include <QDateEdit>
#include <QString>
#include <QStringList>
#include <QValidator>

#include "app/core/amounts/money.h"
#include "app/forms/dialogs/date_field.h"

class QEvent;
class QLineEdit;
class QObject;

namespace morvane::dataset { class Table; }

namespace morvane::forms::editors {

using amounts::Money;

// An amount as the edits show it: the user's decimal mark, thousands grouped only where the
// user's format groups by a blank.
QString MoneyText(Money value, int decimals);
// The same for a computed amount; nothing shown for one beyond the range of an amount.
QString MoneyText(const amounts::CheckedMoney& value, int decimals);
// The typed amount: "," or "." for the decimals, blanks between digits allowed; `fallback`
// when the text is not a number.
Money ParseMoney(const QString& text, Money fallback = Money());

// Lets into an amount, price or quantity edit only a number as ParseMoney reads it, with at
// most `decimals` places, a leading "-" and twelve whole digits. A text left unfinished ("", "-",
// ",") becomes 0 when the edit is left.
class NumberValidator : public QValidator {
    Q_OBJECT
public:
    NumberValidator(int decimals, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int decimals() const { return decimals_; }

private:
    int decimals_;
};
// Puts a NumberValidator with `decimals` places on `edit`.
void NumberInput(QLineEdit* edit, int decimals);

// A date that may be left empty, shown blank (its lowest date stands for "no date"). Tab
// leaves it while it is blank as well; a plain date edit would keep the focus on the blank
// text for ever.
class DateOrEmpty : public DateField {
public:
    explicit DateOrEmpty(QWidget* parent = nullptr);
    bool isBlank() const;

protected:
    bool focusNextPrevChild(bool next) override;
};
Money MoneyOf(const dataset::Table& t, const QString& field);

// A click, or a key with code 32-40 (space, page keys, end, home, arrows), in a chosen field.
bool OpensChooser(QEvent* event);

// Background of free items in the item grids.
QColor FreeItemColour();
// Selection colours of the item grids: navy with white text while focused, light grey otherwise.
QString ItemGridStyle();

// The rounding lists of the document editor and the cash-voucher editor.
const QStringList& DocumentRoundingNames();
const QStringList& VoucherRoundingNames();

}  // namespace morvane::forms::editors
