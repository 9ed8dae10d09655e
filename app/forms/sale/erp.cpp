/*
 * Shows a modal form that sells the current document through the cash register.
 * ShowCashRegisterSale() runs it only when the constructor could hold the document, and the
 * destructor lets that hold go. The amount starts from what is due on the document, can be edited,
 * and goes to TlacPredaj() with the choice between payment and return. While that call runs,
 * selling_ blocks a second sale and turns closing into an abort.
 */
#include "app/forms/sale/erp.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QValidator>
#include <QVBoxLayout>

#include "app/core/database/company_db.h"
#include "app/core/dataset/table.h"
#include "app/core/sale/ecr_calls.h"
#include "app/core/sale/erp_sale.h"
#include "app/core/sale/held_document.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/tab_order.h"
#include "app/forms/dialogs/window_title.h"

namespace morvane::forms {

using amounts::Money;

namespace {

// Two decimals as a rule, three or four when the amount has them.
QString AmountForEdit(Money amount) {
    // raw() counts ten-thousandths: 125000 gets two decimals (12.50), 123450 three (12.345) and
    // 123456 four (12.3456).
    const int64_t raw = amount.raw();
    const int decimals = raw % 100 == 0 ? 2 : raw % 10 == 0 ? 3 : 4;
    return amounts::FormatMoney(amount, decimals, amounts::NumberFormat::System(), false);
}

// Digits with at most four decimals and no more than the register's largest amount; an empty
// edit stands for zero.
class AmountValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        static const QRegularExpression shape(QStringLiteral("^\\d{0,9}([.,]\\d{0,4})?$"));
        if (input.isEmpty()) return Acceptable;
        // Invalid makes the edit refuse the keystroke, so a tenth whole digit or a fifth decimal
        // cannot be typed.
        if (!shape.match(input).hasMatch()) return Invalid;
        const auto value = Money::Parse(input.toStdString());
        if (!value) return Intermediate;   // "," alone, on the way to a number
        return *value <= sale::kMaxAmount ? Acceptable : Invalid;
    }
};

}  // namespace

TERP::TERP(startup::TTab& tab, sale::EcrCalls& ecr, QWidget* parent) : QDialog(parent), tab_(tab), ecr_(ecr) {
    setObjectName(QStringLiteral("ERP"));
    setWindowTitle(QStringLiteral("Pokladničný doklad"));
    setModal(true);

    ESum = new QLineEdit(this);
    ESum->setObjectName(QStringLiteral("ESum"));
    ESum->setAlignment(Qt::AlignRight);
    ESum->setValidator(new AmountValidator(ESum));
    EUhr = new QRadioButton(QStringLiteral("Suma k úhrade"), this);
    EUhr->setObjectName(QStringLiteral("EUhr"));
    EVr = new QRadioButton(QStringLiteral("Vrátená suma"), this);
    EVr->setObjectName(QStringLiteral("EVr"));
    auto* group = new QButtonGroup(this);
    group->addButton(EUhr);
    group->addButton(EVr);
    But = new QPushButton(QStringLiteral("Tlač"), this);
    But->setObjectName(QStringLiteral("But"));
    But->setDefault(true);

    auto* sumRow = new QHBoxLayout;
    sumRow->addWidget(ESum, 1);
    sumRow->addWidget(new QLabel(QStringLiteral("EUR"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sumRow);
    layout->addWidget(EUhr);
    layout->addWidget(EVr);
    layout->addWidget(But, 0, Qt::AlignRight);

    TabInLayoutOrder(this);
    FitTitle(this);
    dataset::Table& dok = tab_.table(QStringLiteral("Dok"));
    // The hold can fail, and a constructor has no result to say so; the fields are filled all the
    // same, and the caller must ask held() before showing the form.
    held_ = sale::HoldDocument(dok, tab_.dialogs());
    const sale::OpeningAmount opening =
        sale::AmountOnOpening(static_cast<int>(dok.asInt(QStringLiteral("Typ"))), sale::DokAmountDue(dok));
    ESum->setText(AmountForEdit(opening.amount));
    (opening.returned ? EVr : EUhr)->setChecked(true);

    connect(But, &QPushButton::clicked, this, &TERP::ButClick);
}

TERP::~TERP() {
    if (held_) sale::ReleaseDocument(tab_.table(QStringLiteral("Dok")));
}

Money TERP::amount() const {
    // Text that does not parse gives a default Money instead of an error.
    return Money::Parse(ESum->text().toStdString()).value_or(Money());
}

void TERP::ButClick() {
    if (selling_) return;
    selling_ = true;
    But->setEnabled(false);
    const sale::Tlac result = sale::TlacPredaj(ecr_, tab_, amount(), EVr->isChecked());
    selling_ = false;
    But->setEnabled(true);
    // The form closes only on a result FormDone() accepts; otherwise it stays open, with the
    // button enabled for another try.
    if (sale::FormDone(result)) accept();
}

void TERP::reject() {
    // TlacPredaj() is still running inside ButClick() at this point, so the dialog has to stay:
    // only the abort is requested, and ButClick() deals with the result when the call returns.
    if (selling_) {
        ecr_.Abort();
        return;
    }
    QDialog::reject();
}

void ShowCashRegisterSale(QWidget* parent) {
    startup::TTab* tab = startup::TTab::Instance();
    if (!tab || !tab->hasDataDB()) return;
    dataset::Table& dok = tab->table(QStringLiteral("Dok"));
    if (!dok.isOpen() || dok.isEmpty()) return;
    TERP form(*tab, sale::LibraryEcr(), parent);
    if (form.held()) form.exec();
}

}  // namespace morvane::forms
