#ifndef KELVANE_PLATFORM_WINGDI_H
#define KELVANE_PLATFORM_WINGDI_H

#include "WinUser.h"

// A bitmap owned by the layer: 32-bit pixels (0xAARRGGBB), rows of `stride` bytes.
struct KplBitmap {
    int width;
    int height;
    int stride;
    uint32_t *pixels;
};

typedef DWORD COLORREF;
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))

#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5

extern "C" {
// A brush of one colour, for a window class's background.
KELVANE_PLATFORM_EXPORT HBRUSH CreateSolidBrush(COLORREF color);
}

#endif
