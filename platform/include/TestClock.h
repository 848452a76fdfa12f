#ifndef KELVANE_PLATFORM_TESTCLOCK_H
#define KELVANE_PLATFORM_TESTCLOCK_H

#include "WinDefs.h"

// A clock that tests move by hand. It lives in the device root, so every
// process of the device sees the same time. While it is moved, Sleep
// advances it instead of waiting.
namespace TestClock {

// Starts moving the clock (from the current tick count) and advances it.
KELVANE_PLATFORM_EXPORT void advance(DWORD ms);
// Lets the clock run with real time again.
KELVANE_PLATFORM_EXPORT void release();
KELVANE_PLATFORM_EXPORT bool isMoved();
}

#endif
