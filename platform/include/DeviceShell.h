#ifndef KELVANE_PLATFORM_DEVICESHELL_H
#define KELVANE_PLATFORM_DEVICESHELL_H

#include "WinUser.h"

// What only the device shell (and tests standing in for it) does.
namespace DeviceShell {

// Creates the device screen: a top-level X window named in the device root,
// under which every window of the device lives. 0 without a display.
KELVANE_PLATFORM_EXPORT HWND createScreen(int width, int height);
}

#endif
