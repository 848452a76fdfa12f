#ifndef KELVANE_PLATFORM_TIMERBACKEND_H
#define KELVANE_PLATFORM_TIMERBACKEND_H

#include "WinDefs.h"

// Lets a process with an event loop of its own (Qt) run the timers of
// SetTimer. Without a back end they run in the layer's message loop.
namespace TimerBackend {

struct Operations {
    // Starts a repeating timer on the calling thread; it calls fire(id) on
    // every expiry until stop(id).
    void (*start)(UINT id, UINT ms);
    void (*stop)(UINT id);
};

KELVANE_PLATFORM_EXPORT void install(const Operations *operations);
KELVANE_PLATFORM_EXPORT void fire(UINT id);
}

#endif
