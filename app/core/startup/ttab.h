#pragma once
// The data module TTab: the program's folders, the settings, the chosen company's database and
// the logged-in user. One instance lives for the whole run and every form reaches it through
// TTab::Instance(). DataModuleCreate() runs the start-up road from the folders to a logged-in
// user; the forms it needs (company choice, login) are handed in, so tests can script them.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/core/settings/company_settings.h"
#include "app/core/settings/setup_record.h"

namespace morvane::utils { class Dialogs; }
namespace morvane::database { class CompanyDb; }
namespace morvane::dataset { class Table; }

namespace morvane::startup {

// The program folder: $MORVANE_HOME when set, else the folder of the executable; with a
// trailing "/".
QString ProgramFolder();
// The per-user folder: $XDG_CONFIG_HOME/Morvane/ (default ~/.config/Morvane/).
QString PersonalFolder();
// Language id of the user's locale (1051 for Slovak, 1029 Czech, 1033 US English, ...).
int UserLanguageId();

class TTab {
public:
    // The modal forms start-up shows.
    struct Ui {
        // The company choice (TSelDir). true when it ended with OK; Firma is then set.
        std::function<bool(TTab&)> chooseCompany;
        // The login (TLog). Sets AU when a user logged in; leaves it at -1 otherwise.
        std::function<void(TTab&)> login;
    };
    enum class Start { Ready, Ended };

    TTab(utils::Dialogs& dialogs, Ui ui);
    ~TTab();   // DataModuleDestroy
    TTab(const TTab&) = delete;
    TTab& operator=(const TTab&) = delete;

    // The one data module of the process (nullptr before it is made and after it is gone).
    static TTab* Instance();

    // The start-up road. Ended: the program must end without showing the main window.
    Start DataModuleCreate();
    // Main window caption: title + "  (" + AUS + ")  -  " + Firma.
    QString Titulok(const QString& applicationTitle = QStringLiteral("Morvane")) const;

    // ----- public state -----
    QString PthApp;        // program folder, trailing "/"
    QString PthPrn;        // PthApp + "PrintSets/"
    QString PthData;       // PthApp + "Data/"; after the choice PthApp + "Data/" + Firma + "/"
    QString PthPersonal;   // per-user folder, trailing "/"
    QString IniName;       // PthPersonal + "Forms.ini"
    QString HlpFile = QStringLiteral("Morvane.pdf");
    QString Firma;
    int CodePage = 0;
    int AU = -1;           // Usr.PC of the logged-in user; -1 while nobody is
    QString AUS;           // Usr.Meno of the logged-in user, at most 60 characters
    QStringList LSpUhr;    // payment methods, index = Dok.SpUhr
    QStringList LBckTab;   // the 13 table names in table order
    int AktUsP = 0;
    int AktAdr = 0;
    QString Tx;

    // ----- settings -----
    settings::SetupRecord Setup;       // "Setup.ini", read once at start
    settings::CompanySettings Stp;     // "Settings.ini" of the company (DodStor)
    QString setupPath() const { return PthPersonal + QStringLiteral("Setup.ini"); }
    QString dodStorPath() const { return PthData + QStringLiteral("Settings.ini"); }
    // NacitajSetup into Setup (tells the user when the file is damaged); UlozSetup from it.
    void NacitajSetup();
    bool UlozSetup();
    bool UlozStp();        // writes Stp to dodStorPath()
    // Decimals shown for unit prices (JC) and item totals (CC): PresnostJC / PresnostCC
    // 1 and 2 give 3 and 4, anything else 2. Applied at start and after the settings are saved.
    int DecimalsJC = 2;
    int DecimalsCC = 2;
    void NastavFormatJC();
    void NastavFormatCC();

    // ----- database -----
    bool hasDataDB() const { return db_ != nullptr; }
    database::CompanyDb& DataDB();
    dataset::Table& table(const QString& name);

    // ----- users (see app/core/users) -----
    // Appends an edit-log row for the current row of `tableName`; false when the table has no
    // code (after the message) or the row could not be written.
    bool AddToLog(const QString& tableName, const QString& note);
    // Writes the edit-log row of the row of `tableName` whose PC is `pc`, saved just now. The
    // log is written for that row even when the table's view no longer shows it as current.
    void LogSaved(const QString& tableName, qint64 pc, const QString& note);
    // Limits Lgn to the rows of the current row of `tableName` (the edit-log viewer shows them).
    bool LimitLgn(const QString& tableName);

    // The clock edit-log rows are stamped with; tests replace it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    utils::Dialogs& dialogs() { return dialogs_; }

private:
    Start chooseAndOpenCompany();
    Start openTables();
    Start logIn();

    utils::Dialogs& dialogs_;
    Ui ui_;
    std::unique_ptr<database::CompanyDb> db_;
};

}  // namespace morvane::startup
