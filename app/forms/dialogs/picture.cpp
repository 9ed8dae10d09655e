/*
 * Decodes a picture blob with the Qt reader chosen by its class and shows it on a label, emptying
 * the label when that fails so no earlier picture stays.
 */
#include "app/forms/dialogs/picture.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "app/core/utils/basic.h"

namespace morvane::forms {

void NacitajObrazok(const QByteArray& blob, QLabel* target) {
    if (!target) return;
    // Stays null for a class without a reader.
    const char* format = nullptr;
    switch (utils::PictureClassOf(blob)) {
        case utils::PictureClass::Bitmap: format = "BMP"; break;
        case utils::PictureClass::Png: format = "PNG"; break;
        case utils::PictureClass::Jpeg: format = "JPG"; break;
        case utils::PictureClass::Gif: format = "GIF"; break;
        case utils::PictureClass::Icon: format = "ICO"; break;
        // Metafiles have no reader here; the blob itself stays untouched.
        case utils::PictureClass::Metafile:
        case utils::PictureClass::None: break;
    }
    QImage image;
    // The test of `format` matters: given a null format, Qt would probe the data and choose a
    // reader itself.
    if (format && image.loadFromData(blob, format))
        target->setPixmap(QPixmap::fromImage(image));
    else
        target->clear();
}

}  // namespace morvane::forms
