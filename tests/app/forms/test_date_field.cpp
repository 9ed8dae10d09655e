// Date fields as a user types into them: wherever the cursor was put, by a click, Ctrl+A, Tab or
// on a blank date, typed digits make the date, with or without the dots.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <functional>

#include "app/forms/dialogs/date_field.h"
#include "app/forms/editors/editor_support.h"
#include "forms_fixture.h"

using morvane::forms::DateField;

namespace {

// QDateEdit makes its line edit itself, so it is found here by type; clicks need its geometry and
// failure messages its text.
QLineEdit* Text(QDateEdit& e) { return e.findChild<QLineEdit*>(); }

// A click into the part that starts `chars` characters into the text.
void ClickAt(QDateEdit& e, int chars) {
    QLineEdit* line = Text(e);
    // The width of the text before the part, plus 6 pixels to land inside its first digit. With
    // "05.03.2025", 3 characters measure "05." and the click falls on "03".
    const int x = line->fontMetrics().horizontalAdvance(line->text().left(chars)) + 6;
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(x, line->height() / 2));
}

}  // namespace

// Each case starts from a focused field, places the cursor its own way and types. Full dates
// replace everything, while a click on one part changes that part alone: "11" on the month turns 5
// March 2025 into 5 November 2025.
TEST(DateField, TypedDigitsMakeTheDateWhereverTheUserStarts) {
    formstest::App();
    struct Case {
        const char* how;
        bool blank;
        std::function<void(QDateEdit&)> start;
        const char* typed;
        QDate expected;
    };
    const Case cases[] = {
        {"Tab into the field", false, [](QDateEdit&) {}, "17122026", QDate(2026, 12, 17)},
        {"with the dots", false, [](QDateEdit&) {}, "17.12.2026", QDate(2026, 12, 17)},
        {"short parts with dots", false, [](QDateEdit&) {}, "1.2.2026", QDate(2026, 2, 1)},
        {"click on the day", false, [](QDateEdit& e) { ClickAt(e, 0); }, "17122026", QDate(2026, 12, 17)},
        {"click on the month", false, [](QDateEdit& e) { ClickAt(e, 3); }, "11", QDate(2025, 11, 5)},
        {"click on the year", false, [](QDateEdit& e) { ClickAt(e, 6); }, "2027", QDate(2027, 3, 5)},
        {"Ctrl+A", false, [](QDateEdit& e) { QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier); }, "17122026",
         QDate(2026, 12, 17)},
        {"Ctrl+A with the dots", false, [](QDateEdit& e) { QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier); },
         "17.12.2026", QDate(2026, 12, 17)},
        {"a blank date", true, [](QDateEdit&) {}, "17122026", QDate(2026, 12, 17)},
        {"a blank date clicked", true, [](QDateEdit& e) { ClickAt(e, 0); }, "17122026", QDate(2026, 12, 17)},
    };
    for (const Case& c : cases) {
        QWidget window;
        // The window owns the field, so each case gets a new one with no cursor or half-typed part
        // left from the case before.
        DateField* e = c.blank ? new morvane::forms::editors::DateOrEmpty(&window) : new DateField(&window);
        e->setCalendarPopup(true);
        // The minimum date stands for the blank one.
        e->setDate(c.blank ? e->minimumDate() : QDate(2025, 3, 5));
        // Room for more than a whole date beside the popup button, so the text does not scroll and
        // the offsets of ClickAt hold.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance("00.00.00000") + 40);
        window.show();
        QApplication::setActiveWindow(&window);
        e->setFocus(Qt::TabFocusReason);
        c.start(*e);
        // The keys go to whichever widget has the focus, as from a real keyboard, so a wrong focus
        // fails the case too.
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        EXPECT_EQ(e->date(), c.expected) << c.how << ": " << Text(*e)->text().toStdString();
    }
}

// The offsets 0, 3 and 6 used for clicks rely on this padding.
TEST(DateField, ShowsDayAndMonthWithTwoDigits) {
    formstest::App();
    DateField e(QDate(2026, 3, 5));
    EXPECT_EQ(Text(e)->text(), "05.03.2026");
}
