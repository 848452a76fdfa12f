#ifndef KELVANE_PLATFORM_MODULES_H
#define KELVANE_PLATFORM_MODULES_H

#include "WinBase.h"

// Libraries loaded at run time. Module handles are 32-bit ids; ELF has no
// ordinals, so entry points are found by name.

typedef HINSTANCE HMODULE;
typedef void (*FARPROC)();

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

extern "C" {
// A bare name is looked for only in the device root's "lib" folder when it
// has one; otherwise beside the program first, then where the system's
// loader looks. A path follows the path rules.
KELVANE_PLATFORM_EXPORT HMODULE LoadLibraryW(LPCWSTR name);
KELVANE_PLATFORM_EXPORT FARPROC GetProcAddressW(HMODULE module, LPCWSTR name);
KELVANE_PLATFORM_EXPORT BOOL FreeLibrary(HMODULE module);
KELVANE_PLATFORM_EXPORT BOOL DisableThreadLibraryCalls(HMODULE module);
// COM needs no set-up here.
KELVANE_PLATFORM_EXPORT HRESULT CoInitializeEx(LPVOID reserved, DWORD model);
}

#define COINIT_MULTITHREADED 0x0u

#endif
