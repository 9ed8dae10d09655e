#include "app/core/company/pictures.h"

#include <QFile>
#include <QFileInfo>

#include "app/core/utils/basic.h"

namespace morvane::company {

namespace {

bool StartsWith(const QByteArray& bytes, qsizetype at, const QByteArray& signature) {
    return bytes.size() >= at + signature.size() && bytes.mid(at, signature.size()) == signature;
}

// Icons: reserved 0, type 1 (icon), then at least one image.
bool IsIcon(const QByteArray& b) { return StartsWith(b, 0, QByteArray("\x00\x00\x01\x00", 4)) && b.size() >= 6; }

// Enhanced metafiles: record type 1 and " EMF" at byte 40; placeable metafiles: their key;
// plain metafiles: type 1 (in memory) and a header of nine words.
bool IsMetafile(const QByteArray& b) {
    return (StartsWith(b, 0, QByteArray("\x01\x00\x00\x00", 4)) && StartsWith(b, 40, QByteArrayLiteral(" EMF"))) ||
           StartsWith(b, 0, QByteArray("\xD7\xCD\xC6\x9A", 4)) || StartsWith(b, 0, QByteArray("\x01\x00\x09\x00", 4));
}

}  // namespace

bool IsPictureFile(const QByteArray& bytes) {
    switch (utils::PictureClassOf(bytes)) {
    case utils::PictureClass::None: return false;
    case utils::PictureClass::Icon: return IsIcon(bytes);
    case utils::PictureClass::Metafile: return IsMetafile(bytes);
    case utils::PictureClass::Png: return StartsWith(bytes, 0, QByteArrayLiteral("\x89PNG\r\n\x1a\n"));
    case utils::PictureClass::Gif: return StartsWith(bytes, 0, QByteArrayLiteral("GIF8"));
    case utils::PictureClass::Bitmap:
    case utils::PictureClass::Jpeg: return true;
    }
    return false;
}

PictureRead ReadPictureFile(const QString& path, QByteArray* bytes) {
    QFile f(path);
    const QFileInfo info(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) return PictureRead::Unreadable;
    if (f.size() > kMaxPictureBytes) return PictureRead::TooLarge;
    // Read one byte more than allowed: a file that grew since it was measured is refused too.
    const QByteArray read = f.read(kMaxPictureBytes + 1);
    if (f.error() != QFileDevice::NoError) return PictureRead::Unreadable;
    if (read.size() > kMaxPictureBytes) return PictureRead::TooLarge;
    if (!IsPictureFile(read)) return PictureRead::NotAPicture;
    *bytes = read;
    return PictureRead::Ok;
}

QString PictureFileFilter() {
    return QStringLiteral(
        "All (*.png *.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;"
        "Portable Network Graphics (*.png);;"
        "JPEG Image File (*.jpg *.jpeg);;"
        "Bitmaps (*.bmp);;"
        "Icons (*.ico);;"
        "Enhanced Metafiles (*.emf);;"
        "Metafiles (*.wmf)");
}

}  // namespace morvane::company
