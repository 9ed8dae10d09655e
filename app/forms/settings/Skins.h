#pragma once
// The program's looks: skins 0-12 are colour schemes over the Fusion style, 13 is the
// desktop's own look.
#include <QColor>
#include <QStringList>

namespace morvane::forms {

constexpr int kNoSkin = 13;
// How far apart (in grey levels, 0-255) a disabled control's text stands from an enabled one's,
// at least, so the difference is seen and not only measured.
constexpr int kDisabledGrayDistance = 48;
bool DisabledLooksApart(const QColor& enabled, const QColor& disabled);
// Names of the skin list, index = the settings record's Vzhlad.
const QStringList& SkinNames();
// Applies skin `vzhlad` to the whole application; an unknown value leaves the look as it is.
// Every skin draws disabled controls with faded text. Returns false when nothing was applied.
bool NahrajSkin(int vzhlad);

}  // namespace morvane::forms
