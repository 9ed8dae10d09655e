// The main window's tool bar buttons beside the buttons QToolBar makes for the same actions:
// they look and act alike, follow every change of their action, and a change of the enabled
// state alone only repaints them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "app/forms/main/ToolBarButton.h"
#include "support/qt_layout.h"
#include "tests/app/forms/forms_fixture.h"

using morvane::forms::ToolBarButton;

namespace {


const char* const kTexts[] = {"&Nový", "&Oprav", "&Vymaž", "&Tlač doklad",
                              "&Pokladničný doklad o úhrade hotovostnej faktúry", "Ú&hrada"};

// A window with two tool bars over the same texts: the first with the buttons QToolBar makes,
// the second with ours, each on actions of its own.
struct TwoBars {
    // The application comes first on purpose: members are built in the order they are declared,
    // and a QMainWindow cannot be made before a QApplication exists.
    QApplication& app = formstest::App();
    QMainWindow window;
    QToolBar* own = window.addToolBar(QStringLiteral("own"));
    QToolBar* ours = nullptr;
    // The four lists run in step: index i in each of them belongs to kTexts[i], so a test can
    // compare ownButtons[i] with buttons[i]. The window owns the actions.
    QList<QAction*> ownActions, actions;
    QList<QToolButton*> ownButtons, buttons;

    TwoBars() {
        // Each bar gets a row of its own, so the two do not compete for width and their buttons
        // can lie at the same positions within their bars.
        window.addToolBarBreak();
        ours = window.addToolBar(QStringLiteral("ours"));
        for (QToolBar* bar : {own, ours}) bar->setMovable(false);
        for (const char* text : kTexts) {
            ownActions << new QAction(QString::fromUtf8(text), &window);
            own->addAction(ownActions.back());
            // The bar makes its button while the action is being added, so it can be asked for
            // only after addAction.
            ownButtons << qobject_cast<QToolButton*>(own->widgetForAction(ownActions.back()));
            actions << new QAction(QString::fromUtf8(text), &window);
            buttons << ToolBarButton::Add(ours, actions.back());
        }
        window.setCentralWidget(new QWidget(&window));
        window.resize(1000, 300);
        window.move(200, 200);   // away from the pointer: a button under it is drawn raised
        window.show();
        // EXPECT and not ASSERT, because a fatal gtest assertion returns from the function, which
        // does not compile in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        testsupport::SettleEvents();
    }
};

TEST(ToolBarButton, LooksAndActsAsTheBarsOwnButtonEnabledAndDisabled) {
    TwoBars w;
    // The last round enables the buttons again, so a look left over from the disabled state would
    // show up there.
    for (bool enabled : {true, false, true}) {
        for (QAction* a : w.ownActions + w.actions) a->setEnabled(enabled);
        testsupport::SettleEvents();
        for (int i = 0; i < w.buttons.size(); ++i) {
            QToolButton* own = w.ownButtons[i];
            QToolButton* ours = w.buttons[i];
            const std::string text = own->text().toStdString();
            ASSERT_NE(own, nullptr);
            // A widget's geometry is relative to its parent, here the bar, so equal values mean
            // the same place in each bar although the bars lie on different rows.
            EXPECT_EQ(ours->geometry(), own->geometry()) << text << " enabled " << enabled;
            EXPECT_EQ(ours->sizeHint(), own->sizeHint()) << text;
            EXPECT_EQ(ours->text(), own->text());
            EXPECT_EQ(ours->toolTip(), own->toolTip()) << text;
            EXPECT_EQ(ours->isEnabled(), enabled) << text;
            EXPECT_EQ(ours->autoRaise(), own->autoRaise()) << text;
            EXPECT_EQ(ours->focusPolicy(), own->focusPolicy()) << text;
            EXPECT_EQ(ours->toolButtonStyle(), own->toolButtonStyle()) << text;
            EXPECT_EQ(ours->iconSize(), own->iconSize()) << text;
            EXPECT_EQ(ours->font(), own->font()) << text;
            EXPECT_EQ(ours->palette(), own->palette()) << text;
            // The same pixels, enabled and disabled.
            EXPECT_EQ(ours->grab().toImage(), own->grab().toImage()) << text << " enabled " << enabled;
        }
    }
    // Only the sizes are compared: the bars' positions in the window differ by the row.
    EXPECT_EQ(w.ours->geometry().size(), w.own->geometry().size());
}

TEST(ToolBarButton, AClickTriggersTheActionOnlyWhileItIsEnabled) {
    TwoBars w;
    QSignalSpy triggered(w.actions[1], &QAction::triggered);
    // A click has to reach the bar's own signal too, as it does with the buttons QToolBar makes,
    // for code that listens to the bar and not to single actions.
    QSignalSpy barTriggered(w.ours, &QToolBar::actionTriggered);
    QTest::mouseClick(w.buttons[1], Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);
    ASSERT_EQ(barTriggered.count(), 1);
    EXPECT_EQ(barTriggered.at(0).at(0).value<QAction*>(), w.actions[1]);
    w.actions[1]->setEnabled(false);
    QTest::mouseClick(w.buttons[1], Qt::LeftButton);
    // The spy was not cleared, so a total still at 1 means that the click on the disabled button
    // added nothing.
    EXPECT_EQ(triggered.count(), 1);
}

TEST(ToolBarButton, AnEnabledStateChangeOnlyRepaints) {
    TwoBars w;
    // The counters start after TwoBars has settled, so the layout requests of the first showing
    // are not among them.
    testsupport::LayoutRequests window(&w.window), bar(w.ours), ownBar(w.own);
    for (bool enabled : {false, true}) {
        for (QAction* a : w.actions) a->setEnabled(enabled);
        testsupport::SettleEvents();
        EXPECT_EQ(bar.count, 0) << enabled;
        EXPECT_EQ(window.count, 0) << enabled;
        // Without this check the zero counts would also pass if the change had never reached the
        // buttons.
        for (QToolButton* b : w.buttons) EXPECT_EQ(b->isEnabled(), enabled);
    }
    // What the bar's own buttons do, for comparison: the bar and the window laid out again.
    w.ownActions[0]->setEnabled(false);
    testsupport::SettleEvents();
    // This also proves that the counters work: the window's count was 0 until here, so what it
    // holds now comes from the bar's own button.
    EXPECT_GT(ownBar.count, 0);
    EXPECT_GT(window.count, 0);
}

// Every other change of the action is shown as the bar's own button shows it, layout and all.
TEST(ToolBarButton, FollowsEveryOtherChangeOfItsAction) {
    // One way to change an action. It is applied once to each bar's action, so it must give the
    // same result both times.
    struct Case {
        const char* what;
        std::function<void(QAction*)> change;
    };
    // A QPixmap needs the application object, and the first TwoBars is built only in the loop
    // below.
    formstest::App();
    QPixmap red(16, 16);
    red.fill(Qt::red);
    const Case cases[] = {
        {"text", [](QAction* a) { a->setText(QStringLiteral("&Oprav doklad")); }},
        {"icon", [&](QAction* a) { a->setIcon(QIcon(red)); }},
        {"tool tip", [](QAction* a) { a->setToolTip(QStringLiteral("Oprav zvolený doklad")); }},
        {"status tip", [](QAction* a) { a->setStatusTip(QStringLiteral("Oprava dokladu")); }},
        {"checked", [](QAction* a) {
             // Checkable has to come first: an action that is not checkable does not show as
             // checked.
             a->setCheckable(true);
             a->setChecked(true);
         }},
        {"font", [](QAction* a) {
             QFont f = a->font();
             f.setBold(true);
             a->setFont(f);
         }},
        {"hidden", [](QAction* a) { a->setVisible(false); }},
        {"disabled and renamed", [](QAction* a) {
             // Two changes in a row, the first of the enabled state alone: handling that one by a
             // mere repaint must not lose the new text that follows.
             a->setEnabled(false);
             a->setText(QStringLiteral("&Zmeň"));
         }},
    };
    for (const Case& c : cases) {
        // A new window for each case, so the changes do not add up.
        TwoBars w;
        c.change(w.ownActions[1]);
        c.change(w.actions[1]);
        testsupport::SettleEvents();
        // All the buttons are compared, not only the changed one: a new width of the second button
        // moves those after it.
        for (int i = 0; i < w.buttons.size(); ++i) {
            QToolButton* own = w.ownButtons[i];
            QToolButton* ours = w.buttons[i];
            EXPECT_EQ(ours->isVisible(), own->isVisible()) << c.what << " " << i;
            // For a hidden button only the visibility counts; its neighbours are still compared in
            // full.
            if (!own->isVisible()) continue;
            EXPECT_EQ(ours->geometry(), own->geometry()) << c.what << " " << i;
            EXPECT_EQ(ours->text(), own->text()) << c.what;
            EXPECT_EQ(ours->toolTip(), own->toolTip()) << c.what;
            EXPECT_EQ(ours->statusTip(), own->statusTip()) << c.what;
            EXPECT_EQ(ours->isChecked(), own->isChecked()) << c.what;
            EXPECT_EQ(ours->isEnabled(), own->isEnabled()) << c.what;
            EXPECT_EQ(ours->font(), own->font()) << c.what;
            EXPECT_EQ(ours->grab().toImage(), own->grab().toImage()) << c.what << " " << i;
        }
    }
}

}  // namespace
