#include "app/core/sale/erp_sale.h"

#include <QLocale>

#include "app/core/amounts/document_amounts.h"
#include "app/core/database/storage_failure.h"
#include "app/core/dataset/table.h"
#include "app/core/sale/ecr_calls.h"
#include "app/core/sale/register_models.h"
#include "app/core/settings/setup_record.h"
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

void TErpSale::Status(int result, const QString& label) {
    if (result == 1) return;
    const int code = ecr_.ErrorCode();
    // One failure per line; the box shows the lines in the order the steps ran.
    sERP += label + QStringLiteral(": ") + ecr_.ErrorText(code) + QLatin1Char('\n');
}

void TErpSale::InitERP(const RegisterSettings& s) {
    sERP.clear();
    Status(ecr_.ConfigSet(QStringLiteral("LANGUAGE"), QStringLiteral("1051")), QString());
    Status(ecr_.ConfigSet(QStringLiteral("FISCAL"), QStringLiteral("1")), QString());
    Status(ecr_.ConfigSet(QStringLiteral("ECR_TYPE"), QString::number(RegisterTypeCode(s.typ))), QStringLiteral("Typ"));
    Status(ecr_.ConfigSet(QStringLiteral("COM_YN"), QStringLiteral("1")), QString());
    Status(ecr_.ConfigSet(QStringLiteral("ECR_NUMBER"), QString::number(s.cislo)), QStringLiteral("Číslo"));
    Status(ecr_.ConfigSet(QStringLiteral("COM_Port"), QStringLiteral("COM%1").arg(s.port + 1)), QStringLiteral("Port"));
    Status(ecr_.ConfigSet(QStringLiteral("COM_Baud"), s.rychlost != 0 ? QStringLiteral("38400") : QStringLiteral("9600")),
           QStringLiteral("Baud"));
    Status(ecr_.ConfigSet(QStringLiteral("Decimal"), QString(decimal_)), QStringLiteral("Separator"));
    Status(ecr_.Action(QStringLiteral("Online"), 2), QStringLiteral("Online"));
}

bool TErpSale::Predaj(const RegisterSettings& settings, Money amount, bool returned, const QString& cislo) {
    InitERP(settings);
    ecr_.HeadRemoveAll();
    ecr_.HeadAdd(QStringLiteral("Type;PLU_id;Price;Name"));
    ecr_.DataAdd(QStringLiteral("14"));
    ecr_.DataAdd(returned ? QStringLiteral("1") : QStringLiteral("0"));
    ecr_.DataAdd(AmountText(amount, decimal_));
    ecr_.DataAdd(cislo);
    Status(ecr_.Send(), QStringLiteral("Send"));
    KoniecPredaja();
    return sERP.isEmpty();
}

void TErpSale::KoniecPredaja() {
    ecr_.HeadRemoveAll();
    ecr_.HeadAdd(QStringLiteral("Type"));
    ecr_.DataAdd(QStringLiteral("3"));
    Status(ecr_.Send(), QStringLiteral("End"));
    Status(ecr_.Close(), QStringLiteral("Close"));
}

bool OfferPaid(dataset::Table& dok, Money sold, Money due, utils::Dialogs& dialogs,
               const std::function<void()>& lockWarning) {
    if (sold != due.abs()) return false;
    if (dialogs.SpravaOtazka(QStringLiteral("Označiť doklad ako uhradený ?")) != 2) return false;
    try {
        dok.edit();
    } catch (const dataset::DbError& e) {
        if (e.kind() != dataset::DbError::Kind::RowLocked) throw;
        if (lockWarning) lockWarning();
        return false;
    }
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

bool TlacPredaj(EcrCalls& ecr, utils::Dialogs& dialogs, dataset::Table& dok, const RegisterSettings& settings,
                Money amount, bool returned, const std::function<void()>& lockWarning, QChar decimal) {
    TErpSale sale(ecr, decimal);
    const Money due = DokAmountDue(dok);
    const bool ok = sale.Predaj(settings, amount, returned, dok.asString(QStringLiteral("Cislo")));
    if (!ok) {
        QString text = sale.sERP;
        if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        dialogs.SpravaChyba(text);
        return false;
    }
    try {
        OfferPaid(dok, amount, due, dialogs, lockWarning);
    } catch (const dataset::DbError& e) {
        // The sale itself went through; only the mark failed, and the user is told why.
        database::ReportFailure(dialogs, e);
    }
    return true;
}

}  // namespace morvane::sale
