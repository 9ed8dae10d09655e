#pragma once
// Pictures stored in blob fields, and opening a file with the desktop's program for it.
#include <QByteArray>
#include <QString>

class QLabel;

namespace morvane::forms {

// Shows the picture held in `blob` on `target`, or clears it when the blob is missing, too
// short, of a class the program does not know, or cannot be decoded.
void NacitajObrazok(const QByteArray& blob, QLabel* target);

// Opens `file` with the desktop's program for its type. Returns above 32 on success, 31 when
// no program could open it (the values the callers test).
int OtvorSubor(const QString& file, const QString& parameters = QString());

}  // namespace morvane::forms
