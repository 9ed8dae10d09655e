#pragma once
// The cash-register sale without widgets: the amount the form opens with, the configuration
// of the register library, the online sale of one amount, the list of failed steps and the
// offer to mark the document paid. The form TERP (app/forms/sale) is a thin shell over this.
#include <QChar>
#include <QString>
#include <functional>

#include "app/core/amounts/money.h"

namespace morvane::settings { class SetupRecord; }
namespace morvane::dataset { class Table; }
namespace morvane::utils { class Dialogs; }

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

    // The failures of the last sale, one per line as "label: library text"; empty = none.
    QString sERP;

    // Records a failed step: a result other than 1 appends the label and the library's text
    // for its last error.
    void Status(int result, const QString& label);
    // Configures the library and opens the register on line. Failures are collected, not
    // fatal: the sale goes on and reports every failing step.
    void InitERP(const RegisterSettings& settings);
    // One whole sale: configure, the payment line, the end of the receipt, close. true when
    // every step succeeded.
    bool Predaj(const RegisterSettings& settings, Money amount, bool returned, const QString& cislo);

private:
    void KoniecPredaja();
    EcrCalls& ecr_;
    QChar decimal_;
};

// After a sale without failures: when the amount sold equals the document's amount due, asks
// "Označiť doklad ako uhradený ?" and on Yes stores Uhr on the current Dok row. A row another
// user is editing gets `lockWarning`. Returns true when the document was marked paid.
bool OfferPaid(dataset::Table& dok, Money sold, Money due, utils::Dialogs& dialogs,
               const std::function<void()>& lockWarning);

// The press of "Tlač": the sale, the warning box with the failures, the paid offer. Returns
// true when the form may close (the sale had no failure).
bool TlacPredaj(EcrCalls& ecr, utils::Dialogs& dialogs, dataset::Table& dok, const RegisterSettings& settings,
                Money amount, bool returned, const std::function<void()>& lockWarning,
                QChar decimal = SystemDecimal());

}  // namespace morvane::sale
