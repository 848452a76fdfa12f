/*
 * Declares the state and functions that link the item's exports to its window procedure: the
 * exports store handles and heights before they create the window, and its messages then read and
 * update them.
 */
#ifndef KELVANE_TODAYITEMSTATE_H
#define KELVANE_TODAYITEMSTATE_H

#include <WinDefs.h>

// The item's module-wide state: one item per process.
struct TodayItemState {
    static HINSTANCE instance;
    static HWND programWindow;
    static HWND taskBar;
    static HWND todayWindow;
    static int lastHeight;
    static int defaultHeight;
    static HWND itemWindow;
    static bool scrollBarRemoved;
    static bool notAtTop;
    static bool fullscreen;
    static bool busy;
};

int ComputeAvailableHeight();
LRESULT RelayoutItem();
void OnProgramWindowKnown(HWND programWindow);
LRESULT ItemWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
