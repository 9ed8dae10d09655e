#pragma once
// What one sale at the register came to. A fiscal receipt cannot be taken back, so a sale is
// only called failed when the register surely printed nothing: when the answer to a step that
// carries the sale never came, the register may well have printed, and the outcome is unknown
// until the register itself says what it printed last.
#include <QString>
#include <QStringList>

#include "app/core/amounts/money.h"

namespace morvane::sale {

class EcrCalls;
using amounts::Money;

enum class Outcome {
    Sold,      // every step went through, or the register's journal shows the receipt
    Failed,    // the register surely printed nothing
    Unknown,   // the register may have printed
};

// The steps of one sale, in their order.
enum class SaleStep { Config, Online, Send, End, Close };

// Library error numbers that say the answer to a request never came, or came only damaged, so
// the register may have acted on it: the first family's link time-out (10), its line lost or
// timed out (210), a job left without an answer (203) or with damaged answers only (204); the
// component family's "the register does not answer" (10) and "answers keep arriving damaged"
// (210); and the user's abort of the wait (16).
bool AnswerLost(int ecrError);
constexpr int kErrUserAbort = 16;

// The outcome of a sale whose first failure was `code` at `step`: only a lost answer to a step
// that hands the sale to the register (the payment line, the end of the receipt, the close that
// sends what the receipt still holds) leaves it unknown.
Outcome OutcomeOf(SaleStep step, int code);

// Whether the register's journal lines show, as the last receipt, the sale of document `cislo`
// for `amount`: the lines from the last one that begins a receipt ("RECEIPT ...", or a voided
// or training receipt's "VOIDED RECEIPT ...") on, one of which names the document (its number,
// or as much of it as the register's line keeps, at least six characters) together with the
// amount (to the half cent, either sign). A voided or training receipt is never the sale.
bool LastReceiptIsSale(const QStringList& journal, const QString& cislo, Money amount);

// What the register was asked after a lost answer.
enum class RegisterSays {
    NotAsked,      // the user had aborted the wait: the register is left alone
    Printed,       // its last receipt is this sale
    NotLast,       // its journal was read, and its last receipt is not this sale
    CannotTell,    // its journal could not be read
};

// The handling of a sale whose outcome is unknown after its first failure `code`. Unless the
// user aborted, the register is asked for its journal (the library's JOURNAL table, through
// the raw file `rawFile` that a fiscal journal needs); when the last receipt there is this sale,
// the sale counts as sold. Otherwise it stays unknown: a register still busy printing, or a
// receipt of the register's own keyboard since, would make "not last" mean nothing.
struct UnknownSettled {
    Outcome outcome = Outcome::Unknown;
    RegisterSays says = RegisterSays::NotAsked;
};
UnknownSettled SettleUnknownOutcome(EcrCalls& ecr, int code, const QString& cislo, Money amount,
                                    const QString& rawFile);

// Reads the register's journal (the settings of the last sale still in force) into `lines`,
// keeping only the lines of its last receipt; false when the register could not be read.
bool ReadLastReceipt(EcrCalls& ecr, const QString& rawFile, QStringList& lines);

// What the user reads after a sale whose outcome stays unknown, before the list of the steps.
QString UnknownOutcomeText();
// What the user reads when the register's journal shows the receipt after a lost answer.
QString PrintedAfterLostAnswerText();
// The line of the list for a step not tried because an earlier one failed.
QString NotTriedText();

}  // namespace morvane::sale
