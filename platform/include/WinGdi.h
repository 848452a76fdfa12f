#ifndef KELVANE_PLATFORM_WINGDI_H
#define KELVANE_PLATFORM_WINGDI_H

#include "WinDefs.h"

// A bitmap owned by the layer: 32-bit pixels (0xAARRGGBB), rows of `stride` bytes.
struct KplBitmap {
    int width;
    int height;
    int stride;
    uint32_t *pixels;
};
typedef KplBitmap *HBITMAP;

#endif
