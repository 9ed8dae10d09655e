#pragma once
// Widget tests: one QApplication per process, and a way to act on the modal window that a
// call is about to show (the call blocks in exec() until the action closes it).
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/forms/dialogs/application.h"

namespace formstest {

// The program's own application object, so the tests meet what the program does with a
// failure no form caught.
inline QApplication& App() {
    static int argc = 1;
    static char name[] = "forms_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new morvane::forms::Application(argc, argv);
    return *app;
}

// Which round of waiting actions is current: a test that ends while one of its actions still
// waits for a window that never came (its tries go on for seconds) must not have that action
// close the next test's window.
inline int& ActionRound() {
    static int round = 0;
    return round;
}

// Drops every action still waiting for its window; for the end of a test.
inline void ForgetWaitingActions() { ++ActionRound(); }

// Runs `act` on the first modal window of type T that is not `notThis`, as soon as it is shown.
template <typename T>
void WhenShown(std::function<void(T*)> act, QWidget* notThis = nullptr, int triesLeft = 2000,
               int round = ActionRound()) {
    QTimer::singleShot(5, [=] {
        if (round != ActionRound()) return;
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w && w != notThis && w->isVisible()) {
            act(w);
        } else if (triesLeft > 0) {
            WhenShown<T>(act, notThis, triesLeft - 1, round);
        }
    });
}

}  // namespace formstest

// A running program on a new company "Firma" in a temp folder (MORVANE_HOME and
// XDG_CONFIG_HOME point inside it), with the message boxes scripted.
#include <QDir>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "app/core/startup/company_folders.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "support/temp_dir.h"

namespace formstest {

struct RunningCompany {
    testsupport::TempDir dir;
    morvane::utils::ScriptedDialogs dialogs;
    morvane::utils::DialogsGuard seam{dialogs};
    std::unique_ptr<morvane::startup::TTab> tab;
    // The data module opens the documents in the main window's first list (this year's
    // invoices); these tests work with the core alone, over every document of the table.
    void WholeDocumentTable() {
        tab->table(QStringLiteral("Dok")).cancelRange();
        tab->table(QStringLiteral("Dok")).last();
    }

    RunningCompany() {
        App();
        const QString home = QString::fromStdString((dir / "home").string());
        QDir().mkpath(home);
        setenv("MORVANE_HOME", home.toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()).toLocal8Bit().constData(), 1);
        morvane::startup::TTab::Ui ui;
        ui.chooseCompany = [](morvane::startup::TTab& t) {
            morvane::startup::CreateCompanyFolder(t.PthData, "Firma");
            t.Firma = "Firma";
            return true;
        };
        tab = std::make_unique<morvane::startup::TTab>(dialogs, ui);
        started = tab->DataModuleCreate() == morvane::startup::TTab::Start::Ready;
        if (started) WholeDocumentTable();
        EXPECT_TRUE(started);
    }
    bool started = false;
};

}  // namespace formstest
