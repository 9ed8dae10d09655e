#pragma once
// The main window. Its document list arrives with the documents; for now it carries the
// caption, the menus to the settings and users, and writes the settings record on closing.
#include <QMainWindow>

#include "app/core/startup/ttab.h"

namespace morvane::forms {

class TPl : public QMainWindow {
    Q_OBJECT
public:
    explicit TPl(startup::TTab& tab, QWidget* parent = nullptr);   // FormCreate

    void NastavKlavesnicu();
    int mena() const { return mena_; }          // currency index of the filter
    void setMena(int index) { mena_ = index; }

    QAction* AStp;   // "Nastavenie programu"
    QAction* AOst;   // "Ostatné nastavenia"
    QAction* MUs;    // "Užívatelia programu"
    QAction* MRep;   // "Kontrola databázy"

protected:
    void showEvent(QShowEvent* e) override;     // FormShow
    void closeEvent(QCloseEvent* e) override;   // FormClose

private:
    void kontrolaDB();
    startup::TTab& tab_;
    int mena_ = 0;
};

// The modal forms start-up shows: the company choice and the login.
startup::TTab::Ui StartupForms();

}  // namespace morvane::forms
