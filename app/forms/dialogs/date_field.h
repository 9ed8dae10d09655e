#pragma once
// A date edit that takes typed digits wherever the user starts typing: a click selects the part
// (day, month, year) under the cursor so the digits replace it; with the whole text selected
// (Ctrl+A) typing starts again from the day; a separator typed after a part that filled itself
// up is not taken as a jump over the next part; a blank date takes the digits as well. Parts are
// shown with two digits (day and month) so a date always reads the same width.
#include <QDateEdit>

namespace morvane::forms {

class DateField : public QDateEdit {
public:
    explicit DateField(QWidget* parent = nullptr);
    DateField(const QDate& date, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void selectPart(int index);
    bool advanced_ = false;   // the last digit filled its part and the next part was selected
};

}  // namespace morvane::forms
