#pragma once
// The period picker of the main window: two dates, set by hand or from a year and a period
// of it (the whole year, a quarter or a month).
#include <QDate>
#include <QDialog>

class QComboBox;
class QDateEdit;

namespace morvane::forms {

class TSelObd : public QDialog {
    Q_OBJECT
public:
    TSelObd(const QDate& od, const QDate& doDna, QWidget* parent = nullptr);

    QDate od() const;
    QDate doDna() const;

    QDateEdit* DOd;
    QDateEdit* DDo;
    QComboBox* CBRok;   // "2000" to the current year + 1
    QComboBox* CBObd;   // "rok", the four quarters, the twelve months

    static constexpr int kFirstYear = 2000;

private:
    void nastavDatumy();
};

// The dates a year and a period index of CBObd stand for (0 the year, 1-4 the quarters, 5-16
// the months).
void PeriodDates(int year, int period, QDate& od, QDate& doDna);

}  // namespace morvane::forms
