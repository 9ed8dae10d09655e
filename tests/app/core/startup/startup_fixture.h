#pragma once
// A program folder and a per-user folder in a temp dir, pointed at by MORVANE_HOME and
// XDG_CONFIG_HOME, and helpers to run the start-up road with scripted forms.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <functional>

#include "app/core/startup/company_folders.h"
#include "app/core/startup/ttab.h"
#include "app/core/users/users.h"
#include "app/core/utils/dialogs.h"
#include "support/temp_dir.h"

namespace startuptest {

struct Env {
    testsupport::TempDir dir;
    QString home = QString::fromStdString((dir / "home").string());
    QString config = QString::fromStdString((dir / "config").string());

    Env() {
        QDir().mkpath(home);
        QDir().mkpath(config);
        setenv("MORVANE_HOME", home.toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    }
    QString data() const { return home + "/Data/"; }
    QString company(const QString& name) const { return data() + name + "/"; }
    QString setup() const { return config + "/Morvane/Setup.ini"; }
};

// Start-up forms that choose `company` (making its folder first when it is new) and log in
// with `password` as user `loginPc`; counters tell which forms were shown.
struct ScriptedForms {
    QString company;
    bool makeCompany = true;
    bool chooseOk = true;
    qint64 loginPc = 1;
    QString password;
    int chooseShown = 0;
    int loginShown = 0;
    std::function<void(morvane::startup::TTab&)> onLogin;   // replaces the default login

    morvane::startup::TTab::Ui ui() {
        morvane::startup::TTab::Ui u;
        u.chooseCompany = [this](morvane::startup::TTab& tab) {
            ++chooseShown;
            if (!chooseOk) return false;
            if (makeCompany) morvane::startup::CreateCompanyFolder(tab.PthData, company);
            tab.Firma = company;
            return true;
        };
        u.login = [this](morvane::startup::TTab& tab) {
            ++loginShown;
            if (onLogin) return onLogin(tab);
            morvane::users::LoginSession session(tab.table("Usr"));
            if (session.tryLogin(loginPc, password) == morvane::users::LoginSession::Result::LoggedIn)
                tab.AU = static_cast<int>(loginPc);
        };
        return u;
    }
};

}  // namespace startuptest
