/*
 * Checks the message box in two ways: built by VytvorDialog and inspected without being run, and
 * asked through WidgetDialogs for its answer. A question returns only once it is answered, so the
 * click or key is prepared with WhenShown before the call. SpravaOtazka answers with a number: 2
 * for "Áno", 1 for "Nie" and 0 when the box is closed without a choice.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/forms/dialogs/message_box.h"
#include "forms_fixture.h"

using namespace morvane;
using utils::DialogButton;
using utils::DialogKind;

TEST(MessageBox, ButtonsInRowOrderWithDefaultAndColours) {
    formstest::App();
    // The buttons are named out of order on purpose of the check below: the row order comes from
    // the box, not from the caller.
    std::unique_ptr<forms::MessageBox> box(forms::VytvorDialog(
        "Text správy", DialogKind::Question, DialogButton::Nie | DialogButton::Zrus | DialogButton::Ano));
    QStringList captions;
    // Below any position in the box, so a first button at x = 0 passes as well.
    int lastX = -1;
    for (QPushButton* b : box->findChildren<QPushButton*>()) {
        captions << b->text();
        EXPECT_GT(b->x(), lastX);   // left to right in row order
        lastX = b->x();
    }
    EXPECT_EQ(captions, (QStringList{"Áno", "Nie", "Zruš"}));
    EXPECT_TRUE(box->button(DialogButton::Ano)->isDefault());
    EXPECT_EQ(box->windowTitle(), "");
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(113, 213, 255));
    EXPECT_NE(box->findChild<QLabel*>("Icon"), nullptr);
    EXPECT_EQ(box->findChild<QLabel*>("Message")->text(), "Text správy");
    std::unique_ptr<forms::MessageBox> none(forms::VytvorDialog("x", DialogKind::None, 0u | DialogButton::OK));
    // A box of kind None has no icon label at all, not an empty one.
    EXPECT_EQ(none->findChild<QLabel*>("Icon"), nullptr);
}

TEST(MessageBox, QuestionAnsweredByClickEscapeOrTitleBar) {
    formstest::App();
    forms::WidgetDialogs dialogs;
    formstest::WhenShown<forms::MessageBox>([](forms::MessageBox* b) { b->button(DialogButton::Ano)->click(); });
    EXPECT_EQ(dialogs.SpravaOtazka("Áno?"), 2);
    formstest::WhenShown<forms::MessageBox>([](forms::MessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); });
    // Escape counts as "Nie", the same 1 that its button gives.
    EXPECT_EQ(dialogs.SpravaOtazka("Escape?"), 1);
    formstest::WhenShown<forms::MessageBox>([](forms::MessageBox* b) { b->close(); });
    // Closing by the title bar stays distinct from "Nie", so a caller can tell the two apart.
    EXPECT_EQ(dialogs.SpravaOtazka("Zavrieť?"), 0);
    formstest::WhenShown<forms::MessageBox>([](forms::MessageBox* b) { QTest::keyClick(b, Qt::Key_Return); });
    EXPECT_EQ(dialogs.SpravaOtazka("Enter?"), 2);   // the default button
    // An information box: Escape answers with its only button.
    formstest::WhenShown<forms::MessageBox>([](forms::MessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.show("Info", DialogKind::Information, 0u | DialogButton::OK), DialogButton::OK);
}

TEST(MessageBox, EnterAnswersWithTheButtonTheKeyboardIsOn) {
    formstest::App();
    forms::WidgetDialogs dialogs;
    // Tab to "Nie", then Enter: the answer is "Nie", never the default "Áno".
    formstest::WhenShown<forms::MessageBox>([](forms::MessageBox* b) {
        b->activateWindow();
        (void)QTest::qWaitForWindowActive(b);
        // The walk by Tab starts on the default button. A failed ASSERT leaves only this lambda,
        // not the test.
        ASSERT_EQ(b->focusWidget(), b->button(DialogButton::Ano));
        QTest::keyClick(b->focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(b->focusWidget(), b->button(DialogButton::Nie));
        QTest::keyClick(b->focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.SpravaOtazka("Vymazať?"), 1);
    // Back on the default button, Enter answers with it again.
    formstest::WhenShown<forms::MessageBox>([](forms::MessageBox* b) {
        b->activateWindow();
        (void)QTest::qWaitForWindowActive(b);
        // Tab moves to "Nie" and Shift+Tab returns to "Áno". The keypad's Enter is a different key
        // code from Return, so both keys are covered between the two halves.
        QTest::keyClick(b->focusWidget(), Qt::Key_Tab);
        QTest::keyClick(b->focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(b->focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    });
    EXPECT_EQ(dialogs.SpravaOtazka("Vymazať?"), 2);
}
