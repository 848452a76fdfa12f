#ifndef KELVANE_PLATFORM_PROGRAMMESSAGES_H
#define KELVANE_PLATFORM_PROGRAMMESSAGES_H

#include "WinUser.h"

// The messages between the Today item and the program it hosts. The first
// two share a number: each goes one way only.

// To the item: wParam is the program's window.
const UINT ProgramWindowMessage = WM_USER + 1;
// To the program: lParam holds the width (low word) and height (high word).
const UINT ProgramSizeMessage = WM_USER + 1;
// To the item: wParam is 1 when the program goes full screen, 0 when it leaves.
const UINT FullscreenStateMessage = WM_USER + 2;

#endif
