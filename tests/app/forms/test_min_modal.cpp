/*
 * Checks that a list dialog and the main window are minimised together and that activating the
 * list brings the main window back.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QMainWindow>

#include "app/forms/dialogs/TMinModal.h"
#include "forms_fixture.h"

TEST(TMinModal, MinimisingTheListMinimisesTheMainWindow) {
    formstest::App();
    QMainWindow main;
    main.show();
    QDialog list(&main);
    int minimised = 0;
    auto* mm = new morvane::forms::TMinModal(&list, &main);
    mm->OnMinimize = [&] { ++minimised; };
    list.show();
    list.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(minimised, 1);
    EXPECT_TRUE(main.isMinimized());
    // The activation is sent by hand, so the test does not depend on a window manager.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&list, &activate);
    EXPECT_FALSE(main.isMinimized());
}
