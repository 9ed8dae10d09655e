/*
 * Checks that a stored PNG reaches the label in its own size, and that data which is no whole
 * picture leaves the label without one.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>

#include "app/forms/dialogs/picture.h"
#include "forms_fixture.h"

TEST(Picture, StoredPngIsShownAndBadBlobsClearThePicture) {
    formstest::App();
    QImage image(12, 7, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));

    QLabel label;
    morvane::forms::NacitajObrazok(png, &label);
    ASSERT_FALSE(label.pixmap().isNull());
    EXPECT_EQ(label.pixmap().size(), QSize(12, 7));

    // A two-byte start of a PNG, no data, a PNG cut after 40 bytes, and another format.
    const QByteArray bad[] = {QByteArray("\x89P", 2), QByteArray(), png.left(40), QByteArray("%PDF-1.4 xx")};
    for (const auto& b : bad) {
        // A good picture goes in first, so an empty label proves it was cleared.
        morvane::forms::NacitajObrazok(png, &label);
        morvane::forms::NacitajObrazok(b, &label);
        EXPECT_TRUE(label.pixmap().isNull()) << b.toHex().constData();
    }
    morvane::forms::NacitajObrazok(png, nullptr);   // no target: nothing happens
}
