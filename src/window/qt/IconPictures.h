#pragma once

#include <cstdint>
#include <span>

// One square picture of the window's icon: size × size pixels, rows from the top, each pixel
// 0xAARRGGBB with its colour premultiplied by its alpha (the toolkit's own form).
struct IconPicture {
    int size;
    const std::uint32_t* pixels;
};

// The icon's pictures of 16 to 64 pixels, made from the installed PNGs when the program is built.
std::span<const IconPicture> IconPictures();
