/*
 * Implements three calls of the shell library on top of the window layer. Input panel requests
 * combine a stored flags file with the panel window's current position, and changes are posted to
 * that panel instead of being written here. Dialog set-up can stretch a dialog over the screen and
 * add a button that reports IDOK. The menu-bar lookup follows a window property to another window.
 */
#include "DeviceRoot.h"
#include "KernelObjects.h"
#include "ShellLib.h"
#include "WinGdi.h"
#include "XConnection.h"

#include <cstdlib>

// The window services of the shell library: the input panel, the dialog
// set-up and the menu-bar lookup.

namespace {

const WCHAR kDoneButtonClass[] = u"KelvaneDoneButton";

// The release of the button is passed on as an ordinary IDOK command, so a dialog handles it like
// its own OK button.
LRESULT doneButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONUP)
        SendMessageW(GetParent(button), WM_COMMAND, IDOK, LPARAM(button));
    return DefWindowProcW(button, message, wParam, lParam);
}

// The file holds the flags as decimal text. Without it they are 0, which means SIPF_ON is not set.
DWORD storedSipFlags()
{
    std::string text;
    if (!DeviceRoot::readFile(DeviceRoot::file("sip"), text))
        return 0;
    return DWORD(std::strtoul(text.c_str(), nullptr, 10));
}

} // namespace

extern "C" BOOL SHSipInfo(UINT action, UINT, LPVOID info, UINT)
{
    auto *sip = static_cast<SIPINFO *>(info);
    // The size must match exactly, as the structure is read and filled in as a whole.
    if (!sip || sip->cbSize != sizeof(SIPINFO)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const HWND panel = FindWindowW(u"SipWndClass", nullptr);
    switch (action) {
    case SPI_GETSIPINFO:
        sip->fdwFlags = storedSipFlags();
        sip->rcVisibleDesktop = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        sip->rcSipRect = RECT{0, 0, 0, 0};
        if (panel)
            GetWindowRect(panel, &sip->rcSipRect);
        // The desktop shrinks only if the panel exists and is switched on. On a 240 by 320 screen
        // with the panel's top at 240, bottom goes from 320 to 240.
        if (panel && (sip->fdwFlags & SIPF_ON))
            sip->rcVisibleDesktop.bottom = sip->rcSipRect.top;
        sip->dwImDataSize = 0;
        sip->pvImData = 0;
        return TRUE;
    case SPI_SETSIPINFO:
        // The device shell keeps the flags and shows or hides its panel.
        return panel && PostMessageW(panel, KPL_SIP_SETFLAGS, sip->fdwFlags, 0) ? TRUE : FALSE;
    default:
        setLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

extern "C" BOOL SHInitDialog(SHINITDLGINFO *info)
{
    if (!info || !(info->dwMask & SHIDIM_FLAGS) || !IsWindow(info->hDlg)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // Detached from its parent first, so that position 0, 0 and the screen's size are screen
    // coordinates.
    if (info->dwFlags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG)) {
        SetParent(info->hDlg, 0);
        SetWindowPos(info->hDlg, 0, 0, 0, width, height, SWP_NOZORDER);
    }
    if (info->dwFlags & SHIDIF_DONEBUTTON) {
        WNDCLASSW doneClass = {};
        doneClass.lpfnWndProc = doneButtonProc;
        doneClass.hbrBackground = CreateSolidBrush(RGB(0x30, 0x60, 0xc0));
        doneClass.lpszClassName = kDoneButtonClass;
        RegisterClassW(&doneClass); // once per process; later calls fail harmlessly
        // Placed by the screen's width, not the dialog's: on a 240 pixel wide screen it starts at
        // 184.
        if (!CreateWindowExW(0, kDoneButtonClass, u"Done", WS_CHILD | WS_VISIBLE, width - 56, 0, 56, 26, info->hDlg,
                             nullptr, 0, nullptr))
            return FALSE;
    }
    return TRUE;
}

extern "C" HWND SHFindMenuBar(HWND window)
{
    uint32_t menuBar = 0;
    if (!IsWindow(window) || !XConnection::readCardinal(window, XConnection::Atom::MenuBar, menuBar))
        return 0;
    // The property may outlive the window it names, so the id is checked before it is handed out.
    return IsWindow(menuBar) ? HWND(menuBar) : 0;
}
