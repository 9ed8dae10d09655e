// Every colour scheme draws disabled controls apart from enabled ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <cstdlib>

#include "app/forms/settings/Skins.h"
#include "forms_fixture.h"

using namespace morvane;

namespace {

// The picture of a widget with the given text, enabled or not.
template <typename W>
QImage Drawn(const QString& text, bool enabled) {
    W w(text);
    w.setEnabled(enabled);
    w.resize(w.sizeHint());
    return w.grab().toImage();
}

}  // namespace

TEST(Skins, EverySchemeDrawsDisabledControlsApart) {
    formstest::App();
    for (int vzhlad = 0; vzhlad <= forms::kNoSkin; ++vzhlad) {
        ASSERT_TRUE(forms::NahrajSkin(vzhlad)) << vzhlad;
        const QPalette p = QApplication::palette();
        for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
            const int enabled = qGray(p.color(QPalette::Active, role).rgb());
            const int disabled = qGray(p.color(QPalette::Disabled, role).rgb());
            EXPECT_GE(std::abs(enabled - disabled), 48) << forms::SkinNames()[vzhlad].toStdString() << " role " << role;
        }
        EXPECT_NE(Drawn<QPushButton>("Návrat", true), Drawn<QPushButton>("Návrat", false))
            << forms::SkinNames()[vzhlad].toStdString();
        EXPECT_NE(Drawn<QLabel>("Základ pre 0% DPH", true), Drawn<QLabel>("Základ pre 0% DPH", false))
            << forms::SkinNames()[vzhlad].toStdString();

        // A menu with the same caption once enabled and once disabled: the two rows differ.
        QMenu menu;
        menu.addAction("Tlač doklad");
        menu.addAction("Tlač doklad")->setEnabled(false);
        menu.resize(menu.sizeHint());
        const QImage shot = menu.grab().toImage();
        const QRect first = menu.actionGeometry(menu.actions()[0]);
        const QRect second = menu.actionGeometry(menu.actions()[1]);
        ASSERT_EQ(first.size(), second.size());
        EXPECT_NE(shot.copy(first), shot.copy(second))
            << forms::SkinNames()[vzhlad].toStdString();
    }
}
