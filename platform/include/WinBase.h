#ifndef KELVANE_PLATFORM_WINBASE_H
#define KELVANE_PLATFORM_WINBASE_H

#include "WinDefs.h"

typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);

extern "C" {

// Milliseconds on the monotonic clock.
KELVANE_PLATFORM_EXPORT DWORD GetTickCount();
KELVANE_PLATFORM_EXPORT void Sleep(DWORD ms);

// A timer without a window runs on the calling thread's message loop;
// without a loop back end the call fails with 0.
KELVANE_PLATFORM_EXPORT UINT SetTimer(HWND hWnd, UINT id, UINT elapseMs, TIMERPROC proc);
KELVANE_PLATFORM_EXPORT BOOL KillTimer(HWND hWnd, UINT id);

// Debugger output, written to standard error.
KELVANE_PLATFORM_EXPORT void NKDbgPrintfW(LPCWSTR format, ...);
}

#endif
