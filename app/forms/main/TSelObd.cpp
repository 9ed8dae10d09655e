/*
 * Turns a year and a part of it into a first and a last day, and offers that choice in a dialog.
 * The two date fields hold the result, while the year and period boxes write into them through
 * PeriodDates. A date edited by hand does not flow back to the boxes, so they may show a different
 * period from the dates returned.
 */
#include "app/forms/main/TSelObd.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>

#include "app/forms/dialogs/date_field.h"
#include "app/forms/dialogs/tab_order.h"

#include <algorithm>

namespace morvane::forms {

void PeriodDates(int year, int period, QDate& od, QDate& doDna) {
    if (period >= 1 && period <= 4) {
        od = QDate(year, (period - 1) * 3 + 1, 1);
        // Stepping back from the next quarter's first day avoids month lengths: period 4 of 2024
        // goes from 1 October to 1 January 2025, then 31 December 2024.
        doDna = od.addMonths(3).addDays(-1);
    } else if (period >= 5 && period <= 16) {
        od = QDate(year, period - 4, 1);
        doDna = QDate(year, period - 4, od.daysInMonth());
    } else {
        // Index 0 lands here, as does any index outside 1 to 16.
        od = QDate(year, 1, 1);
        doDna = QDate(year, 12, 31);
    }
}

TSelObd::TSelObd(const QDate& od, const QDate& doDna, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelObd"));
    setWindowTitle(QStringLiteral("Obdobie"));
    auto* grid = new QGridLayout(this);
    DOd = new DateField(od, this);
    DDo = new DateField(doDna, this);
    for (QDateEdit* e : {DOd, DDo}) e->setCalendarPopup(true);
    CBRok = new QComboBox(this);
    // The list reaches a year past the current one, so the current year can always be chosen,
    // and the years of the period shown, which the list is set to.
    const int shownYear = od.isValid() ? od.year() : QDate::currentDate().year();
    const int firstYear = std::min(kFirstYear, shownYear);
    const int lastYear = std::max({QDate::currentDate().year() + 1, shownYear, doDna.isValid() ? doDna.year() : 0});
    for (int y = firstYear; y <= lastYear; ++y) CBRok->addItem(QString::number(y), y);
    CBRok->setCurrentIndex(CBRok->findData(shownYear));
    CBObd = new QComboBox(this);
    // The order of the items is the period index PeriodDates expects, so February must stay at 6.
    CBObd->addItem(QStringLiteral("rok"));
    for (int q = 1; q <= 4; ++q) CBObd->addItem(QStringLiteral("%1. štvrťrok").arg(q));
    for (const char* m : {"január", "február", "marec", "apríl", "máj", "jún", "júl", "august", "september", "október",
                          "november", "december"})
        CBObd->addItem(QString::fromUtf8(m));
    CBObd->setCurrentIndex(0);

    grid->addWidget(new QLabel(QStringLiteral("Od"), this), 0, 0);
    grid->addWidget(DOd, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Do"), this), 1, 0);
    grid->addWidget(DDo, 1, 1);
    grid->addWidget(CBRok, 2, 0);
    grid->addWidget(CBObd, 2, 1);

    TabInLayoutOrder(this);
    // Connected only after the boxes are filled and set, otherwise the dates passed in would be
    // overwritten. Choosing the same item again emits only activated, which restores dates changed
    // by hand.
    for (QComboBox* cb : {CBRok, CBObd}) {
        connect(cb, &QComboBox::activated, this, &TSelObd::nastavDatumy);
        connect(cb, &QComboBox::currentIndexChanged, this, &TSelObd::nastavDatumy);
    }
}

void TSelObd::nastavDatumy() {
    if (CBRok->currentIndex() < 0 || CBObd->currentIndex() < 0) return;
    QDate od, doDna;
    PeriodDates(CBRok->currentData().toInt(), CBObd->currentIndex(), od, doDna);
    DOd->setDate(od);
    DDo->setDate(doDna);
}

QDate TSelObd::od() const { return DOd->date(); }
QDate TSelObd::doDna() const { return DDo->date(); }

}  // namespace morvane::forms
