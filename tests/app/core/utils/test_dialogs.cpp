/*
 * Checks the rules that turn a set of button flags into a row of buttons, a default and a cancel
 * button, and then the scripted dialogs that answer from a queue. Answers are queued before the
 * questions and used up in order. The scripted object records each dialog shown, which the test
 * reads back afterwards.
 */
#include <gtest/gtest.h>

#include "app/core/utils/dialogs.h"

using namespace morvane::utils;

TEST(DialogButtons, RowOrderDefaultAndCancel) {
    // Twelve bits are set, one for each of the twelve captions expected below.
    const DialogButtons all = 0xFFF;
    const QStringList captions = [&] {
        QStringList out;
        for (DialogButton b : ButtonsInOrder(all)) out << ButtonCaption(b);
        return out;
    }();
    EXPECT_EQ(captions, (QStringList{"Áno", "Nie", "OK", "Zruš", "Abort", "Retry", "Ignore", "All",
                                     "NoToAll", "YesToAll", "Help", "Close"}));
    struct Case { DialogButtons set; DialogButton def, cancel; };
    // OK goes before "Áno" as the default. For cancelling, "Zruš" goes before "Nie", and OK serves
    // when neither is there. A set with none of these has no default and no cancel button.
    // DefaultNie changes nothing when the set has no "Nie".
    const Case cases[] = {
        {DialogButton::Ano | DialogButton::Nie, DialogButton::Ano, DialogButton::Nie},
        {DialogButton::OK | DialogButton::Zrus, DialogButton::OK, DialogButton::Zrus},
        {DialogButton::Ano | DialogButton::OK, DialogButton::OK, DialogButton::OK},
        {DialogButton::Ano | DialogButton::Nie | DialogButton::Zrus, DialogButton::Ano, DialogButton::Zrus},
        {static_cast<DialogButtons>(DialogButton::Help), DialogButton::None, DialogButton::None},
        // A question whose "Áno" cannot be taken back defaults to "Nie"; the flag draws no button.
        {DialogButton::Ano | DialogButton::Nie | DialogButton::DefaultNie, DialogButton::Nie, DialogButton::Nie},
        {DialogButton::OK | DialogButton::DefaultNie, DialogButton::OK, DialogButton::OK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultButton(c.set), c.def) << c.set;
        EXPECT_EQ(CancelButton(c.set), c.cancel) << c.set;
    }
    EXPECT_EQ(ButtonsInOrder(DialogButton::Ano | DialogButton::Nie | DialogButton::DefaultNie),
              (QList<DialogButton>{DialogButton::Ano, DialogButton::Nie}));
}

TEST(ScriptedDialogs, QuestionResultsAndTheSeam) {
    ScriptedDialogs d;
    // The free functions below take no dialogs object; the guard makes them reach this one.
    DialogsGuard guard(d);
    d.answer(DialogButton::Ano);
    d.answer(DialogButton::Nie);
    EXPECT_EQ(SpravaOtazka("q1"), 2);
    EXPECT_EQ(SpravaOtazka("q2"), 1);
    EXPECT_EQ(SpravaOtazka("q3"), 0);   // nobody answered: closed
    EXPECT_EQ(d.unanswered(), 1);
    SpravaInfo("i");
    SpravaChyba("w");
    // The question nobody answered is recorded too, so three questions and two messages make five.
    ASSERT_EQ(d.shown().size(), 5);
    EXPECT_EQ(d.shown()[3].kind, DialogKind::Information);
    EXPECT_EQ(d.shown()[3].result, DialogButton::OK);
    EXPECT_EQ(d.shown()[4].kind, DialogKind::Warning);
    EXPECT_EQ(d.texts(), (QStringList{"q1", "q2", "q3", "i", "w"}));

    d.clear();
    d.answer(DialogButton::Ano);
    EXPECT_EQ(d.SpravaOtazkaNie("q4"), 2);
    // A closed question gives 0, not the 1 of "Nie", even where "Nie" is the default.
    EXPECT_EQ(d.SpravaOtazkaNie("q5"), 0);
    ASSERT_EQ(d.shown().size(), 2);
    EXPECT_EQ(DefaultButton(d.shown()[0].buttons), DialogButton::Nie);
}
