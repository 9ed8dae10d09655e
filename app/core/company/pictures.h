#pragma once
// Pictures the company keeps (its logo and its stamp): read from a file the user picks and
// stored byte for byte in a blob field of Fir.
#include <QByteArray>
#include <QString>

namespace morvane::company {

// Larger files are refused: a logo or a stamp is a small picture, and the bytes are read into
// memory whole and printed on every document.
constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;

enum class PictureRead { Ok, Unreadable, TooLarge, NotAPicture };

// Whether `bytes` begin as a picture of a kind the program shows: bitmap, PNG, JPEG, GIF,
// icon or metafile, told by their first bytes (the signatures of the kinds whose first two
// bytes say little, icons and metafiles, are checked further).
bool IsPictureFile(const QByteArray& bytes);

// Reads the picture file `path` into `bytes` exactly as it is. Anything but Ok leaves `bytes`
// untouched: a file that cannot be read, one above kMaxPictureBytes (refused before it is
// read), or one whose bytes are not a picture.
PictureRead ReadPictureFile(const QString& path, QByteArray* bytes);

// The filter of the picture file dialog, as the user sees it.
QString PictureFileFilter();

}  // namespace morvane::company
