#ifndef KELVANE_PLATFORM_SHELLLIB_H
#define KELVANE_PLATFORM_SHELLLIB_H

#include "WinReg.h"
#include "WinUser.h"

// The shell library's services that the system binds by ordinal.

typedef void *HSOUND;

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
