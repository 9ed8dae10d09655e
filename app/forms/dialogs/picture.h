#pragma once
// Pictures stored in blob fields.
#include <QByteArray>

class QLabel;

namespace morvane::forms {

// Shows the picture held in `blob` on `target`, or clears it when the blob is missing, too
// short, of a class the program does not know, or cannot be decoded.
void NacitajObrazok(const QByteArray& blob, QLabel* target);

}  // namespace morvane::forms
