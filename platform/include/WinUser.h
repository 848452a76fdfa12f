#ifndef KELVANE_PLATFORM_WINUSER_H
#define KELVANE_PLATFORM_WINUSER_H

#include "WinDefs.h"

#define MB_OK 0x00000000u
// The icons are values of one bit field, not separate flags: 0x30 also contains the bit of
// MB_ICONERROR, so testing that bit alone would take an exclamation box for an error. Mask with
// 0xF0 and compare the result.
#define MB_ICONERROR 0x00000010u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define IDOK 1
#define IDCANCEL 2

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
// Messages private to a program or to a pair of windows are numbered upwards from here. Such a
// number has a meaning only between windows that agree on it, so two uses may share one.
#define WM_USER 0x0400

// Window styles.
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
// Two bits, one of which is WS_BORDER: a window has a caption only when both are set, so compare
// the masked style with WS_CAPTION instead of testing for non-zero.
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u

#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)

#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8

// The first three flags switch a part of the call off: with flags 0, SetWindowPos uses its
// position, its size and insertAfter, and a caller that wants to change just one must exclude the
// other two.
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u

// These are meant for insertAfter in SetWindowPos. HWND_TOP has the same value as "no window", so
// a handle left at 0 there asks for the top.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8

#define VK_SHIFT 0x10
#define VK_CONTROL 0x11

#define COLOR_WINDOW 5

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

// Both halves are cut to 16 bits before they are joined: MAKELONG(240, 320) gives 0x014000F0, from
// which LOWORD returns 240 and HIWORD 320. A high half of 0x8000 or more makes the LONG negative.
#define MAKELONG(low, high) ((LONG)(((WORD)((DWORD)(low) & 0xffff)) | ((DWORD)((WORD)((DWORD)(high) & 0xffff))) << 16))
// The result is unsigned, so a packed coordinate of -5 comes back as 65531 until it is cast to a
// signed 16-bit type. The DWORD cast first drops the upper half of a 64-bit LPARAM.
#define LOWORD(value) ((WORD)((DWORD)(value) & 0xffff))
#define HIWORD(value) ((WORD)(((DWORD)(value) >> 16) & 0xffff))

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT *LPRECT;

// The first four fields are the arguments of a WNDPROC, in the same order.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    // The window that posted the message when the poster named one, else 0.
    // The poster writes it: it tells honest peers apart, it proves nothing.
    HWND sender;
};
typedef MSG *LPMSG;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void *HBRUSH;
typedef void *HMENU;
typedef void *HICON;
typedef void *HCURSOR;
typedef void *HGDIOBJ;
typedef uint16_t ATOM;

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

extern "C" {

// Shows a box with an OK button. While KELVANE_BOX_JOURNAL names a file the
// box is only written to that journal and the call returns IDOK at once.
KELVANE_PLATFORM_EXPORT int MessageBoxW(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type);

// Windows are X11 windows under the device screen; without an X display or a
// device shell every window call fails with 0 or FALSE.
KELVANE_PLATFORM_EXPORT ATOM RegisterClassW(const WNDCLASSW *windowClass);
KELVANE_PLATFORM_EXPORT BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
KELVANE_PLATFORM_EXPORT HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x,
                                             int y, int width, int height, HWND parent, HMENU menu,
                                             HINSTANCE instance, LPVOID parameter);
// CreateWindowExW without an extended style.
KELVANE_PLATFORM_EXPORT HWND CreateWindowW(LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                                           int height, HWND parent, HMENU menu, HINSTANCE instance,
                                           LPVOID parameter);
KELVANE_PLATFORM_EXPORT BOOL DestroyWindow(HWND window);
KELVANE_PLATFORM_EXPORT BOOL IsWindow(HWND window);
KELVANE_PLATFORM_EXPORT HWND FindWindowW(LPCWSTR className, LPCWSTR title);
KELVANE_PLATFORM_EXPORT HWND GetParent(HWND window);
KELVANE_PLATFORM_EXPORT HWND SetParent(HWND window, HWND parent);
KELVANE_PLATFORM_EXPORT HWND GetWindow(HWND window, UINT command);
KELVANE_PLATFORM_EXPORT HWND GetDesktopWindow();
KELVANE_PLATFORM_EXPORT LONG GetWindowLongW(HWND window, int index);
// The value is a 32-bit LONG even where pointers have 64 bits, so GWL_USERDATA can hold an id or
// an index but would cut such a pointer short.
KELVANE_PLATFORM_EXPORT LONG SetWindowLongW(HWND window, int index, LONG value);
KELVANE_PLATFORM_EXPORT BOOL GetWindowRect(HWND window, LPRECT rect);
KELVANE_PLATFORM_EXPORT BOOL GetClientRect(HWND window, LPRECT rect);
KELVANE_PLATFORM_EXPORT BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                                          UINT flags);
KELVANE_PLATFORM_EXPORT BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
KELVANE_PLATFORM_EXPORT BOOL ShowWindow(HWND window, int command);
KELVANE_PLATFORM_EXPORT BOOL IsWindowVisible(HWND window);
KELVANE_PLATFORM_EXPORT BOOL EnableWindow(HWND window, BOOL enable);
KELVANE_PLATFORM_EXPORT BOOL IsWindowEnabled(HWND window);
KELVANE_PLATFORM_EXPORT BOOL UpdateWindow(HWND window);
KELVANE_PLATFORM_EXPORT BOOL InvalidateRect(HWND window, const RECT *rect, BOOL erase);
KELVANE_PLATFORM_EXPORT int GetWindowTextW(HWND window, LPWSTR text, int size);

KELVANE_PLATFORM_EXPORT HWND GetFocus();
KELVANE_PLATFORM_EXPORT HWND SetFocus(HWND window);
KELVANE_PLATFORM_EXPORT HWND GetForegroundWindow();
KELVANE_PLATFORM_EXPORT BOOL SetForegroundWindow(HWND window);
KELVANE_PLATFORM_EXPORT HWND SetActiveWindow(HWND window);
KELVANE_PLATFORM_EXPORT BOOL BringWindowToTop(HWND window);
KELVANE_PLATFORM_EXPORT short GetKeyState(int key);
KELVANE_PLATFORM_EXPORT int GetSystemMetrics(int index);

// Posts with the window whose procedure runs on this thread as the sender.
KELVANE_PLATFORM_EXPORT BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts naming the given window as the sender (for windows the layer did not create).
KELVANE_PLATFORM_EXPORT BOOL PostMessageFromW(HWND sender, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The sender of the message whose procedure runs on this thread, 0 when none.
KELVANE_PLATFORM_EXPORT HWND GetMessageSender();
KELVANE_PLATFORM_EXPORT LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Once the thread's connection to the X server is lost, GetMessageW gives
// WM_QUIT with wParam 1 instead of waiting.
KELVANE_PLATFORM_EXPORT BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last);
KELVANE_PLATFORM_EXPORT BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
KELVANE_PLATFORM_EXPORT BOOL TranslateMessage(const MSG *message);
KELVANE_PLATFORM_EXPORT LRESULT DispatchMessageW(const MSG *message);
KELVANE_PLATFORM_EXPORT LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KELVANE_PLATFORM_EXPORT void PostQuitMessage(int exitCode);
KELVANE_PLATFORM_EXPORT BOOL EndDialog(HWND dialog, int result);
KELVANE_PLATFORM_EXPORT HGDIOBJ GetStockObject(int object);
}

#endif
