/*
 * Runs the item's window and keeps the program's window inside it at the size that the Today
 * screen leaves free. The program announces its window by a message to ItemWindowProc,
 * OnProgramWindowKnown gives it a first size, and a later WM_SIZE leads to RelayoutItem, which
 * measures again and passes on a changed height. ComputeAvailableHeight does the measuring, from
 * the Today window, the menu bar and the task bar. All of them work on the static members of
 * TodayItemState, so InitializeCustomItem has to store the Today window and the task bar first.
 */
#include "TodayItemState.h"

#include <ProgramMessages.h>
#include <ShellLib.h>
#include <TodayItem.h>
#include <WinUser.h>

HINSTANCE TodayItemState::instance = 0;
HWND TodayItemState::programWindow = 0;
HWND TodayItemState::taskBar = 0;
HWND TodayItemState::todayWindow = 0;
// The available height at the last layout. Zero makes the next relayout treat any real height as
// new.
int TodayItemState::lastHeight = 0;
int TodayItemState::defaultHeight = 0;
HWND TodayItemState::itemWindow = 0;
// Set once the Today window has lost its vertical scroll bar; from then on the menu bar no longer
// reduces the height.
bool TodayItemState::scrollBarRemoved = false;
bool TodayItemState::notAtTop = false;
bool TodayItemState::fullscreen = false;
// True only while RelayoutItem resizes the item's own window.
bool TodayItemState::busy = false;

namespace {

int screenWidth()
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int screenHeight()
{
    return GetSystemMetrics(SM_CYSCREEN);
}

int heightOf(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect.bottom - rect.top;
}

// The first menu bar from the Today window's parent upward; the Today
// window's own when it has no parent.
HWND findMenuBar()
{
    HWND parent = GetParent(TodayItemState::todayWindow);
    if (!parent)
        return SHFindMenuBar(TodayItemState::todayWindow);
    for (HWND window = parent; window; window = GetParent(window)) {
        if (HWND menuBar = SHFindMenuBar(window))
            return menuBar;
    }
    return 0;
}

bool inRange(LONG value, int low, int high)
{
    return value >= low && value < high;
}

// Width goes in the low 16 bits and height in the high 16: 240 by 320 is sent as 0x014000F0.
// Posting does not wait for the program to answer.
void postSize(int width, int height)
{
    PostMessageW(TodayItemState::programWindow, ProgramSizeMessage, 0, MAKELONG(width, height));
}

} // namespace

// Starts from the client height and takes off the bars that cover it. On a 320 px high screen with
// two bars of 26 px, a Today window from 0 to 320 gives 320 - 26 - 26 = 268, and one from 26 to
// 320 gives 294 - 26 = 268 as well. If no menu bar counts, the client height stays as it is, up to
// the cap.
int ComputeAvailableHeight()
{
    RECT client = {};
    RECT frame = {};
    GetClientRect(TodayItemState::todayWindow, &client);
    GetWindowRect(TodayItemState::todayWindow, &frame);
    const int clientHeight = client.bottom - client.top;
    int height = clientHeight;

    if (HWND menuBar = findMenuBar()) {
        RECT bar = {};
        GetWindowRect(menuBar, &bar);
        const int barHeight = bar.bottom - bar.top;
        // Allows a little play around the bottom edge: on a 240x320 screen a 26 px bar counts with
        // its top from 292 to 317. The second range, 212 to 237, is the bottom edge of the same
        // screen turned on its side.
        const bool atBottom = inRange(bar.top, screenHeight() - barHeight - 2, screenHeight() - 2)
            || inRange(bar.top, screenWidth() - barHeight - 2, screenWidth() - 2);
        const bool counts = !TodayItemState::scrollBarRemoved && atBottom
            && (DWORD(GetWindowLongW(menuBar, GWL_STYLE)) & WS_VISIBLE) && IsWindowEnabled(menuBar);
        if (counts) {
            const int taskBarHeight = heightOf(TodayItemState::taskBar);
            const bool reachesBottom = frame.bottom == screenHeight();
            // A frame that begins at 0 runs beneath the task bar, and one that ends at the
            // screen's bottom runs beneath the menu bar; each overlap costs that bar's height.
            if (reachesBottom && frame.top == 0)
                height = clientHeight - taskBarHeight - barHeight;
            else if (reachesBottom)
                height = clientHeight - barHeight;
            else if (frame.top == 0)
                height = clientHeight - taskBarHeight;
        }
    }
    // The item never reaches below the screen: a frame that begins at 26 leaves at most 294 of
    // 320.
    const int cap = screenHeight() - frame.top;
    return height < cap ? height : cap;
}

// First puts the Today window and the item in place, then measures, because the measurement
// depends on the Today window's size. The program hears of it only if the height differs from the
// last one.
LRESULT RelayoutItem()
{
    if (TodayItemState::busy)
        return 0;
    if (TodayItemState::fullscreen) {
        postSize(screenWidth(), screenHeight());
        return 0;
    }

    RECT taskBar = {};
    GetWindowRect(TodayItemState::taskBar, &taskBar);
    // A shown task bar has its top at 0; any other position is taken as hidden, and the program
    // then gets the whole screen height.
    const bool taskBarHidden = taskBar.top != 0;

    if (TodayItemState::notAtTop) {
        // Places the item just under the task bar: a bar from 0 to 26 gives y 26, a hidden one y
        // 0.
        const int y = taskBarHidden ? 0 : taskBar.bottom - taskBar.top;
        SetWindowPos(TodayItemState::itemWindow, 0, 0, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    if (TodayItemState::scrollBarRemoved) {
        SetWindowPos(TodayItemState::todayWindow, 0, 0, 0, screenWidth(), heightOf(TodayItemState::todayWindow),
                     SWP_NOMOVE | SWP_NOZORDER);
        // SetWindowPos delivers WM_SIZE before it returns, which would call this function again
        // from within itself; the flag makes that inner call return at once.
        TodayItemState::busy = true;
        SetWindowPos(TodayItemState::itemWindow, 0, 0, 0, screenWidth(), heightOf(TodayItemState::todayWindow),
                     SWP_NOZORDER);
        TodayItemState::busy = false;
    }
    if (!TodayItemState::programWindow)
        return 0;

    const int height = ComputeAvailableHeight();
    if (height == TodayItemState::lastHeight)
        return 0;
    TodayItemState::lastHeight = height;

    const int programHeight = taskBarHidden ? screenHeight() : height;
    SetWindowPos(TodayItemState::programWindow, 0, 0, 0, screenWidth(), programHeight, SWP_NOZORDER);
    postSize(screenWidth(), programHeight);
    return 0;
}

// Takes one of two ways to the first size. With a scroll bar on the Today window it removes the
// bar, widens both windows and leaves the sizing to RelayoutItem; without one it sizes the program
// and posts the size directly.
void OnProgramWindowKnown(HWND programWindow)
{
    TodayItemState::programWindow = programWindow;
    const LONG style = GetWindowLongW(TodayItemState::todayWindow, GWL_STYLE);
    if (DWORD(style) & WS_VSCROLL) {
        TodayItemState::scrollBarRemoved = true;
        SetWindowLongW(TodayItemState::todayWindow, GWL_STYLE, LONG(DWORD(style) & ~WS_VSCROLL));
        SetWindowPos(TodayItemState::todayWindow, 0, 0, 0, screenWidth(), heightOf(TodayItemState::todayWindow),
                     SWP_NOMOVE | SWP_NOZORDER);
        // Otherwise RelayoutItem could find the height unchanged since InitializeCustomItem and
        // return before it sizes the program.
        TodayItemState::lastHeight = 0;
        // The item's own WM_SIZE that follows sends the program its size.
        SetWindowPos(TodayItemState::itemWindow, 0, 0, 0, screenWidth(), heightOf(TodayItemState::itemWindow),
                     SWP_NOZORDER);
        return;
    }
    const int height = ComputeAvailableHeight();
    SetWindowPos(programWindow, 0, 0, 0, screenWidth(), height, SWP_NOZORDER);
    postSize(screenWidth(), height);
}

LRESULT ItemWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        if (TodayItemState::fullscreen)
            DestroyWindow(TodayItemState::programWindow);
        return 0;
    case WM_SIZE:
        return RelayoutItem();
    case WM_PAINT:
        // If the desktop has come to the front during full screen, a repaint of the item brings
        // the program back.
        if (TodayItemState::fullscreen && GetForegroundWindow() == GetDesktopWindow())
            SetForegroundWindow(TodayItemState::programWindow);
        return DefWindowProcW(window, message, wParam, lParam);
    // Leaves the background unerased, so the item paints nothing of its own beneath the program's
    // window.
    case WM_ERASEBKGND:
        return 0;
    case ProgramWindowMessage:
        // Any X client can post: only a window inside the item is the program
        // (the X server answers that, so it cannot be forged), and only the
        // first one while it lives.
        if (TodayItemState::programWindow && IsWindow(TodayItemState::programWindow))
            return 0;
        if (wParam && GetParent(HWND(wParam)) == window)
            OnProgramWindowKnown(HWND(wParam));
        return 0;
    case FullscreenStateMessage:
        // Only the window accepted through ProgramWindowMessage may switch the state; other
        // senders are ignored.
        if (!TodayItemState::programWindow || GetMessageSender() != TodayItemState::programWindow)
            return 0;
        TodayItemState::fullscreen = wParam != 0;
        if (TodayItemState::programWindow) {
            if (TodayItemState::fullscreen)
                SetForegroundWindow(TodayItemState::programWindow);
            else
                RelayoutItem();
        }
        return 0;
    case WM_TODAYCUSTOM_CLEARCACHE:
        return 0;
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE: {
        auto *item = reinterpret_cast<TODAYLISTITEM *>(lParam);
        // TRUE tells the Today screen that the height has changed. Once cyp holds defaultHeight
        // the next query gets FALSE, so the screen does not lay itself out again and again.
        if (item && int(item->cyp) != TodayItemState::defaultHeight) {
            item->cyp = TodayItemState::defaultHeight;
            return TRUE;
        }
        return FALSE;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
