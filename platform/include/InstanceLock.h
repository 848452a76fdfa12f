#ifndef KELVANE_PLATFORM_INSTANCELOCK_H
#define KELVANE_PLATFORM_INSTANCELOCK_H

#include "WinUser.h"

#include <string>

// One running instance per program path and device: a lock file in the
// device root named after the lower-cased path, holding the window of the
// instance that runs.
namespace InstanceLock {

// Takes the lock for this process; false when another instance holds it,
// whose window (0 when it has none yet) is stored in runningWindow.
KELVANE_PLATFORM_EXPORT bool acquire(const std::u16string &programPath, HWND *runningWindow);
// Records the window of the instance that holds the lock.
KELVANE_PLATFORM_EXPORT void setWindow(HWND window);
}

#endif
