#pragma once

#include <QByteArrayView>
#include <QImage>

namespace sorvelle {

// The PNG image in `png` as Format_ARGB32 (alpha not premultiplied, as X
// takes a window icon), whatever its colour type and depth; a null image
// when `png` holds no PNG that decodes whole. Decoded by libpng alone: each
// of Qt's own image readers first asks every installed image-format plugin
// whether it reads the format, which opens them all.
QImage read_png(QByteArrayView png);

}  // namespace sorvelle
