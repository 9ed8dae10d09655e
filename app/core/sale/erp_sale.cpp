#include "app/core/sale/erp_sale.h"

#include <QLocale>
#include <QTemporaryDir>

#include "app/core/amounts/document_amounts.h"
#include "app/core/database/company_db.h"
#include "app/core/database/storage_failure.h"
#include "app/core/dataset/table.h"
#include "app/core/sale/ecr_calls.h"
#include "app/core/sale/held_document.h"
#include "app/core/sale/sale_log.h"
#include "app/core/sale/register_models.h"
#include "app/core/settings/setup_record.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"

namespace morvane::sale {

using settings::SetupField;

RegisterSettings RegisterSettings::From(const settings::SetupRecord& setup) {
    RegisterSettings s;
    s.typ = static_cast<int>(setup.value(SetupField::PokladnaTyp));
    s.cislo = static_cast<int>(setup.value(SetupField::PokladnaCislo));
    s.port = static_cast<int>(setup.value(SetupField::PokladnaPort));
    s.rychlost = static_cast<int>(setup.value(SetupField::PokladnaRychlost));
    return s;
}

OpeningAmount AmountOnOpening(int typ, Money xU) {
    const Money signedAmount = typ == 3 ? -xU : xU;
    return {signedAmount.abs(), signedAmount < Money()};
}

Money DokAmountDue(const dataset::Table& dok) {
    // The document's amount due as the list shows it: its calculated field.
    return Money::FromRaw(dok.asInt(QStringLiteral("xU")));
}

QString AmountText(Money amount, QChar decimal) {
    const bool negative = amount < Money();
    const uint64_t raw = negative ? uint64_t(0) - uint64_t(amount.raw()) : uint64_t(amount.raw());
    QString text = (negative ? QStringLiteral("-") : QString()) + QString::number(raw / Money::kScale);
    QString fraction = QStringLiteral("%1").arg(raw % Money::kScale, 4, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    if (!fraction.isEmpty()) text += decimal + fraction;
    return text;
}

QChar SystemDecimal() {
    const QString mark = QLocale::system().decimalPoint();
    return mark.isEmpty() ? QLatin1Char('.') : mark.front();
}

TErpSale::TErpSale(EcrCalls& ecr, QChar decimal) : ecr_(ecr), decimal_(decimal) {}

void TErpSale::Status(int result, const QString& label, SaleStep step) {
    if (result == 1) return;
    const int code = ecr_.ErrorCode();
    // One step per line; the box shows the lines in the order the steps ran.
    sERP += label + QStringLiteral(": ") + ecr_.ErrorText(code) + QLatin1Char('\n');
    if (!failedCode_) {
        failedCode_ = code;
        failedStep_ = step;
    }
}

template <typename Call>
void TErpSale::Step(SaleStep step, const QString& label, Call call) {
    // After a failure the register is not asked for anything more: a step after a failed one
    // could only fail for the same reason (and say so in words of its own, such as "not
    // supported"), or act on a register the earlier steps left unprepared.
    if (failedCode_) {
        if (!label.isEmpty()) sERP += label + QStringLiteral(": ") + NotTriedText() + QLatin1Char('\n');
        return;
    }
    Status(call(), label, step);
}

void TErpSale::InitERP(const RegisterSettings& s) {
    sERP.clear();
    failedCode_.reset();
    const auto config = [this](const QString& label, const QString& name, const QString& value) {
        Step(SaleStep::Config, label, [&] { return ecr_.ConfigSet(name, value); });
    };
    config(QString(), QStringLiteral("LANGUAGE"), QStringLiteral("1051"));
    config(QString(), QStringLiteral("FISCAL"), QStringLiteral("1"));
    config(QStringLiteral("Typ"), QStringLiteral("ECR_TYPE"), QString::number(RegisterTypeCode(s.typ)));
    config(QString(), QStringLiteral("COM_YN"), QStringLiteral("1"));
    config(QStringLiteral("Číslo"), QStringLiteral("ECR_NUMBER"), QString::number(s.cislo));
    config(QStringLiteral("Port"), QStringLiteral("COM_Port"), QStringLiteral("COM%1").arg(s.port + 1));
    config(QStringLiteral("Baud"), QStringLiteral("COM_Baud"),
           s.rychlost != 0 ? QStringLiteral("38400") : QStringLiteral("9600"));
    config(QStringLiteral("Separator"), QStringLiteral("Decimal"), QString(decimal_));
    Step(SaleStep::Online, QStringLiteral("Online"), [this] { return ecr_.Action(QStringLiteral("Online"), 2); });
}

Outcome TErpSale::Predaj(const RegisterSettings& settings, Money amount, bool returned, const QString& cislo) {
    InitERP(settings);
    Step(SaleStep::Send, QStringLiteral("Send"), [&] {
        ecr_.HeadRemoveAll();
        ecr_.HeadAdd(QStringLiteral("Type;PLU_id;Price;Name"));
        ecr_.DataAdd(QStringLiteral("14"));
        ecr_.DataAdd(returned ? QStringLiteral("1") : QStringLiteral("0"));
        ecr_.DataAdd(AmountText(amount, decimal_));
        ecr_.DataAdd(cislo);
        return ecr_.Send();
    });
    KoniecPredaja();
    return failedCode_ ? OutcomeOf(failedStep_, *failedCode_) : Outcome::Sold;
}

void TErpSale::KoniecPredaja() {
    Step(SaleStep::End, QStringLiteral("End"), [this] {
        ecr_.HeadRemoveAll();
        ecr_.HeadAdd(QStringLiteral("Type"));
        ecr_.DataAdd(QStringLiteral("3"));
        return ecr_.Send();
    });
    // The close runs after a failure too: it ends the register's session and releases the
    // port. Its result then only repeats the earlier failure and is not listed again.
    const int closed = ecr_.Close();
    if (!failedCode_) Status(closed, QStringLiteral("Close"), SaleStep::Close);
}

bool OfferPaid(dataset::Table& dok, Money sold, Money due, utils::Dialogs& dialogs) {
    if (sold != due.abs()) return false;
    if (dialogs.SpravaOtazka(QStringLiteral("Označiť doklad ako uhradený ?")) != 2) return false;
    if (dok.state() != dataset::DataState::Edit) return false;
    try {
        dok.setValue(QStringLiteral("Uhr"), true);
        dok.post();
    } catch (...) {
        // A row left half-edited would be posted by whatever touches the table next.
        dok.cancel();
        throw;
    }
    return true;
}

bool FormDone(Tlac result) { return result != Tlac::Declined && result != Tlac::Failed; }

namespace {

QString WithoutLastBreak(QString text) {
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}

}  // namespace

Tlac TlacPredaj(EcrCalls& ecr, startup::TTab& tab, Money amount, bool returned, QChar decimal) {
    utils::Dialogs& dialogs = tab.dialogs();
    dataset::Table& dok = tab.table(QStringLiteral("Dok"));
    const QString cislo = dok.asString(QStringLiteral("Cislo"));
    const HeldState held = CheckHeldDocument(dok);
    if (held != HeldState::Held) {
        dialogs.SpravaChyba(HeldStateText(held, cislo));
        return Tlac::Refused;
    }
    int code = 0;
    qint64 pc = 0;
    if (!tab.DataDB().DBToNumPC(QStringLiteral("Dok"), code, pc)) return Tlac::Refused;
    std::optional<LoggedSale> earlier;
    try {
        earlier = LastSentSale(tab.table(QStringLiteral("Lgn")), code, pc);
    } catch (const dataset::DbError& e) {
        // Without the log nobody can tell whether this document was printed before.
        database::ReportFailure(dialogs, e, QStringLiteral("Lgn"));
        return Tlac::Refused;
    }
    if (earlier && dialogs.SpravaOtazkaNie(SecondSaleQuestion(*earlier)) != 2) return Tlac::Declined;

    const Money due = DokAmountDue(dok);
    TErpSale sale(ecr, decimal);
    Outcome outcome = sale.Predaj(RegisterSettings::From(tab.Setup), amount, returned, cislo);
    bool confirmedByJournal = false;
    if (outcome == Outcome::Unknown) {
        // The fiscal journal is read through a raw file of the library's; it is ours only for
        // the moment of the read.
        const QTemporaryDir rawDir;
        const QString rawFile = rawDir.isValid() ? rawDir.filePath(QStringLiteral("journal.raw")) : QString();
        const UnknownSettled settled = SettleUnknownOutcome(ecr, sale.failedCode(), cislo, amount, rawFile);
        outcome = settled.outcome;
        confirmedByJournal = settled.says == RegisterSays::Printed;
    }
    // The attempt is on record before anything else can fail: a receipt may exist now.
    tab.AddToLog(QStringLiteral("Dok"), SaleLogNote(amount, returned, outcome, decimal));

    switch (outcome) {
        case Outcome::Failed:
            dialogs.SpravaChyba(WithoutLastBreak(sale.sERP));
            return Tlac::Failed;
        case Outcome::Unknown:
            dialogs.SpravaChyba(UnknownOutcomeText() + QStringLiteral("\n\n") + WithoutLastBreak(sale.sERP));
            return Tlac::Unknown;
        case Outcome::Sold: break;
    }
    if (confirmedByJournal) dialogs.SpravaInfo(PrintedAfterLostAnswerText());
    try {
        OfferPaid(dok, amount, due, dialogs);
    } catch (const dataset::DbError& e) {
        // The sale itself went through; only the mark failed, and the user is told why.
        database::ReportFailure(dialogs, e);
    }
    return Tlac::Sold;
}

}  // namespace morvane::sale
