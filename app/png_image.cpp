#include "app/png_image.h"

#include <png.h>

#include <QSysInfo>

namespace sorvelle {

QImage read_png(QByteArrayView png) {
    png_image header{};
    header.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&header, png.data(), static_cast<size_t>(png.size())) ==
        0) {
        return {};
    }
    // As Qt's own reader takes them, and as most writers mean them; libpng
    // would take 16-bit samples without a colour space for linear light.
    header.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    // Format_ARGB32 is one 32-bit word a pixel, 0xAARRGGBB in the machine's byte order.
    header.format =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(static_cast<int>(header.width), static_cast<int>(header.height),
                 QImage::Format_ARGB32);
    if (image.isNull() ||
        png_image_finish_read(&header, nullptr, image.bits(),
                              static_cast<png_int_32>(image.bytesPerLine()), nullptr) == 0) {
        png_image_free(&header);
        return {};
    }
    return image;
}

}  // namespace sorvelle
