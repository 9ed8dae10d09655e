/*
 * Builds the main window with its menus and ties it to the program's shared TTab. The constructor
 * takes the currency index, title and look from that object, and closing the window writes the
 * index back and saves the record. The TTab is held by reference, so it must outlive the window.
 * StartupForms supplies callbacks that show the company choice and the login without needing a
 * main window.
 */
#include "app/forms/TPl.h"

#include <QCloseEvent>
#include <QMenuBar>

#include "app/core/database/company_db.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/settings/FormStorage.h"
#include "app/forms/settings/Skins.h"
#include "app/forms/settings/TOst.h"
#include "app/forms/settings/TStp.h"
#include "app/forms/startup/TSelDir.h"
#include "app/forms/users/TLog.h"
#include "app/forms/users/TUsr.h"

namespace morvane::forms {

TPl::TPl(startup::TTab& tab, QWidget* parent) : QMainWindow(parent), tab_(tab) {
    setObjectName(QStringLiteral("Pl"));
    setMinimumSize(800, 300);
    resize(1000, 700);
    setCentralWidget(new QWidget(this));

    QMenu* dodavatel = menuBar()->addMenu(QStringLiteral("Dodávateľ"));
    // The form lives on the stack and exec() returns only once it is closed, so it is gone before
    // the handler ends. Passing `this` as context ties the connection to the window's life.
    AOst = dodavatel->addAction(QStringLiteral("Ostatné nastavenia"), this, [this] {
        TOst form(tab_, this);
        form.exec();
    });
    QMenu* servis = menuBar()->addMenu(QStringLiteral("Servis"));
    AStp = servis->addAction(QStringLiteral("Nastavenie programu"), this, [this] { OtvorNastavenie(tab_, this); });
    MUs = servis->addAction(QStringLiteral("Užívatelia programu"), this, [this] {
        TUsr form(tab_, this);
        form.exec();
    });
    MRep = servis->addAction(QStringLiteral("Kontrola databázy"), this, &TPl::kontrolaDB);

    new FormStorage(this, tab_.IniName, QStringLiteral("Pl"));
    // Read once here and held in mena_ until closing; a later change of the setup value is
    // overwritten by closeEvent.
    mena_ = static_cast<int>(tab_.Setup.value(settings::SetupField::PoslednaMena));
    setWindowTitle(tab_.Titulok());
    NahrajSkin(static_cast<int>(tab_.Setup.value(settings::SetupField::Vzhlad)));
}

void TPl::NastavKlavesnicu() {
    // The desktop owns the keyboard layout here; a program cannot switch it for itself, so the
    // stored layout name is kept and shown in the settings but not applied.
}

void TPl::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    NastavKlavesnicu();
}

void TPl::closeEvent(QCloseEvent* e) {
    // The index must be in Setup before UlozSetup() runs, or the record would be saved with the
    // old one.
    tab_.Setup.setValue(settings::SetupField::PoslednaMena, mena_);
    tab_.UlozSetup();
    QMainWindow::closeEvent(e);
}

void TPl::kontrolaDB() {
    // Results other than Done bring no message from here.
    if (tab_.DataDB().kontrolaDB() == database::CheckResult::Done)
        utils::SpravaInfo(QStringLiteral("Kontrola bola dokončená."));
}

startup::TTab::Ui StartupForms() {
    startup::TTab::Ui ui;
    // The callbacks capture nothing and get the TTab as an argument, so they stay valid after this
    // function returns.
    ui.chooseCompany = [](startup::TTab& tab) {
        TSelDir form(tab);
        return form.exec() == QDialog::Accepted;
    };
    ui.login = [](startup::TTab& tab) {
        TLog form(tab);
        // Unlike the company choice, the result of exec() is dropped; `tab` is the only object the
        // form shares with the caller.
        form.exec();
    };
    return ui;
}

}  // namespace morvane::forms
