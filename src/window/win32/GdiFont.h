#pragma once

#include <memory>
#include <windows.h>

// A font the window made, deleted with its owner.
struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
using GdiFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// A regular font of the given face, character height in pixels (the em height, not the cell's)
// and character set.
inline GdiFont MakeFont(const wchar_t* face, int pixels, BYTE charset) {
    return GdiFont(CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, face));
}
