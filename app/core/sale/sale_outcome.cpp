#include "app/core/sale/sale_outcome.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>

#include "app/core/sale/ecr_calls.h"

namespace morvane::sale {

namespace {

// The register library's numbers for an answer that never came (see AnswerLost).
constexpr int kAnswerLostErrors[] = {
    10,    // no answer: the first family's link time-out, the component's silent register
    16,    // the user aborted the wait
    203,   // a first-family job that ended without an answer
    204,   // a first-family job whose answers kept arriving damaged
    210,   // the first family's line lost or timed out; the component's damaged answers
};

// The shortest beginning of a document number a journal line may name it by.
constexpr int kShortestNumberCut = 6;
// The journal lines kept of one receipt: a receipt far longer is not one the sale printed.
constexpr int kMostReceiptLines = 1000;
// Half a cent: registers print amounts to the cent.
constexpr Money kCentTolerance = Money::FromRaw(50);

// A receipt's title line: "RECEIPT 12", or with the words a register puts before the title of
// a receipt that sold nothing ("VOIDED RECEIPT 12", "TRAINING RECEIPT 3"). Such a receipt still
// begins a receipt of its own: its lines name the document and the amount as a sale's would.
const QRegularExpression& ReceiptTitle() {
    static const QRegularExpression title(QStringLiteral("^\\s*((?:[A-Z]+\\s+)*)RECEIPT(?:\\s+\\S+)?\\s*$"));
    return title;
}

bool StartsReceipt(const QString& line) { return ReceiptTitle().match(line).hasMatch(); }

// Whether a title line is that of a receipt that counts: one with no word before "RECEIPT".
bool CountingReceipt(const QString& line) { return ReceiptTitle().match(line).captured(1).isEmpty(); }

bool NamesDocument(const QStringList& tokens, const QString& cislo) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The number as whole words of the line (a number may hold blanks).
    const QString words = tokens.join(QLatin1Char(' '));
    const QString number = cislo.split(blanks, Qt::SkipEmptyParts).join(QLatin1Char(' '));
    for (qsizetype at = words.indexOf(number); at >= 0; at = words.indexOf(number, at + 1)) {
        const qsizetype end = at + number.size();
        if ((at == 0 || words[at - 1] == QLatin1Char(' ')) && (end == words.size() || words[end] == QLatin1Char(' ')))
            return true;
    }
    // A register keeps a name only as long as its line: the number may stand there cut.
    const int shortest = std::min<int>(kShortestNumberCut, static_cast<int>(number.size()));
    return std::any_of(tokens.begin(), tokens.end(), [&](const QString& t) {
        return t.size() >= shortest && t.size() < number.size() && number.startsWith(t);
    });
}

bool NamesAmount(const QStringList& tokens, Money amount) {
    return std::any_of(tokens.begin(), tokens.end(), [&](const QString& t) {
        const auto value = Money::Parse(t.toStdString());
        return value && (value->abs() - amount.abs()).abs() <= kCentTolerance;
    });
}

}  // namespace

bool AnswerLost(int ecrError) {
    return std::find(std::begin(kAnswerLostErrors), std::end(kAnswerLostErrors), ecrError) != std::end(kAnswerLostErrors);
}

Outcome OutcomeOf(SaleStep step, int code) {
    const bool carriesSale = step == SaleStep::Send || step == SaleStep::End || step == SaleStep::Close;
    return carriesSale && AnswerLost(code) ? Outcome::Unknown : Outcome::Failed;
}

bool LastReceiptIsSale(const QStringList& journal, const QString& cislo, Money amount) {
    if (cislo.trimmed().isEmpty()) return false;
    qsizetype start = -1;
    for (qsizetype i = journal.size() - 1; i >= 0 && start < 0; --i)
        if (StartsReceipt(journal[i])) start = i;
    if (start < 0 || !CountingReceipt(journal[start])) return false;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (qsizetype i = start; i < journal.size(); ++i) {
        const QStringList tokens = journal[i].split(blanks, Qt::SkipEmptyParts);
        if (NamesDocument(tokens, cislo) && NamesAmount(tokens, amount)) return true;
    }
    return false;
}

bool ReadLastReceipt(EcrCalls& ecr, const QString& rawFile, QStringList& lines) {
    lines.clear();
    // A fiscal journal is read only through a raw file named after the action opened it.
    if (ecr.Action(QStringLiteral("JOURNAL"), 0) != 1 || ecr.ConfigSet(QStringLiteral("STORE_RAW"), rawFile) != 1) {
        ecr.Close();
        return false;
    }
    while (ecr.Receive() == 1) {
        const QString line = ecr.DataGet(0);
        if (StartsReceipt(line)) lines.clear();
        if (lines.size() < kMostReceiptLines) lines << line;
    }
    // The read ends with 0 either way; only an error number tells a failure from the end.
    const bool read = ecr.ErrorCode() == 0;
    const bool closed = ecr.Close() == 1;
    return read && closed;
}

UnknownSettled SettleUnknownOutcome(EcrCalls& ecr, int code, const QString& cislo, Money amount,
                                    const QString& rawFile) {
    if (code == kErrUserAbort) return {Outcome::Unknown, RegisterSays::NotAsked};
    QStringList lines;
    if (!ReadLastReceipt(ecr, rawFile, lines)) return {Outcome::Unknown, RegisterSays::CannotTell};
    if (LastReceiptIsSale(lines, cislo, amount)) return {Outcome::Sold, RegisterSays::Printed};
    return {Outcome::Unknown, RegisterSays::NotLast};
}

QString UnknownOutcomeText() {
    return QStringLiteral(
        "Pokladnica neodpovedala, preto nie je známe, či pokladničný doklad vytlačila.\n"
        "Doklad mohol byť vytlačený: pred ďalším predajom skontrolujte žurnál pokladnice.\n"
        "Ak ho vytlačila, označte doklad ako uhradený v ponuke Doklady - Úhrada.");
}

QString PrintedAfterLostAnswerText() {
    return QStringLiteral("Pokladnica neodpovedala, ale podľa jej žurnálu je posledný vytlačený pokladničný doklad "
                          "tento predaj.");
}

QString NotTriedText() { return QStringLiteral("neodoslané pre predchádzajúcu chybu"); }

}  // namespace morvane::sale
