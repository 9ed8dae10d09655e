/*
 * Accepts a picked file as a picture by its content, never by its extension. ReadPictureFile reads
 * it whole within the size limit, then IsPictureFile takes the coarse class from PictureClassOf
 * and, for most kinds, checks a longer signature. The caller's array is written only after both
 * have passed.
 */
#include "app/core/company/pictures.h"

#include "app/core/utils/basic.h"
#include "app/core/utils/regular_file.h"

namespace morvane::company {

namespace {

// Bytes too short to hold the signature at `at` give false, so callers need no length check of
// their own.
bool StartsWith(const QByteArray& bytes, qsizetype at, const QByteArray& signature) {
    return bytes.size() >= at + signature.size() && bytes.mid(at, signature.size()) == signature;
}

// Icons: reserved 0, type 1 (icon), then at least one image.
bool IsIcon(const QByteArray& b) { return StartsWith(b, 0, QByteArray("\x00\x00\x01\x00", 4)) && b.size() >= 6; }

// Enhanced metafiles: record type 1 and " EMF" at byte 40; placeable metafiles: their key;
// plain metafiles: type 1 (in memory) and a header of nine words.
bool IsMetafile(const QByteArray& b) {
    // The explicit length 4 matters: without it QByteArray would stop at the first zero byte, and
    // "\x01\x00\x00\x00" would match any file beginning with 1.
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
    // Covers both GIF87a and GIF89a.
    case utils::PictureClass::Gif: return StartsWith(bytes, 0, QByteArrayLiteral("GIF8"));
    // For these two the class alone decides.
    case utils::PictureClass::Bitmap:
    case utils::PictureClass::Jpeg: return true;
    }
    return false;
}

PictureRead ReadPictureFile(const QString& path, QByteArray* bytes) {
    QByteArray read;
    bool tooLarge = false;
    // The flag is what tells an oversized file from an unreadable one, as both come back as not
    // Ok. A link the user picked is followed.
    if (utils::ReadRegularFile(path, kMaxPictureBytes, &read, utils::Links::Follow, false, &tooLarge) != utils::FileStatus::Ok)
        return tooLarge ? PictureRead::TooLarge : PictureRead::Unreadable;
    if (!IsPictureFile(read)) return PictureRead::NotAPicture;
    *bytes = read;
    return PictureRead::Ok;
}

QString PictureFileFilter() {
    // This only narrows what the dialog lists; a file with a misleading extension is still judged
    // by its bytes.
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
