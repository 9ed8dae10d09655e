#pragma once
// Every sale sent to the register leaves a row in the document's edit log: what was sent and
// what came of it. A fiscal receipt cannot be taken back, so a document whose earlier sale was
// printed, or may have been, is sold again only after the user says so.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "app/core/sale/sale_outcome.h"

namespace morvane::dataset { class Table; }

namespace morvane::sale {

// The note of the edit-log row for one sale, e.g.
// "Pokladnica: suma k úhrade 25,50 - doklad vytlačený".
QString SaleLogNote(Money amount, bool returned, Outcome outcome, QChar decimal);
// The outcome a note of SaleLogNote names; nullopt for any other note.
std::optional<Outcome> OutcomeOfNote(const QString& note);

struct LoggedSale {
    QDateTime kedy;
    Outcome outcome = Outcome::Failed;
};
// The last sale of row `pc` of the table with edit-log code `code` (30 for Dok) that was
// printed or may have been, read from `lgn` without moving its cursor or view.
std::optional<LoggedSale> LastSentSale(const dataset::Table& lgn, int code, qint64 pc);

// The question before a second sale of document `cislo`; "Nie" is its default.
QString SecondSaleQuestion(const LoggedSale& earlier);

}  // namespace morvane::sale
