#ifndef KELVANE_PLATFORM_SHELLLIB_H
#define KELVANE_PLATFORM_SHELLLIB_H

#include "WinReg.h"
#include "WinUser.h"

// The shell library's services that the system binds by ordinal.

typedef void *HSOUND;

// Input panel (ordinal 4).
#define SPI_SETSIPINFO 224
#define SPI_GETSIPINFO 225
#define SIPF_ON 0x00000001u

struct SIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;
    RECT rcVisibleDesktop;
    RECT rcSipRect;
    DWORD dwImDataSize;
    DWORD pvImData; // no input-method data is kept; the record stays 48 bytes
};
static_assert(sizeof(SIPINFO) == 48, "SIPINFO is a 48-byte record");

// Dialog set-up (ordinal 56).
#define SHIDIM_FLAGS 0x0001u
#define SHIDIF_DONEBUTTON 0x0001u
#define SHIDIF_SIZEDLG 0x0002u
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004u

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};

// The input panel's window takes this message, wParam the new flags.
#define KPL_SIP_SETFLAGS (WM_USER + 0x5e0)

#define SEE_MASK_NOCLOSEPROCESS 0x00000040u

struct SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HANDLE hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};

struct KplRegistryNotification;
typedef KplRegistryNotification *HREGNOTIFY;
struct NOTIFICATIONCONDITION;
// Runs on a thread of the layer.
typedef void (*REGISTRYNOTIFYCALLBACK)(HREGNOTIFY notification, DWORD userData, const BYTE *data, UINT size);

extern "C" {
// 4: reads (SPI_GETSIPINFO) or writes (SPI_SETSIPINFO) the input panel's
// record; the device shell shows its panel while bit 0 of the flags is set.
KELVANE_PLATFORM_EXPORT BOOL SHSipInfo(UINT action, UINT parameter, LPVOID info, UINT winIni);
// 56: sizes the dialog to the screen and gives it a Done button that sends
// WM_COMMAND with IDOK.
KELVANE_PLATFORM_EXPORT BOOL SHInitDialog(SHINITDLGINFO *info);
// 188: the menu bar of a window, 0 when it has none.
KELVANE_PLATFORM_EXPORT HWND SHFindMenuBar(HWND window);
// Starts a program detached (it is never the caller's child), with its
// parameters split as a command line; the verb is "open" or none.
KELVANE_PLATFORM_EXPORT BOOL ShellExecuteEx(SHELLEXECUTEINFO *info);
// 339: every change of the value posts the message to the window, with the
// new value (a DWORD, else 0) as wParam and the user data as lParam.
KELVANE_PLATFORM_EXPORT HRESULT RegistryNotifyWindow(HKEY root, LPCWSTR subKey, LPCWSTR valueName, HWND window,
                                                     UINT message, DWORD userData, NOTIFICATIONCONDITION *condition,
                                                     HREGNOTIFY *notification);
// 341: ends a notification; a callback under way on another thread finishes first.
KELVANE_PLATFORM_EXPORT HRESULT RegistryCloseNotification(HREGNOTIFY notification);
// 344: every change of the value runs the callback, on a thread of the layer.
KELVANE_PLATFORM_EXPORT HRESULT RegistryNotifyCallback(HKEY root, LPCWSTR subKey, LPCWSTR valueName,
                                                       REGISTRYNOTIFYCALLBACK callback, DWORD userData,
                                                       NOTIFICATIONCONDITION *condition,
                                                       HREGNOTIFY *notification);
// 411: plays a sound file and returns when it has ended.
KELVANE_PLATFORM_EXPORT HRESULT SndPlaySync(LPCWSTR path, DWORD flags);
// 412: opens a sound file; a negative result means failure.
KELVANE_PLATFORM_EXPORT HRESULT SndOpen(LPCWSTR path, HSOUND *sound);
// 413: starts an opened sound and returns at once.
KELVANE_PLATFORM_EXPORT HRESULT SndPlayAsync(HSOUND sound, DWORD flags);
// 415: releases an opened sound.
KELVANE_PLATFORM_EXPORT HRESULT SndClose(HSOUND sound);
}

#endif
