// The files a start reads by name, each replaced by what is no regular file of the program's: a
// named pipe (which once blocked the start for good), a link into another company. The start
// never blocks, says what is wrong in Slovak, and works on only what it may.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>

#include "app/core/dataset/failure_texts.h"
#include "app/core/dataset/table.h"
#include "app/core/settings/setup_record.h"
#include "startup_fixture.h"
#include "support/hang_guard.h"

using morvane::dataset::DbError;
using morvane::dataset::FailureText;
using morvane::startup::TTab;
using morvane::utils::ScriptedDialogs;
using namespace startuptest;

namespace {

void Fifo(const QString& path) {
    QFile::remove(path);
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0) << path.toStdString();
}

void LinkTo(const QString& target, const QString& path) {
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(target, path)) << path.toStdString();
}

const QString kCannotOpen = "Údaje firmy \"A\" nie je možné otvoriť !\n";

}  // namespace

TEST(StartUpFiles, WhatIsNoRegularFileIsRefusedWithoutBlocking) {
    struct Case {
        const char* what;
        std::function<void(const Env&)> spoil;
        TTab::Start start;
        QString message;   // the one message, or a part of it
    };
    const Case cases[] = {
        {"Setup.ini a pipe", [](const Env& e) { Fifo(e.setup()); }, TTab::Start::Ready, "Setup.ini"},
        {"Settings.ini a pipe", [](const Env& e) { Fifo(e.company("A") + "Settings.ini"); }, TTab::Start::Ready, "Settings.ini"},
        {"Dok.dat a pipe", [](const Env& e) { Fifo(e.company("A") + "Dok.dat"); }, TTab::Start::Ended,
         kCannotOpen + FailureText(DbError::Kind::NotAFile, "Dok")},
        {"Spc.dat a link into another company",
         [](const Env& e) { LinkTo(e.company("B") + "Spc.dat", e.company("A") + "Spc.dat"); }, TTab::Start::Ended,
         kCannotOpen + FailureText(DbError::Kind::NotAFile, "Spc")},
        {"Spc.lck a link into another company",
         [](const Env& e) { LinkTo(e.company("B") + "Spc.lck", e.company("A") + "Spc.lck"); }, TTab::Start::Ended,
         kCannotOpen + FailureText(DbError::Kind::LockFile, "Spc")},
        {"DoP.lck a pipe", [](const Env& e) { Fifo(e.company("A") + "DoP.lck"); }, TTab::Start::Ended,
         kCannotOpen + FailureText(DbError::Kind::LockFile, "DoP")},
    };
    for (const Case& c : cases) {
        Env env;
        ScriptedDialogs dialogs;
        ScriptedForms forms;
        for (const char* company : {"B", "A"}) {
            forms.company = company;
            TTab tab(dialogs, forms.ui());
            ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready) << c.what;
        }
        // Both companies worked in, so each has its lock files.
        c.spoil(env);
        dialogs.clear();
        forms.makeCompany = false;
        testsupport::HangGuard guard;
        TTab tab(dialogs, forms.ui());
        EXPECT_EQ(tab.DataModuleCreate(), c.start) << c.what;
        ASSERT_EQ(dialogs.texts().size(), 1) << c.what << ": " << dialogs.texts().join("|").toStdString();
        EXPECT_TRUE(dialogs.texts()[0].contains(c.message)) << c.what << ": " << dialogs.texts()[0].toStdString();
        if (c.start == TTab::Start::Ready) {
            // What could not be read gives the defaults, and the user learns why.
            EXPECT_TRUE(dialogs.texts()[0].contains("obyčajný súbor")) << dialogs.texts()[0].toStdString();
            EXPECT_TRUE(tab.Setup == morvane::settings::SetupRecord());
            EXPECT_EQ(tab.Stp, morvane::settings::CompanySettings());
        }
    }
}

TEST(StartUpFiles, ASettingsFileThatIsAPipeIsNeitherReadNorWrittenOver) {
    Env env;
    ScriptedDialogs dialogs;
    ScriptedForms forms;
    forms.company = "A";
    {
        TTab tab(dialogs, forms.ui());
        ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    }
    Fifo(env.setup());
    Fifo(env.company("A") + "Settings.ini");
    testsupport::HangGuard guard;
    TTab tab(dialogs, forms.ui());
    ASSERT_EQ(tab.DataModuleCreate(), TTab::Start::Ready);
    EXPECT_FALSE(tab.UlozSetup());
    EXPECT_FALSE(tab.UlozStp());
    for (const QString& path : {env.setup(), env.company("A") + "Settings.ini"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << path.toStdString();
    }
}
