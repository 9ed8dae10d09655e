// Qt's own dialogs speak Slovak once the program has loaded Qt's translation.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "app/forms/dialogs/qt_translation.h"
#include "forms_fixture.h"

using namespace morvane;

TEST(QtTranslation, FileDialogAndStandardButtonsAreSlovak) {
    formstest::App();
    const QString file = forms::QtTranslationsFolder() + "/" + forms::kQtTranslation + ".qm";
    if (!QFileInfo::exists(file))
        GTEST_SKIP() << file.toStdString() << " is not installed (Debian package qt6-translations-l10n)";
    ASSERT_TRUE(forms::NahrajPrekladQt());

    // The standard buttons of every Qt dialog (file, print setup, colour).
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    const struct { QDialogButtonBox::StandardButton which; const char* text; } buttons[] = {
        {QDialogButtonBox::Save, "Uložiť"}, {QDialogButtonBox::Cancel, "Zrušiť"},
        {QDialogButtonBox::Yes, "Áno"},     {QDialogButtonBox::No, "Nie"},
    };
    for (const auto& b : buttons) EXPECT_EQ(box.button(b.which)->text().remove('&'), QString::fromUtf8(b.text));

    // Qt's own file dialog (as on a desktop without a native one): its labels are Slovak.
    QFileDialog dialog(nullptr, "Export do PDF");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        auto* label = dialog.findChild<QLabel*>(name);
        ASSERT_TRUE(label) << name;
        const QString text = label->text().remove('&');
        EXPECT_FALSE(QStringList({"Look in:", "File name:", "Files of type:"}).contains(text)) << text.toStdString();
    }
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        const QString text = button->text().remove('&');
        EXPECT_FALSE(QStringList({"Save", "Cancel", "Open"}).contains(text)) << text.toStdString();
    }
}
