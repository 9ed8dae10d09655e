#include "app/forms/settings/Skins.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <cstdlib>

namespace morvane::forms {

bool DisabledLooksApart(const QColor& enabled, const QColor& disabled) {
    return std::abs(qGray(enabled.rgb()) - qGray(disabled.rgb())) >= kDisabledGrayDistance;
}

namespace {
struct SkinColours { QRgb window, button, base, highlight, text; };
// One row per skin of the list, in list order.
constexpr SkinColours kSkins[] = {
    {0xFFF4F4F4, 0xFFE6E6E6, 0xFFFFFFFF, 0xFF8FA9C8, 0xFF000000},  // White/Silver
    {0xFFB9C3CC, 0xFFA9B4BF, 0xFFF2F4F6, 0xFF4F6A85, 0xFF000000},  // Steel1
    {0xFFD9C7A7, 0xFFC8B28C, 0xFFFBF6EC, 0xFF8A5A2B, 0xFF000000},  // Briefcase
    {0xFFC0C0C0, 0xFFB0B0B0, 0xFFF0F0F0, 0xFF606060, 0xFF000000},  // Gray
    {0xFFC9CFA6, 0xFFB5BD8A, 0xFFF6F8EA, 0xFF6B7436, 0xFF000000},  // Olive
    {0xFFC5D7EE, 0xFFAFC8E8, 0xFFF4F8FD, 0xFF2F5FA5, 0xFF000000},  // Blue 1
    {0xFFB7CCE8, 0xFF9DB9DE, 0xFFF1F6FC, 0xFF1E4F99, 0xFF000000},  // Blue 2
    {0xFFA7B3BE, 0xFF95A2AF, 0xFFEEF1F4, 0xFF3E5368, 0xFF000000},  // Steel 2
    {0xFFA9D1CF, 0xFF8FC2BF, 0xFFF0F8F8, 0xFF1F7A75, 0xFF000000},  // Teal
    {0xFFA9C0E0, 0xFF8DAAD6, 0xFFEFF4FB, 0xFF173F7E, 0xFF000000},  // Blue 3
    {0xFF3A3A3A, 0xFF4A4A4A, 0xFF262626, 0xFF6A8CC0, 0xFFF0F0F0},  // Black
    {0xFFD3C3E3, 0xFFC2ACD8, 0xFFF8F3FC, 0xFF6A3F96, 0xFF000000},  // Violet
    {0xFFD3E1F3, 0xFFBCD2EE, 0xFFF7FAFE, 0xFF2B64B8, 0xFF000000},  // Blue 4
};
static_assert(std::size(kSkins) == kNoSkin);

// Text of a disabled control: halfway between the text and the background it stands on, so it
// reads as greyed out in a light scheme and a dark one alike.
QColor Faded(const QColor& text, const QColor& background) {
    return QColor((text.red() + background.red()) / 2, (text.green() + background.green()) / 2,
                  (text.blue() + background.blue()) / 2);
}

// Every scheme draws its disabled controls apart from its enabled ones: setColor() without a
// group sets the disabled group too, and a style's own palette may not differ either.
void FadeDisabled(QPalette& p) {
    const struct { QPalette::ColorRole text, background; } pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::Text, QPalette::Base},
    };
    for (const auto& r : pairs) {
        const QColor active = p.color(QPalette::Active, r.text);
        if (DisabledLooksApart(active, p.color(QPalette::Disabled, r.text))) continue;
        p.setColor(QPalette::Disabled, r.text, Faded(active, p.color(QPalette::Active, r.background)));
    }
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Window));
}

QString& NativeStyleName() {
    static QString name;
    return name;
}
}  // namespace

const QStringList& SkinNames() {
    static const QStringList names = {
        QStringLiteral("White/Silver"), QStringLiteral("Steel1"), QStringLiteral("Briefcase"),
        QStringLiteral("Gray"),         QStringLiteral("Olive"),  QStringLiteral("Blue 1"),
        QStringLiteral("Blue 2"),       QStringLiteral("Steel 2"), QStringLiteral("Teal"),
        QStringLiteral("Blue 3"),       QStringLiteral("Black"),  QStringLiteral("Violet"),
        QStringLiteral("Blue 4"),       QStringLiteral("štandardný"),
    };
    return names;
}

bool NahrajSkin(int vzhlad) {
    if (!qApp || vzhlad < 0 || vzhlad > kNoSkin) return false;
    if (NativeStyleName().isEmpty()) NativeStyleName() = QApplication::style()->name();
    if (vzhlad == kNoSkin) {
        QApplication::setStyle(QStyleFactory::create(NativeStyleName()));
        QPalette native = QApplication::style()->standardPalette();
        FadeDisabled(native);
        QApplication::setPalette(native);
        return true;
    }
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!fusion) return false;
    QApplication::setStyle(fusion);
    const SkinColours& s = kSkins[vzhlad];
    QPalette p;
    p.setColor(QPalette::Window, QColor::fromRgb(s.window));
    p.setColor(QPalette::Button, QColor::fromRgb(s.button));
    p.setColor(QPalette::Base, QColor::fromRgb(s.base));
    p.setColor(QPalette::AlternateBase, QColor::fromRgb(s.window));
    p.setColor(QPalette::Highlight, QColor::fromRgb(s.highlight));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::WindowText, QColor::fromRgb(s.text));
    p.setColor(QPalette::ButtonText, QColor::fromRgb(s.text));
    p.setColor(QPalette::Text, QColor::fromRgb(s.text));
    FadeDisabled(p);
    QApplication::setPalette(p);
    return true;
}

}  // namespace morvane::forms
