/*
 * Stores the outcome of a sale as the wording of an edit-log note and reads it back from there.
 * SaleLogNote builds the note, OutcomeOfNote recognises it, and LastSentSale uses that to find the
 * earlier attempt SecondSaleQuestion tells the user about. Writing and reading share one prefix
 * and one word table, so rewording either makes notes already stored unrecognisable.
 */
#include "app/core/sale/sale_log.h"

#include <iterator>

#include "app/core/dataset/sql.h"
#include "app/core/dataset/table.h"
#include "app/core/sale/erp_sale.h"

namespace morvane::sale {

namespace {

const QString kPrefix = QStringLiteral("Pokladnica: ");
const QString kBeforeOutcome = QStringLiteral(" - ");

struct OutcomeWords {
    Outcome outcome;
    const char* words;   // how the note and the question name it
};
// A new Outcome needs a row here: without one its note would end in a bare " - " and not be read
// back.
constexpr OutcomeWords kOutcomeWords[] = {
    {Outcome::Sold, "doklad vytlačený"},
    {Outcome::Unknown, "výsledok neznámy, pokladnica neodpovedala"},
    {Outcome::Failed, "neúspešný predaj"},
};

QString WordsOf(Outcome outcome) {
    for (const OutcomeWords& w : kOutcomeWords)
        if (w.outcome == outcome) return QString::fromUtf8(w.words);
    return {};
}

}  // namespace

QString SaleLogNote(Money amount, bool returned, Outcome outcome, QChar decimal) {
    return kPrefix + (returned ? QStringLiteral("vrátená suma ") : QStringLiteral("suma k úhrade ")) +
           AmountText(amount, decimal) + kBeforeOutcome + WordsOf(outcome);
}

std::optional<Outcome> OutcomeOfNote(const QString& note) {
    if (!note.startsWith(kPrefix)) return std::nullopt;
    // Only the ending decides, whatever the amount: "Pokladnica: suma k úhrade 25,5 - doklad
    // vytlačený" gives Sold.
    for (const OutcomeWords& w : kOutcomeWords)
        if (note.endsWith(kBeforeOutcome + QString::fromUtf8(w.words))) return w.outcome;
    return std::nullopt;
}

std::optional<LoggedSale> LastSentSale(const dataset::Table& lgn, int code, qint64 pc) {
    using dataset::sql::Quote;
    // In rowid order each match replaces the one before, so the highest rowid wins, whatever time
    // Kedy holds.
    dataset::sql::Stmt st(lgn.connection(), QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4=? AND %5=? ORDER BY rowid")
                                                .arg(Quote("Kedy"), Quote("Pozn"), Quote("Lgn"), Quote("DB"), Quote("PC")));
    st.bind(1, code);
    st.bind(2, pc);
    std::optional<LoggedSale> last;
    while (st.step()) {
        const std::optional<Outcome> outcome = OutcomeOfNote(st.text(1));
        // Unknown counts as sent, since a receipt may exist. A failed attempt is skipped and does
        // not clear an earlier one: Sold followed by Failed still returns Sold.
        if (!outcome || *outcome == Outcome::Failed) continue;
        last = LoggedSale{QDateTime::fromString(st.text(0), Qt::ISODateWithMs), *outcome};
    }
    return last;
}

QString SecondSaleQuestion(const LoggedSale& earlier) {
    return QStringLiteral("Doklad už bol odoslaný do registračnej pokladnice (%1, %2).\n"
                          "Ďalší predaj vytlačí ďalší pokladničný doklad, ktorý už nemožno vziať späť.\n"
                          "Skutočne chcete doklad odoslať do pokladnice znova ?")
        .arg(earlier.kedy.toString(QStringLiteral("d.M.yyyy H:mm")), WordsOf(earlier.outcome));
}

}  // namespace morvane::sale
