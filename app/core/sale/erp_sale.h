#pragma once
// The cash-register sale without widgets: the amount the form opens with, the configuration
// of the register library, the online sale of one amount, its outcome and the list of its
// steps, and the offer to mark the document paid. The form TERP (app/forms/sale) is a thin shell
// over this.
#include <QChar>
#include <QString>
#include <optional>

#include "app/core/amounts/money.h"
#include "app/core/sale/sale_outcome.h"

namespace morvane::settings { class SetupRecord; }
namespace morvane::dataset { class Table; }
namespace morvane::utils { class Dialogs; }
namespace morvane::startup { class TTab; }

namespace morvane::sale {

class EcrCalls;
using amounts::Money;

// The register group of the settings record.
struct RegisterSettings {
    int typ = 11;        // PokladnaTyp: row of the model list
    int cislo = 1;       // PokladnaCislo: register number
    int port = 2;        // PokladnaPort: port index, port number = index + 1
    int rychlost = 1;    // PokladnaRychlost: 0 = 9600 baud, else 38400
    static RegisterSettings From(const settings::SetupRecord& setup);
};

// What the form shows when it opens for a document of type `typ` with amount due `xU`:
// a credit note (type 3) is negated first; a negative amount means money goes back.
struct OpeningAmount {
    Money amount;        // always the absolute value
    bool returned;       // "Vrátená suma" instead of "Suma k úhrade"
};
OpeningAmount AmountOnOpening(int typ, Money xU);

// The amount due of the current Dok row, from what the row stores (bases, rates, advance,
// rounding mode), computed the way the document's own total is.
Money DokAmountDue(const dataset::Table& dok);

// An amount as a general number text: no trailing zeros, `decimal` as the mark ("25,5", "3").
QString AmountText(Money amount, QChar decimal);
// The decimal mark of the user's system.
QChar SystemDecimal();

constexpr Money kMaxAmount = Money::FromUnits(999999999);

class TErpSale {
public:
    explicit TErpSale(EcrCalls& ecr, QChar decimal = SystemDecimal());

    // The list of the last sale as the user reads it, one step per line: the failed step as
    // "label: library text", then every labelled step not tried because of it as
    // "label: neodoslané pre predchádzajúcu chybu". Empty = no failure.
    QString sERP;

    // Records the result of a step that ran: a result other than 1 is the sale's failure, with
    // the library's text for its last error. The first failure stops the sale: every later
    // step is only listed.
    void Status(int result, const QString& label, SaleStep step = SaleStep::Config);
    // Configures the library and opens the register on line, step by step.
    void InitERP(const RegisterSettings& settings);
    // One whole sale: configure, the payment line, the end of the receipt, close. Its outcome:
    // Unknown when the answer to a step that hands the sale over never came.
    Outcome Predaj(const RegisterSettings& settings, Money amount, bool returned, const QString& cislo);

    bool failed() const { return failedCode_.has_value(); }
    int failedCode() const { return failedCode_.value_or(0); }

private:
    // Runs `call` as step `label` unless an earlier step failed; then lists it as not tried.
    template <typename Call>
    void Step(SaleStep step, const QString& label, Call call);
    void KoniecPredaja();
    EcrCalls& ecr_;
    QChar decimal_;
    std::optional<int> failedCode_;
    SaleStep failedStep_ = SaleStep::Config;
};

// After a sale that printed: when the amount sold equals the document's amount due, asks
// "Označiť doklad ako uhradený ?" and on Yes stores Uhr in the held Dok row and saves it.
// Returns true when the document was marked paid.
bool OfferPaid(dataset::Table& dok, Money sold, Money due, utils::Dialogs& dialogs);

// What a press of "Tlač" came to.
enum class Tlac {
    Refused,    // the held document is gone, changed or not held: nothing went to the register
    Declined,   // the user did not want to sell the document a second time
    Failed,     // the register printed nothing; the list of the steps was shown
    Unknown,    // the register may have printed; the user was told to check its journal
    Sold,       // the register printed the receipt (the paid mark was offered)
};
// Whether the form is done after `result` (the sale is over, or there is no document to sell).
bool FormDone(Tlac result);

// The press of "Tlač" for the Dok row the form holds (HoldDocument): the document checked on
// disk, the question before a second sale, the sale, the register asked after a lost answer,
// the edit-log row of the attempt, and what the user is told; the paid offer after a print.
Tlac TlacPredaj(EcrCalls& ecr, startup::TTab& tab, Money amount, bool returned, QChar decimal = SystemDecimal());

}  // namespace morvane::sale
