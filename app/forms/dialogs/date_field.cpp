/*
 * Adjusts how a date edit reacts to typed digits, separators and clicks. Before a digit reaches
 * Qt, the key handler picks the part it should go into; afterwards it notes in advanced_ whether
 * Qt moved on to the next part. That flag lives for one key only, and a click or a new focus
 * clears it too.
 */
#include "app/forms/dialogs/date_field.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace morvane::forms {

namespace {

bool IsSeparator(const QString& t) { return t.size() == 1 && QStringLiteral("., /-").contains(t.at(0)); }

}  // namespace

DateField::DateField(QWidget* parent) : DateField(QDate::currentDate(), parent) {}

DateField::DateField(const QDate& date, QWidget* parent) : QDateEdit(date, parent) {
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    lineEdit()->installEventFilter(this);
}

void DateField::selectPart(int index) {
    setCurrentSectionIndex(index);
    setSelectedSection(sectionAt(index));
}

void DateField::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    const bool digit = t.size() == 1 && t.at(0).isDigit();
    // Typing "05" fills the day and moves to the month; the "." typed next is swallowed here,
    // since Qt would take it as a step on to the year. A second separator goes to Qt as usual.
    if (IsSeparator(t) && advanced_) {
        advanced_ = false;
        e->accept();
        return;
    }
    if (digit) {
        // A blank date (its lowest date stands for "none") starts from today's.
        if (!specialValueText().isEmpty() && date() == minimumDate()) {
            setDate(QDate::currentDate());
            selectPart(0);
        } else if (lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text()) {
            selectPart(0);
        }
    }
    const int before = currentSectionIndex();
    QDateEdit::keyPressEvent(e);
    // Any key but a digit that filled its part clears the flag.
    advanced_ = digit && currentSectionIndex() != before;
}

void DateField::focusInEvent(QFocusEvent* e) {
    advanced_ = false;
    QDateEdit::focusInEvent(e);
}

bool DateField::eventFilter(QObject* watched, QEvent* event) {
    // A click puts the cursor into a part; selected, the part takes the digits typed next.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()) {
        advanced_ = false;
        if (currentSection() != NoSection) setSelectedSection(currentSection());
    }
    return QDateEdit::eventFilter(watched, event);
}

}  // namespace morvane::forms
