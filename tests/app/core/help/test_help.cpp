// The user guide: built beside the program, opened through the desktop's launcher, and a clear
// message when the file or a program to show it is missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdlib>

#include "app/core/help/help.h"
#include "app/core/utils/dialogs.h"
#include "app/core/utils/shell_open.h"
#include "tests/support/scoped_current_dir.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using utils::ScriptedDialogs;

namespace {

const QString kNoFile = "Súbor s nápovedou nebol nájdený !";
const QString kNoViewer = "Aplikácia pre zobrazenie PDF súborov nebola nájdená !";

void Script(const QString& path, const QString& body) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

TEST(Help, TheGuideIsBuiltBesideTheProgram) {
    QFile pdf(QString(MORVANE_BIN_DIR) + "/Morvane.pdf");
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    EXPECT_GT(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1) << "more than one page";
}

TEST(Help, OpensTheGuideOrSaysWhatIsMissing) {
    const testsupport::ScopedCurrentDir keptCurrentDir;   // opening the guide changes into its folder
    testsupport::TempDir dir;
    const QString app = QString::fromStdString(dir.path().string()) + "/";
    const QString bin = app + "bin";
    QDir().mkpath(bin);
    // Only our stand-ins on the path: a desktop without any launcher first.
    const testsupport::ScopedEnv onlyStandIns("PATH", bin.toLocal8Bit().constData());
    {
        ScriptedDialogs d;
        EXPECT_EQ(help::OtvorNapovedu(app, "Morvane.pdf", d), help::Napoveda::ChybaSubor);
        EXPECT_EQ(d.texts(), QStringList({kNoFile}));
    }
    ASSERT_TRUE(QFile::copy(QString(MORVANE_BIN_DIR) + "/Morvane.pdf", app + "Morvane.pdf"));
    {
        ScriptedDialogs d;
        EXPECT_EQ(help::OtvorNapovedu(app, "Morvane.pdf", d), help::Napoveda::ChybaProgram);
        EXPECT_EQ(d.texts(), QStringList({kNoViewer}));
        EXPECT_EQ(QDir::currentPath() + "/", app);   // the program folder became the current one
    }
    // A launcher, but no program for PDF files registered with it.
    Script(bin + "/xdg-open", "echo \"$1\" > '" + app + "opened'");
    Script(bin + "/xdg-mime", "exit 0");
    {
        ScriptedDialogs d;
        EXPECT_EQ(help::OtvorNapovedu(app, "Morvane.pdf", d), help::Napoveda::ChybaProgram);
        EXPECT_EQ(d.texts(), QStringList({kNoViewer}));
    }
    // A viewer for PDF files: the guide is handed to the launcher and nothing is said.
    Script(bin + "/xdg-mime", "echo org.example.Viewer.desktop");
    {
        ScriptedDialogs d;
        EXPECT_EQ(help::OtvorNapovedu(app, "Morvane.pdf", d), help::Napoveda::Otvorena);
        EXPECT_TRUE(d.texts().isEmpty());
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(app + "opened") && t.elapsed() < 5000) QThread::msleep(20);
        QFile opened(app + "opened");
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
        EXPECT_EQ(opened.readAll().trimmed(), QFile::encodeName(app + "Morvane.pdf"));
    }
}
