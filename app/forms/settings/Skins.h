#pragma once
// The program's looks: skins 0-12 are colour schemes over the Fusion style, 13 is the
// desktop's own look.
#include <QStringList>

namespace morvane::forms {

constexpr int kNoSkin = 13;
// Names of the skin list, index = the settings record's Vzhlad.
const QStringList& SkinNames();
// Applies skin `vzhlad` to the whole application; an unknown value leaves the look as it is.
// Returns false when nothing was applied.
bool NahrajSkin(int vzhlad);

}  // namespace morvane::forms
