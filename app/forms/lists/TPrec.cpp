/*
 * Collects an operation, a number and a scope for the price change and hands them to
 * catalogue::Preceni, whose result decides whether the dialog closes. The radio buttons are made
 * from PriceOperations(), and a button's id in GOperacia is its index in that list, so the sign,
 * the suffix and the operation are found through checkedId(). No price is calculated here.
 */
#include "app/forms/lists/TPrec.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/core/catalogue/price_change.h"
#include "app/core/startup/ttab.h"
#include "app/forms/lists/MoneyEdit.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

namespace {
// The number's precision is fixed and does not follow DecimalsJC, as the item editor's price does.
constexpr int kNumberDecimals = 4;
}

// The catalogue is held by reference and must outlive the dialog.
TPrec::TPrec(startup::TTab& tab, lists::GroupedList& catalogue, QWidget* parent)
    : QDialog(parent), tab_(tab), catalogue_(catalogue) {
    setObjectName(QStringLiteral("Prec"));
    setWindowTitle(QStringLiteral("Precenenie položiek"));
    auto* warning = new QLabel(catalogue::kWarning, this);
    warning->setObjectName(QStringLiteral("LVarovanie"));
    warning->setWordWrap(true);
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    warning->setStyleSheet(QStringLiteral("color: #b00000;"));

    auto* box = new QGroupBox(QStringLiteral("Výpočet novej ceny"), this);
    auto* boxLay = new QVBoxLayout(box);
    GOperacia = new QButtonGroup(this);
    const auto& ops = catalogue::PriceOperations();
    for (int i = 0; i < ops.size(); ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(ops[i].text), box);
        r->setObjectName(QStringLiteral("ROperacia%1").arg(i));
        // The id has to be given: left to itself, QButtonGroup hands out negative ids, and the
        // lookups by checkedId() would then all end at the first operation.
        GOperacia->addButton(r, i);
        boxLay->addWidget(r);
        ROperacia << r;
    }
    ROperacia[catalogue::kDefaultOperation]->setChecked(true);
    // Tab stops at the chosen operation only and the arrows choose another, from the start:
    // Qt would otherwise stop at whichever button Tab meets first until one had the focus.
    const auto tabStopOnChosen = [this] {
        // ClickFocus takes a button out of the Tab order but still lets the mouse reach it.
        for (QRadioButton* r : ROperacia)
            r->setFocusPolicy(r->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    tabStopOnChosen();
    // One change emits idToggled twice, for the button left and for the one taken. The policies
    // are worked out from the buttons' states each time, so the order of the two does not matter.
    connect(GOperacia, &QButtonGroup::idToggled, this, tabStopOnChosen);
    LZnak = new QLabel(box);
    LZnak->setObjectName(QStringLiteral("LZnak"));
    ECislo = new MoneyEdit(kNumberDecimals, true, box);
    ECislo->setObjectName(QStringLiteral("ECislo"));
    ECislo->setMinimumWidth(ECislo->fontMetrics().horizontalAdvance(QStringLiteral("0000000000,0000")));
    LPerc = new QLabel(QStringLiteral("%"), box);
    LPerc->setObjectName(QStringLiteral("LPerc"));
    auto* number = new QHBoxLayout;
    number->addWidget(new QLabel(QStringLiteral("Pôvodná cena"), box));
    number->addWidget(LZnak);
    number->addWidget(ECislo);
    number->addWidget(LPerc);
    number->addStretch(1);
    boxLay->addLayout(number);
    CBSkupina = new QCheckBox(QStringLiteral("Preceniť iba položky aktuálnej skupiny"), box);
    CBSkupina->setObjectName(QStringLiteral("CBSkupina"));
    boxLay->addWidget(CBSkupina);

    BPrecen = new QPushButton(QStringLiteral("Preceniť"), this);
    BPrecen->setObjectName(QStringLiteral("BPrecen"));
    BPrecen->setDefault(true);
    BNavrat = new QPushButton(QStringLiteral("Návrat"), this);
    BNavrat->setObjectName(QStringLiteral("BNavrat"));
    BNavrat->setAutoDefault(true);   // Enter on it goes back; elsewhere Enter changes the prices
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BPrecen);
    buttons->addWidget(BNavrat);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(warning);
    lay->addWidget(box);
    lay->addLayout(buttons);
    setMinimumWidth(520);
    new FormStorage(this, tab_.IniName, QStringLiteral("Prec"));
    connect(GOperacia, &QButtonGroup::idClicked, this, &TPrec::operationChosen);
    connect(BPrecen, &QPushButton::clicked, this, &TPrec::precen);
    connect(BNavrat, &QPushButton::clicked, this, &TPrec::reject);
    // Checking the default button above emitted no idClicked, so the sign and the per-cent label
    // are set here for the first time.
    operationChosen();
    ECislo->setFocus();
}

// checkedId() is -1 when no button is checked, and max() turns that into the first operation. The
// suffix is tested by its first character, so an operation without one needs an empty string, not
// a null pointer.
void TPrec::operationChosen() {
    const auto& op = catalogue::PriceOperations().at(std::max(0, GOperacia->checkedId()));
    LZnak->setText(QString::fromUtf8(op.sign));
    LPerc->setVisible(*op.suffix != '\0');
}

void TPrec::precen() {
    const auto op = catalogue::PriceOperations().at(std::max(0, GOperacia->checkedId())).operation;
    const amounts::Money n = ECislo->money().value_or(amounts::Money());
    // NoNumber, NotConfirmed and OutOfRange leave the dialog open with its settings, so the user
    // can correct the number or try again. Done and Failed close it, as Accepted and Rejected. An
    // edit without a valid number is passed on as the default Money.
    switch (catalogue::Preceni(tab_, catalogue_, op, n, CBSkupina->isChecked())) {
    case catalogue::PriceChangeResult::NoNumber:
        ECislo->setFocus();
        ECislo->selectAll();
        return;
    case catalogue::PriceChangeResult::NotConfirmed: return;
    case catalogue::PriceChangeResult::Done: accept(); return;
    case catalogue::PriceChangeResult::Failed: reject(); return;
    case catalogue::PriceChangeResult::OutOfRange: ECislo->setFocus(); return;   // a smaller number may do
    }
}

}  // namespace morvane::forms
