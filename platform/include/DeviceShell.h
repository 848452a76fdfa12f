#ifndef KELVANE_PLATFORM_DEVICESHELL_H
#define KELVANE_PLATFORM_DEVICESHELL_H

#include "WinUser.h"

// What only the device shell (and tests standing in for it) does.
namespace DeviceShell {

// Creates the device screen: a top-level X window named in the device root,
// under which every window of the device lives. 0 without a display.
// The screen's messages (keys, WM_SIZE, posted ones) go to the procedure.
KELVANE_PLATFORM_EXPORT HWND createScreen(int width, int height, WNDPROC proc = nullptr);
// Resizes the device screen, which turns the phone.
KELVANE_PLATFORM_EXPORT void resizeScreen(int width, int height);
// Makes a window the menu bar of its owner, for SHFindMenuBar.
KELVANE_PLATFORM_EXPORT void setMenuBar(HWND owner, HWND menuBar);
// The file that keeps the input panel's flags.
KELVANE_PLATFORM_EXPORT void storeSipFlags(DWORD flags);
}

#endif
