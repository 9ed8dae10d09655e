#pragma once
// Small pieces the editors share: money in edits, the keys that open a chooser, the colour of
// free items, the edit-log row of a saved row.
#include <QColor>
#include <QString>
#include <QStringList>

#include "app/core/amounts/money.h"

class QEvent;
class QObject;

namespace morvane::startup { class TTab; }
namespace morvane::dataset { class Table; }

namespace morvane::forms::editors {

using amounts::Money;

QString MoneyText(Money value, int decimals);
// The typed amount; `fallback` when the text is not a number.
Money ParseMoney(const QString& text, Money fallback = Money());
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

// Writes the edit-log row of the row of `tableName` whose PC is `pc`, saved just now. The log
// is written for that row even when the table's view no longer shows it as current.
void LogSaved(startup::TTab& tab, const QString& tableName, qint64 pc, const QString& note);

}  // namespace morvane::forms::editors
