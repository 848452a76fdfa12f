#ifndef KELVANE_PLATFORM_SHELLLIB_H
#define KELVANE_PLATFORM_SHELLLIB_H

#include "WinDefs.h"

// The shell library's services that the system binds by ordinal.

typedef void *HSOUND;

extern "C" {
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
