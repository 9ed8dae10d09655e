// Templates, prepared reports and pictures are files the user puts in folders or picks: a named
// pipe among them once blocked the program for good when it was loaded. Only a regular file is
// read; anything else is refused at once.
#include <gtest/gtest.h>

#include <QFile>
#include <sys/stat.h>

#include "app/core/company/pictures.h"
#include "app/core/report/prepared_report.h"
#include "app/core/report/report_template.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

using namespace morvane;

TEST(ReportFileOpening, APipeIsRefusedAtOnce) {
    testsupport::HangGuard guard;
    testsupport::TempDir dir;
    const QString pipe = QString::fromStdString((dir / "Faktura.fr3").string());
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    try {
        report::ReportTemplate::Load(pipe);
        ADD_FAILURE() << "a pipe loaded as a template";
    } catch (const report::TemplateError& e) {
        EXPECT_STREQ(e.what(), "Nie je to obyčajný súbor");
    }
    try {
        report::PreparedReport::Load(pipe);
        ADD_FAILURE() << "a pipe loaded as a prepared report";
    } catch (const report::PreparedError& e) {
        EXPECT_STREQ(e.what(), "Nie je to obyčajný súbor");
    }
    QByteArray bytes;
    EXPECT_EQ(company::ReadPictureFile(pipe, &bytes), company::PictureRead::Unreadable);
}
