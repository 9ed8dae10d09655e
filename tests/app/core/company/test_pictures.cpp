/*
 * Checks that picture data is recognised by its content rather than a file name, and that reading
 * a picture file yields either its exact bytes or a specific refusal. One helper encodes a small
 * real PNG in memory, the other stores bytes in a temporary folder and returns the path to read.
 * The size limit cases pad that same PNG, so only its length differs from an accepted file.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include "app/core/company/pictures.h"
#include "support/temp_dir.h"

using namespace morvane::company;

namespace {

QByteArray Png() {
    QImage img(16, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The file is closed, and so flushed, when `f` goes out of scope on return, so the caller can read
// the complete contents through the path.
QString Write(const testsupport::TempDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = QString::fromStdString((dir / name).string());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

}  // namespace

TEST(CompanyPictures, KindsAreToldByTheirBytes) {
    // The replacement swaps four bytes for four, so the header stays 48 bytes long with its
    // signature at offsets 40 to 43.
    QByteArray emf(48, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
    // Literals containing zero bytes need an explicit length, as QByteArray would otherwise stop
    // at the first zero and the icon case would lose its whole header.
    const std::pair<QByteArray, bool> cases[] = {
        {Png(), true},
        {QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(20, 'x'), true},         // JPEG
        {QByteArray("BM") + QByteArray(40, '\0'), true},                          // bitmap
        {QByteArray("GIF89a") + QByteArray(10, '\0'), true},
        {QByteArray("\x00\x00\x01\x00\x01\x00", 6) + QByteArray(16, '\0'), true}, // icon
        {emf, true},
        {QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(20, '\0'), true},         // placeable metafile
        {QByteArray("\x00\x00\x00\x00\x00\x00", 6), false},                       // zeros are no icon
        {QByteArray("\x01\x00\x00\x00", 4) + QByteArray(60, '\0'), false},        // nor a metafile
        {QByteArray("\x89PNX\r\n", 6), false},
        {QByteArray("GIFxx"), false},
        {QByteArray("<svg xmlns=...>"), false},
        {QByteArray("BM"), false},                                                // too short
        {QByteArray(), false},
    };
    int i = 0;
    for (const auto& [bytes, picture] : cases) EXPECT_EQ(IsPictureFile(bytes), picture) << "case " << i++;
}

TEST(CompanyPictures, FileIsReadByteForByteWithinItsLimit) {
    testsupport::TempDir dir;
    const QByteArray png = Png();
    QByteArray bytes = "untouched";
    EXPECT_EQ(ReadPictureFile(Write(dir, "logo.png", png), &bytes), PictureRead::Ok);
    EXPECT_EQ(bytes, png);

    // Set once for the next four reads: each refusal, the oversized one included, must leave the
    // caller's buffer as it was.
    bytes = "untouched";
    EXPECT_EQ(ReadPictureFile(Write(dir, "list.txt", "Toto nie je obrázok"), &bytes), PictureRead::NotAPicture);
    EXPECT_EQ(ReadPictureFile(QString::fromStdString((dir / "missing.png").string()), &bytes), PictureRead::Unreadable);
    EXPECT_EQ(ReadPictureFile(QString::fromStdString(dir.path().string()), &bytes), PictureRead::Unreadable);   // a folder

    // A picture one byte above the limit is refused; at the limit it is taken.
    QByteArray big = png;
    big.resize(kMaxPictureBytes + 1, '\0');
    EXPECT_EQ(ReadPictureFile(Write(dir, "velky.png", big), &bytes), PictureRead::TooLarge);
    EXPECT_EQ(bytes, "untouched");
    big.resize(kMaxPictureBytes);
    EXPECT_EQ(ReadPictureFile(Write(dir, "akurat.png", big), &bytes), PictureRead::Ok);
    EXPECT_EQ(bytes.size(), kMaxPictureBytes);
}
