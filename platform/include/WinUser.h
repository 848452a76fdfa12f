#ifndef KELVANE_PLATFORM_WINUSER_H
#define KELVANE_PLATFORM_WINUSER_H

#include "WinDefs.h"

#define MB_OK 0x00000000u
#define MB_ICONERROR 0x00000010u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define IDOK 1

extern "C" {

// Shows a box with an OK button. While KELVANE_BOX_JOURNAL names a file the
// box is only written to that journal and the call returns IDOK at once.
KELVANE_PLATFORM_EXPORT int MessageBoxW(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type);
}

#endif
