#pragma once

#include <cstdint>
#include <span>

namespace sorvelle {

// One rendition of the window icon: side x side pixels, row by row, each
// 0xAARRGGBB with alpha not premultiplied (Qt's Format_ARGB32, and the form
// in which X takes a window icon).
struct IconRendition {
    int side;
    const std::uint32_t* argb;
};

// Every rendition of the icon, smallest first: the PNG images of
// packaging/icons/, decoded when the program is built. Decoding them at
// start-up, before the window can show, would cost every start a few
// milliseconds.
extern const std::span<const IconRendition> icon_renditions;

}  // namespace sorvelle
